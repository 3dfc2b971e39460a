// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Storage of the kick-Kepler-kick method (the `wh` method): the synchronised state of the bodies
// at the end of the latest step, the light-time matrix and a ring buffer of past synchronised
// states for pulls whose light time is longer than the step. The step itself is in
// sim/wh_step.h. Fixed-size arrays only: nothing is allocated per step, and the whole of it is
// what a snapshot of such a run holds.
#include <cstdint>

#include "state/integrator_state.h"

namespace travek5 {

// Past synchronised states kept for retarded positions: light times up to this many steps.
constexpr int kWhHistory = 64;

// One synchronised state of every body: position (km), velocity (km/s), acceleration (km/s^2).
struct WhBodies {
  double x[kPadded] = {}, y[kPadded] = {}, z[kPadded] = {};
  double vx[kPadded] = {}, vy[kPadded] = {}, vz[kPadded] = {};
  double ax[kPadded] = {}, ay[kPadded] = {}, az[kPadded] = {};
};

struct WhState {
  int nstars = 0;           // index of the last body
  double dt = 0;            // step, s
  double c = 0;             // speed of gravity, km/s (0: instantaneous)
  double tcnt = 0;          // steps taken since simulated time 0
  double gm[kPadded] = {};  // gconst * mass, km^3/s^2
  double mu[kPadded] = {};  // gm[0] + gm[i]: the Kepler parameter of planet i about body 0
  // Synchronised state now (after the closing kick of the latest step).
  WhBodies now;
  // Kick acceleration now, km/s^2: everything the Kepler drift leaves out (body 0: its whole
  // acceleration; planet i: its retarded acceleration plus the Kepler pull mu[i] r / r^3).
  double kx[kPadded] = {}, ky[kPadded] = {}, kz[kPadded] = {};
  // Light time of the pull of body j on body i, s, at [j * kPadded + i] (pulled i, pulling j).
  double tau[kPadded * kPadded] = {};
  // Past synchronised states: history[(head - m) mod kWhHistory] holds the state m steps back
  // (m = 0 the state now, once stored); count of them held, at most kWhHistory.
  WhBodies history[kWhHistory];
  int head = 0;
  int count = 0;
};

}  // namespace travek5
