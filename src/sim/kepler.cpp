// SPDX-License-Identifier: GPL-3.0-or-later
// The Kepler drift; the routines themselves are in sim/kepler_inline.h.
#include "sim/kepler.h"

#include "sim/kepler_inline.h"

namespace travek5 {

Stumpff stumpff(double z) { return kepler_detail::stumpffInline(z); }

bool keplerDrift(double mu, double dt, double r[3], double u[3]) {
  return kepler_detail::keplerDriftInline(mu, dt, r, u);
}

}  // namespace travek5
