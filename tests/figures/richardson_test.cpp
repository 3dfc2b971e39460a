// SPDX-License-Identifier: GPL-3.0-or-later
// Richardson extrapolation to dt -> 0 on synthetic results of known laws.
#include "figures/richardson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace travek5 {
namespace {

// Checks extrapolateToZeroStep against results whose answer is known beforehand. law() makes
// results that follow r0 + k dt^p, the first test expects r0 and p back from them, the second
// follows the standard errors into the estimate, and the third feeds inputs that must give ok ==
// false with a telling message. NaN passed as the order, here kFit, asks for the order to be
// fitted, while a number fixes it.
constexpr double kFit = std::numeric_limits<double>::quiet_NaN();

// se is only attached to each result and no scatter of that size is added, so the estimates can be
// held to tight tolerances.
std::vector<StepResult> law(const std::vector<double>& steps, double r0, double k, double p,
                            double se = 0.01) {
  std::vector<StepResult> out;
  out.reserve(steps.size());
  // First case: 470.386, 470.316 and 470.281 at dt 400, 200 and 100. The differences 0.07 and
  // 0.035 halve with the step, which means order 1, and 2 * 470.281 - 470.316 gives back 470.246.
  for (double dt : steps) out.push_back({dt, r0 + k * std::pow(dt, p), se});
  return out;
}

TEST(Richardson, RecoversKnownLawsAndTheirOrder) {
  const struct {
    const char* name;
    std::vector<double> steps;
    double r0, k, p;
    double givenOrder;  // NaN: fitted
  } cases[] = {
      {"dt law, halving steps", {400, 200, 100}, 470.246, 3.5e-4, 1, kFit},
      {"dt^2 law, halving steps", {100, 50, 25}, 42.98, -1.05e-4, 2, kFit},
      {"dt^2 law, uneven steps", {800, 300, 100, 40}, -12.5, 2e-6, 2, kFit},
      {"dt^1.5 law", {90, 60, 30}, 7, 0.01, 1.5, kFit},
      {"dt law, order given, two steps", {200, 100}, 470.246, 3.5e-4, 1, 1},
      {"dt^2 law, order given, four steps", {100, 75, 50, 25}, 1, 1e-3, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Extrapolation e = extrapolateToZeroStep(law(c.steps, c.r0, c.k, c.p), c.givenOrder);
    ASSERT_TRUE(e.ok) << e.error;
    // The tolerance is relative for values above 1 and absolute below, so 4.7e-7 for 470.246 but
    // 1e-9 for 1.
    EXPECT_NEAR(e.estimate, c.r0, 1e-9 * std::max(1.0, std::fabs(c.r0)))
        << "expected the law's value at dt = 0";
    EXPECT_NEAR(e.order, c.p, 1e-7) << "expected the law's order";
    EXPECT_EQ(e.orderFitted, std::isnan(c.givenOrder));
    // The dt^1.5 case is skipped, as change is expected to vanish only for the laws of order 1 and
    // 2.
    if (c.steps.size() >= 3 && std::round(c.p) == c.p) {
      EXPECT_NEAR(e.change, 0, 1e-9 * std::max(1.0, std::fabs(c.r0)))
          << "a whole-order law: the two-point estimate agrees";
    }
    if (c.steps.size() < 3) {
      EXPECT_TRUE(std::isnan(e.change));
    }
  }
}

TEST(Richardson, PropagatesTheStandardErrors) {
  // Order 1 at dt 200 and 100: R0 = 2 R(100) - R(200), so se^2 = 4 se(100)^2 + se(200)^2.
  std::vector<StepResult> two = {{200, 10.2, 0.03}, {100, 10.1, 0.04}};
  const Extrapolation e = extrapolateToZeroStep(two, 1);
  ASSERT_TRUE(e.ok) << e.error;
  // 2 * 10.1 - 10.2 = 10.0, with a standard error of sqrt(0.0073), about 0.085.
  EXPECT_NEAR(e.estimate, 10.0, 1e-12);
  EXPECT_NEAR(e.standardError, std::sqrt(4 * 0.04 * 0.04 + 0.03 * 0.03), 1e-7);
  // A fitted order costs more: the three-step estimate's error exceeds the smallest step's.
  const Extrapolation fitted = extrapolateToZeroStep(law({400, 200, 100}, 5, 0.01, 1, 0.001), kFit);
  ASSERT_TRUE(fitted.ok) << fitted.error;
  EXPECT_GT(fitted.standardError, 0.001);
  EXPECT_TRUE(std::isfinite(fitted.standardError));
  // An unknown error stays unknown.
  two[0].standardError = std::nan("");
  EXPECT_TRUE(std::isnan(extrapolateToZeroStep(two, 1).standardError));
}

// In the first case the results go up by 1 and then down by 0.5; their ratio of -2 has no real
// logarithm, so no order can be found.
TEST(Richardson, RefusesWhatNoPowerLawFits) {
  const struct {
    const char* name;
    std::vector<StepResult> results;
    double order;
    const char* message;
  } cases[] = {
      {"differences change sign", {{400, 1}, {200, 2}, {100, 1.5}}, kFit, "no power law"},
      {"two steps, order to fit", {{200, 1}, {100, 2}}, kFit, "three time steps"},
      {"one step", {{100, 1}}, 1, "two time steps"},
      {"same step twice", {{100, 1}, {100, 2}}, 1, "same time step"},
      {"no result", {{200, std::nan("")}, {100, 2}}, 1, "missing"},
      {"zero step", {{0, 1}, {100, 2}}, 1, "positive"},
      {"zero order", {{200, 1}, {100, 2}}, 0, "order must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Extrapolation e = extrapolateToZeroStep(c.results, c.order);
    EXPECT_FALSE(e.ok);
    EXPECT_NE(e.error.find(c.message), std::string::npos) << e.error;
  }
}

}  // namespace
}  // namespace travek5
