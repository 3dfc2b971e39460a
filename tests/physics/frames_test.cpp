// SPDX-License-Identifier: GPL-3.0-or-later
// Measurements that hold in every frame: the Sun-frame apsidal angle and varpi of Mercury over
// drifts and directions, with instantaneous gravity (where a uniform drift changes no relative
// motion) and with c = 300000 km/s against the first-order theory of physics/first_order.h.
// Each case is a pair of 20-revolution runs at 100 s (0.1 s in the release build, several
// seconds under the sanitizers): the tables have the labels physics and slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "physics/apsides_runs.h"
#include "physics/first_order.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::difference;
using testing::Difference;
using testing::Orbit;
using testing::RunSpec;
using testing::runWithRecords;
using testing::TempFolder;

struct Drift {
  const char* name;
  double v, phi;  // km/s, degrees
};
void PrintTo(const Drift& d, std::ostream* os) { *os << d.name; }
std::string driftName(const ::testing::TestParamInfo<Drift>& info) { return info.param.name; }

// Mercury alone, 20 revolutions at 100 s, as the finite-c measurement makes it.
ApsidesTable mercury(const TempFolder& folder, double c, double v, double phi, int subtest) {
  runWithRecords(folder, {.test = 1,
                          .planet = 1,
                          .c = c,
                          .dt = 100,
                          .v = v,
                          .phi = phi,
                          .end = 20,
                          .subtest = subtest});
  return apsidesOfRun(folder, subtest, 1);
}

class InstantaneousGravity : public ::testing::TestWithParam<Drift> {};

// With c = 0 a uniform drift changes no relative motion: the Sun-frame angle and varpi turn
// as in the resting system (the integrator's own -1.06"/cy at 100 s), while the old
// origin-node angle, whose node line the drift carries away from the orbit's, does not.
TEST_P(InstantaneousGravity, DriftChangesNeitherTheSunFrameRateNorVarpis) {
  const Drift& drift = GetParam();
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  const ApsidesTable resting = mercury(folder, 0, 0, 0, 1);
  const ApsidesTable drifting = mercury(folder, 0, drift.v, drift.phi, 2);
  ASSERT_EQ(drifting.summary.records, 21);
  const double rest = resting.summary.rate.slope;
  EXPECT_NEAR(drifting.summary.rate.slope, rest, 0.01)
      << "Sun-frame apsidal rate at v " << drift.v << " km/s towards " << drift.phi
      << " deg; at rest " << rest << "\"/cy, 0.01\"/cy allowed";
  EXPECT_NEAR(drifting.summary.varpiRate.slope, resting.summary.varpiRate.slope, 0.01)
      << "varpi rate at v " << drift.v << " km/s towards " << drift.phi << " deg";
  std::printf("c = 0, v %g, phi %g: origin node %.4f, Sun frame %.4f, varpi %.4f arcsec/cy\n",
              drift.v, drift.phi, drifting.summary.originNodeRate.slope,
              drifting.summary.rate.slope, drifting.summary.varpiRate.slope);
}

INSTANTIATE_TEST_SUITE_P(Drifts, InstantaneousGravity,
                         ::testing::Values(Drift{"V5Phi0", 5, 0}, Drift{"V9Phi0", 9, 0},
                                           Drift{"V10Phi0", 10, 0}, Drift{"V12Phi30", 12, 30},
                                           Drift{"V10Phi77_4", 10, 77.4},
                                           Drift{"V20Phi77_4", 20, 77.4},
                                           Drift{"V20Phi180", 20, 180},
                                           Drift{"V15Phi270", 15, 270}),
                         driftName);

class FiniteSpeedOfGravityDrift : public ::testing::TestWithParam<Drift> {};

// With c = 300000 km/s the Sun-frame finite-c difference (c = 300000 minus c = 0 at the same
// drift and step), divided by v, is the first-order value: 47.11"/cy per km/s times the
// drift's component along Mercury's perihelion direction; varpi's is its own first-order value
// (466.89"/cy at v 10, phi 77.4), which adds the plane's turn (1 - cos i) dOmega/dt.
TEST_P(FiniteSpeedOfGravityDrift, TurnsTheApsidesAndVarpiAsFirstOrderTheorySays) {
  const Drift& drift = GetParam();
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  const ApsidesTable retarded = mercury(folder, 300000, drift.v, drift.phi, 1);
  const ApsidesTable instant = mercury(folder, 0, drift.v, drift.phi, 2);
  const ApsidesRow& first = instant.rows.front();
  const ApsidesRow& last = instant.rows.back();
  const Orbit orbit{.e = first.eccentricity,
                    .period = (last.aphelionTime - first.aphelionTime) / last.revolution,
                    .inclination = first.inclination,
                    .node = first.node,
                    .varpi = first.varpi};
  const double expected = firstOrderTurnPerCentury(orbit, drift.v, drift.phi, 300000);
  const double expectedVarpi = firstOrderVarpiPerCentury(orbit, drift.v, drift.phi, 300000);
  const Difference d = difference(retarded.summary.rate, instant.summary.rate);
  const Difference dv = difference(retarded.summary.varpiRate, instant.summary.varpiRate);
  EXPECT_NEAR(d.rate / drift.v, expected / drift.v, 0.01 * std::abs(expected / drift.v))
      << "Sun-frame finite-c difference per km/s at v " << drift.v << ", phi " << drift.phi << ": "
      << d.rate / drift.v << "\"/cy; first order " << expected / drift.v << "\"/cy (47.11 times "
      << alongPerihelion(orbit, drift.phi) << "), 1 % allowed";
  EXPECT_NEAR(dv.rate, expectedVarpi, 0.01 * std::abs(expectedVarpi))
      << "varpi's finite-c difference at v " << drift.v << ", phi " << drift.phi << ": " << dv.rate
      << "\"/cy; its first order " << expectedVarpi << "\"/cy, 1 % allowed";
  std::printf(
      "c = 300000, v %g, phi %g: Sun frame %.3f (theory %.3f), varpi %.3f (theory %.3f), "
      "origin node %.3f arcsec/cy\n",
      drift.v, drift.phi, d.rate, expected, dv.rate, expectedVarpi,
      retarded.summary.originNodeRate.slope - instant.summary.originNodeRate.slope);
}

INSTANTIATE_TEST_SUITE_P(Directions, FiniteSpeedOfGravityDrift,
                         ::testing::Values(Drift{"V10Phi0", 10, 0}, Drift{"V10Phi30", 10, 30},
                                           Drift{"V10Phi77_4", 10, 77.4}, Drift{"V10Phi90", 10, 90},
                                           Drift{"V10Phi180", 10, 180}, Drift{"V5Phi0", 5, 0},
                                           Drift{"V20Phi0", 20, 0}),
                         driftName);

}  // namespace
}  // namespace travek5
