// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kick-Kepler-kick method (`wh`) for the model of the gravity integrator: every body pulled
// towards the retarded positions of the others, x_i'' = sum_j gm_j D_ij / |D_ij|^3 with
// D_ij = x_j(t - tau_ij) - x_i(t) and c tau_ij = |D_ij| (c = 0: tau = 0).
//
// One step: a half kick, a Kepler drift of every planet about the instantaneous body 0 (with
// mu = gm_0 + gm_i) while body 0 drifts freely, a half kick. The kicks carry everything the
// drift leaves out: body 0's whole acceleration, and for planet i its retarded acceleration
// plus the instantaneous Kepler pull mu_i r_i / r_i^3. Body 0 must be the heaviest body.
//
// Retarded positions come from a Taylor expansion of each body's state at the time of the kick
// (position, velocity, acceleration and the Kepler part of the jerk) when the light time is at
// most one step, else from the ring buffer of past synchronised states read by quintic Hermite
// interpolation on (x, v, a). Light times by fixed-point iteration from those of the previous
// step. Scalar code only, every operation in a fixed order: the same bits on every build.
#include "state/wh_state.h"

namespace travek5 {

// The start state of a run: positions (km), velocities (km/s) and masses (kg) of bodies 0 to
// nstars.
struct WhStart {
  const double *x, *y, *z, *vx, *vy, *vz, *mass;
};

// Set-up at simulated time 0: gm, mu, the start accelerations and light times (iterated to
// convergence), the history holding the start state. Raises a run-time error for a body count
// outside the tables or two bodies at one point.
// relativity adds the post-Newtonian term of body 0's field (sim/relativity.h) to the kicks.
void whSetup(WhState& w, int nstars, double gconst, const WhStart& start, double dt, double c,
             bool relativity = false);

// One step of length w.dt. Raises errOverflow when a position or velocity is not finite or a
// Kepler drift cannot be followed, the fault flags' errors after the arithmetic, and
// errInvalidArgument when a light time reaches further back than the history holds.
void whStep(WhState& w, bool relativity = false);
// whStep without its read of the fault flags when the state it ends with is finite: the caller
// turns the flags into errors (raiseOnFloatingPointFault) before it uses the step's results
// beyond storing them (the run: once for the step and its analysis, before a passage or node
// of the step is analysed, else at the analysis' end).
void whStepFlagsUnread(WhState& w, bool relativity = false);

// Quintic Hermite through (x0, v0, a0) at s = 0 and (x1, v1, a1) at s = 1 of an interval of
// length h, at the fraction s. Exact for polynomials of degree 5.
double hermite5(double x0, double v0, double a0, double x1, double v1, double a1, double h,
                double s);
// Its derivative by time (not by s).
double hermite5Rate(double x0, double v0, double a0, double x1, double v1, double a1, double h,
                    double s);

// The method drifts every planet about body 0, which must be the heaviest body: the first of
// bodies 1 to nstars heavier than body 0, or 0 when there is none.
int whHeavierThanBodyZero(int nstars, const double* mass);

}  // namespace travek5
