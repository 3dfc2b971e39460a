// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dense output of the kick-Kepler-kick method (`wh`): the motion of one body across the latest
// step, on which a run dates its passages and nodes and takes a passage's record positions.
//
// The synchronised states of the method (after the closing kick) lie on one smooth curve, the
// trajectory of the modified equations that the step solves exactly; the dense output follows
// that curve, so that an event read on it stands where the step's own states put it, wherever
// in the step it falls. The curve's rate and acceleration are not the synchronised velocity v
// and acceleration a: with k the kick acceleration (sim/wh_step.h), to the leading order in the
// step h they are
//   v - (h^2 / 6) dk/dt  and  a - (h^2 / 12) (d2k/dt2 + K (k - k_0)),
// K = mu (I - 3 r r^T / r^2) / r^3 the gradient of the Kepler pull about body 0 (r the position
// relative to it, k_0 body 0's kick; body 0 has no Kepler term). dk/dt and d2k/dt2 come from
// the kick accelerations of the last four synchronised states (of third and second order at
// the step's end). The curve is the polynomial of degree 6 through the position, that rate and
// that acceleration at the step's two ends and the position one step before the start: the
// quintic Hermite on the two ends alone is off by h^6 x^(6) s^3 (1 - s)^3 / 720 (s the fraction
// of the step; some 8 m at Mercury's aphelion at 48 steps per revolution).
//
// Each part matters where the passages move through the step grid over a run (a finite c with
// a drift along the line of apsides shortens the period from revolution to revolution): for
// Mercury at 48 steps per revolution (c = 300000 km/s, v = 10 km/s towards 0 degrees, 20
// revolutions) the finite-c effect in the apsidal rate moves with the phase of the grid by
// 0.155"/cy with the quintic and the rate term alone, by 0.093 without the extra position, 0.039
// without the acceleration term, 0.032 with dk/dt of second order, and by 0.002 with all of
// them (a position polynomial of degree 11 centred on the step, which needs later states, gives
// the same effect within 0.0013"/cy). With fewer states held (the first steps of a run) the
// derivatives are of lower order, and there is no extra position before the third state.
// Everything comes from the history the snapshot restores, so a resumed run reads the same
// curve.
#include "state/wh_state.h"

namespace travek5 {

// The dense output of one body across the latest step.
struct WhDense {
  double h;                    // the step, s
  double x0[3], v0[3], a0[3];  // the curve at the step's start: km, km/s, km/s^2
  double x1[3], v1[3], a1[3];  // at its end
  // km: the coefficient of s^3 (1 - s)^3 (s the fraction of the step) that takes the curve
  // through the position one step before the start (0 when the history holds none).
  double c[3];
};

// The dense output of body i across the latest step. Needs a step taken (w.count >= 2).
WhDense whDenseOf(const WhState& w, int i);

// Position (km) at the fraction s of the step (0: its start, 1: its end; a little outside is
// fine), and the same with the rate (km/s) there.
void whDensePosition(const WhDense& d, double s, double out[3]);
void whDenseState(const WhDense& d, double s, double pos[3], double vel[3]);

}  // namespace travek5
