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

// The finite-c effect in the headline (Sun-frame) apsidal rate against the old method
// extrapolated to dt -> 0 (its finite-c effect converges as dt: from the runs at 50 and 25 s;
// measured 104.241, 470.234 and -103.744"/cy for phi 0, 77.4 and 180). For phi 77.4 (the drift
// along the line of apsides) within 0.05 % at 48 steps per revolution and 0.005 % at 190
// (measured: 470.224 and 470.246"/cy). Across the line of apsides (phi 0 and 180) the orbit's
// period changes from revolution to revolution, so the aphelion slides through the step grid
// and meets the scheme's periodic error of the elements (O(dt^2), the same in every synchronised
// state at one place of the orbit) at a slowly changing place: the turn per revolution drifts
// by up to 15 % at 48 steps. With a whole number of steps per revolution the slide over 20
// revolutions is a small part of a step and the error does not average out: measured 107.55
// and -108.06"/cy at exactly 48 steps (3 and 4 %), 104.09 and -103.65 at exactly 190 (0.14 and
// 0.09 %); the dense output is not the cause (a Kepler orbit plus the Hermite of the
// perturbation alone gives the same). At 190.5 steps 104.272 and -103.762"/cy: the test takes
// those within 0.05"/cy (0.05 %).
TEST(WhRuns, FiniteSpeedEffectOfMercuryAgreesWithTheOldStep) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  struct Case {
    double phi;
    double steps;      // per revolution
    double tolerance;  // arcsec per century
  };
  const Case cases[] = {
      {77.4, 48, 5e-4 * 470.2}, {77.4, 190, 5e-5 * 470.2}, {0, 190.5, 0.05}, {180, 190.5, 0.05}};
  double lastPhi = -1, old = 0;
  for (const Case& k : cases) {
    if (k.phi != lastPhi) {
      old = 2 * effectOf(folder, k.phi, 0, 25) - effectOf(folder, k.phi, 0, 50);
      lastPhi = k.phi;
    }
    const double wh = effectOf(folder, k.phi, 1, std::floor(kMercuryPeriod / k.steps));
    std::printf("phi %5.1f, %5.1f steps per revolution: wh %.4f, old extrapolated %.4f\"/cy\n",
                k.phi, k.steps, wh, old);
    EXPECT_NEAR(wh, old, k.tolerance)
        << "phi " << k.phi << ", " << k.steps << " steps per revolution: wh " << wh
        << "\"/cy, the old step extrapolated to dt 0 " << old << "\"/cy";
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
