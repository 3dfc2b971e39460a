// SPDX-License-Identifier: GPL-3.0-or-later
// The physics of the program against theory: the apsidal turn that a finite speed of gravity
// gives a drifting system, the headline case (10 km/s towards Mercury's longitude of
// perihelion). It compares two runs at the same time step, so that the integrator's own slow
// turn (about -1.06"/cy for Mercury at dt 100 s) cancels. The first-order theory is derived in
// physics/first_order.h; the tables over drifts and directions are in frames_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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

  // Mercury's orbit in the instantaneous run: its elements and anomalistic period.
  const ApsidesRow& first = instant.rows.front();
  const ApsidesRow& last = instant.rows.back();
  const Orbit orbit{.e = first.eccentricity,
                    .period = (last.aphelionTime - first.aphelionTime) / last.revolution,
                    .inclination = first.inclination,
                    .node = first.node,
                    .varpi = first.varpi};
  const double expected = firstOrderTurnPerCentury(orbit, 10, 77.4, 300000);
  const double expectedVarpi = firstOrderVarpiPerCentury(orbit, 10, 77.4, 300000);
  EXPECT_NEAR(expected, 470.24, 0.05)
      << "first-order theory for e " << orbit.e << ", period " << orbit.period / 86400
      << " days, drift component " << 10 * alongPerihelion(orbit, 77.4)
      << " km/s along the perihelion";
  EXPECT_NEAR(expectedVarpi, 466.89, 0.05) << "first-order theory of varpi";

  // The Sun-frame apsidal angle lands on the theory to well within 0.05 %.
  const Difference d = difference(retarded.summary.rate, instant.summary.rate);
  EXPECT_NEAR(d.rate, expected, 0.0005 * expected)
      << "c = 300000 minus c = 0: " << d.rate << " +- " << d.standardError << "\"/cy; first-order "
      << "theory " << expected
      << "\"/cy (47.11\"/cy per km/s along the perihelion), 0.05 % allowed";
  // varpi also follows the turn of the orbital plane, by (1 - cos i) dOmega/dt.
  const Difference dv = difference(retarded.summary.varpiRate, instant.summary.varpiRate);
  EXPECT_NEAR(dv.rate, expectedVarpi, 0.01 * expectedVarpi)
      << "varpi: c = 300000 minus c = 0: " << dv.rate << " +- " << dv.standardError
      << "\"/cy; its own first-order theory " << expectedVarpi << "\"/cy, 1 % allowed";
  std::printf(
      "finite-c turn, 10 km/s along the perihelion: apsidal angle %.3f +- %.3f (theory %.3f), "
      "varpi %.3f +- %.3f (theory %.3f) arcsec/century\n",
      d.rate, d.standardError, expected, dv.rate, dv.standardError, expectedVarpi);
}

}  // namespace
}  // namespace travek5
