// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick step with retarded kicks; see sim/wh_step.h for the model and scheme.
#include "sim/wh_step.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "sim/kepler_inline.h"
#include "sim/relativity.h"

namespace travek5 {

namespace {

// Light-time passes per pair and step, each from the light time before it: the error falls by
// about v / c per pass, and a step changes a light time by less than a second.
constexpr int kLightPasses = 2;
// At the set-up: passes per pair from the instantaneous distance, and rounds of the whole
// evaluation (the Taylor expansion uses the accelerations of the round before).
constexpr int kSetupPasses = 10;
constexpr int kSetupRounds = 4;

inline int at(int i, int j) { return j * kPadded + i; }

// Taylor coefficients of every body's motion back from the time of an evaluation: position
// x - t (v - t (a / 2 - t j / 6)) at the time t earlier.
struct Taylor {
  double vx[kPadded], vy[kPadded], vz[kPadded];  // velocity
  double hx[kPadded], hy[kPadded], hz[kPadded];  // acceleration / 2
  double jx[kPadded], jy[kPadded], jz[kPadded];  // jerk / 6
};

void checkBodies(int nstars) {
  if (nstars < 0 || nstars >= kBodySlots) raiseError(errSubscript, "number of bodies");
}

[[noreturn, gnu::noinline]] void raiseBeyondHistory() {
  raiseError(errInvalidArgument, "a light time of more than " + std::to_string(kWhHistory) +
                                     " steps; take a longer step or a larger speed of gravity");
}

// Position of body j at the time t (s) before the evaluation's time, from the history when t
// is longer than a step and the history reaches so far back.
[[gnu::always_inline]] inline void retarded(const WhState& w, const WhBodies& b, const Taylor& T,
                                            int j, double t, double out[3]) {
  const double dt = w.dt;
  if (t <= dt || w.count == 0) {
    out[0] = b.x[j] - t * (T.vx[j] - t * (T.hx[j] - t * T.jx[j]));
    out[1] = b.y[j] - t * (T.vy[j] - t * (T.hy[j] - t * T.jy[j]));
    out[2] = b.z[j] - t * (T.vz[j] - t * (T.hz[j] - t * T.jz[j]));
    return;
  }
  // The history's latest state is one step back. The time lies between the states L and L + 1
  // steps back.
  const double q = t / dt;
  const int L = static_cast<int>(q);  // q >= 1
  if (L + 1 > w.count) {
    if (w.count == kWhHistory) raiseBeyondHistory();
    // Before the start of the run: the oldest state (the start state) moved back with its
    // velocity and acceleration.
    const WhBodies& o = w.history[(w.head - (w.count - 1) + kWhHistory) % kWhHistory];
    const double u = t - w.count * dt;
    out[0] = o.x[j] - u * (o.vx[j] - u * (0.5 * o.ax[j]));
    out[1] = o.y[j] - u * (o.vy[j] - u * (0.5 * o.ay[j]));
    out[2] = o.z[j] - u * (o.vz[j] - u * (0.5 * o.az[j]));
    return;
  }
  const WhBodies& nw = w.history[(w.head - (L - 1) + kWhHistory) % kWhHistory];
  const WhBodies& od = w.history[(w.head - L + kWhHistory) % kWhHistory];
  const double s = (L + 1) - q;  // 0 at the older state, 1 at the newer
  out[0] = hermite5(od.x[j], od.vx[j], od.ax[j], nw.x[j], nw.vx[j], nw.ax[j], dt, s);
  out[1] = hermite5(od.y[j], od.vy[j], od.ay[j], nw.y[j], nw.vy[j], nw.ay[j], dt, s);
  out[2] = hermite5(od.z[j], od.vz[j], od.az[j], nw.z[j], nw.vz[j], nw.az[j], dt, s);
}

// Accelerations at the state b (positions of the evaluation's time; velocities before the
// closing kick, which half adds with the kick accelerations of the evaluation before): the
// whole acceleration into b.ax, the kick accelerations into w.kx, the light times updated in
// place with `passes` passes each (at least one).
//
// Every pair's separation is formed first and the pulls summed after, so that the pairs'
// square roots and light-time passes, independent of each other, overlap; each value is formed
// by the same operations in the same order as pair by pair, and the sums run in the same order.
void evaluate(WhState& w, WhBodies& b, double half, int passes) {
  const int n = w.nstars;
  const double c = w.c;
  // Kepler pull of every planet (body 0: none).
  double kepx[kPadded], kepy[kPadded], kepz[kPadded];
  kepx[0] = kepy[0] = kepz[0] = 0;
  // Separation D of the pulling body j from the pulled body i (km) at at(i, j), its square and
  // its length.
  double Dx[kPadded * kPadded], Dy[kPadded * kPadded], Dz[kPadded * kPadded];
  double r2[kPadded * kPadded], d[kPadded * kPadded];
  if (c == 0) {
    // Instantaneous pulls: the pair (j, i) has the separation of (i, j) reversed, with the same
    // square and length; the Kepler pull of planet j has the separation of (0, j).
    for (int i = 0; i <= n; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        const int k = at(i, j), m = at(j, i);
        Dx[k] = b.x[j] - b.x[i];
        Dy[k] = b.y[j] - b.y[i];
        Dz[k] = b.z[j] - b.z[i];
        Dx[m] = b.x[i] - b.x[j];
        Dy[m] = b.y[i] - b.y[j];
        Dz[m] = b.z[i] - b.z[j];
        r2[k] = r2[m] = Dx[k] * Dx[k] + Dy[k] * Dy[k] + Dz[k] * Dz[k];
        d[k] = d[m] = std::sqrt(r2[k]);
      }
    }
    for (int j = 1; j <= n; ++j) {
      const int k = at(0, j);
      const double k3 = w.mu[j] / (r2[k] * d[k]);
      kepx[j] = -k3 * Dx[k];
      kepy[j] = -k3 * Dy[k];
      kepz[j] = -k3 * Dz[k];
    }
  } else {
    const double perc = 1 / c;  // s/km
    Taylor T;
    // 1. Each body's predicted synchronised velocity, acceleration and jerk (the Kepler part).
    for (int j = 0; j <= n; ++j) {
      T.vx[j] = b.vx[j] + half * w.kx[j];
      T.vy[j] = b.vy[j] + half * w.ky[j];
      T.vz[j] = b.vz[j] + half * w.kz[j];
    }
    T.hx[0] = 0.5 * w.kx[0];
    T.hy[0] = 0.5 * w.ky[0];
    T.hz[0] = 0.5 * w.kz[0];
    T.jx[0] = 0;
    T.jy[0] = 0;
    T.jz[0] = 0;
    for (int j = 1; j <= n; ++j) {
      const double rx = b.x[j] - b.x[0], ry = b.y[j] - b.y[0], rz = b.z[j] - b.z[0];
      const double ux = T.vx[j] - T.vx[0], uy = T.vy[j] - T.vy[0], uz = T.vz[j] - T.vz[0];
      const double rr = rx * rx + ry * ry + rz * rz;
      const double r1 = std::sqrt(rr);
      const double k3 = w.mu[j] / (rr * r1);
      kepx[j] = -k3 * rx;
      kepy[j] = -k3 * ry;
      kepz[j] = -k3 * rz;
      T.hx[j] = 0.5 * (kepx[j] + w.kx[j]);
      T.hy[j] = 0.5 * (kepy[j] + w.ky[j]);
      T.hz[j] = 0.5 * (kepz[j] + w.kz[j]);
      // d/dt (-mu r / r^3) = -mu (u - 3 (r . u / r^2) r) / r^3, divided by 6.
      const double ru = 3 * (rx * ux + ry * uy + rz * uz) / rr;
      const double k6 = k3 * (1.0 / 6);
      T.jx[j] = -k6 * (ux - ru * rx);
      T.jy[j] = -k6 * (uy - ru * ry);
      T.jz[j] = -k6 * (uz - ru * rz);
    }
    // 2. The light-time passes of every pair, each from the light time of the pass before.
    for (int pass = 0; pass < passes; ++pass) {
      for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
          if (j == i) continue;
          const int k = at(i, j);
          double p[3];
          retarded(w, b, T, j, w.tau[k], p);
          Dx[k] = p[0] - b.x[i];
          Dy[k] = p[1] - b.y[i];
          Dz[k] = p[2] - b.z[i];
          r2[k] = Dx[k] * Dx[k] + Dy[k] * Dy[k] + Dz[k] * Dz[k];
          d[k] = std::sqrt(r2[k]);
          w.tau[k] = d[k] * perc;
        }
      }
    }
  }
  // 3. Pulls: i pulled, j pulling in ascending order.
  for (int i = 0; i <= n; ++i) {
    double ax = 0, ay = 0, az = 0;
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const int k = at(i, j);
      const double f = w.gm[j] / (r2[k] * d[k]);
      ax = f * Dx[k] + ax;
      ay = f * Dy[k] + ay;
      az = f * Dz[k] + az;
    }
    b.ax[i] = ax;
    b.ay[i] = ay;
    b.az[i] = az;
  }
  // 4. Kick accelerations: the whole one less the Kepler pull the drift carries.
  for (int i = 0; i <= n; ++i) {
    w.kx[i] = b.ax[i] - kepx[i];
    w.ky[i] = b.ay[i] - kepy[i];
    w.kz[i] = b.az[i] - kepz[i];
  }
}

