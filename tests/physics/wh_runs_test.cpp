// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick method (`wh`) in whole runs against the old step, read back through the
// apsides of the revolution records as every study reads them: the finite-c effect of Mercury,
// Venus's share at c = 0 and the planets of test 7. Minutes of old-method steps: the labels
// physics and slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "physics/apsides_runs.h"
#include "platform/errors.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::RunSpec;
using testing::runWithRecords;
using testing::TempFolder;

constexpr double kMercuryPeriod = 7600543;  // s, of test 1's Mercury

// The apsidal rate of body `body` of the run, arcsec per century.
double rateOf(const TempFolder& folder, RunSpec spec, int body = 1) {
  static int subtest = 0;
  spec.subtest = 1 + subtest++ % 30;
  runWithRecords(folder, spec);
  return apsidesOfRun(folder, spec.subtest, body).summary.rate.slope;
}

// The finite-c effect: the rate at c = 300000 km/s less that at c = 0, both with v = 10 km/s.
double effectOf(const TempFolder& folder, double phi, int method, double dt) {
  RunSpec s{.test = 1, .planet = 1, .dt = dt, .v = 10, .phi = phi, .end = 20, .method = method};
  s.c = 300000;
  const double finite = rateOf(folder, s);
  s.c = 0;
  return finite - rateOf(folder, s);
}

// The finite-c effect in the headline (Sun-frame) apsidal rate at 48 and 190 steps per
// revolution (whole counts and a quarter, half and three quarters more, so that the passages
// meet the step grid at other places) against the same method converged (1520.5 steps per
// revolution: 104.2288, 470.2465 and -103.7268"/cy for phi 0, 77.4 and 180; 760.5 steps agree
// within 0.0002): within 0.05 % at 48 and 0.005 % at 190. Across the line of apsides (phi 0
// and 180) the orbit's period changes from revolution to revolution, so the aphelion slides
// through the step grid over the run; the passages are read on the dense output, whose Hermite
// takes the rate of the synchronised positions (sim/wh_step.cpp), else its error, which changes
// with the place in the step, made 107.55 and -108.06"/cy at 48 steps (3 and 4 %). What is
// left of it at exactly 48 steps for phi 0 (the slide over 20 revolutions is 0.6 of a step
// there and the residual, about 0.002" in the longitude, does not average out): measured
// 104.2938"/cy, 0.062 %; that case is held to 0.07 %. Measured at 48, 48.25, 48.5, 48.75
// steps: phi 0 104.2938, 104.2266, 104.2264, 104.2077; phi 77.4 470.2392, 470.2310, 470.2332,
// 470.2401; phi 180 -103.7161, -103.7350, -103.7456, -103.7422; at 190 to 190.75 all within
// 0.0011"/cy. The old step extrapolated to dt -> 0 from 50 and 25 s (its effect converges with
// an order of 0.55 to 0.7 here, so that estimate is uncertain by some 0.03"/cy; measured
// 104.241, 470.234, -103.744) agrees with the converged value within 0.03"/cy.
TEST(WhRuns, FiniteSpeedEffectOfMercuryConvergesAndAgreesWithTheOldStep) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  struct Case {
    double steps;     // per revolution
    double fraction;  // tolerance, of the converged effect
  };
  const Case cases[] = {{48, 5e-4},  {48.25, 5e-4},  {48.5, 5e-4},  {48.75, 5e-4},
                        {190, 5e-5}, {190.25, 5e-5}, {190.5, 5e-5}, {190.75, 5e-5}};
  for (double phi : {0.0, 77.4, 180.0}) {
    const double converged = effectOf(folder, phi, 1, std::floor(kMercuryPeriod / 1520.5));
    for (const Case& k : cases) {
      const double fraction = phi == 0 && k.steps == 48 ? 7e-4 : k.fraction;
      const double wh = effectOf(folder, phi, 1, std::floor(kMercuryPeriod / k.steps));
      std::printf("phi %5.1f, %6.2f steps per revolution: wh %.4f, converged %.4f\"/cy\n", phi,
                  k.steps, wh, converged);
      EXPECT_NEAR(wh, converged, fraction * std::fabs(converged))
          << "phi " << phi << ", " << k.steps << " steps per revolution: wh " << wh
          << "\"/cy, the method converged (1520.5 steps) " << converged << "\"/cy, expected within "
          << fraction * 100 << " %";
    }
    const double old = 2 * effectOf(folder, phi, 0, 25) - effectOf(folder, phi, 0, 50);
    std::printf("phi %5.1f: old step extrapolated %.4f, wh converged %.4f\"/cy\n", phi, old,
                converged);
    EXPECT_NEAR(old, converged, 0.03) << "phi " << phi << ": the old step extrapolated to dt 0 "
                                      << old << "\"/cy, wh converged " << converged << "\"/cy";
  }
}

