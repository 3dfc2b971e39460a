// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the kick-Kepler-kick tests and benchmarks: the start state of a test as the run
// makes it, the method set up on it, the osculating longitude of perihelion of a planet about
// body 0 and the turning rate it gives.
#include <cmath>
#include <memory>
#include <string>

#include "platform/toolkit.h"
#include "setup/setup.h"
#include "sim/run_support.h"
#include "sim/wh_step.h"
#include "state/program.h"

namespace travek5::testing {

constexpr double kArcsecPerRadian = 206264.80624709636;
constexpr double kSecondsPerCentury = 3.15576E+9;

// A program after INITIALISE of test `test` (1: the Sun and `planet`) with speed of gravity c
// and drift v towards phi degrees, in its own folder with the shipped ephemeris. nstars is the
// number of bodies.
struct StartedTest {
  TempFolder folder;
  ScriptedToolkit tk;
  std::unique_ptr<Program> p;
};
inline std::unique_ptr<StartedTest> initialisedTest(int test, double c, double v, double phi,
                                                    int planet = 1, double ec = 0) {
  auto s = std::make_unique<StartedTest>();
  copyShippedEphemeris(s->folder);
  s->p = startedProgram(s->tk, s->folder.dir(), test);
  Program& p = *s->p;
  p.menuc = c;
  p.menuv = v;
  p.menuphi = phi;
  p.menuplanet = planet;
  if (ec != 0) p.menuec = ec;
  INITIALISE(p);
  return s;
}

inline void setUpWh(WhState& w, const Program& p, double dt, double c) {
  const WhStart start{p.x, p.y, p.z, p.vx, p.vy, p.vz, p.mass};
  whSetup(w, p.nstars - 1, p.gconst, start, dt, c);
}

// Relative position and velocity of planet i about body 0.
struct Relative {
  double r[3], u[3];
};
inline Relative relativeOf(const WhState& w, int i) {
  const WhBodies& b = w.now;
  return {{b.x[i] - b.x[0], b.y[i] - b.y[0], b.z[i] - b.z[0]},
          {b.vx[i] - b.vx[0], b.vy[i] - b.vy[0], b.vz[i] - b.vz[0]}};
}

// Osculating longitude of perihelion (node longitude plus argument of perihelion), radians,
// and the period, s, of the relative orbit with parameter mu.
inline double perihelionLongitude(const Relative& q, double mu) {
  const double* r = q.r;
  const double* u = q.u;
  const double h[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2],
                       r[0] * u[1] - r[1] * u[0]};
  const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double e[3];
  const double uxh[3] = {u[1] * h[2] - u[2] * h[1], u[2] * h[0] - u[0] * h[2],
                         u[0] * h[1] - u[1] * h[0]};
  for (int k = 0; k < 3; ++k) e[k] = uxh[k] / mu - r[k] / rl;
  const double N[3] = {-h[1], h[0], 0};
  const double Nl = std::sqrt(N[0] * N[0] + N[1] * N[1]);
  const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  const double Omega = std::atan2(N[1], N[0]);
  const double cosw = (N[0] * e[0] + N[1] * e[1]) / Nl;
  const double Nxe[3] = {N[1] * e[2] - N[2] * e[1], N[2] * e[0] - N[0] * e[2],
                         N[0] * e[1] - N[1] * e[0]};
  const double sinw = (h[0] * Nxe[0] + h[1] * Nxe[1] + h[2] * Nxe[2]) / (hl * Nl);
  return Omega + std::atan2(sinw, cosw);
}
inline double periodOf(const Relative& q, double mu) {
  const double rl = std::sqrt(q.r[0] * q.r[0] + q.r[1] * q.r[1] + q.r[2] * q.r[2]);
  const double u2 = q.u[0] * q.u[0] + q.u[1] * q.u[1] + q.u[2] * q.u[2];
  const double a = 1 / (2 / rl - u2 / mu);
  return 2 * 3.14159265358979323846 * std::sqrt(a * a * a / mu);
}

// Difference of two angles brought into (-pi, pi].
inline double angleDifference(double a, double b) {
  double d = a - b;
  while (d > 3.14159265358979323846) d -= 2 * 3.14159265358979323846;
  while (d <= -3.14159265358979323846) d += 2 * 3.14159265358979323846;
  return d;
}

}  // namespace travek5::testing
