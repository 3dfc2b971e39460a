// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first post-Newtonian term of body 0's field (the Schwarzschild field in harmonic
// coordinates), the optional `gr` model of a run: planet i, at r from body 0 and moving with u
// relative to it, feels beyond the Newtonian pull
//
//   a = mu / (C^2 r^3) * ((4 mu / r - u^2) r + 4 (r . u) u),   mu = G (M_0 + m_i),
//
// with C the speed of light (fixed; not the run's speed of gravity). It is applied to the
// relative motion of the pair: planet i takes M_0 / (M_0 + m_i) of it and body 0 the rest,
// opposite, so the pair's centre of mass feels nothing. With mu = G (M_0 + m_i) the relative
// motion is that of the two-body problem at first post-Newtonian order for a light planet
// (the terms of order m_i / M_0 left out are below 2e-7 of the term for Mercury), whose
// perihelion advances by 6 pi mu / (C^2 a (1 - e^2)) per revolution.
namespace travek5 {

constexpr double kLightSpeed = 299792.458;                  // km/s
constexpr double kLightSpeed2 = kLightSpeed * kLightSpeed;  // km^2/s^2

// The term for every planet 1 to nstars from its position r (km) and velocity u (km/s) relative
// to body 0: the accelerations of every body 0 to nstars into gx, gy, gz (km/s^2; body 0 the sum
// of the reactions, in ascending i). gm: gconst * mass of every body.
void relativisticPulls(int nstars, const double* gm, const double* rx, const double* ry,
                       const double* rz, const double* ux, const double* uy, const double* uz,
                       double* gx, double* gy, double* gz);

}  // namespace travek5