// Venus's share in Mercury's advance at c = 0 over 1000 revolutions of Mercury: test 2 (Sun,
// Mercury, Venus) less test 1, `wh` at 190 steps per revolution against the old step at 100 s,
// within 0.05"/cy.
TEST(WhRuns, VenussShareAgreesWithTheOldStep) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  auto share = [&](int method, double dt) {
    return rateOf(folder, {.test = 2, .planet = 2, .dt = dt, .end = 1000, .method = method}) -
           rateOf(folder, {.test = 1, .planet = 1, .dt = dt, .end = 1000, .method = method});
  };
  const double old = share(0, 100);
  const double wh = share(1, std::floor(kMercuryPeriod / 190));
  std::printf("Venus's share: wh %.4f, old %.4f\"/cy\n", wh, old);
  EXPECT_NEAR(wh, old, 0.05) << "Venus's share: wh " << wh << "\"/cy, old step at 100 s " << old
                             << "\"/cy";
}

// Test 7 (the Sun and seven planets) at c = 0 over 20 revolutions of Mercury: the apsidal rates
// of Mercury and the Earth, `wh` at 190 steps per revolution of Mercury against the old step at
// 25 s. The old step's rates still move with its step there (Mercury 1028.563, 1029.063,
// 1029.119"/cy at 100, 50, 25 s; `wh` 1029.033 and 1029.034 at 190 and 380 steps), the Earth's
// five aphelia give a rough rate (old 4848.96, 4849.57, 4850.43; `wh` 4849.80, 4849.78); Venus,
// on an orbit of eccentricity 0.007, has no line of apsides steady enough over eight
// revolutions to compare.
TEST(WhRuns, PlanetsOfTestSevenAgreeWithTheOldStep) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  struct Planet {
    int body;
    double tolerance;  // arcsec per century
  };
  for (const Planet& k : {Planet{1, 0.15}, Planet{3, 1.0}}) {
    const double old = rateOf(folder, {.test = 7, .dt = 25, .end = 20}, k.body);
    const double wh =
        rateOf(folder, {.test = 7, .dt = std::floor(kMercuryPeriod / 190), .end = 20, .method = 1},
               k.body);
    std::printf("test 7, body %d: wh %.4f, old %.4f\"/cy\n", k.body, wh, old);
    EXPECT_NEAR(wh, old, k.tolerance)
        << "body " << k.body << ": wh " << wh << "\"/cy, old step at 25 s " << old << "\"/cy";
  }
}

// A system whose heaviest body is not body 0 (test 2 with the galaxy as its second body) is
// refused for `wh` before anything is written.
TEST(WhRuns, HeavierBodyThanBodyZeroIsRefused) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = testing::startedProgram(tk, folder.dir(), 2);
  p->menuplanet = 10;
  p->star2 = 10;
  p->menumethod = 1;
  p->menuend = 1;
  MAIN(*p);
  EXPECT_EQ(p->runErrorNumber, errInvalidArgument);
  EXPECT_NE(p->runErrorMessage.find("heavier"), std::string::npos) << p->runErrorMessage;
}

}  // namespace
}  // namespace travek5
