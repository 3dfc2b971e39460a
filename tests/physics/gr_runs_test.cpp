// SPDX-License-Identifier: GPL-3.0-or-later
// The post-Newtonian term of the Sun's field (`--gr 1`) in whole runs, read back through the
// apsides of the revolution records as every study reads them: Mercury's relativistic advance
// against the formula with each method, and the shares of Venus and of relativity adding up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "physics/apsides_runs.h"
#include "sim/relativity.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::kMercuryPeriod;
using testing::RunSpec;
using testing::runWithRecords;
using testing::TempFolder;

constexpr double kCentury = 36525 * 86400.0;               // s, a Julian century
constexpr double kArcsec = 180 / std::numbers::pi * 3600;  // arcsec per radian

struct Rate {
  double rate, standardError;  // arcsec per century
};

// The apsidal rate of body `body` of the run (the headline rate of the apsides), arcsec per
// century; `inspect` sees the program after the run.
Rate rateOf(const TempFolder& folder, RunSpec spec, int body = 1,
            const std::function<void(const Program&)>& inspect = nullptr) {
  static int subtest = 0;
  spec.subtest = 1 + subtest++ % 30;
  runWithRecords(folder, spec, inspect);
  const RateEstimate fit = apsidesOfRun(folder, spec.subtest, body).summary.rate;
  return {fit.slope, fit.standardError};
}

// The relativistic advance of a planet alone with the Sun, from its start state (osculating
// elements about the Sun with mu = G (M + m)). In the Schwarzschild field at first
// post-Newtonian order, the orbit equation of u = 1 / r is u'' + u = mu / h^2 + 3 mu u^2 / C^2
// (h the angular momentum per mass); with u = (mu / h^2) (1 + e cos(k phi)) the second term
// gives k = 1 - 3 mu^2 / (C^2 h^2), so the perihelion moves on by 2 pi (1 - k) =
// 6 pi mu^2 / (C^2 h^2) = 6 pi mu / (C^2 a (1 - e^2)) per revolution (h^2 = mu a (1 - e^2)).
// The term of the run (harmonic coordinates) gives the same secular advance. Per century:
// times the revolutions in a century, kCentury / P with P = 2 pi sqrt(a^3 / mu).
double expectedAdvance(const Program& p) {
  const double mu = p.gconst * (p.mass[0] + p.mass[1]);
  const double r[3] = {p.x[1] - p.x[0], p.y[1] - p.y[0], p.z[1] - p.z[0]};
  const double u[3] = {p.vx[1] - p.vx[0], p.vy[1] - p.vy[0], p.vz[1] - p.vz[0]};
  const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double a = 1 / (2 / rr - u2 / mu);
  const double hx = r[1] * u[2] - r[2] * u[1], hy = r[2] * u[0] - r[0] * u[2],
               hz = r[0] * u[1] - r[1] * u[0];
  const double semiLatus = (hx * hx + hy * hy + hz * hz) / mu;  // a (1 - e^2)
  const double perRevolution = 6 * std::numbers::pi * mu / (kLightSpeed2 * semiLatus);
  const double period = 2 * std::numbers::pi * std::sqrt(a * a * a / mu);
  return perRevolution * kArcsec * kCentury / period;
}

// Mercury alone at c = 0: the rate with the term less the Newtonian rate at the same step is the
// formula's 42.98"/cy within 0.5 %, with the old step at 100 s and `wh` at 190.5 steps per
// revolution (a whole number of steps per revolution locks the step grid to the orbit). Measured
// over 50 revolutions: old step 42.979 (100 s) and 42.979 (50 s); wh 42.9805 at 190.5 and 381
// steps per revolution; the formula 42.980"/cy.
TEST(GrRuns, MercurysRelativisticAdvanceIsTheFormulas) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  struct Case {
    int method;
    double dt;  // s
  };
  const Case cases[] = {{0, 100}, {1, std::floor(kMercuryPeriod / 190.5)}};
  for (const Case& k : cases) {
    RunSpec s{.test = 1, .planet = 1, .dt = k.dt, .end = 50, .method = k.method};
    const Rate newtonian = rateOf(folder, s);
    double expected = 0;
    s.gr = 1;
    const Rate relativistic =
        rateOf(folder, s, 1, [&](const Program& p) { expected = expectedAdvance(p); });
    const double advance = relativistic.rate - newtonian.rate;
    std::printf("method %d, dt %.0f s: relativistic advance %.4f\"/cy, formula %.4f\"/cy\n",
                k.method, k.dt, advance, expected);
    EXPECT_NEAR(expected, 42.98, 0.01) << "the formula from test 1's Mercury";
    EXPECT_NEAR(advance, expected, 5e-3 * expected)
        << (k.method ? "wh" : "euler") << " at dt " << k.dt << " s: the rate with the term "
        << relativistic.rate << "\"/cy less the Newtonian " << newtonian.rate << "\"/cy is "
        << advance << "\"/cy, expected 6 pi mu / (C^2 a (1 - e^2)) per revolution, " << expected
        << "\"/cy, within 0.5 %";
  }
}

// Mercury with Venus (test 2) and without (test 1), each with the term and without, over 300
// revolutions of Mercury: Venus's share and relativity's add to the share of both. Their cross
// effect is of the order of their product (a few 1e-6"/cy). Each rate's standard error (about
// 0.5"/cy with Venus) is almost all Venus's periodic pull, the same in the runs with and without
// the term, so the sum must hold far more closely than the errors: within 0.01"/cy (measured
// 0.0014 with the old step, 0.0016 with `wh`), and within three combined standard errors.
TEST(GrRuns, SharesOfVenusAndOfRelativityAdd) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  for (int method : {0, 1}) {
    const double dt = method == 0 ? 100 : std::floor(kMercuryPeriod / 190.5);
    Rate rate[2][2];  // [Venus][gr]
    for (int venus : {0, 1})
      for (int gr : {0, 1})
        rate[venus][gr] = rateOf(folder, {.test = 1 + venus,
                                          .planet = 1 + venus,
                                          .dt = dt,
                                          .end = 300,
                                          .method = method,
                                          .gr = gr});
    const double venusShare = rate[1][0].rate - rate[0][0].rate;
    const double relativity = rate[0][1].rate - rate[0][0].rate;
    const double together = rate[1][1].rate - rate[0][0].rate;
    double variance = 0;
    for (const auto& row : rate)
      for (const Rate& r : row) variance += r.standardError * r.standardError;
    const double error = std::sqrt(variance);
    std::printf("method %d: Venus %.4f + relativity %.4f = %.4f, together %.4f +- %.4f\"/cy\n",
                method, venusShare, relativity, venusShare + relativity, together, error);
    EXPECT_NEAR(together, venusShare + relativity, std::min(3 * error, 0.01))
        << (method ? "wh" : "euler") << ": Venus's share " << venusShare
        << "\"/cy and relativity's " << relativity << "\"/cy should add to the share of both, "
        << together << "\"/cy, within 0.01\"/cy (combined standard error " << error << "\"/cy)";
  }
}

}  // namespace
}  // namespace travek5
