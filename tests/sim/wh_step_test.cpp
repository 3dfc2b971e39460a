// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick method's numeric core: the Stumpff functions and the Kepler drift against
// their closed forms, the quintic Hermite, the retarded positions of the history against those
// of a finer run, faults as run-time errors, and stored bits in every build.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "sim/kepler.h"
#include "sim/wh_step.h"
#include "support/error_of.h"
#include "support/wh_reference.h"

namespace travek5 {
namespace {

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(WhKepler, StumpffFunctionsMatchTheirClosedForms) {
  for (double z :
       {-60.0, -7.5, -1.0, -0.09, -1e-6, 0.0, 1e-8, 0.05, 0.1, 0.4, 2.0, 9.8, 39.0, 150.0}) {
    SCOPED_TRACE(::testing::Message() << "z " << z);
    const Stumpff f = stumpff(z);
    double c0, c1;
    if (z > 0) {
      const double x = std::sqrt(z);
      c0 = std::cos(x);
      c1 = std::sin(x) / x;
    } else if (z < 0) {
      const double x = std::sqrt(-z);
      c0 = std::cosh(x);
      c1 = std::sinh(x) / x;
    } else {
      c0 = 1;
      c1 = 1;
    }
    // c2 and c3 from their defining relations where those are well conditioned, else from 20
    // terms of their series.
    double c2 = 0, c3 = 0;
    if (std::fabs(z) > 0.5) {
      c2 = (1 - c0) / z;
      c3 = (1 - c1) / z;
    } else {
      double t2 = 0.5, t3 = 1.0 / 6;
      for (int k = 1; k <= 20; ++k) {
        c2 += t2;
        c3 += t3;
        t2 = -t2 * z / ((2 * k + 1) * (2 * k + 2));
        t3 = -t3 * z / ((2 * k + 2) * (2 * k + 3));
      }
    }
    const double scale = std::fabs(z) > 10 ? std::cosh(std::sqrt(std::fabs(z))) : 1;
    EXPECT_NEAR(f.c0, c0, 1e-13 * scale);
    EXPECT_NEAR(f.c1, c1, 1e-13 * scale);
    EXPECT_NEAR(f.c2, c2, 1e-13 * scale);
    EXPECT_NEAR(f.c3, c3, 1e-13 * scale);
  }
}

// Kepler's equation solved here with the library's sine and cosine: the position after dt on
// an ellipse that starts at perihelion.
void ellipseAt(double mu, double a, double e, double t, double r[3]) {
  const double n = std::sqrt(mu / (a * a * a));
  const double M = n * t;
  double E = M;
  for (int k = 0; k < 50; ++k) E = E - (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
  r[0] = a * (std::cos(E) - e);
  r[1] = a * std::sqrt(1 - e * e) * std::sin(E);
  r[2] = 0;
}

TEST(WhKepler, DriftFollowsTheEllipseAndComesBack) {
  const double mu = 1.32712e11;  // km^3/s^2
  struct Case {
    double a, e, fraction;  // semi-major axis km, eccentricity, step as a fraction of the period
  };
  const Case cases[] = {{5.79e7, 0.2056, 1.0 / 48}, {5.79e7, 0.2056, 0.4}, {1.5e8, 0.0167, 0.01},
                        {1.0e8, 0.7, 1.0 / 48},     {1.0e8, 0.9, 0.25},    {7.8e8, 0.048, 1.3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "a " << k.a << " e " << k.e << " fraction " << k.fraction);
    const double period = 2 * M_PI * std::sqrt(k.a * k.a * k.a / mu);
    const double dt = k.fraction * period;
    double r[3], u[3] = {0, std::sqrt(mu / k.a * (1 + k.e) / (1 - k.e)), 0};
    ellipseAt(mu, k.a, k.e, 0, r);
    const double start[6] = {r[0], r[1], r[2], u[0], u[1], u[2]};
    double expect[3];
    ellipseAt(mu, k.a, k.e, dt, expect);
    ASSERT_TRUE(keplerDrift(mu, dt, r, u));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c], expect[c], 1e-10 * k.a) << "component " << c;
    ASSERT_TRUE(keplerDrift(mu, -dt, r, u));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(r[c], start[c], 1e-10 * k.a);
      EXPECT_NEAR(u[c], start[3 + c], 1e-10 * std::fabs(start[4]));
    }
  }
}

TEST(WhKepler, DriftRefusesAnOrbitItCannotFollow) {
  double r[3] = {0, 0, 0}, u[3] = {1, 0, 0};
  EXPECT_FALSE(keplerDrift(1.3e11, 100, r, u));
  double r2[3] = {std::numeric_limits<double>::quiet_NaN(), 1, 0}, u2[3] = {0, 1, 0};
  EXPECT_FALSE(keplerDrift(1.3e11, 100, r2, u2));
  EXPECT_TRUE(std::isnan(r2[0]));  // left as it was
  clearFloatingPointFaults();
}

