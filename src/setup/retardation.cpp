// SPDX-License-Identifier: GPL-3.0-or-later
// The slowest speed of gravity a run can use.
//
// With a finite speed of gravity c, the pull of body j on body i comes from j's retarded
// position: where j was a time tau ago, with c tau the distance from there to i now. The
// integrator finds tau by the iteration tau <- |D - v tau + a tau^2 / 2| / c (ten passes at the
// start, one per step after that), D the separation now and j's path extrapolated back from its
// velocity v and acceleration a. When that equation has no root the delay runs away pass by pass
// (growing by a factor a tau / (2 c) and more), the retarded separations leave the orbits, and
// the sums overflow: already in the start passes when c is far too small (test 1 with Mercury at
// c = 1, 10, 30 km/s: "Overflow" before the first step), some days into the run when c is just
// too small (c = 50 km/s: at step 2484 of 100 s, as Mercury nears its perihelion).
//
// When i is the body j moves about, j's acceleration points at i and the extrapolated separation
// only shrinks by it: a root exists exactly while j moves slower than c (for a circular path,
// |D - v tau + a tau^2 / 2|^2 = d^2 + v^4 tau^4 / (4 d^2), with a root if and only if c >= v).
// For a pull on any other body the acceleration can point along the separation: the separation
// is then at most d + v tau + a tau^2 / 2, and the iteration from d / c stays below a root of
// c tau = d + v tau + a tau^2 / 2, which exists only when (c - v)^2 >= 2 a d. So
//
//   c > v_j                        for the pull of j on the body it moves about, and
//   c >= v_j + sqrt(2 a_j d_ij)    for its pull on every other body,
//
// with v_j the fastest speed of j in the integration frame, a_j its largest acceleration and d_ij
// the largest distance of the two, all bounded from the start state by each body's osculating
// two-body orbit about the heavier body that pulls it hardest (speed mu (1 + e) / h and distance
// h^2 / (mu (1 + e)) at the closest approach, h^2 / (mu (1 - e)) at the farthest), plus that
// body's own speed in the frame (the drift of the whole system, the Sun's reflex motion).
// Measured: test 1 with Mercury (bound 58.976 km/s) overflows at c = 58 and runs at 59; test 7
// (bound 684.7 km/s, Mercury's pull on Uranus) overflows at 400 and ran one revolution at 600,
// where the geometry had not yet lined up Mercury's acceleration with the line to Uranus.
#include <cmath>
#include <limits>

#include "platform/numtext.h"
#include "setup/setup.h"

