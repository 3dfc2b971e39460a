// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep collect --extrapolate dt: the points that differ only in the time step are
// one group, and each rate and difference of summary.csv (every column X_arcsec_per_century
// with its error X_stderr_arcsec_per_century) is extrapolated to dt -> 0 (figures/richardson).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "figures/richardson.h"
#include "platform/csv.h"
#include "studies/sweep.h"
#include "studies/sweep_extrapolate.h"

namespace travek5::studies::sweep {

namespace {

// Reads the finished summary back from disk and estimates the zero-step limit for each group of
// done points; no run is analysed again here. The header line yields the quantities, the data rows
// are indexed by point name, and the sweep's points are gathered under their run values with dt
// blanked out. Each group and quantity then passes through extrapolateToZeroStep, and the outcome
// goes both to the CSV text and to the printed table. The summary must therefore be written before
// this runs.
constexpr char kRateEnd[] = "_arcsec_per_century";
constexpr char kErrorPart[] = "_stderr";

// The whole field has to parse: "1.5" gives 1.5, while "1.5x" gives NaN. Empty text is tested
// first because strtod would return 0 for it, turning a missing result into a real zero.
double numberOf(const std::string& text) {
  if (text.empty()) return std::nan("");
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end && *end == '\0' ? v : std::nan("");
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

static int extrapolationWritten(const Sweep& s, double order) {
  const std::string summaryPath = s.dir + "/summary.csv";
  std::ifstream in(summaryPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + summaryPath);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> names = csvFields(line);
  std::map<std::string, size_t> column;
  // Columns are looked up by name from here on, so their order in the summary does not matter.
  for (size_t k = 0; k < names.size(); ++k) column[names[k]] = k;
  if (!column.contains("point") || !column.contains("status"))
    throw std::runtime_error(summaryPath + " has no point and status columns");
  // The quantities: each rate or difference column with its error column when there is one.
  std::vector<std::pair<std::string, std::string>> quantities;
  for (const std::string& name : names) {
    // Error columns end alike, so they are told apart by "_stderr" anywhere in the name; that also
    // drops rate_stderr_ols_arcsec_per_century.
    if (!endsWith(name, kRateEnd) || name.find(kErrorPart) != std::string::npos) continue;
    // sizeof counts the terminating zero, hence the 1. For example rate_diff_arcsec_per_century
    // has the stem rate_diff and is paired with rate_diff_stderr_arcsec_per_century.
    const std::string stem = name.substr(0, name.size() - (sizeof kRateEnd - 1));
    quantities.emplace_back(name, stem + kErrorPart + kRateEnd);
  }
  std::map<std::string, std::vector<std::string>> rowOf;  // point name -> fields
  while (std::getline(in, line))
    if (!line.empty()) {
      std::vector<std::string> fields = csvFields(line);
      // A row with another number of fields than the header is dropped, which keeps every later
      // lookup by column index within the row.
      if (fields.size() == names.size()) rowOf[fields[column["point"]]] = fields;
    }

  // Groups: the points that are done, by every run value but dt, in manifest order.
  const int dtOption =
      static_cast<int>(std::find_if(kRunOptionNames.begin(), kRunOptionNames.end(),
                                    [](const char* n) { return std::string(n) == "dt"; }) -
                       kRunOptionNames.begin());
  // A vector searched linearly, not a map, so that groups keep the order in which their first
  // point appears.
  std::vector<std::pair<RunValues, std::vector<const Point*>>> groups;
  for (const Point& point : s.points) {
    const auto row = rowOf.find(point.name);
    if (row == rowOf.end() || row->second[column["status"]] != "done") continue;
    RunValues key = point.values;
    // With dt set to the same 0 in every key, two points that differ only in dt get equal keys.
    // The remaining values must match exactly.
    key[dtOption] = 0;
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) {
      groups.push_back({key, {}});
      // push_back may move the elements and invalidate the iterator, so it is taken again.
      group = groups.end() - 1;
    }
    group->second.push_back(&point);
  }

  // The options that differ between groups name them in the printed table.
  std::vector<int> varying;
  // Each group is compared with the first one, so a single group gets no label. Without groups the
  // inner loop does not run and front() is not reached.
  for (int k = 0; k < kRunOptionCount; ++k)
    for (const auto& g : groups)
      if (k != dtOption && g.first[k] != groups.front().first[k]) {
        varying.push_back(k);
        break;
      }

  std::string csv = "group";
  for (int k = 0; k < kRunOptionCount; ++k)
    if (k != dtOption) csv += std::string(",") + kRunOptionNames[k];
  csv +=
      ",quantity,dt_values,estimate_arcsec_per_century,estimate_stderr_arcsec_per_century,order,"
      "order_fitted,two_point_estimate_arcsec_per_century,two_point_change_arcsec_per_century,"
      "message\n";
  std::string table;
  int estimates = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& [key, points] = groups[g];
    std::string dtValues, label;
    // Separated by spaces, so the list stays one CSV field without quotes.
    for (const Point* point : points)
      dtValues += (dtValues.empty() ? "" : " ") + numberText(point->values[dtOption]);
    for (int k : varying) {
      label += label.empty() ? "" : ", ";
      label += kRunOptionNames[k];
      label += " ";
      label += optionText(k, key[k]);
    }
    table += "group " + std::to_string(g + 1);
    if (!label.empty()) {
      table += " (";
      table += label;
      table += ")";
    }
    table += ", dt ";
    table += dtValues;
    table += ":\n";
    for (const auto& [name, errorName] : quantities) {
      std::vector<StepResult> results;
      for (const Point* point : points) {
        // The row exists, since only points found in rowOf were put in a group.
        const std::vector<std::string>& row = rowOf[point->name];
        const auto error = column.find(errorName);
        results.push_back({point->values[dtOption], numberOf(row[column[name]]),
                           error == column.end() ? std::nan("") : numberOf(row[error->second])});
      }
      // NaN is unequal even to itself, so a group whose first value is missing is not taken for
      // constant and still gets its row.
      bool constant = true;
      for (const StepResult& r : results) constant = constant && r.value == results[0].value;
      if (constant && results.size() > 1) continue;  // a baseline against itself: all 0
      const Extrapolation e = extrapolateToZeroStep(results, order);
      const std::string quantity = name.substr(0, name.size() - (sizeof kRateEnd - 1));
      csv += "g" + std::to_string(g + 1);
      for (int k = 0; k < kRunOptionCount; ++k)
        if (k != dtOption) csv += "," + optionText(k, key[k]);
      csv += ",";
      csv += quantity;
      csv += ",";
      csv += dtValues;
      if (e.ok) {
        ++estimates;
        csv += "," + numberText(e.estimate) + "," + numberText(e.standardError) + "," +
               numberText(e.order) + "," + (e.orderFitted ? "1" : "0") + "," +
               numberText(e.twoPoint) + "," + numberText(e.change) + ",\n";
        char text[256];
        std::snprintf(text, sizeof text, "  %-28s %12.4f +- %.4f  order %.3f %s", quantity.c_str(),
                      e.estimate, e.standardError, e.order, e.orderFitted ? "fitted" : "given");
        table += text;
        if (std::isfinite(e.change)) {
          std::snprintf(text, sizeof text, "  (change from the two-point estimate %+.4f)",
                        e.change);
          table += text;
        }
        table += "\n";
      } else {
        // Six empty fields put the message in the last column, where a successful row has an empty
        // one. The quotes let it contain commas.
        csv += ",,,,,,,\"" + e.error + "\"\n";
        table += "  " + quantity + ": " + e.error + "\n";
      }
    }
  }
  replaceFile(s.dir + "/extrapolation.csv", csv);
  std::printf("dt -> 0 by Richardson extrapolation (arcsec per century), %s/extrapolation.csv:\n%s",
              s.dir.c_str(), groups.empty() ? "  no point is done\n" : table.c_str());
  return estimates;
}

Result<int> writeExtrapolation(const Sweep& s, double order) {
  return attempt([&] { return extrapolationWritten(s, order); });
}

}  // namespace travek5::studies::sweep
