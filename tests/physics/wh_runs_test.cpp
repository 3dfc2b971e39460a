// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick method (`wh`) in whole runs against the old step, read back through the
// apsides of the revolution records as every study reads them: the finite-c effect of Mercury,
// Venus's share at c = 0 and the planets of test 7. Minutes of old-method steps: the labels
// physics and slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "physics/apsides_runs.h"
#include "platform/errors.h"
#include "sim/kepler.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::kMercuryPeriod;
using testing::RunSpec;
using testing::runWithRecords;
using testing::TempFolder;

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

// The shipped start ephemeris in `folder` with Mercury moved on by `seconds` along its orbit
// about the Sun at instantaneous pull (the two-body motion of test 1 at c = 0), so that test 1
// run from it follows the same orbit with the step grid shifted against it by that time.
void moveMercuryOn(const TempFolder& folder, double seconds) {
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = testing::startedProgram(tk, folder.dir(), 1);
  p->menuplanet = 1;
  p->menutdelta = 100;
  INITIALISE(*p);
  // The set-up puts the Sun at the origin with the balance of Mercury's momentum, so the
  // ephemeris holds Mercury's position relative to the Sun and m0 / (m0 + m1) of its relative
  // velocity.
  const double m0 = p->mass[0], m1 = p->mass[1];
  double r[3] = {p->x[1] - p->x[0], p->y[1] - p->y[0], p->z[1] - p->z[0]};
  double u[3] = {p->vx[1] - p->vx[0], p->vy[1] - p->vy[0], p->vz[1] - p->vz[0]};
  ASSERT_TRUE(keplerDrift(p->gconst * (m0 + m1), seconds, r, u));
  const double f = m0 / (m0 + m1);
  char line[256];
  std::snprintf(line, sizeof line, "1, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g", r[0], r[1], r[2],
                f * u[0], f * u[1], f * u[2]);
  // Mercury's state is the second line of body 1.
  std::vector<std::string> lines = testing::crlfLines(testing::readFile(folder.file("EPHEM7.DB")));
  int seen = 0;
  for (std::string& l : lines) {
    if (l.rfind("1,", 0) == 0 && ++seen == 2) l = line;
  }
  ASSERT_EQ(seen, 2);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  testing::writeFile(folder.file("EPHEM7.DB"), text);
}

// The finite-c effect in the headline (Sun-frame) apsidal rate at 48 and 190 steps per
// revolution against the same method converged (1520.5 steps per revolution from the same start;
// 760.5 steps agree within 0.0002"/cy): within 0.05 % at 48 and 0.005 % at 190, at four phases
// of the step grid (the start moved on along Mercury's orbit by 0, 1/4, 1/2 and 3/4 of the
// step), with the error the same at the four phases within 0.01 and 0.002"/cy. Beside them the
// counts a quarter, half and three quarters above 48 and 190 from the shipped start, whose grid
// meets the passages at other places from revolution to revolution.
//
// Across the line of apsides (phi 0 and 180) the orbit's period changes from revolution to
// revolution, so the aphelion slides through the step grid over the run (0.58 of a step at 48
// steps, phi 0), and a passage read on a dense output whose error depends on the place in the
// step gives a rate that depends on the grid's phase: the quintic Hermite through the step's
// two ends with the synchronised velocities made 107.55 and -108.06"/cy at 48 steps (3 and 4 %);
// with the rate of the positions in place of the velocities the error still went from -0.091 to
// +0.065"/cy over the four phases (phi 0; -0.025 to +0.011 for phi 180); the curve of
// sim/wh_dense.h leaves the method's own error, the same at every phase. The start moved on
// along the orbit at instantaneous pull changes the effect itself (by up to 0.008"/cy at 3/4 of
// a 48-step): each phase has a converged value of its own. Measured errors at 48 steps, phases
// 0 to 3/4: phi 0 -0.0126, -0.0116, -0.0117, -0.0137"/cy (converged 104.2288 at phase 0); phi
// 77.4 -0.0122, -0.0126, -0.0120, -0.0124 (470.2461); phi 180 -0.0125, -0.0131, -0.0125,
// -0.0113 (-103.7267); at 48.25, 48.5, 48.75 steps 104.2165, 104.2160, 104.2169; 470.2342,
// 470.2340, 470.2341; -103.7389, -103.7384, -103.7387; at 190 steps every error within 0.0011
// and the four phases within 0.0008 of each other. The old step extrapolated to dt -> 0 from 50
// and 25 s (its effect converges with an order of 0.55 to 0.7 here, so that estimate is
// uncertain by some 0.03"/cy; measured 104.241, 470.234, -103.744) agrees with the converged
// value within 0.03"/cy.
TEST(WhRuns, FiniteSpeedEffectOfMercuryConvergesAndAgreesWithTheOldStep) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  struct Case {
    double steps;     // per revolution
    double fraction;  // tolerance, of the converged effect
    double spread;    // of the error over the four phases, arcsec per century
  };
  const Case cases[] = {{48, 5e-4, 0.01}, {190, 5e-5, 0.002}};
  const double convergedDt = std::floor(kMercuryPeriod / 1520.5);
  for (double phi : {0.0, 77.4, 180.0}) {
    const double converged = effectOf(folder, phi, 1, convergedDt);
    for (const Case& k : cases) {
      const double dt = std::floor(kMercuryPeriod / k.steps);
      double lowest = INFINITY, highest = -INFINITY;
      for (double phase : {0.0, 0.25, 0.5, 0.75}) {
        TempFolder moved;
        moveMercuryOn(moved, phase * dt);
        const double reference = phase == 0 ? converged : effectOf(moved, phi, 1, convergedDt);
        const double wh = effectOf(moved, phi, 1, dt);
        std::printf(
            "phi %5.1f, %3.0f steps per revolution, phase %.2f: wh %.4f, converged %.4f\"/cy\n",
            phi, k.steps, phase, wh, reference);
        EXPECT_NEAR(wh, reference, k.fraction * std::fabs(reference))
            << "phi " << phi << ", " << k.steps << " steps per revolution, grid phase " << phase
            << ": wh " << wh << "\"/cy, the method converged (1520.5 steps) " << reference
            << "\"/cy, expected within " << k.fraction * 100 << " %";
        lowest = std::fmin(lowest, wh - reference);
        highest = std::fmax(highest, wh - reference);
      }
      EXPECT_LT(highest - lowest, k.spread)
          << "phi " << phi << ", " << k.steps << " steps per revolution: the error goes from "
          << lowest << " to " << highest << "\"/cy with the grid phase, expected the same within "
          << k.spread;
      for (double more : {0.25, 0.5, 0.75}) {
        const double wh = effectOf(folder, phi, 1, std::floor(kMercuryPeriod / (k.steps + more)));
        std::printf("phi %5.1f, %6.2f steps per revolution: wh %.4f, converged %.4f\"/cy\n", phi,
                    k.steps + more, wh, converged);
        EXPECT_NEAR(wh, converged, k.fraction * std::fabs(converged))
            << "phi " << phi << ", " << k.steps + more << " steps per revolution: wh " << wh
            << "\"/cy, the method converged (1520.5 steps) " << converged
            << "\"/cy, expected within " << k.fraction * 100 << " %";
      }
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