namespace travek5 {

namespace {

// Body j's osculating two-body orbit about body i: the speed at its closest approach (relative to
// i), the closest and the farthest distance. For every conic the speed at the closest approach
// is mu (1 + e) / h and that distance h^2 / (mu (1 + e)); an orbit that is not closed has no
// farthest distance (infinite).
struct Orbit {
  double fastest = 0, nearest = 0, farthest = 0;
};
Orbit orbitAbout(const Program& p, int i, int j) {
  const double rx = p.x[j] - p.x[i], ry = p.y[j] - p.y[i], rz = p.z[j] - p.z[i];
  const double ux = p.vx[j] - p.vx[i], uy = p.vy[j] - p.vy[i], uz = p.vz[j] - p.vz[i];
  const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
  const double u2 = ux * ux + uy * uy + uz * uz;
  const double hx = ry * uz - rz * uy, hy = rz * ux - rx * uz, hz = rx * uy - ry * ux;
  const double h = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double mu = p.gconst * (p.mass[i] + p.mass[j]);
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  if (!(mu > 0) || !(r > 0) || !(h > 0)) return {kInfinite, 0, kInfinite};
  const double energy = u2 / 2 - mu / r;
  const double e = std::sqrt(std::fmax(0.0, 1 + 2 * energy * h * h / (mu * mu)));
  const double nearest = h * h / (mu * (1 + e));
  return {mu * (1 + e) / h, nearest, e < 1 ? h * h / (mu * (1 - e)) : kInfinite};
}

double speedOf(const Program& p, int k) {
  return std::sqrt(p.vx[k] * p.vx[k] + p.vy[k] * p.vy[k] + p.vz[k] * p.vz[k]);
}

// What bounds a body's motion over the run.
struct Motion {
  int primary = -1;  // the body it moves about (-1 for the heaviest body)
  double speed = 0;  // fastest speed in the integration frame, km/s
  double pull = 0;   // largest acceleration, km/s^2
  double reach = 0;  // farthest distance from the heaviest body, km
};

}  // namespace

FastestBody fastestBody(const Program& p) {
  const int bodies = p.nstars;  // after INITIALISE: the number of bodies
  FastestBody result;
  if (bodies < 2) return result;
  int heaviest = 0;
  for (int k = 1; k < bodies; ++k)
    if (p.mass[k] > p.mass[heaviest]) heaviest = k;
  Motion motion[kBodySlots];
  // Every other body about the heavier body that pulls it hardest, that one first.
  const auto primaryOf = [&](int j) {
    int primary = heaviest;
    double pull = -1;
    for (int i = 0; i < bodies; ++i) {
      if (i == j || p.mass[i] < p.mass[j] || (i != heaviest && p.mass[i] == p.mass[j])) continue;
      const double dx = p.x[i] - p.x[j], dy = p.y[i] - p.y[j], dz = p.z[i] - p.z[j];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double a = r2 > 0 ? p.mass[i] / r2 : std::numeric_limits<double>::infinity();
      if (a > pull) {
        pull = a;
        primary = i;
      }
    }
    return primary;
  };
  double reflexSpeed = 0, reflexPull = 0, reflexReach = 0;
  for (int j = 0; j < bodies; ++j) {
    if (j == heaviest) continue;
    Motion& m = motion[j];
    m.primary = primaryOf(j);
    const Orbit orbit = orbitAbout(p, m.primary, j);
    const double mu = p.gconst * (p.mass[m.primary] + p.mass[j]);
    m.speed = orbit.fastest + speedOf(p, m.primary);
    m.pull = orbit.nearest > 0 ? mu / (orbit.nearest * orbit.nearest)
                               : std::numeric_limits<double>::infinity();
    m.reach = orbit.farthest;
    if (m.primary == heaviest) {
      // The heaviest body's reflex: its share m_j / (m + m_j) of j's motion about it.
      const double share = p.mass[j] / (p.mass[heaviest] + p.mass[j]);
      reflexSpeed += share * orbit.fastest;
      reflexPull += share * m.pull;
      reflexReach += share * orbit.farthest;
    }
  }
  motion[heaviest] = {-1, speedOf(p, heaviest) + reflexSpeed, reflexPull, reflexReach};
  for (int j = 0; j < bodies; ++j)
    if (motion[j].primary >= 0 && motion[j].primary != heaviest)
      motion[j].reach += motion[motion[j].primary].reach;

  // The slowest speed of gravity for each pair (body i pulled by body j).
  for (int i = 0; i < bodies; ++i) {
    for (int j = 0; j < bodies; ++j) {
      if (i == j) continue;
      const Motion& m = motion[j];
      double needed = m.speed;
      if (m.primary != i) {
        // j's acceleration may point anywhere along the line to i: with its path extrapolated
        // as x - v tau + a tau^2 / 2, the separation is at most d + v tau + a tau^2 / 2, and
        // c tau = that has a root (the delay the iteration stays below) only when
        // (c - v)^2 >= 2 a d. About its own primary j's acceleration points at i and only c > v
        // is needed.
        const double d = m.reach + motion[i].reach;
        needed = m.speed + std::sqrt(2 * m.pull * d);
      }
      if (!(needed <= result.speed)) result = {needed, j, i};
    }
  }
  return result;
}

namespace {

// A body of test `test` by its name: slot k holds planet k, but for the planet of tests 1 and 2.
std::string bodyName(const Program& p, int test, int body) {
  const bool galaxy = p.star2 == 10;
  int slot = body;
  if (test == 1 && body == 0) slot = galaxy ? 10 : 0;
  if (test == 1 && body == 1) slot = galaxy ? 0 : static_cast<int>(p.star2);
  if (test == 2 && body == 2) slot = static_cast<int>(p.star2);
  std::string name = slot == 0                       ? std::string("the Sun")
                     : slot > 0 && slot < kBodySlots ? p.planetname[slot]
                                                     : std::string();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  return "body " + std::to_string(body) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

std::string speedOfGravityRefusal(const Program& p, int test) {
  if (p.c == 0) return "";
  const FastestBody fastest = fastestBody(p);
  // No bound (a body on a radial path, two at one point): the run meets its own error first.
  if (fastest.body < 0 || !std::isfinite(fastest.speed) || std::fabs(p.c) > fastest.speed)
    return "";
  const std::string limit = plain(std::ceil(fastest.speed * 1000) / 1000);
  return "the speed of gravity " + plain(p.c) + " km/s is not above " + limit +
         " km/s, the least with which the pull of " + bodyName(p, test, fastest.body) + " on " +
         bodyName(p, test, fastest.primary) +
         " has a retarded position (the pulling body must move slower than its pull, and its "
         "path must not curve away faster than the pull travels; below that the retarded "
         "positions overflow). Usable: 0 (instantaneous gravity) or a speed above " +
         limit + " km/s";
}

}  // namespace travek5