// Passes of the relativistic kick's fixed-point iteration. Each pass reduces the error of the
// term by about (dt / 2) |d a / d u|, some mu u / (C^2 r^2) dt: below 1e-9 for Mercury at 48
// steps per revolution, so the second pass leaves the term exact to rounding.
constexpr int kRelativityPasses = 2;

// The post-Newtonian term of body 0's field added to the accelerations evaluate has just put
// into b.ax and w.kx (they stay a function of the positions only without it). The term depends
// on the velocities, and the closing half kick is implicit in them: u1 = u + half (k(x1) +
// g(x1, u1)), solved by fixed-point iteration from g = 0; the next opening half kick reuses
// g(x1, u1) (explicit in the synchronised velocity). The opening kick (explicit) and the closing
// one (implicit) are adjoint to each other, so the step stays symmetric, of second order. At the
// set-up half is 0: the start velocities are synchronised already.
void addRelativisticKick(WhState& w, WhBodies& b, double half) {
  const int n = w.nstars;
  double rx[kPadded], ry[kPadded], rz[kPadded], ux[kPadded], uy[kPadded], uz[kPadded];
  double gx[kPadded] = {}, gy[kPadded] = {}, gz[kPadded] = {};
  for (int i = 1; i <= n; ++i) {
    rx[i] = b.x[i] - b.x[0];
    ry[i] = b.y[i] - b.y[0];
    rz[i] = b.z[i] - b.z[0];
  }
  for (int pass = 0; pass < kRelativityPasses; ++pass) {
    const double v0x = b.vx[0] + half * (w.kx[0] + gx[0]), v0y = b.vy[0] + half * (w.ky[0] + gy[0]),
                 v0z = b.vz[0] + half * (w.kz[0] + gz[0]);
    for (int i = 1; i <= n; ++i) {
      ux[i] = (b.vx[i] + half * (w.kx[i] + gx[i])) - v0x;
      uy[i] = (b.vy[i] + half * (w.ky[i] + gy[i])) - v0y;
      uz[i] = (b.vz[i] + half * (w.kz[i] + gz[i])) - v0z;
    }
    relativisticPulls(n, w.gm, rx, ry, rz, ux, uy, uz, gx, gy, gz);
  }
  for (int i = 0; i <= n; ++i) {
    w.kx[i] = w.kx[i] + gx[i];
    w.ky[i] = w.ky[i] + gy[i];
    w.kz[i] = w.kz[i] + gz[i];
    b.ax[i] = b.ax[i] + gx[i];
    b.ay[i] = b.ay[i] + gy[i];
    b.az[i] = b.az[i] + gz[i];
  }
}

