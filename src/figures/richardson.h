// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Richardson extrapolation to a time step of 0: results R(dt) measured at several time steps
// are taken to follow R(dt) = R0 + K dt^p, and R0 is the estimate. The order p is given, or
// fitted: exactly through three time steps, by weighted least squares over four or more.
// Statistical errors of the R(dt) are propagated to R0 (linearly, the R(dt) independent of each
// other).
#include <string>
#include <vector>

namespace travek5 {

struct StepResult {
  double dt = 0;             // time step, s
  double value = 0;          // the result at that step
  double standardError = 0;  // its standard error (NaN when unknown)
};

struct Extrapolation {
  bool ok = false;
  std::string error;         // why there is no estimate
  double estimate = 0;       // R0, the dt -> 0 estimate
  double standardError = 0;  // its propagated standard error (NaN when a result has none)
  double order = 0;          // p: given, or fitted
  bool orderFitted = false;
  // With three or more time steps, the check of the model: the classic two-point estimate of
  // the two smallest steps with the whole order nearest p (at least 1), and estimate minus it.
  double twoPoint = 0;
  double change = 0;  // NaN with two time steps
  int steps = 0;      // how many time steps went in
};

// order: the order p, or NaN to fit it (then at least three time steps are needed).
// The propagated error treats the results as independent; results of one system at several
// time steps share much of their scatter, so it is then an upper bound. The
// results need distinct positive time steps. Weighted least squares over every step (weights
// 1/stderr^2 when every result has a positive error, equal weights otherwise) gives R0 and K
// for the order.
Extrapolation extrapolateToZeroStep(std::vector<StepResult> results, double order);

}  // namespace travek5