TEST(WhHermite, QuinticIsExactForPolynomialsOfDegreeFive) {
  // p(t) = 3 - 2t + 0.5t^2 + 0.25t^3 - 0.125t^4 + 0.0625t^5 on [1, 3].
  auto p = [](double t) {
    return 3 + t * (-2 + t * (0.5 + t * (0.25 + t * (-0.125 + t * 0.0625))));
  };
  auto v = [](double t) { return -2 + t * (1 + t * (0.75 + t * (-0.5 + t * 0.3125))); };
  auto a = [](double t) { return 1 + t * (1.5 + t * (-1.5 + t * 1.25)); };
  const double t0 = 1, h = 2;
  for (double s : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
    const double t = t0 + s * h;
    EXPECT_NEAR(hermite5(p(t0), v(t0), a(t0), p(t0 + h), v(t0 + h), a(t0 + h), h, s), p(t), 1e-13)
        << "s " << s;
    EXPECT_NEAR(hermite5Rate(p(t0), v(t0), a(t0), p(t0 + h), v(t0 + h), a(t0 + h), h, s), v(t),
                1e-13)
        << "s " << s;
  }
}

void setUpReference(WhState& w, int nstars, double dt, double c) {
  reference::setUpWh(w, nstars, dt, c);
}

// Light times of several steps (c = 3000 km/s: about 19 000 s from the Sun to Mercury, 36 000 s
// to Venus) read from the history: the end state converges to that of a finer run as dt^2.
TEST(WhStep, HistoryPullsConvergeAsTheSquareOfTheStep) {
  const double c = 3000;
  const double span = 2.0e6;  // s
  auto run = [&](double dt) {
    auto w = std::make_unique<WhState>();
    setUpReference(*w, 2, dt, c);
    const long steps = std::lround(span / dt);
    for (long k = 0; k < steps; ++k) whStep(*w);
    return std::make_unique<WhState>(*w);
  };
  auto fine = run(1000);
  auto a = run(8000), b = run(4000);
  ASSERT_GT(a->tau[0 * kPadded + 1], 2 * 8000.0);  // the Sun's pull on Mercury: several steps
  auto error = [&](const WhState& w) {
    const double ex = w.now.x[1] - fine->now.x[1], ey = w.now.y[1] - fine->now.y[1];
    return std::sqrt(ex * ex + ey * ey);
  };
  const double ea = error(*a), eb = error(*b);
  EXPECT_GT(ea / eb, 3.0) << "errors " << ea << " and " << eb << " km: expected about 4";
  EXPECT_LT(ea / eb, 5.5) << "errors " << ea << " and " << eb << " km: expected about 4";
  EXPECT_LT(ea, 50.0) << "km after " << span << " s at dt 8000 s";
}

// The post-Newtonian term in the kicks (an implicit closing half kick, iterated): the step stays
// of second order. The Sun and Mercury at c = 0 over about ten revolutions, at 48, 96 and 192
// steps per revolution: the term's part of the end state (with the term less without, at the
// same step, so the Kepler drift's own rounding drops out) against that at 1536 steps falls by
// about 4 for each halving of the step (an explicit kick with the velocity before the kick
// would fall by 2). Measured: 0.137, 0.0342, 0.0085 km of a part of 571 km.
TEST(WhStep, RelativisticKickKeepsTheSecondOrder) {
  const double period = 7.6005e6;  // s, the reference Mercury's, roughly
  const double span = 1536 * 10 * (period / 1536);
  auto shift = [&](double steps) {
    const double dt = period / steps;
    const long n = std::lround(span / dt);
    double part[3] = {};
    for (bool relativity : {true, false}) {
      auto w = std::make_unique<WhState>();
      reference::setUpWh(*w, 1, dt, 0, relativity);
      for (long k = 0; k < n; ++k) whStep(*w, relativity);
      const double sign = relativity ? 1 : -1;
      part[0] += sign * (w->now.x[1] - w->now.x[0]);
      part[1] += sign * (w->now.y[1] - w->now.y[0]);
      part[2] += sign * (w->now.z[1] - w->now.z[0]);
    }
    return std::array<double, 3>{part[0], part[1], part[2]};
  };
  const std::array<double, 3> fine = shift(1536);
  ASSERT_GT(std::hypot(fine[0], fine[1], fine[2]), 10.0) << "km: the term moves Mercury";
  double errors[3];
  const double steps[3] = {48, 96, 192};
  for (int k = 0; k < 3; ++k) {
    const std::array<double, 3> s = shift(steps[k]);
    errors[k] = std::hypot(s[0] - fine[0], s[1] - fine[1], s[2] - fine[2]);
  }
  std::printf("term's part %.4f km; its errors at 48, 96, 192 steps %.3e, %.3e, %.3e km\n",
              std::hypot(fine[0], fine[1], fine[2]), errors[0], errors[1], errors[2]);
  for (int k = 0; k < 2; ++k) {
    EXPECT_GT(errors[k] / errors[k + 1], 3.4)
        << "errors " << errors[k] << " and " << errors[k + 1] << " km at " << steps[k] << " and "
        << steps[k + 1] << " steps per revolution: expected a fall by about 4";
    EXPECT_LT(errors[k] / errors[k + 1], 4.6)
        << "errors " << errors[k] << " and " << errors[k + 1] << " km at " << steps[k] << " and "
        << steps[k + 1] << " steps per revolution: expected a fall by about 4";
  }
}

