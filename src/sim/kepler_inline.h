// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Kepler drift in universal variables (Danby, Fundamentals of Celestial Mechanics, 6.9):
// the bodies of stumpff and keplerDrift (sim/kepler.h) as inline functions, for sim/kepler.cpp
// and for the step of the kick-Kepler-kick method (sim/wh_step.cpp), into which the drift is
// inlined: a call would pass the state through memory and spill every live value around it.
//
// With r0 = |r|, eta = r . u, beta = 2 mu / r0 - u^2 (minus twice the orbital energy per unit
// mass) and G_k(s) = s^k c_k(beta s^2), the universal anomaly s after the
// time dt is the root of
//   F(s) = r0 G1 + eta G2 + mu G3 - dt,   F'(s) = r0 G0 + eta G1 + mu G2 = r(s),
//   F''(s) = (mu - beta r0) G1 + eta G0,
// found by Laguerre's method (Conway's form, n = 5), which converges for every elliptic start,
// from the series of s in dt to third order. Always kLaguerreSteps iterations; only a drift
// whose residual after them is still above kResidual of its time (a step of a large part of an
// eccentric orbit) takes up to kExtraSteps more. Every decision is made on values computed in
// the same order everywhere, so the bits are the same on every build. Then the f and g
// functions move the state:
//   r' = f r + g u,  u' = fdot r + gdot u,
//   f = 1 - mu G2 / r0, g = r0 G1 + eta G2, fdot = -mu G1 / (r r0), gdot = 1 - mu G2 / r.
#include <cmath>

#include "sim/kepler.h"

namespace travek5 {

namespace kepler_detail {

// Laguerre iterations of every drift: two reach the root to rounding from the start of a
// step of up to a tenth of an orbit of eccentricity 0.3. Large steps on eccentric orbits take
// more, while the residual of Kepler's equation is above kResidual of the drift's time.
constexpr int kLaguerreSteps = 2;
constexpr int kExtraSteps = 12;
constexpr double kResidual = 1e-13;
// Series of the Stumpff functions below this |z| (8 terms: truncation below 1e-23).
constexpr double kSeriesLimit = 0.1;
// At most this many quarterings (|z| up to 0.1 * 4^40): beyond it the orbit is not one a step
// can follow, and the result is not finite.
constexpr int kMaxQuarterings = 40;

// stumpff; inlined into the drift, whose iteration would else spill every live value around
// the call and get the four functions back through memory.
[[gnu::always_inline]] inline Stumpff stumpffInline(double z) {
  int quarterings = 0;
  while ((z > kSeriesLimit || z < -kSeriesLimit) && quarterings < kMaxQuarterings) {
    z = z * 0.25;
    ++quarterings;
  }
  // c2 = sum (-z)^k / (2k+2)!, c3 = sum (-z)^k / (2k+3)!, nested: the ratio of term k to term
  // k - 1 is -z / ((2k+1)(2k+2)) and -z / ((2k+2)(2k+3)).
  constexpr double r2[7] = {1.0 / 12,  1.0 / 30,  1.0 / 56, 1.0 / 90,
                            1.0 / 132, 1.0 / 182, 1.0 / 240};
  constexpr double r3[7] = {1.0 / 20,  1.0 / 42,  1.0 / 72, 1.0 / 110,
                            1.0 / 156, 1.0 / 210, 1.0 / 272};
  double s2 = 1, s3 = 1;
  for (int k = 6; k >= 0; --k) {
    s2 = 1 - z * r2[k] * s2;
    s3 = 1 - z * r3[k] * s3;
  }
  Stumpff f;
  f.c2 = 0.5 * s2;
  f.c3 = (1.0 / 6) * s3;
  f.c0 = 1 - z * f.c2;
  f.c1 = 1 - z * f.c3;
  // Quadruple argument: c3(4z) = (c2 + c0 c3) / 4, c2(4z) = c1^2 / 2, c1(4z) = c0 c1,
  // c0(4z) = 2 c0^2 - 1.
  for (int k = 0; k < quarterings; ++k) {
    const double c0 = f.c0, c1 = f.c1, c2 = f.c2, c3 = f.c3;
    f.c3 = (c2 + c0 * c3) * 0.25;
    f.c2 = c1 * c1 * 0.5;
    f.c1 = c0 * c1;
    f.c0 = 2 * (c0 * c0) - 1;
  }
  return f;
}

// keplerDrift.
[[gnu::always_inline]] inline bool keplerDriftInline(double mu, double dt, double r[3],
                                                     double u[3]) {
  const double r0sq = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  if (!(r0sq > 0)) return false;
  const double r0 = std::sqrt(r0sq);
  const double eta = r[0] * u[0] + r[1] * u[1] + r[2] * u[2];
  const double u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double beta = 2 * mu / r0 - u2;
  const double zeta = mu - beta * r0;

  // Start: s + A s^2 + B s^3 = dt / r0 with A = eta / (2 r0), B = zeta / (6 r0) (G2 and G3 to
  // their first terms), inverted to third order: s = t - A t^2 + (2 A^2 - B) t^3, t = dt / r0;
  // just t when the correction is not small (a large part of an orbit), where the series
  // would lead Laguerre's method astray.
  const double t = dt / r0;
  const double A = eta / (2 * r0), B = zeta / (6 * r0);
  const double correction = t * (A - t * (2 * (A * A) - B));
  double s = std::fabs(correction) < 0.1 ? t * (1 - correction) : t;
  double G0 = 1, G1 = 0, G2 = 0, G3 = 0;
  const double tolerance = kResidual * std::fabs(dt);
  for (int it = 0;; ++it) {
    const double ss = s * s;
    const Stumpff c = stumpffInline(beta * ss);
    G0 = c.c0;
    G1 = s * c.c1;
    G2 = ss * c.c2;
    G3 = ss * s * c.c3;
    const double F = r0 * G1 + eta * G2 + mu * G3 - dt;
    if (it >= kLaguerreSteps && (!(std::fabs(F) > tolerance) || it >= kLaguerreSteps + kExtraSteps))
      break;
    const double F1 = r0 * G0 + eta * G1 + mu * G2;
    const double F2 = zeta * G1 + eta * G0;
    // Laguerre-Conway, n = 5: s -= 5 F / (F' + sign(F') sqrt|16 F'^2 - 20 F F''|).
    const double root = std::sqrt(std::fabs(16 * (F1 * F1) - 20 * (F * F2)));
    const double den = F1 >= 0 ? F1 + root : F1 - root;
    if (den == 0) break;
    s = s - 5 * F / den;
  }
  const double rn = r0 * G0 + eta * G1 + mu * G2;
  const double f = 1 - mu * G2 / r0;
  const double g = r0 * G1 + eta * G2;
  const double fdot = -mu * G1 / (rn * r0);
  const double gdot = 1 - mu * G2 / rn;
  double rr[3], uu[3];
  bool finite = std::isfinite(rn) && rn > 0;
  for (int k = 0; k < 3; ++k) {
    rr[k] = f * r[k] + g * u[k];
    uu[k] = fdot * r[k] + gdot * u[k];
    finite = finite && std::isfinite(rr[k]) && std::isfinite(uu[k]);
  }
  if (!finite) return false;
  for (int k = 0; k < 3; ++k) {
    r[k] = rr[k];
    u[k] = uu[k];
  }
  return true;
}

}  // namespace kepler_detail

}  // namespace travek5
