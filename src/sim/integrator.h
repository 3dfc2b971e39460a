// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gravity integrator with finite propagation speed: the set-up and the step of the bodies
// of a run, on the storage of state/integrator_state.h.
#include <cstdint>

#include "state/integrator_state.h"

namespace travek5 {

class Integrator : public IntegratorState {
 public:
  // Set-up for bodies 0 to nstars (the index of the last body): gm, the position history, the
  // start accelerations, the light-time iteration and the sums. The distance samples of the
  // revolution analysis are taken afterwards by the run driver from xt0, xt1, xt2.
  void setup(int nstars, double gconst, const double* mass, double tdelta, double c);
  // One time step of bodies 0 to nstars with propagation speed c (0: instantaneous).
  void step(int nstars, double c);
  // The same step with the post-Newtonian term of body 0's field (sim/relativity.h) added.
  void stepRelativistic(int nstars, double c);

  // The compiled form of the step. Both forms give the same bits; the fastest one the
  // processor supports is chosen at construction, and tests select the other to compare them.
  enum class Path : int8_t { Avx2, Portable };
  static bool pathAvailable(Path path);  // built into this program and supported here
  static Path fastestPath();
  Path path() const { return path_; }
  bool selectPath(Path path);  // false (and no change) when the form is not available

 private:
  Path path_ = fastestPath();
};

// The same set-up and step on storage held elsewhere (the program's state), the step in the
// fastest form the processor supports.
void setupIntegrator(IntegratorState& g, int nstars, double gconst, const double* mass,
                     double tdelta, double c);
void stepIntegrator(IntegratorState& g, int nstars, double c);
void stepIntegratorRelativistic(IntegratorState& g, int nstars, double c);

}  // namespace travek5
