// SPDX-License-Identifier: GPL-3.0-or-later
// Two points of a sweep are the same runs as the same two experiments made one by one: their
// revolution records and text logs agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sweep/sweep_support.h"

namespace travek5::testing {
namespace {

TEST(SweepPoints, EqualTheSameRunsMadeOneByOne) {
  TempFolder work;
  const std::string sweepDir = (work.path() / "sweep").string();
  // Mercury drifting at 10 km/s along its perihelion, instantaneous and finite c.
  const CliResult swept =
      cli({"sweep", "--out", sweepDir, "--test", "1", "--planet", "1", "--c", "0,300000", "--dt",
           "100", "--v", "10", "--phi", "77.4", "--end", "4", "--jobs", "2"},
          work.path());
  ASSERT_EQ(swept.status, 0) << swept.err;

  const struct {
    const char* c;
    const char* point;
  } runs[] = {{"0", "p001"}, {"300000", "p002"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string("c = ") + run.c);
    const std::vector<std::string> options = {"--c", run.c,   "--dt", "100",   "--v",
                                              "10",  "--phi", "77.4", "--end", "4"};
    // The same experiment by itself, as a stored command (create with the sweep's options on
    // the preset of sub test 7, then exec) and as a plain run with the preset's other values
    // (test 1 with Mercury, a record and a display refresh at every aphelion).
    const std::string stored = (work.path() / (std::string("stored-") + run.c)).string();
    std::vector<std::string> create = {"create", "--subtest", "7", "--dir", stored};
    create.insert(create.end(), options.begin(), options.end());
    const CliResult created = cli(create, work.path());
    ASSERT_EQ(created.status, 0) << created.err;
    const CliResult executed = cli({"exec", "--subtest", "7", "--dir", stored}, work.path());
    ASSERT_EQ(executed.status, 0) << executed.err;

    const std::string plain = (work.path() / (std::string("run-") + run.c)).string();
    std::vector<std::string> runArgs = {"run",    "--test", "1",      "--planet", "1",
                                        "--save", "1",      "--disp", "-1",       "--subtest",
                                        "7",      "--dir",  plain};
    runArgs.insert(runArgs.end(), options.begin(), options.end());
    const CliResult made = cli(runArgs, work.path());
    ASSERT_EQ(made.status, 0) << made.err;

    const fs::path point = fs::path(sweepDir) / run.point;
    for (const std::string& alone : {stored, plain}) {
      for (const char* file : {"TRAVEK5X.OU7", "TRAVEK5X.TX7"}) {
        const std::vector<uint8_t> fromSweep = readBytes(point / file);
        const std::vector<uint8_t> byItself = readBytes(fs::path(alone) / file);
        EXPECT_FALSE(fromSweep.empty()) << file;
        EXPECT_TRUE(fromSweep == byItself)
            << file << " of point " << run.point << " (" << fromSweep.size()
            << " bytes) differs from the same experiment made by itself in " << alone << " ("
            << byItself.size() << " bytes)";
      }
    }
  }
}

// The points of a points file and of zipped lists, each against the same experiment made by
// itself with create and exec: records and text logs agree byte for byte.
TEST(SweepPoints, PointsFileAndZipEqualTheirRunsMadeOneByOne) {
  TempFolder work;
  const std::string pointsFile = (work.path() / "points.csv").string();
  writeText(pointsFile, "test,planet\n1,1\n# Venus, then the Earth\n2,2\n2,3\n");
  const struct {
    const char* name;
    std::vector<std::string> sweep;                // the sweep's own options
    std::vector<std::vector<std::string>> points;  // each point's options for create
  } cases[] = {
      {"points file",
       {"--points", pointsFile, "--dt", "400", "--end", "3"},
       {{"--test", "1", "--planet", "1", "--dt", "400", "--end", "3"},
        {"--test", "2", "--planet", "2", "--dt", "400", "--end", "3"},
        {"--test", "2", "--planet", "3", "--dt", "400", "--end", "3"}}},
      {"zipped c and v",
       {"--c", "0,300000", "--v", "0,10", "--zip", "c,v", "--phi", "77.4,0", "--dt", "400", "--end",
        "3"},
       {{"--c", "0", "--v", "0", "--phi", "77.4", "--dt", "400", "--end", "3"},
        {"--c", "0", "--v", "0", "--phi", "0", "--dt", "400", "--end", "3"},
        {"--c", "300000", "--v", "10", "--phi", "77.4", "--dt", "400", "--end", "3"},
        {"--c", "300000", "--v", "10", "--phi", "0", "--dt", "400", "--end", "3"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sweepDir = (work.path() / ("sweep" + std::to_string(++n))).string();
    std::vector<std::string> args = {"sweep", "--out", sweepDir, "--jobs", "2"};
    args.insert(args.end(), c.sweep.begin(), c.sweep.end());
    const CliResult swept = cli(args, work.path());
    ASSERT_EQ(swept.status, 0) << swept.err;
    EXPECT_NE(swept.out.find("varied: "), std::string::npos) << swept.out;
    const auto rows = readSummary(sweepDir + "/summary.csv");
    ASSERT_EQ(rows.size(), c.points.size());
    for (size_t k = 0; k < c.points.size(); ++k) {
      const std::string alone =
          (work.path() / ("alone" + std::to_string(n) + "-" + std::to_string(k))).string();
      std::vector<std::string> create = {"create", "--subtest", "7", "--dir", alone};
      create.insert(create.end(), c.points[k].begin(), c.points[k].end());
      ASSERT_EQ(cli(create, work.path()).status, 0);
      const CliResult executed = cli({"exec", "--subtest", "7", "--dir", alone}, work.path());
      ASSERT_EQ(executed.status, 0) << executed.err;
      const fs::path point = fs::path(sweepDir) / rows[k].at("point");
      for (const char* file : {"TRAVEK5X.OU7", "TRAVEK5X.TX7"}) {
        const std::vector<uint8_t> fromSweep = readBytes(point / file);
        EXPECT_FALSE(fromSweep.empty()) << file;
        EXPECT_TRUE(fromSweep == readBytes(fs::path(alone) / file))
            << file << " of point " << rows[k].at("point") << " differs from point " << k + 1
            << " made by itself";
      }
    }
  }
}

// The planets' shares of Mercury's advance as one sweep: test 1 with Mercury alone, test 2
// with each other planet; collected against test 1 with planet 1, each share is the point's
// rate minus the baseline's.
TEST(SweepPoints, SharesAgainstTheirBaselineAreTheHandDifferences) {
  TempFolder work;
  const std::string pointsFile = (work.path() / "shares.csv").string();
  writeText(pointsFile, "test,planet\n1,1\n2,2\n2,3\n2,4\n2,5\n2,6\n2,7\n");
  const std::string dir = (work.path() / "shares").string();
  const CliResult swept = cli(
      {"sweep", "--out", dir, "--points", pointsFile, "--dt", "400", "--end", "4", "--jobs", "3"},
      work.path());
  ASSERT_EQ(swept.status, 0) << swept.err;
  EXPECT_NE(swept.err.find("7/7 done, 0 running, 0 pending, 0 failed"), std::string::npos)
      << swept.err;
  EXPECT_NE(swept.out.find("varied: test 1,2; planet 1,2,3,4,5,6,7"), std::string::npos)
      << swept.out;
  const CliResult collected =
      cli({"sweep", "collect", dir, "--baseline", "test=1,planet=1"}, work.path());
  ASSERT_EQ(collected.status, 0) << collected.err;
  const auto rows = readSummary(dir + "/summary.csv");
  ASSERT_EQ(rows.size(), 7u);
  const auto number = [](const std::string& text) { return std::stod(text); };
  const auto& base = rows[0];
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("point"));
    EXPECT_EQ(row.at("status"), "done");
    EXPECT_EQ(row.at("baseline_point"), "p001");
    for (const std::string rate : {"rate", "varpi_rate"}) {
      const double share = number(row.at(rate + "_arcsec_per_century")) -
                           number(base.at(rate + "_arcsec_per_century"));
      EXPECT_EQ(number(row.at(rate + "_diff_arcsec_per_century")), share) << rate;
    }
  }
}

// Richardson extrapolation of the finite-c effect of a 10 km/s drift along Mercury's
// perihelion (c = 300000 minus c = 0, 20 revolutions) from cheap steps: the difference lags by
// one step's delay, so its error goes as dt and the fitted order comes out near 1.
TEST(SweepExtrapolation, FiniteCDifferenceFromThreeStepsLandsOnItsConvergedValue) {
  TempFolder work;
  const std::string dir = (work.path() / "dt").string();
  const CliResult swept = cli({"sweep", "--out", dir, "--c", "0,300000", "--v", "10", "--phi",
                               "77.4", "--dt", "400,200,100", "--end", "20", "--jobs", "3"},
                              work.path());
  ASSERT_EQ(swept.status, 0) << swept.err;
  const CliResult collected =
      cli({"sweep", "collect", dir, "--baseline", "c=0", "--extrapolate", "dt"}, work.path());
  ASSERT_EQ(collected.status, 0) << collected.err;
  EXPECT_NE(collected.out.find("rate_diff"), std::string::npos) << collected.out;
  // The converged values: the headline apsidal angle, in the Sun's frame, converges to 470.246
  // (measured at dt 400/200/100: 470.255, order 1.05; first-order theory 470.28); the angle
  // whose node line is fixed in absolute coordinates (the old program's, origin_node_) to
  // 469.22 from six steps, dt 800 to 25 s (469.219 +- 0.002 with a fitted order of 1.02).
  const struct {
    const char* quantity;
    double converged;
  } expected[] = {{"rate_diff", 470.246}, {"origin_node_rate_diff", 469.22}};
  const auto rows = readSummary(dir + "/extrapolation.csv");
  int checked = 0;
  for (const auto& e : expected) {
    for (const auto& row : rows) {
      if (row.at("quantity") != e.quantity) continue;
      const double converged = e.converged;
      SCOPED_TRACE(e.quantity);
      ASSERT_EQ(row.at("message"), "");
      EXPECT_EQ(row.at("dt_values"), "400 200 100");
      EXPECT_NEAR(std::stod(row.at("estimate_arcsec_per_century")), converged, 0.02)
          << "expected the dt -> 0 estimate within 0.02\"/cy of the converged " << converged;
      EXPECT_NEAR(std::stod(row.at("order")), 1, 0.15) << "expected an error that goes as dt";
      EXPECT_EQ(row.at("order_fitted"), "1");
      EXPECT_LT(std::stod(row.at("estimate_stderr_arcsec_per_century")), 0.02);
      EXPECT_LT(std::fabs(std::stod(row.at("two_point_change_arcsec_per_century"))), 0.02)
          << "order 1 by itself should give nearly the same estimate";
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2) << "not both differences of the apsidal angle were extrapolated:\n"
                        << collected.out;
}

}  // namespace
}  // namespace travek5::testing
