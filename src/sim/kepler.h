// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Kepler drift: two-body motion of a planet about body 0 over a given time, in universal
// variables, so that one routine serves ellipses, parabolas and hyperbolas. Only additions,
// multiplications, divisions and square roots, in a fixed order and with a fixed number of
// iterations, so that the result is the same bits on every build and platform.
namespace travek5 {

// Stumpff functions c0 to c3 of z (z = beta s^2 in the universal-variable equations): for
// z > 0, c0 = cos(sqrt z), c1 = sin(sqrt z) / sqrt z, c2 = (1 - c0) / z, c3 = (1 - c1) / z;
// the hyperbolic forms for z < 0. From their series near 0, after quartering z until it is
// small, and the quadruple-argument formulas back.
struct Stumpff {
  double c0, c1, c2, c3;
};
Stumpff stumpff(double z);

// Relative position r (km) and velocity u (km/s) of a body about the centre of attraction with
// parameter mu (km^3/s^2), advanced in place by the time dt (s, of either sign). Returns false
// (and leaves r and u as they were) when the orbit cannot be followed: r at the centre, or a
// result that is not finite.
bool keplerDrift(double mu, double dt, double r[3], double u[3]);

}  // namespace travek5
