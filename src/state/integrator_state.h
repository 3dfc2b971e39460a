// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Storage of the gravity integrator: start state, integrator state and pair tables of the bodies
// of a run, laid out for speed. The step and its set-up are in sim/integrator.h.
//
// Structure of arrays, every per-body array padded to kPadded slots and 32-byte aligned; pair
// tables are stored transposed (column j holds the pull of body j on every body i, unit stride
// in i), so that the force loop runs over the pulled body i for a fixed pulling body j. Each
// ax(i) still accumulates its terms in ascending j, so the fast step gives the same bits as the
// plain double loop. Accessors keep the physics names: dx(i, j) is the position of j minus the
// position of i.

namespace travek5 {

constexpr int kBodySlots = 11;  // bodies 0 to 10
constexpr int kPadded = 12;     // per-body arrays padded to a multiple of 4

struct IntegratorState {
  // Start state at simulated time 0 (km, km/s); never changed by the integrator.
  alignas(32) double x[kPadded] = {}, y[kPadded] = {}, z[kPadded] = {};
  alignas(32) double vx[kPadded] = {}, vy[kPadded] = {}, vz[kPadded] = {};

  alignas(32) double gm[kPadded] = {};  // gconst * mass, km^3/s^2
  double dt = 0;                        // time step, a copy of tdelta

  // Current position and the positions one and two steps earlier.
  alignas(32) double xt0[kPadded] = {}, yt0[kPadded] = {}, zt0[kPadded] = {};
  alignas(32) double xt1[kPadded] = {}, yt1[kPadded] = {}, zt1[kPadded] = {};
  alignas(32) double xt2[kPadded] = {}, yt2[kPadded] = {}, zt2[kPadded] = {};
  // Running sums: vsum = n * v, asum = sum of accelerations, asumprev = asum before the last
  // step, wsum = sum of asum after each step.
  alignas(32) double vsumx[kPadded] = {}, vsumy[kPadded] = {}, vsumz[kPadded] = {};
  alignas(32) double asumx[kPadded] = {}, asumy[kPadded] = {}, asumz[kPadded] = {};
  alignas(32) double asumprevx[kPadded] = {}, asumprevy[kPadded] = {}, asumprevz[kPadded] = {};
  alignas(32) double wsumx[kPadded] = {}, wsumy[kPadded] = {}, wsumz[kPadded] = {};
  alignas(32) double minus2vx[kPadded] = {}, minus2vy[kPadded] = {}, minus2vz[kPadded] = {};
  // Acceleration of the current step.
  alignas(32) double ax[kPadded] = {}, ay[kPadded] = {}, az[kPadded] = {};
  // Set-up only: acceleration at the start and one step before, velocity one and two steps
  // before the start.
  alignas(32) double ax0[kPadded] = {}, ay0[kPadded] = {}, az0[kPadded] = {};
  alignas(32) double axprev[kPadded] = {}, ayprev[kPadded] = {}, azprev[kPadded] = {};
  alignas(32) double vxt1[kPadded] = {}, vyt1[kPadded] = {}, vzt1[kPadded] = {};
  alignas(32) double vxt2[kPadded] = {}, vyt2[kPadded] = {}, vzt2[kPadded] = {};

  // Pair tables (i pulled, j pulling). The integrator never reads the diagonal; it writes it
  // only in dxr, dyr, dzr, in the fast step with c = 0 (a copy of that of dx, dy, dz). dx, dy, dz:
  // the position of j minus that of i, km; dxr, dyr, dzr: the same with j where it was when its
  // pull now reaching i left it (retarded), km; delay: that travel time of gravity, s.
  double& dx(int i, int j) { return dxT[j * kPadded + i]; }
  double& dy(int i, int j) { return dyT[j * kPadded + i]; }
  double& dz(int i, int j) { return dzT[j * kPadded + i]; }
  double& dxr(int i, int j) { return dxrT[j * kPadded + i]; }
  double& dyr(int i, int j) { return dyrT[j * kPadded + i]; }
  double& dzr(int i, int j) { return dzrT[j * kPadded + i]; }
  double& delay(int i, int j) { return delayT[j * kPadded + i]; }
  double dx(int i, int j) const { return dxT[j * kPadded + i]; }
  double dy(int i, int j) const { return dyT[j * kPadded + i]; }
  double dz(int i, int j) const { return dzT[j * kPadded + i]; }
  double dxr(int i, int j) const { return dxrT[j * kPadded + i]; }
  double dyr(int i, int j) const { return dyrT[j * kPadded + i]; }
  double dzr(int i, int j) const { return dzrT[j * kPadded + i]; }
  double delay(int i, int j) const { return delayT[j * kPadded + i]; }

  // Transposed pair storage: element (i, j) at [j * kPadded + i].
  alignas(32) double dxT[kPadded * kPadded] = {}, dyT[kPadded * kPadded] = {},
                                   dzT[kPadded * kPadded] = {};
  alignas(32) double dxrT[kPadded * kPadded] = {}, dyrT[kPadded * kPadded] = {},
                                    dzrT[kPadded * kPadded] = {};
  alignas(32) double delayT[kPadded * kPadded] = {};
};

}  // namespace travek5