bool finiteBodies(const WhBodies& b, int n) {
  bool finite = true;
  for (int i = 0; i <= n; ++i) {
    finite = finite && std::isfinite(b.x[i]) && std::isfinite(b.y[i]) && std::isfinite(b.z[i]) &&
             std::isfinite(b.vx[i]) && std::isfinite(b.vy[i]) && std::isfinite(b.vz[i]);
  }
  return finite;
}

// Stores the state now as the history's latest, table by table: copies of a fixed size are
// inlined as plain moves (a copy of the whole state is a string instruction with a slow start,
// a loop over the bodies' entries becomes nine calls of memcpy).
void pushHistory(WhState& w) {
  w.head = (w.head + 1) % kWhHistory;
  WhBodies& h = w.history[w.head];
  const WhBodies& b = w.now;
  std::memcpy(h.x, b.x, sizeof h.x);
  std::memcpy(h.y, b.y, sizeof h.y);
  std::memcpy(h.z, b.z, sizeof h.z);
  std::memcpy(h.vx, b.vx, sizeof h.vx);
  std::memcpy(h.vy, b.vy, sizeof h.vy);
  std::memcpy(h.vz, b.vz, sizeof h.vz);
  std::memcpy(h.ax, b.ax, sizeof h.ax);
  std::memcpy(h.ay, b.ay, sizeof h.ay);
  std::memcpy(h.az, b.az, sizeof h.az);
  if (w.count < kWhHistory) ++w.count;
}

}  // namespace

