// SPDX-License-Identifier: GPL-3.0-or-later
// The points of a sweep: the product of its factors. A factor is one option's list, the
// options of --zip A,B paired elementwise, or the rows of a --points file; the points file
// varies slowest, then the factors in the order of the run options.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "studies/sweep.h"
#include "studies/sweep_points.h"

namespace travek5::studies::sweep {

namespace {

// Builds the points of a sweep from its factors and describes a finished list of points in words.
// expandPoints brings the points file, the zipped options and the remaining lists to one shape, a
// set of options with rows of values, so the loop that forms the product need not know where a
// factor came from. Input is checked while the factors are built, and a mistake leaves as an
// InputError before any point is formed. This limit holds for the points file alone and again for
// the whole product.
constexpr size_t kMaxPoints = 100000;

// The match is exact, including case; -1 means no such option, and callers that pass user text
// must test for it before using the result as an index.
int optionIndex(const std::string& name) {
  for (int k = 0; k < kRunOptionCount; ++k)
    if (name == kRunOptionNames[k]) return k;
  return -1;
}

// The carriage return counts as blank because the points file is read in binary mode, where a CRLF
// line keeps it.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Empty fields are kept: "1,,2" gives three fields and "1," gives two, so the caller can report a
// missing value. Even an empty text gives one field.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(
        trimmed(text.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::string allOptionNames() {
  std::string names;
  for (const char* name : kRunOptionNames) names += std::string(names.empty() ? "" : ", ") + name;
  return names;
}

// One factor: the options it sets and its rows of values.
struct Factor {
  // rows[r][k] is the value of options[k], so each row is as long as this vector.
  std::vector<int> options;
  std::vector<std::vector<double>> rows;
};

// The first line that is neither blank nor a comment is the header; each later one is a point.
// `listed` holds the options already given on their own, which may not be columns too.
Factor pointsFile(const std::string& path, const std::vector<int>& listed,
                  RunOptionValues& warnings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("--points " + path + ": the file cannot be read");
  Factor factor;
  std::string line;
  long lineNumber = 0;
  // Captures by reference, so each message shows the current line. Blank and comment lines are
  // counted, which makes the number agree with a text editor's.
  const auto where = [&] { return "--points " + path + " line " + std::to_string(lineNumber); };
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    const std::vector<std::string> fields = splitCommas(text);
    // Still empty means that the header has not been read. A header that passes the checks adds at
    // least one option, so this branch is taken once.
    if (factor.options.empty()) {
      for (const std::string& name : fields) {
        const int option = optionIndex(name);
        if (option < 0)
          throw InputError(where() + ": the column '" + name + "' is not a run option (" +
                           allOptionNames() + ")");
        if (std::find(factor.options.begin(), factor.options.end(), option) != factor.options.end())
          throw InputError(where() + ": the column " + name + " is given twice");
        if (std::find(listed.begin(), listed.end(), option) != listed.end())
          throw InputError(where() + ": " + name +
                           " is a column of the points file and an option of the sweep; give "
                           "it in one place");
        factor.options.push_back(option);
      }
      continue;
    }
    if (fields.size() != factor.options.size())
      throw InputError(where() + ": " + std::to_string(fields.size()) + " values for " +
                       std::to_string(factor.options.size()) + " columns");
    std::vector<double> row;
    for (size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].empty())
        throw InputError(where() + ": the value of " + kRunOptionNames[factor.options[k]] +
                         " is empty");
      // The error is caught and thrown again only to put the file and line in front of its text.
      try {
        row.push_back(optionValue(factor.options[k], fields[k], &warnings));
      } catch (const InputError& error) {
        throw InputError(where() + ": " + error.what());
      }
    }
    // Rows are compared as parsed values, not as text. The number reported counts points, not
    // lines of the file.
    for (size_t k = 0; k < factor.rows.size(); ++k)
      if (factor.rows[k] == row)
        throw InputError(where() + ": the point is listed twice (point " + std::to_string(k + 1) +
                         " of the file)");
    factor.rows.push_back(row);
    if (factor.rows.size() > kMaxPoints) throw InputError("--points " + path + ": too many points");
  }
  if (factor.options.empty()) throw InputError("--points " + path + ": no header line");
  if (factor.rows.empty()) throw InputError("--points " + path + ": no point");
  return factor;
}

}  // namespace