TEST(WhStep, FaultsBecomeRunTimeErrors) {
  using testing::errorOf;
  {  // a light time beyond the history: c = 1000 km/s puts Mercury's light time at 116 steps
    auto w = std::make_unique<WhState>();
    setUpReference(*w, 1, 500, 1000);
    const int number = errorOf([&] {
      for (int k = 0; k < 2 * kWhHistory; ++k) whStep(*w);
    });
    EXPECT_EQ(number, errInvalidArgument);
    clearFloatingPointFaults();
  }
  {  // a NaN from outside
    auto w = std::make_unique<WhState>();
    setUpReference(*w, 3, 20000, 300000);
    w->now.vx[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorOf([&] { whStep(*w); }), errOverflow);
    clearFloatingPointFaults();
  }
  {  // whStepFlagsUnread leaves the flags to its caller, but not a state that is not finite
    auto w = std::make_unique<WhState>();
    setUpReference(*w, 3, 20000, 300000);
    volatile double zero = 0;
    volatile double quotient = 1 / zero;  // the division-by-zero flag
    (void)quotient;
    EXPECT_EQ(errorOf([&] { whStepFlagsUnread(*w); }), 0);
    EXPECT_EQ(errorOf([] { raiseOnFloatingPointFault(); }), errDivisionByZero);
    w->now.vx[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorOf([&] { whStepFlagsUnread(*w); }), errOverflow);
    clearFloatingPointFaults();
  }
  {  // a body count outside the tables
    auto w = std::make_unique<WhState>();
    w->nstars = kBodySlots;
    EXPECT_EQ(errorOf([&] { whStep(*w); }), errSubscript);
  }
}

TEST(WhStep, BodyZeroMustBeTheHeaviest) {
  const double sun[3] = {2e30, 3e23, 5e24};
  EXPECT_EQ(whHeavierThanBodyZero(2, sun), 0);
  const double galaxy[3] = {2e30, 2.2e41, 0};
  EXPECT_EQ(whHeavierThanBodyZero(1, galaxy), 1);
}

TEST(WhStep, FixedStartGivesStoredBitsInEveryBuild) {
  struct Stored {
    double c, dt;
    uint64_t x1, y3, z7, vx2, tau17;
  };
  const Stored stored[] = {
      {300000, 20000, 0xc180a9d41f250929, 0x41a09750a2eb5beb, 0x419a27d377ba86ad,
       0xc0319def8561e0be, 0x40c316070c277f9b},
      {0, 20000, 0xc180a9d46a1872a3, 0x41a0974f7bd8df76, 0x419a27d3774fd341, 0xc0319df3fb9b539b,
       0x0000000000000000},
      // The outer planets' light times from the history.
      {20000, 8000, 0x41795f857faa31a8, 0x41a1898c2ff3222b, 0x419575b3af60640f, 0xc02682a7dce6d7bf,
       0x41014937061a65f1},
  };
  for (const Stored& s : stored) {
    SCOPED_TRACE(::testing::Message() << "c " << s.c << " dt " << s.dt);
    auto w = std::make_unique<WhState>();
    setUpReference(*w, 7, s.dt, s.c);
    for (int k = 0; k < 3000; ++k) whStep(*w);
    EXPECT_EQ(bitsOf(w->now.x[1]), s.x1);
    EXPECT_EQ(bitsOf(w->now.y[3]), s.y3);
    EXPECT_EQ(bitsOf(w->now.z[7]), s.z7);
    EXPECT_EQ(bitsOf(w->now.vx[2]), s.vx2);
    EXPECT_EQ(bitsOf(w->tau[7 * kPadded + 1]), s.tau17);
  }
}

}  // namespace
}  // namespace travek5
