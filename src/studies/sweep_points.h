// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The points of a sweep from its options: the product of the lists, with --zip A,B (those
// options' lists paired elementwise) and --points FILE.csv (one row per point, columns named
// as the run options), and the text that tells the user what every point shares.
#include <string>
#include <vector>

#include "studies/run_values.h"
#include "studies/sweep.h"

namespace travek5::studies::sweep {

struct PointSet {
  std::vector<int> options;                 // the run options each point sets (indices)
  std::vector<std::vector<double>> values;  // per point, one value per entry of options
  // The definition's lines beyond the lists: "zip A,B", and "points A,B" with one
  // "point a,b" line per row of the points file; empty for a plain product.
  std::string definitionExtra;
};

// `listed` are the run options given on the command line (indices, ascending) with their
// lists; zip the --zip text and pointsPath the --points file ("" when not given). The points
// file varies slowest, then the zipped group and every other list in run-option order. Throws
// InputError naming the option, file and line.
PointSet expandPoints(const std::vector<int>& listed, const std::vector<std::vector<double>>& lists,
                      const std::string& zip, const std::string& pointsPath,
                      RunOptionValues& warnings);

// "every point: ..." and "varied: ..." lines (and a note when a drift is measured without a
// finite speed of gravity) from the points' stored values.
std::string describePoints(const std::vector<Point>& points);

// The parameter-table row of run option `option`.
const RunParameter& optionRow(int option);

}  // namespace travek5::studies::sweep
