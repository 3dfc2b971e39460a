// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dt -> 0 estimate of every rate and difference
// of a sweep's summary, by groups of points that differ only in the time step
// (travek5-cli sweep collect --extrapolate dt [--order P]).
#include <string>

#include "studies/sweep.h"

namespace travek5::studies::sweep {

// Reads DIR/summary.csv (written just before), writes DIR/extrapolation.csv (one row per group
// and quantity: the other run values, the quantity, the time steps, the estimate with its
// propagated error, the order, whether it was fitted, the two-point estimate and the change
// from it, or why there is no estimate) and prints the table. `order`: the order
// of the error term, NaN to fit it. Returns the number of estimates.
Result<int> writeExtrapolation(const Sweep& sweep, double order);

}  // namespace travek5::studies::sweep
