// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage of the rates' errors: the batch-means error that the summaries give against the
// scatter of the rates of independent windows of the same length, for perturbations that
// leave periodic residuals of a short (Venus) and of a long period (Jupiter). One run of 3000
// revolutions of Mercury per perturber (about 10 s each in the release build): labels physics
// and slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "physics/apsides_runs.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::runWithRecords;
using testing::TempFolder;

constexpr double kSecondsPerCentury = 3.15576E+9;

struct Perturber {
  const char* name;
  int planet;  // test 2: Sun, Mercury and this planet
};
void PrintTo(const Perturber& p, std::ostream* os) { *os << p.name; }

// Errors of windows of `length` records against the scatter of their rates.
struct Coverage {
  int windows = 0;
  double scatter = 0;            // sample standard deviation of the windows' rates
  double headline = 0, ols = 0;  // root mean square of the windows' errors
};
Coverage coverage(const ApsidesTable& table, size_t length, bool varpi) {
  Coverage c;
  std::vector<double> rates;
  double headline = 0, ols = 0;
  for (size_t from = 0; from + length <= table.rows.size(); from += length) {
    std::vector<double> t, y;
    for (size_t k = from; k < from + length; ++k) {
      const ApsidesRow& r = table.rows[k];
      t.push_back(r.aphelionTime / kSecondsPerCentury);
      y.push_back(varpi ? r.varpiTurn : r.turn);
    }
    const RateEstimate e = rateEstimate(t, y);
    rates.push_back(e.slope);
    headline += e.standardError * e.standardError;
    ols += e.olsStandardError * e.olsStandardError;
  }
  c.windows = static_cast<int>(rates.size());
  double mean = 0;
  for (double r : rates) mean += r / c.windows;
  double squares = 0;
  for (double r : rates) squares += (r - mean) * (r - mean);
  c.scatter = std::sqrt(squares / (c.windows - 1));
  c.headline = std::sqrt(headline / c.windows);
  c.ols = std::sqrt(ols / c.windows);
  return c;
}

class RateErrors : public ::testing::TestWithParam<Perturber> {};

// Over ten independent windows of 300 revolutions of Mercury, the headline (batch-means) error
// agrees with the scatter of the windows' rates within a factor of 1.7, for the apsidal angle
// and for varpi; the least-squares error, which takes the periodic residuals as independent,
// is 2.6 times too large with Venus (1.10 against 0.42"/cy).
TEST_P(RateErrors, AgreeWithTheScatterOfIndependentWindows) {
  const Perturber& perturber = GetParam();
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, {.test = 2, .planet = perturber.planet, .c = 0, .dt = 100, .end = 3000});
  const ApsidesTable table = apsidesOfRun(folder, 1, 1);
  ASSERT_EQ(table.rows.size(), 3001u);
  EXPECT_FALSE(table.summary.shortRun);
  for (bool varpi : {false, true}) {
    const Coverage c = coverage(table, 300, varpi);
    ASSERT_EQ(c.windows, 10);
    const double ratio = c.headline / c.scatter;
    EXPECT_GT(ratio, 1 / 1.7) << (varpi ? "varpi" : "apsidal angle") << ": headline error "
                              << c.headline << "\"/cy against a scatter of " << c.scatter;
    EXPECT_LT(ratio, 1.7) << (varpi ? "varpi" : "apsidal angle") << ": headline error "
                          << c.headline << "\"/cy against a scatter of " << c.scatter;
    std::printf(
        "%s, %s, windows of 300 revolutions: scatter %.4f, batch-means error %.4f (x%.2f), "
        "least-squares error %.4f (x%.2f) arcsec/cy\n",
        perturber.name, varpi ? "varpi" : "apsidal angle", c.scatter, c.headline, ratio, c.ols,
        c.ols / c.scatter);
  }
  if (perturber.planet == 2) {
    const Coverage c = coverage(table, 300, false);
    EXPECT_GT(c.ols / c.scatter, 2) << "the least-squares error with Venus: " << c.ols;
  }
}

INSTANTIATE_TEST_SUITE_P(Perturbers, RateErrors,
                         ::testing::Values(Perturber{"Venus", 2}, Perturber{"Jupiter", 5}),
                         [](const ::testing::TestParamInfo<Perturber>& info) {
                           return std::string(info.param.name);
                         });

// 50 revolutions of Mercury are about one period of Jupiter: no error can be honest, and the
// summary says so; 300 revolutions are six periods.
TEST(ShortRuns, ARunShorterThanThreePeriodsOfItsSlowestBodyIsSaidToBeOne) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, {.test = 2, .planet = 5, .c = 0, .dt = 100, .end = 50, .subtest = 1});
  runWithRecords(folder, {.test = 2, .planet = 5, .c = 0, .dt = 100, .end = 300, .subtest = 2});
  const ApsidesTable shortRun = apsidesOfRun(folder, 1, 1);
  const ApsidesTable longRun = apsidesOfRun(folder, 2, 1);
  EXPECT_NEAR(shortRun.summary.slowestPeriodYears, 11.86, 0.1) << "Jupiter's period";
  EXPECT_TRUE(shortRun.summary.shortRun) << shortRun.summary.spanYears << " years";
  EXPECT_FALSE(longRun.summary.shortRun) << longRun.summary.spanYears << " years";
  // Mercury alone: its own period is the slowest.
  runWithRecords(folder, {.test = 1, .planet = 1, .c = 0, .dt = 100, .end = 2, .subtest = 3});
  const ApsidesTable alone = apsidesOfRun(folder, 3, 1);
  EXPECT_NEAR(alone.summary.slowestPeriodYears, 0.2408, 0.001) << "Mercury's period";
  EXPECT_TRUE(alone.summary.shortRun) << "3 records";
}

}  // namespace
}  // namespace travek5
