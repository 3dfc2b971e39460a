// SPDX-License-Identifier: GPL-3.0-or-later
// Dense output of the kick-Kepler-kick method; see sim/wh_dense.h for the curve it follows.
#include "sim/wh_dense.h"

#include <cmath>

#include "sim/wh_step.h"

namespace travek5 {

namespace {

const WhBodies& stepsBack(const WhState& w, int m) {
  return w.history[(w.head - m + kWhHistory) % kWhHistory];
}

// Kick acceleration of body i in the synchronised state b, km/s^2: the whole acceleration less
// the Kepler pull its drift carries (body 0: the whole acceleration). For a planet also its
// position relative to body 0 (km) and mu / r^3 (1/s^2), for the gradient of that pull.
struct Kick {
  double k[3] = {0, 0, 0};
  double r[3] = {0, 0, 0};
  double mur3 = 0;
};
Kick kickOf(const WhState& w, const WhBodies& b, int i) {
  Kick q{{b.ax[i], b.ay[i], b.az[i]}};
  if (i == 0) return q;
  q.r[0] = b.x[i] - b.x[0];
  q.r[1] = b.y[i] - b.y[0];
  q.r[2] = b.z[i] - b.z[0];
  const double r2 = q.r[0] * q.r[0] + q.r[1] * q.r[1] + q.r[2] * q.r[2];
  q.mur3 = w.mu[i] / (r2 * std::sqrt(r2));
  for (int k = 0; k < 3; ++k) q.k[k] = q.k[k] + q.mur3 * q.r[k];
  return q;
}

// K (k - k0) for the planet of q, km/s^4: mu (d - 3 (r . d) r / r^2) / r^3 with d = k - k0, the
// kick relative to body 0's.
void keplerGradientTimesKick(const Kick& q, const double k0[3], double out[3]) {
  const double d[3] = {q.k[0] - k0[0], q.k[1] - k0[1], q.k[2] - k0[2]};
  const double r2 = q.r[0] * q.r[0] + q.r[1] * q.r[1] + q.r[2] * q.r[2];
  const double rd = 3 * (q.r[0] * d[0] + q.r[1] * d[1] + q.r[2] * d[2]) / r2;
  for (int k = 0; k < 3; ++k) out[k] = q.mur3 * (d[k] - rd * q.r[k]);
}

}  // namespace

WhDense whDenseOf(const WhState& w, int i) {
  WhDense d;
  const double h = w.dt;
  d.h = h;
  const WhBodies& b = stepsBack(w, 0);  // the step's end
  const WhBodies& a = stepsBack(w, 1);  // its start
  // Kicks 0, 1, 2, 3 steps back (as many as the history holds, at least two).
  const int held = w.count < 4 ? w.count : 4;
  Kick q[4];
  for (int m = 0; m < held; ++m) q[m] = kickOf(w, stepsBack(w, m), i);
  // dk/dt and d2k/dt2 at the start (ra, rra) and at the end (rb, rrb).
  double ra[3], rb[3], rra[3], rrb[3];
  for (int k = 0; k < 3; ++k) {
    const double k0 = q[0].k[k], k1 = q[1].k[k];
    if (held == 4) {
      const double k2 = q[2].k[k], k3 = q[3].k[k];
      ra[k] = (((2 * k0 + 3 * k1) - 6 * k2) + k3) / (6 * h);
      rb[k] = (((11 * k0 - 18 * k1) + 9 * k2) - 2 * k3) / (6 * h);
      rra[k] = ((k0 - 2 * k1) + k2) / (h * h);
      rrb[k] = (((2 * k0 - 5 * k1) + 4 * k2) - k3) / (h * h);
    } else if (held == 3) {
      const double k2 = q[2].k[k];
      ra[k] = (k0 - k2) / (2 * h);
      rb[k] = ((3 * k0 - 4 * k1) + k2) / (2 * h);
      rra[k] = rrb[k] = ((k0 - 2 * k1) + k2) / (h * h);
    } else {
      ra[k] = rb[k] = (k0 - k1) / h;
      rra[k] = rrb[k] = 0;
    }
  }
  // The Kepler pull's gradient along the kick (planets only), at the start and the end.
  double ga[3] = {0, 0, 0}, gb[3] = {0, 0, 0};
  if (i != 0) {
    const double ka0[3] = {a.ax[0], a.ay[0], a.az[0]}, kb0[3] = {b.ax[0], b.ay[0], b.az[0]};
    keplerGradientTimesKick(q[1], ka0, ga);
    keplerGradientTimesKick(q[0], kb0, gb);
  }
  const double fv = h * h * (1.0 / 6), fa = h * h * (1.0 / 12);
  const double xa[3] = {a.x[i], a.y[i], a.z[i]}, xb[3] = {b.x[i], b.y[i], b.z[i]};
  const double va[3] = {a.vx[i], a.vy[i], a.vz[i]}, vb[3] = {b.vx[i], b.vy[i], b.vz[i]};
  const double aa[3] = {a.ax[i], a.ay[i], a.az[i]}, ab[3] = {b.ax[i], b.ay[i], b.az[i]};
  for (int k = 0; k < 3; ++k) {
    d.x0[k] = xa[k];
    d.x1[k] = xb[k];
    d.v0[k] = va[k] - fv * ra[k];
    d.v1[k] = vb[k] - fv * rb[k];
    d.a0[k] = aa[k] - fa * (rra[k] + ga[k]);
    d.a1[k] = ab[k] - fa * (rrb[k] + gb[k]);
    d.c[k] = 0;
  }
  if (w.count >= 3) {
    // The quintic's value one step before the start (s = -1, where its basis is H0 = 32,
    // H3 = -31, H1 = 16, H4 = 14, H2 = 4, H5 = -2) against the state held there; s^3 (1 - s)^3
    // is -8 at s = -1.
    const WhBodies& o = stepsBack(w, 2);
    const double xo[3] = {o.x[i], o.y[i], o.z[i]};
    for (int k = 0; k < 3; ++k) {
      const double at =
          d.x0[k] + (-31 * (d.x1[k] - d.x0[k]) +
                     h * ((16 * d.v0[k] + 14 * d.v1[k]) + h * (4 * d.a0[k] - 2 * d.a1[k])));
      d.c[k] = (at - xo[k]) * 0.125;
    }
  }
  return d;
}

void whDensePosition(const WhDense& d, double s, double out[3]) {
  const double m = 1 - s, w = (s * s * s) * (m * m * m);
  for (int k = 0; k < 3; ++k)
    out[k] = hermite5(d.x0[k], d.v0[k], d.a0[k], d.x1[k], d.v1[k], d.a1[k], d.h, s) + w * d.c[k];
}

void whDenseState(const WhDense& d, double s, double pos[3], double vel[3]) {
  const double m = 1 - s, s2 = s * s, m2 = m * m;
  const double w = (s2 * s) * (m2 * m), dw = 3 * (s2 * m2) * (m - s);  // dw/ds
  for (int k = 0; k < 3; ++k) {
    pos[k] = hermite5(d.x0[k], d.v0[k], d.a0[k], d.x1[k], d.v1[k], d.a1[k], d.h, s) + w * d.c[k];
    vel[k] = hermite5Rate(d.x0[k], d.v0[k], d.a0[k], d.x1[k], d.v1[k], d.a1[k], d.h, s) +
             dw * d.c[k] / d.h;
  }
}

}  // namespace travek5
