// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// First-order theory of the turn that a finite speed of gravity gives the orbit of a planet of
// a drifting system, in the planet's own elements, to compare the runs with.
//
// The Sun moves with the drift V; a planet is pulled towards where the Sun was a light time
// r/c ago, displaced by -V r/c from where it is. To first order in beta = V/c the extra
// acceleration is
//     da = -(mu / r^2) (beta - 3 (rhat . beta) rhat),
// a force of constant direction plus a radial one, both falling off as 1/r^2.
//
// In the orbital plane (Gauss's equations for the in-plane elements, or equally the change of
// the Laplace-Runge-Lenz vector A = v x h - mu rhat, A = mu e towards the perihelion),
// integrated over one Kepler orbit with dt = r^2 dtheta / h: the radial part gives
// 3 pi mu (beta_y, -beta_x), the constant part -2 pi mu (beta_y, -beta_x) from da x h and,
// from v x (r x da), -pi mu (beta_y, -beta_x) - mu e I1 (beta_y, beta_x), the parts of order
// e^0 cancelling. With x towards the perihelion the perihelion turns within the plane per
// orbit by
//     d(varpi_plane) = dA_y / (mu e) = -I1(e) beta_x,
//     I1(e) = (pi / e) (1 - 2 (1 - sqrt(1 - e^2)) / e^2),
// the integral over a turn of sin^2 cos / (1 + e cos) in the true anomaly; that is about
// (pi e / 4) beta_x for small e. For Mercury (e = 0.2056, 415 orbits a century) that is
// 47.11"/cy per km/s of drift along the perihelion. Only beta_x, the drift's component along
// the perihelion direction, turns the apsides within the plane (beta_y changes e).
//
// Out of the plane: the component beta_n of beta along the orbit's normal gives the normal
// force W = -mu beta_n / r^2, and Gauss's equation dOmega/dt = r sin(u) W / (h sin i), with the
// argument of latitude u = omega + theta and r = p / (1 + e cos theta), integrates over one
// orbit to
//     d(Omega) = -(beta_n / sin i) sin(omega) (2 pi / e) (1 - 1 / sqrt(1 - e^2)),
// using the integral of cos / (1 + e cos) over a turn, (2 pi / e) (1 - 1 / sqrt(1 - e^2)),
// the sin part vanishing. The longitude of perihelion varpi = Omega + omega turns by the
// in-plane turn plus (1 - cos i) d(Omega): it follows the turn of the plane as well.
#include <cmath>

namespace travek5::testing {

constexpr double kPi = 3.141592653589793;
constexpr double kArcsecPerRadian = 206264.80624709636;
constexpr double kSecondsPerCentury = 3.15576E+9;

// Elements of the orbit the theory needs: eccentricity, anomalistic period (s), inclination,
// longitude of the ascending node and longitude of perihelion (degrees, of the frame's x-y
// plane).
struct Orbit {
  double e = 0, period = 0, inclination = 0, node = 0, varpi = 0;
};

// Cosine of the angle between the perihelion direction of the orbit and the direction phi
// (degrees) in the x-y plane.
inline double alongPerihelion(const Orbit& o, double phi) {
  const double d = kPi / 180;
  const double i = o.inclination * d, n = o.node * d, w = (o.varpi - o.node) * d, f = phi * d;
  const double px = std::cos(n) * std::cos(w) - std::sin(n) * std::sin(w) * std::cos(i);
  const double py = std::sin(n) * std::cos(w) + std::cos(n) * std::sin(w) * std::cos(i);
  return px * std::cos(f) + py * std::sin(f);
}

// In-plane turn of the perihelion, arcsec per century, for a drift v (km/s) towards phi.
inline double firstOrderTurnPerCentury(const Orbit& o, double v, double phi, double c) {
  const double e = o.e;
  const double i1 = kPi / e * (1 - 2 * (1 - std::sqrt(1 - e * e)) / (e * e));
  const double perOrbit = -i1 * v * alongPerihelion(o, phi) / c;  // radians
  return perOrbit * kArcsecPerRadian * kSecondsPerCentury / o.period;
}

// Turn of the ascending node, arcsec per century, for the same drift.
inline double firstOrderNodePerCentury(const Orbit& o, double v, double phi, double c) {
  const double d = kPi / 180, e = o.e;
  // beta_n / sin i: the drift (cos phi, sin phi, 0) v / c along the normal
  // (sin i sin Omega, -sin i cos Omega, cos i), over sin i.
  const double normalOverSinI = v / c * std::sin((o.node - phi) * d);
  const double omega = (o.varpi - o.node) * d;
  const double perOrbit =
      -normalOverSinI * std::sin(omega) * (2 * kPi / e) * (1 - 1 / std::sqrt(1 - e * e));
  return perOrbit * kArcsecPerRadian * kSecondsPerCentury / o.period;
}

// Turn of varpi = Omega + omega, arcsec per century.
inline double firstOrderVarpiPerCentury(const Orbit& o, double v, double phi, double c) {
  return firstOrderTurnPerCentury(o, v, phi, c) +
         (1 - std::cos(o.inclination * kPi / 180)) * firstOrderNodePerCentury(o, v, phi, c);
}

}  // namespace travek5::testing
