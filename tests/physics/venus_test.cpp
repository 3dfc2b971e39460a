// SPDX-License-Identifier: GPL-3.0-or-later
// Venus's share in Mercury's perihelion advance against the classical value: Sun, Mercury and
// Venus against Sun and Mercury at the same time step, so that the integrator's own slow turn
// cancels. Two runs of 300 revolutions of Mercury (2.3e7 steps each): 2.6 s in the release
// build, over 3 minutes under the sanitizers, so it has the labels physics and slow but not
// core, which the sanitizer run selects.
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
using testing::runWithRecords;
using testing::TempFolder;

TEST(PlanetaryPerturbations, VenussShareInMercurysPerihelionAdvanceIsTheClassicalOne) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  // Sun, Mercury and Venus against Sun and Mercury, instantaneous gravity, 300 revolutions of
  // Mercury (72 years) at 100 s.
  runWithRecords(folder, {.test = 2, .planet = 2, .c = 0, .dt = 100, .end = 300, .subtest = 1});
  runWithRecords(folder, {.test = 1, .planet = 1, .c = 0, .dt = 100, .end = 300, .subtest = 2});
  const ApsidesTable withVenus = apsidesOfRun(folder, 1, 1);
  const ApsidesTable alone = apsidesOfRun(folder, 2, 1);
  ASSERT_EQ(withVenus.summary.records, 301);
  ASSERT_EQ(alone.summary.records, 301);

  // Venus's share: 277.6"/cy (Clemence, Rev. Mod. Phys. 19, 361 (1947), table of the planetary
  // contributions to Mercury's perihelion motion: Venus 277.856 +- 0.68"/cy).
  constexpr double kClassical = 277.6;
  const Difference d = difference(withVenus.summary.rate, alone.summary.rate);
  EXPECT_NEAR(d.rate, kClassical, 0.01 * kClassical)
      << "apsidal angle, Venus minus none: " << d.rate << " +- " << d.standardError
      << "\"/cy; classical " << kClassical << "\"/cy, 1 % allowed";
  const Difference dv = difference(withVenus.summary.varpiRate, alone.summary.varpiRate);
  EXPECT_NEAR(dv.rate, kClassical, 0.01 * kClassical)
      << "varpi, Venus minus none: " << dv.rate << " +- " << dv.standardError << "\"/cy; classical "
      << kClassical << "\"/cy, 1 % allowed";
  std::printf(
      "Venus's share: apsidal angle %.3f +- %.3f, varpi %.3f +- %.3f arcsec/century; "
      "classical %.1f\n",
      d.rate, d.standardError, dv.rate, dv.standardError, kClassical);
}

}  // namespace
}  // namespace travek5
