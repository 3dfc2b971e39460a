#pragma once
// sweep collect --extrapolate dt [--order P]: the dt -> 0 estimate of every rate and difference
// of a sweep's summary, by groups of points that differ only in the time step.
#include <cmath>
#include <string>

#include "cli/cli.h"
#include "cli/sweep.h"

namespace travek5::cli::sweep {

// The order of --order (NaN: fit it); throws UsageError for --order without --extrapolate dt,
// an --extrapolate other than dt, or an order that is not a positive number.
inline double extrapolationOrder(const Options& options) {
  if (options.has("extrapolate") && options.text("extrapolate") != "dt")
    throw UsageError("--extrapolate " + options.text("extrapolate") +
                     ": only the time step can be extrapolated: --extrapolate dt");
  if (!options.has("order")) return std::nan("");
  if (!options.has("extrapolate")) throw UsageError("--order belongs to --extrapolate dt");
  const double order = options.number("order", 0);
  if (!(order > 0) || order > 12) throw UsageError("--order: give a number above 0, at most 12");
  return order;
}

// Reads DIR/summary.csv (written just before), writes DIR/extrapolation.csv (one row per group
// and quantity: the other run values, the quantity, the time steps, the estimate with its
// propagated error, the order, whether it was fitted, the two-point estimate and the change
// from it, or why there is no estimate) and prints the table. Returns the number of estimates.
int writeExtrapolation(const Sweep& sweep, double order);

}  // namespace travek5::cli::sweep