// `listed` and `lists` run in parallel: lists[k] holds the values of option listed[k]. In the
// result, each entry of `values` follows the order of `options`, which is factor order and not
// necessarily that of the run options.
PointSet expandPoints(const std::vector<int>& listed, const std::vector<std::vector<double>>& lists,
                      const std::string& zip, const std::string& pointsPath,
                      RunOptionValues& warnings) {
  std::vector<Factor> factors;
  std::string extra;  // the zip and the points of the definition

  if (!pointsPath.empty()) {
    factors.push_back(pointsFile(pointsPath, listed, warnings));
    const Factor& f = factors.back();
    // A file with columns c,v and a row 0,10 adds the lines "points c,v" and "point 0,10".
    extra += "points";
    for (size_t k = 0; k < f.options.size(); ++k)
      extra += std::string(k ? "," : " ") + kRunOptionNames[f.options[k]];
    extra += "\n";
    for (const auto& row : f.rows) {
      extra += "point";
      for (size_t k = 0; k < row.size(); ++k)
        extra += (k ? "," : " ") + optionText(f.options[k], row[k]);
      extra += "\n";
    }
  }

  std::vector<int> zipped;
  if (!zip.empty()) {
    for (const std::string& name : splitCommas(zip)) {
      const int option = optionIndex(name);
      // NOLINTBEGIN(performance-inefficient-string-concatenation): error messages, made once
      if (option < 0)
        throw InputError("--zip " + zip + ": '" + name + "' is not a run option (" +
                         allOptionNames() + ")");
      const auto at = std::find(listed.begin(), listed.end(), option);
      if (at == listed.end())
        throw InputError("--zip " + zip + ": --" + name + " is not given; give its list");
      if (std::find(zipped.begin(), zipped.end(), option) != zipped.end())
        throw InputError("--zip " + zip + ": " + name + " is given twice");
      // NOLINTEND(performance-inefficient-string-concatenation)
      zipped.push_back(option);
    }
    if (zipped.size() < 2) throw InputError("--zip " + zip + ": name two options or more");
    Factor f;
    f.options = zipped;
    // Sorting makes --zip v,c and --zip c,v give the same factor and the same definition text.
    std::sort(f.options.begin(), f.options.end());
    // Relies on the check above that each zipped option is in `listed`; otherwise the index would
    // lie past the end of `lists`.
    const auto listOf = [&](int option) -> const std::vector<double>& {
      return lists[static_cast<size_t>(std::find(listed.begin(), listed.end(), option) -
                                       listed.begin())];
    };
    const size_t length = listOf(f.options[0]).size();
    for (int option : f.options)
      if (listOf(option).size() != length)
        throw InputError("--zip " + zip + ": the lists of " + kRunOptionNames[f.options[0]] + " (" +
                         std::to_string(length) + " values) and " + kRunOptionNames[option] + " (" +
                         std::to_string(listOf(option).size()) + " values) differ in length");
    // Row j takes element j of each list: c 0,300000 zipped with v 0,10 gives the two rows (0, 0)
    // and (300000, 10), not four combinations.
    for (size_t j = 0; j < length; ++j) {
      std::vector<double> row;
      for (int option : f.options) row.push_back(listOf(option)[j]);
      f.rows.push_back(row);
    }
    factors.push_back(f);
    extra += "zip";
    for (size_t k = 0; k < f.options.size(); ++k)
      extra += std::string(k ? "," : " ") + kRunOptionNames[f.options[k]];
    extra += "\n";
  }

  // Every other option's list is a factor of its own, in the order of the run options.
  for (size_t k = 0; k < listed.size(); ++k) {
    if (std::find(zipped.begin(), zipped.end(), listed[k]) != zipped.end()) continue;
    Factor f;
    f.options = {listed[k]};
    for (double v : lists[k]) f.rows.push_back({v});
    factors.push_back(f);
  }

  PointSet set;
  for (const Factor& f : factors)
    set.options.insert(set.options.end(), f.options.begin(), f.options.end());
  // Starting at 1 means that no factors at all give one point without values. The limit is tested
  // after each factor, so the product is stopped while still small.
  size_t count = 1;
  for (const Factor& f : factors) {
    count *= f.rows.size();
    if (count > kMaxPoints) throw InputError("the sweep has more than 100000 points");
  }
  std::vector<size_t> index(factors.size(), 0);
  for (size_t n = 0; n < count; ++n) {
    std::vector<double> values;
    for (size_t j = 0; j < factors.size(); ++j)
      values.insert(values.end(), factors[j].rows[index[j]].begin(),
                    factors[j].rows[index[j]].end());
    set.values.push_back(values);
    // Counts like an odometer, last factor fastest: with 2 and 3 rows the indices run (0,0),
    // (0,1), (0,2), (1,0) and so on. A wheel that reaches its end returns to 0 and carries to the
    // one before it.
    for (size_t j = factors.size(); j-- > 0;) {
      if (++index[j] < factors[j].rows.size()) break;
      index[j] = 0;
    }
  }
  set.definitionExtra = extra;
  return set;
}