double hermite5(double x0, double v0, double a0, double x1, double v1, double a1, double h,
                double s) {
  const double s2 = s * s, s3 = s2 * s;
  // Basis: H3 = s^3 (10 - 15 s + 6 s^2) (and H0 = 1 - H3), H1 = s - s^3 (6 - 8 s + 3 s^2),
  // H2 = s^2 (1 - s)^3 / 2, H4 = -s^3 (4 - 7 s + 3 s^2), H5 = s^3 (1 - s)^2 / 2.
  const double H3 = s3 * (10 - s * (15 - 6 * s));
  const double H1 = s - s3 * (6 - s * (8 - 3 * s));
  const double m = 1 - s;
  const double H2 = 0.5 * (s2 * (m * m * m));
  const double H4 = -(s3 * (4 - s * (7 - 3 * s)));
  const double H5 = 0.5 * (s3 * (m * m));
  return x0 + ((x1 - x0) * H3 + h * ((v0 * H1 + v1 * H4) + h * (a0 * H2 + a1 * H5)));
}

double hermite5Rate(double x0, double v0, double a0, double x1, double v1, double a1, double h,
                    double s) {
  const double s2 = s * s, m = 1 - s;
  // Derivatives by s of the basis of hermite5.
  const double D3 = 30 * (s2 * (m * m));
  const double D1 = 1 - s2 * (18 - s * (32 - 15 * s));
  const double D2 = 0.5 * (s * (2 - s * (9 - s * (12 - 5 * s))));
  const double D4 = -(s2 * (12 - s * (28 - 15 * s)));
  const double D5 = 0.5 * (s2 * (3 - s * (8 - 5 * s)));
  return ((x1 - x0) * D3 + h * ((v0 * D1 + v1 * D4) + h * (a0 * D2 + a1 * D5))) / h;
}

int whHeavierThanBodyZero(int nstars, const double* mass) {
  for (int i = 1; i <= nstars; ++i) {
    if (mass[i] > mass[0]) return i;
  }
  return 0;
}

