// SPDX-License-Identifier: GPL-3.0-or-later
// The first post-Newtonian term of body 0's field; see sim/relativity.h.
#include "sim/relativity.h"

#include <cmath>

namespace travek5 {

// Overwrites gx, gy and gz for bodies 0 to nstars rather than adding to them; index 0 of the
// position and velocity arrays is not read. A planet at zero distance divides by zero, and the
// non-finite result also spreads into body 0's sum.
void relativisticPulls(int nstars, const double* gm, const double* rx, const double* ry,
                       const double* rz, const double* ux, const double* uy, const double* uz,
                       double* gx, double* gy, double* gz) {
  // Cleared first because the loop subtracts each planet's reaction from these.
  gx[0] = 0;
  gy[0] = 0;
  gz[0] = 0;
  for (int i = 1; i <= nstars; ++i) {
    const double mu = gm[0] + gm[i];
    const double r2 = rx[i] * rx[i] + ry[i] * ry[i] + rz[i] * rz[i];
    const double r = std::sqrt(r2);
    const double u2 = ux[i] * ux[i] + uy[i] * uy[i] + uz[i] * uz[i];
    const double ru4 = 4 * (rx[i] * ux[i] + ry[i] * uy[i] + rz[i] * uz[i]);
    const double k = mu / (kLightSpeed2 * (r2 * r));
    // On a circular orbit u2 = mu / r, so this is 3 mu / r and ru4 is 0: a purely outward push.
    const double along = 4 * mu / r - u2;  // km^2/s^2
    const double ax = k * (along * rx[i] + ru4 * ux[i]);
    const double ay = k * (along * ry[i] + ru4 * uy[i]);
    const double az = k * (along * rz[i] + ru4 * uz[i]);
    // With gm[0] = 3 and gm[i] = 1 the shares are 0.75 and 0.25.
    const double planet = gm[0] / mu, sun = gm[i] / mu;  // shares of the relative acceleration
    gx[i] = planet * ax;
    gy[i] = planet * ay;
    gz[i] = planet * az;
    gx[0] = gx[0] - sun * ax;
    gy[0] = gy[0] - sun * ay;
    gz[0] = gz[0] - sun * az;
  }
}

}  // namespace travek5