std::string describePoints(const std::vector<Point>& points) {
  std::string fixed, varied;
  for (int k = 0; k < kRunOptionCount; ++k) {
    // Values count as the same only when exactly equal; one distinct value puts the option under
    // "every point", more put it under "varied".
    std::vector<double> distinct;
    for (const Point& point : points)
      if (std::find(distinct.begin(), distinct.end(), point.values[k]) == distinct.end())
        distinct.push_back(point.values[k]);
    const RunParameter& row = optionRow(k);
    const std::string unit = *row.unit ? std::string(" ") + row.unit : std::string();
    if (distinct.size() == 1) {
      fixed += std::string(fixed.empty() ? "" : ", ") + kRunOptionNames[k] + " " +
               optionText(k, distinct[0]) + unit;
    } else {
      std::sort(distinct.begin(), distinct.end());
      std::string values;
      // Only the 12 smallest values are written out; with 15 distinct ones the text ends in ",...
      // (15 values)".
      for (size_t j = 0; j < distinct.size() && j < 12; ++j)
        values += (j ? "," : "") + optionText(k, distinct[j]);
      if (distinct.size() > 12) values += ",... (" + std::to_string(distinct.size()) + " values)";
      varied += varied.empty() ? "" : "; ";
      varied += kRunOptionNames[k];
      varied += " ";
      varied += values;
      varied += unit;
    }
  }
  std::string text = "every point: " + (fixed.empty() ? std::string("(nothing)") : fixed) + "\n";
  text += "varied: " + (varied.empty() ? std::string("(nothing: one point)") : varied) + "\n";
  const int kC = optionIndex("c"), kV = optionIndex("v");
  // The note needs both: no point with a nonzero c, and at least one with a nonzero v. A single
  // finite c in the sweep suppresses it.
  bool allInstantaneous = true, drifting = false;
  for (const Point& point : points) {
    allInstantaneous = allInstantaneous && point.values[kC] == 0;
    drifting = drifting || point.values[kV] != 0;
  }
  if (allInstantaneous && drifting)
    text +=
        "note: every point has c = 0 (instantaneous gravity), where a uniform drift v changes "
        "nothing but the integrator's rounding; give --c 300000 (or a list with 0) to measure "
        "the effect of a finite speed of gravity\n";
  return text;
}

}  // namespace travek5::studies::sweep