void whSetup(WhState& w, int nstars, double gconst, const WhStart& s, double dt, double c,
             bool relativity) {
  checkBodies(nstars);
  w = WhState{};
  w.nstars = nstars;
  w.dt = dt;
  w.c = c;
  w.tcnt = 0;
  for (int i = 0; i <= nstars; ++i) {
    w.gm[i] = gconst * s.mass[i];
    w.now.x[i] = s.x[i];
    w.now.y[i] = s.y[i];
    w.now.z[i] = s.z[i];
    w.now.vx[i] = s.vx[i];
    w.now.vy[i] = s.vy[i];
    w.now.vz[i] = s.vz[i];
  }
  for (int i = 1; i <= nstars; ++i) w.mu[i] = w.gm[0] + w.gm[i];
  // Light times from the instantaneous distances.
  for (int i = 0; i <= nstars; ++i) {
    for (int j = 0; j <= nstars; ++j) {
      if (j == i) continue;
      const double dx = w.now.x[j] - w.now.x[i], dy = w.now.y[j] - w.now.y[i],
                   dz = w.now.z[j] - w.now.z[i];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (!(d > 0)) raiseError(errDivisionByZero, "two bodies at one point");
      w.tau[at(i, j)] = c != 0 ? d * (1 / c) : 0;
    }
  }
  // The velocities are synchronised already (half = 0); every round refines the accelerations
  // the Taylor expansion uses.
  for (int round = 0; round < kSetupRounds; ++round) {
    evaluate(w, w.now, 0, kSetupPasses);
    if (relativity) addRelativisticKick(w, w.now, 0);
  }
  w.head = 0;
  w.history[0] = w.now;
  w.count = 1;
  raiseOnFloatingPointFault();
}

namespace {

// whStep; readFlags false leaves the fault flags to the caller while the state is finite.
void stepWith(WhState& w, bool relativity, bool readFlags) {
  const int n = w.nstars;
  checkBodies(n);
  const double dt = w.dt;
  const double half = dt / 2;
  WhBodies& b = w.now;
  // 1. Opening half kick.
  for (int i = 0; i <= n; ++i) {
    b.vx[i] = b.vx[i] + half * w.kx[i];
    b.vy[i] = b.vy[i] + half * w.ky[i];
    b.vz[i] = b.vz[i] + half * w.kz[i];
  }
  // 2. Drift: body 0 in a straight line, every planet on its Kepler orbit about it.
  const double x0 = b.x[0], y0 = b.y[0], z0 = b.z[0];
  b.x[0] = x0 + dt * b.vx[0];
  b.y[0] = y0 + dt * b.vy[0];
  b.z[0] = z0 + dt * b.vz[0];
  for (int i = 1; i <= n; ++i) {
    double r[3] = {b.x[i] - x0, b.y[i] - y0, b.z[i] - z0};
    double u[3] = {b.vx[i] - b.vx[0], b.vy[i] - b.vy[0], b.vz[i] - b.vz[0]};
    if (!kepler_detail::keplerDriftInline(w.mu[i], dt, r, u)) raiseError(errOverflow);
    b.x[i] = b.x[0] + r[0];
    b.y[i] = b.y[0] + r[1];
    b.z[i] = b.z[0] + r[2];
    b.vx[i] = b.vx[0] + u[0];
    b.vy[i] = b.vy[0] + u[1];
    b.vz[i] = b.vz[0] + u[2];
  }
  // 3. Accelerations at the step's end, 4. closing half kick.
  evaluate(w, b, half, kLightPasses);
  if (relativity) addRelativisticKick(w, b, half);
  for (int i = 0; i <= n; ++i) {
    b.vx[i] = b.vx[i] + half * w.kx[i];
    b.vy[i] = b.vy[i] + half * w.ky[i];
    b.vz[i] = b.vz[i] + half * w.kz[i];
  }
  if (readFlags) raiseOnFloatingPointFault();
  // A NaN carried in from outside (a damaged snapshot) raises no flag; it must not go on. A
  // fault the flags hold comes first.
  if (!finiteBodies(b, n)) {
    raiseOnFloatingPointFault();
    raiseError(errOverflow);
  }
  pushHistory(w);
  w.tcnt = w.tcnt + 1;
}

}  // namespace

void whStep(WhState& w, bool relativity) { stepWith(w, relativity, true); }

void whStepFlagsUnread(WhState& w, bool relativity) { stepWith(w, relativity, false); }

}  // namespace travek5
