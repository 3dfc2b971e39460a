// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick method's numeric core: the Stumpff functions and the Kepler drift against
// their closed forms, the quintic Hermite, the retarded positions of the history against those
// of a finer run, faults as run-time errors, stored bits in every build, and the dense output
// against the curve through the synchronised states.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "sim/kepler.h"
#include "sim/wh_dense.h"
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

// The Sun and a planet on Mercury's orbit (a = 57.91e6 km, e = 0.2056, perihelion towards 77.5
// degrees, starting there), drifting together at 10 km/s along x, c = 300000 km/s, at `steps`
// steps per revolution.
std::unique_ptr<WhState> driftingMercury(double steps) {
  const double m0 = 1.9891e30, m1 = 3.3022e23, a = 57.91e6, e = 0.2056;
  const double mu = reference::kGconst * (m0 + m1);
  const double angle = 77.5 * (3.14159265358979323846 / 180);
  const double rp = a * (1 - e), vp = std::sqrt(mu * (1 + e) / rp);
  const double ux = std::cos(angle), uy = std::sin(angle);  // towards the perihelion
  double x[kPadded] = {}, y[kPadded] = {}, z[kPadded] = {}, vx[kPadded] = {}, vy[kPadded] = {},
         vz[kPadded] = {}, mass[kPadded] = {m0, m1};
  // Relative state split by the masses, so that the centre of mass is at rest before the drift.
  const double f0 = -m1 / (m0 + m1), f1 = m0 / (m0 + m1);
  x[0] = f0 * rp * ux, y[0] = f0 * rp * uy;
  x[1] = f1 * rp * ux, y[1] = f1 * rp * uy;
  vx[0] = 10 - f0 * vp * uy, vy[0] = f0 * vp * ux;
  vx[1] = 10 - f1 * vp * uy, vy[1] = f1 * vp * ux;
  auto w = std::make_unique<WhState>();
  const double period = 2 * 3.14159265358979323846 * std::sqrt(a * a * a / mu);
  whSetup(*w, 1, reference::kGconst, WhStart{x, y, z, vx, vy, vz, mass}, period / steps, 300000);
  return w;
}

// The dense output follows the one smooth curve through the synchronised states: at 48 steps
// per revolution, where the planet is within 2 % of its aphelion distance (where a passage's
// longitude is read), its position relative to the Sun at s = 1/4, 1/2, 3/4 of each step within
// 1 m of the polynomial of degree 11 through the twelve synchronised positions around the step
// (six before it, six after), and the rate within 2e-8 km/s. Measured 0.07 to 0.47 m and 1.2e-9
// to 7.6e-9 km/s; the quintic Hermite through the step's two ends alone (with the same rates
// and accelerations) is off by 2.8 to 4.2 m and 6e-8 to 9e-8 km/s there. At the ends the curve
// is the synchronised positions, and one step before the start (from the third state on) the
// position held there.
TEST(WhDense, FollowsTheCurveThroughTheSynchronisedStates) {
  auto w = driftingMercury(48);
  constexpr int kSteps = 110, kAround = 6;
  const double fractions[3] = {0.25, 0.5, 0.75};
  std::vector<std::array<double, 3>> r(kSteps + 1);       // relative position after each step
  std::vector<std::array<double, 18>> dense(kSteps + 1);  // position and rate at the fractions
  auto relative = [&](const WhBodies& b) {
    return std::array<double, 3>{b.x[1] - b.x[0], b.y[1] - b.y[0], b.z[1] - b.z[0]};
  };
  r[0] = relative(w->now);
  double farthest = 0;
  for (int k = 1; k <= kSteps; ++k) {
    whStep(*w);
    r[k] = relative(w->now);
    farthest = std::fmax(farthest, std::hypot(r[k][0], r[k][1], r[k][2]));
    const WhDense sun = whDenseOf(*w, 0), planet = whDenseOf(*w, 1);
    for (int n = 0; n < 3; ++n) {
      double x0[3], v0[3], x1[3], v1[3];
      whDenseState(sun, fractions[n], x0, v0);
      whDenseState(planet, fractions[n], x1, v1);
      for (int c = 0; c < 3; ++c) {
        dense[k][6 * n + c] = x1[c] - x0[c];
        dense[k][6 * n + 3 + c] = v1[c] - v0[c];
      }
    }
    // The ends, and the state one step before the start.
    const WhBodies* held[3] = {&w->history[w->head],
                               &w->history[(w->head - 1 + kWhHistory) % kWhHistory],
                               &w->history[(w->head - 2 + kWhHistory) % kWhHistory]};
    for (int m = 0; m < (k >= 2 ? 3 : 2); ++m) {
      double x[3];
      whDensePosition(planet, 1.0 - m, x);
      const double tolerance = 1e-6;  // km, the rounding of positions of some 1e8 km
      EXPECT_NEAR(x[0], held[m]->x[1], tolerance) << "step " << k << ", s " << 1 - m;
      EXPECT_NEAR(x[1], held[m]->y[1], tolerance) << "step " << k << ", s " << 1 - m;
      EXPECT_NEAR(x[2], held[m]->z[1], tolerance) << "step " << k << ", s " << 1 - m;
    }
  }
  int checked = 0;
  for (int k = kAround; k + kAround - 1 <= kSteps; ++k) {
    if (std::hypot(r[k][0], r[k][1], r[k][2]) < 0.98 * farthest) continue;
    ++checked;
    // Nodes at u = -5 to 6 (positions after steps k - 6 to k + 5); the step is 0 <= u <= 1.
    for (int n = 0; n < 3; ++n) {
      const double s = fractions[n];
      double pos[3] = {0, 0, 0}, rate[3] = {0, 0, 0};
      for (int j = -5; j <= 6; ++j) {
        double l = 1, dl = 0;
        for (int m = -5; m <= 6; ++m) {
          if (m == j) continue;
          dl = dl * ((s - m) / (j - m)) + l / (j - m);
          l = l * ((s - m) / (j - m));
        }
        for (int c = 0; c < 3; ++c) {
          pos[c] += l * r[k - 1 + j][c];
          rate[c] += dl * r[k - 1 + j][c] / w->dt;
        }
      }
      const auto& at = dense[k];
      const size_t m = 6 * static_cast<size_t>(n);  // this fraction's six values
      const double dp = std::hypot(at[m] - pos[0], at[m + 1] - pos[1], at[m + 2] - pos[2]);
      const double dv = std::hypot(at[m + 3] - rate[0], at[m + 4] - rate[1], at[m + 5] - rate[2]);
      EXPECT_LT(dp, 1e-3) << "step " << k << ", s " << s << ": position off the curve by " << dp
                          << " km";
      EXPECT_LT(dv, 2e-8) << "step " << k << ", s " << s << ": rate off the curve by " << dv
                          << " km/s";
    }
  }
  EXPECT_GE(checked, 8) << "steps near the aphelion";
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
