// The physics of the program against theory: the apsidal turn that a finite speed of gravity
// gives a drifting system. It compares two runs at the same time step, so that the
// integrator's own slow turn (about -1.06"/cy for Mercury at dt 100 s) cancels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "physics/apsides_runs.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::difference;
using testing::Difference;
using testing::RunSpec;
using testing::runWithRecords;
using testing::TempFolder;

constexpr double kPi = 3.141592653589793;
constexpr double kArcsecPerRadian = 206264.80624709636;
constexpr double kSecondsPerCentury = 3.15576E+9;

// First-order theory of the finite-c turn. The Sun moves with the drift V; a planet is pulled
// towards where the Sun was a light time r/c ago, displaced by -V r/c from where it is. To first
// order in beta = V/c the extra acceleration is
//     da = -(mu / r^2) (beta - 3 (rhat . beta) rhat),
// a force of constant direction plus a radial one, both falling off as 1/r^2. Its effect on the
// Laplace-Runge-Lenz vector A = v x h - mu rhat (A = mu e towards the perihelion), integrated
// over one Kepler orbit with dt = r^2 dtheta / h: the radial part gives 3 pi mu (beta_y,
// -beta_x), the constant part -2 pi mu (beta_y, -beta_x) from da x h and, from v x (r x da),
// -pi mu (beta_y, -beta_x) - mu e I1 (beta_y, beta_x), the parts of order e^0 cancelling. With
// x towards the perihelion the perihelion turns per orbit by
//     d(varpi) = dA_y / (mu e) = -I1(e) beta_x,
//     I1(e) = (pi / e) (1 - 2 (1 - sqrt(1 - e^2)) / e^2),
// the integral over a turn of sin^2 cos / (1 + e cos) in the true anomaly; that is
// about (pi e / 4) beta_x for small e. For Mercury (e = 0.2056, 415 orbits a century) that is
// 47.1"/cy per km/s of drift along the perihelion. Only beta_x, the drift's component along
// the perihelion direction, turns the apsides (beta_y changes e, the component normal to the
// orbital plane tilts the plane); a drift in the x-y plane towards Mercury's longitude of
// perihelion makes 3.4 degrees with the perihelion direction, which lies 3.4 degrees above
// that plane.
double firstOrderTurnPerCentury(double e, double periodSeconds, double driftAlongPerihelionKms,
                                double cKms) {
  const double i1 = kPi / e * (1 - 2 * (1 - std::sqrt(1 - e * e)) / (e * e));
  const double perOrbit = -i1 * driftAlongPerihelionKms / cKms;  // radians
  return perOrbit * kArcsecPerRadian * kSecondsPerCentury / periodSeconds;
}

// Cosine of the angle between the perihelion direction of an orbit (inclination, node and
// longitude of perihelion in degrees) and the direction phi (degrees) in the x-y plane.
double alongPerihelion(double inclination, double node, double varpi, double phi) {
  const double d = kPi / 180;
  const double i = inclination * d, n = node * d, w = (varpi - node) * d, f = phi * d;
  const double px = std::cos(n) * std::cos(w) - std::sin(n) * std::sin(w) * std::cos(i);
  const double py = std::sin(n) * std::cos(w) + std::cos(n) * std::sin(w) * std::cos(i);
  return px * std::cos(f) + py * std::sin(f);
}

TEST(FiniteSpeedOfGravity, DriftAlongMercurysPerihelionTurnsItAsFirstOrderTheorySays) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  // 10 km/s towards 77.4 degrees, Mercury's longitude of perihelion; 20 revolutions at 100 s.
  RunSpec run{.test = 1,
              .planet = 1,
              .c = 300000,
              .dt = 100,
              .v = 10,
              .phi = 77.4,
              .end = 20,
              .subtest = 1};
  runWithRecords(folder, run);
  run.c = 0;
  run.subtest = 2;
  runWithRecords(folder, run);
  const ApsidesTable retarded = apsidesOfRun(folder, 1, 1);
  const ApsidesTable instant = apsidesOfRun(folder, 2, 1);
  ASSERT_EQ(retarded.summary.records, 21);
  ASSERT_EQ(instant.summary.records, 21);

  // Mercury's orbit in the instantaneous run: its eccentricity and anomalistic period.
  const ApsidesRow& first = instant.rows.front();
  const ApsidesRow& last = instant.rows.back();
  const double period = (last.aphelionTime - first.aphelionTime) / last.revolution;
  const double along = alongPerihelion(first.inclination, first.node, first.varpi, 77.4);
  const double expected = firstOrderTurnPerCentury(first.eccentricity, period, 10 * along, 300000);
  EXPECT_NEAR(expected, 470.3, 0.5)
      << "first-order theory for e " << first.eccentricity << ", period " << period / 86400
      << " days, drift component " << 10 * along << " km/s along the perihelion";

  const Difference d = difference(retarded.summary.rate, instant.summary.rate);
  EXPECT_NEAR(d.rate, expected, 0.02 * expected)
      << "c = 300000 minus c = 0: " << d.rate << " +- " << d.standardError << "\"/cy; first-order "
      << "theory " << expected << "\"/cy (about 47\"/cy per km/s), 2 % allowed";
  EXPECT_LT(d.standardError, 0.01 * expected);
  // The osculating longitude of perihelion turns alike (it also follows the slow turn of the
  // orbital plane, which the in-plane angle does not).
  const Difference dv = difference(retarded.summary.varpiRate, instant.summary.varpiRate);
  EXPECT_NEAR(dv.rate, expected, 0.02 * expected)
      << "varpi: c = 300000 minus c = 0: " << dv.rate << " +- " << dv.standardError
      << "\"/cy; first-order theory " << expected << "\"/cy, 2 % allowed";
  std::printf(
      "finite-c turn, 10 km/s along the perihelion: apsidal angle %.3f +- %.3f, varpi "
      "%.3f +- %.3f arcsec/century; first-order theory %.3f\n",
      d.rate, d.standardError, dv.rate, dv.standardError, expected);
}

}  // namespace
}  // namespace travek5
