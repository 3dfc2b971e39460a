// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kick-Kepler-kick method set up on the reference start state of support/reference_step.h
// (the Sun and planets 1 to nstars), for tests and benchmarks.
#include "sim/wh_step.h"
#include "support/reference_step.h"

namespace travek5::reference {

// relativity: with the post-Newtonian term of body 0's field.
inline void setUpWh(WhState& w, int nstars, double dt, double c, bool relativity = false) {
  double x[kPadded] = {}, y[kPadded] = {}, z[kPadded] = {}, vx[kPadded] = {}, vy[kPadded] = {},
         vz[kPadded] = {}, mass[kPadded] = {};
  for (int i = 0; i <= nstars; ++i) {
    x[i] = kSolarSystem[i].x;
    y[i] = kSolarSystem[i].y;
    z[i] = kSolarSystem[i].z;
    vx[i] = kSolarSystem[i].vx;
    vy[i] = kSolarSystem[i].vy;
    vz[i] = kSolarSystem[i].vz;
    mass[i] = kSolarSystem[i].mass;
  }
  whSetup(w, nstars, kGconst, WhStart{x, y, z, vx, vy, vz, mass}, dt, c, relativity);
}

}  // namespace travek5::reference
