// SPDX-License-Identifier: GPL-3.0-or-later
#include "studies/study_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>

#include "platform/csv.h"
#include "platform/numtext.h"
#include "setup/parameters.h"

namespace travek5 {

namespace {

// Turns the rows of a sweep's summary into the data and titles of a chart. readStudyPlot is the
// main path: it resolves the requested columns against the header, filters and checks the rows one
// by one, groups them by series value, sorts each group by x, and tests the axes through
// studyRanges and axisCanSpan before it composes the titles. NaN stands for an absent number
// throughout, which is why the code asks isfinite and writes conditions such as !(x > 0), which
// are also true for NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// An array and not a pointer, because the code takes sizeof kRateEnd - 1 as the length of the
// suffix (19 characters); for a pointer sizeof would give the pointer's own size.
constexpr char kRateEnd[] = "_arcsec_per_century";
constexpr char kErrorPart[] = "_stderr";

bool endsWith(const std::string& text, const std::string& end) {
  // The size test must come first: the subtraction is unsigned and would wrap round for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The field as a number: NaN when it is empty or no number, and when it holds a number that
// is not finite (which notFinite tells).
double numberIn(const std::vector<std::string>& fields, int column) {
  // A column of -1 means the header lacks it, and a short row may end before the column; both read
  // as no number.
  if (column < 0 || column >= static_cast<int>(fields.size())) return kNaN;
  const std::string& text = fields[static_cast<size_t>(column)];
  if (text.empty()) return kNaN;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The number must fill the whole field: "12abc" gives NaN and not 12.
  return end && *end == '\0' && std::isfinite(v) ? v : kNaN;
}

// Whether the field holds a number beyond the largest one (inf, 1e999) or none at all (nan).
bool notFinite(const std::vector<std::string>& fields, int column) {
  if (column < 0 || column >= static_cast<int>(fields.size())) return false;
  const std::string& text = fields[static_cast<size_t>(column)];
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Here too the whole field must be read: "inf" and "1e999" count, but "info" leaves an "o" over
  // and is treated as text without a number.
  return end && *end == '\0' && end != text.c_str() && !std::isfinite(v);
}

bool isRunOption(const std::string& name) {
  if (name.empty()) return false;
  const RunParameter* row = parameterOfOption(name);
  // An option counts when the stored command has a field for it; the planet has none and is
  // admitted by name.
  return row != nullptr && (row->commandField != nullptr || name == "planet");
}

bool isRateColumn(const std::string& name) {
  // The second test is needed because rate_stderr_arcsec_per_century carries the rate suffix too,
  // although it holds a standard error.
  return endsWith(name, kRateEnd) && name.find(kErrorPart) == std::string::npos;
}

std::string listOf(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? std::string("none") : text;
}

std::string shown(double v) { return plain(v); }

// "77.4°"
std::string degrees(double v) { return shown(v) + "\u00b0"; }

}  // namespace

bool studyErrorBar(const StudyPlot& plot, const StudyPoint& point, double& lo, double& hi) {
  // Written as a negation so that a NaN error is refused along with 0 and negative ones. On false
  // lo and hi stay untouched, which studyRanges relies on.
  if (!(std::isfinite(point.error) && point.error > 0)) return false;
  // With y = 5 and error 6 the bar runs from -1 to 11 on a linear axis, but from 5 to 11 on a
  // logarithmic one.
  lo = plot.logy && point.y - point.error <= 0 ? point.y : point.y - point.error;
  hi = point.y + point.error;
  return true;
}

StudyRanges studyRanges(const StudyPlot& plot) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The ends start inverted, so the first value becomes both the lowest and the highest; without
  // points they stay inverted, which axisCanSpan recognises.
  StudyRanges r{kInf, -kInf, kInf, -kInf};
  const auto grow = [](double v, long line, double& lo, double& hi, long& loLine, long& hiLine) {
    // Two separate tests, not an else: the first value has to set both ends.
    if (v < lo) lo = v, loLine = line;
    if (v > hi) hi = v, hiLine = line;
  };
  for (const StudySeries& s : plot.lines)
    for (const StudyPoint& p : s.points) {
      grow(p.x, p.line, r.xlo, r.xhi, r.xloLine, r.xhiLine);
      double lo = p.y, hi = p.y;
      // The result can be ignored: without an error bar lo and hi keep the value p.y given above.
      studyErrorBar(plot, p, lo, hi);
      grow(lo, p.line, r.ylo, r.yhi, r.yloLine, r.yhiLine);
      grow(hi, p.line, r.ylo, r.yhi, r.yloLine, r.yhiLine);
    }
  return r;
}

void logAxisDecades(double lo, double hi, int& first, int& last) {
  // For lo = 30 and hi = 2000 the logarithms are about 1.48 and 3.30, so the decades are 1 and 4
  // and the axis runs from 10 to 10000. The clamp keeps an infinite logarithm from reaching the
  // cast to int, which would be undefined.
  first = static_cast<int>(std::clamp(std::floor(std::log10(lo)), -400.0, 400.0));
  last = static_cast<int>(std::clamp(std::ceil(std::log10(hi)), -400.0, 400.0));
  // Values at one power of ten: the decade above it too (or below, at the largest one).
  if (first == last) {
    // With both values at 1000 the decades 3 and 3 become 3 and 4. At 1e308 the lower one moves to
    // 307 instead, since 10^309 is beyond a double.
    if (last < 308)
      ++last;
    else
      --first;
  }
}

bool axisCanSpan(bool logarithmic, double lo, double hi) {
  if (!(lo <= hi)) return true;  // no values: the chart's standard axis
  if (logarithmic) {
    if (!(lo > 0)) return false;
    int first = 0, last = 0;
    logAxisDecades(lo, hi, first, last);
    // The decades are tested and not the values: 1.5e308 is finite, but its axis would end at
    // 10^309, and 1e-310 would start one below the smallest normal number.
    return std::pow(10.0, first) >= std::numeric_limits<double>::min() &&
           std::isfinite(std::pow(10.0, last));
  }
  // From -1e308 to 1e308 the span itself overflows to infinity and is refused; from 0 to 8e307 the
  // doubled span is 1.6e308 and still fits.
  return std::isfinite((hi - lo) * 2) && std::isfinite(std::max(std::abs(lo), std::abs(hi)) * 2);
}

unsigned studyColour(int k) {
  // Okabe and Ito's palette without its black: distinguishable with every common form of
  // colour blindness.
  static const unsigned kPalette[] = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                      0xE69F00, 0x56B4E9, 0xF0E442, 0x000000};
  // The remainder of a negative k is negative in C++; adding 8 brings it into range, so k = -1
  // gives colour 7.
  return kPalette[(k % 8 + 8) % 8];
}

std::string runInWords(const Program& p, const RunWords& r) {
  const auto known = [](double v) { return std::isfinite(v); };
  const auto nameOf = [&](double planet) {
    const long k = std::lround(planet);
    // A number that is no body slot gives an empty name, and the callers below then leave the name
    // out.
    if (k < 0 || k >= kBodySlots) return std::string();
    std::string name = p.planetname[k];
    // For a name of blanks only the search returns npos, and the erase then empties the whole
    // string.
    name.erase(0, name.find_first_not_of(' '));
    return name;
  };
  std::string body;
  // In test 1 the body is the planet itself, and nothing is named when the planet is unknown.
  // Other known tests name body 1, as does an unknown test with planet 1; an unknown test with
  // another planet names no body.
  if (known(r.test) && r.test == 1)
    body = known(r.planet) ? nameOf(r.planet) : std::string();
  else if (known(r.test) || (known(r.planet) && r.planet == 1))
    body = nameOf(1);
  std::string text = body;
  if (known(r.test)) {
    text += std::string(text.empty() ? "" : ", ") + "test " + shown(r.test);
    if (r.test == 2 && known(r.planet) && !nameOf(r.planet).empty())
      text += " with " + nameOf(r.planet);
  }
  std::vector<std::string> parts;
  if (known(r.c))
    parts.push_back(r.c == 0 ? std::string("instantaneous gravity")
                             : "c = " + shown(r.c) + " km/s");
  // Without drift speed the direction is dropped even when it is known. When only the direction is
  // shared, the words are "drift towards 77.4°" without a speed.
  if (known(r.v) && r.v == 0) {
    parts.push_back("no drift");
  } else if (known(r.v) || known(r.phi)) {
    std::string drift = "drift";
    if (known(r.v)) drift += " " + shown(r.v) + " km/s";
    if (known(r.phi)) drift += " towards " + degrees(r.phi);
    parts.push_back(drift);
  }
  if (known(r.dt)) parts.push_back("dt " + shown(r.dt) + " s");
  if (known(r.end)) parts.push_back(shown(r.end) + " revolutions");
  // The first part follows a colon, or nothing when no body or test came before it; later parts
  // follow a comma.
  for (size_t k = 0; k < parts.size(); ++k)
    text += (k == 0 ? (text.empty() ? "" : ": ") : ", ") + parts[k];
  return text;
}

std::string optionInWords(const std::string& option) {
  // A unit stands in parentheses after a blank because readStudyPlot cuts these words at the first
  // " (" for the chart title. Words without a unit, such as "test", stay whole.
  static const std::pair<const char*, const char*> kWords[] = {
      {"c", "speed of gravity c (km/s)"},
      {"dt", "time step dt (s)"},
      {"ecc", "eccentricity ecc"},
      {"v", "drift speed v (km/s)"},
      {"phi", "drift direction phi (degrees)"},
      {"end", "revolutions"},
      {"test", "test"},
      {"planet", "planet (body number)"},
      {"disp", "display condition (steps)"},
      {"save", "save condition (revolutions)"}};
  for (const auto& [name, words] : kWords)
    if (option == name) return words;
  // Options without words of their own take the name and unit of the parameter table, and failing
  // that their bare option name.
  const RunParameter* row = parameterOfOption(option);
  if (row && *row->name)
    return std::string(row->name) + (*row->unit ? std::string(" (") + row->unit + ")" : "");
  return option;
}

std::string rateInWords(const std::string& column) {
  std::string stem = column;
  // The name is taken apart from the outside in: origin_node_rate_diff_arcsec_per_century loses
  // its unit, then "_diff" (5 characters), then "origin_node_" (12), which leaves "rate". The
  // words are put together again in reverse: "difference from the baseline in the origin-node
  // apsidal rate (arcsec/century)".
  if (endsWith(stem, kRateEnd)) stem.resize(stem.size() - (sizeof kRateEnd - 1));
  const bool diff = endsWith(stem, "_diff");
  if (diff) stem.resize(stem.size() - 5);
  const bool originNode = stem.rfind("origin_node_", 0) == 0;
  if (originNode) stem.erase(0, 12);
  std::string words = stem == "rate"         ? "apsidal rate"
                      : stem == "varpi_rate" ? "rate of \u03d6"
                                             : stem;
  // The headline apsidal angle counts from the Sun-frame node, the origin_node_ one from the
  // old program's node line of absolute positions.
  if (stem == "rate") words = (originNode ? "origin-node " : "Sun-frame ") + words;
  if (diff) words = "difference from the baseline in the " + words;
  return words + " (arcsec/century)";
}

// Each return of false leaves a message in `error`. `plot` may then be partly filled, so it is
// usable only after true.
bool readStudyPlot(const Program& p, const std::string& path, const StudyPlotRequest& request,
                   StudyPlot& plot, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string header;
  if (!std::getline(in, header)) {
    error = path + " is empty";
    return false;
  }
  // A UTF-8 byte order mark would otherwise stick to the first column's name and keep it from
  // being found.
  if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
  const std::vector<std::string> names = csvFields(header);
  const auto column = [&](const std::string& name) {
    // The first column of a name wins when the header repeats it; -1 means there is none, which
    // numberIn and notFinite accept.
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  };
  std::vector<std::string> options, rates;
  for (const std::string& name : names) {
    if (isRunOption(name)) options.push_back(name);
    if (isRateColumn(name)) rates.push_back(name);
  }

  plot = StudyPlot{};
  plot.logx = request.logx;
  plot.logy = request.logy;
  if (!isRunOption(request.x) || column(request.x) < 0) {
    error = path + " has no run option column named " + request.x +
            " for --x; its run options: " + listOf(options);
    return false;
  }
  if (!request.series.empty() && (!isRunOption(request.series) || column(request.series) < 0)) {
    error = path + " has no run option column named " + request.series +
            " for --series; its run options: " + listOf(options);
    return false;
  }
  // An empty series cannot match here, because an empty x has been refused above.
  if (request.series == request.x) {
    error = "--series " + request.series + " is the x axis already; choose another option";
    return false;
  }
  std::string y = request.y;
  if (y.empty()) {
    // Without a request the difference from the baseline is preferred, and the plain rate is used
    // when the summary has no such column.
    y = column("rate_diff_arcsec_per_century") >= 0 ? "rate_diff_arcsec_per_century"
                                                    : "rate_arcsec_per_century";
  } else if (!endsWith(y, kRateEnd) && column(y) < 0) {
    y += kRateEnd;  // "rate_diff" for rate_diff_arcsec_per_century
  }
  if (!isRateColumn(y) || column(y) < 0) {
    error = path + " has no rate or difference column named " + request.y +
            " for --y; its columns: " + listOf(rates) +
            " (the part before _arcsec_per_century is enough)";
    return false;
  }
  plot.x = request.x;
  plot.y = y;
  plot.series = request.series;
  // The error part goes between stem and unit: rate_diff_arcsec_per_century looks for
  // rate_diff_stderr_arcsec_per_century. A missing error column is no failure; the points are then
  // drawn without bars.
  const std::string errorName =
      y.substr(0, y.size() - (sizeof kRateEnd - 1)) + kErrorPart + kRateEnd;
  plot.error = column(errorName) >= 0 ? errorName : std::string();

  const int status = column("status"), xc = column(plot.x), yc = column(y), ec = column(plot.error),
            sc = plot.series.empty() ? -1 : column(plot.series);
  // A difference leaves out the baseline points: against themselves they are 0.
  const bool difference = endsWith(y, "_diff" + std::string(kRateEnd));
  const int pointColumn = column("point"), baselineColumn = column("baseline_point");
  // Per series value and x, the line that gave the point and its run values, to find two rows
  // that would be drawn at one place.
  std::map<std::pair<double, double>, std::pair<long, std::vector<std::string>>> placed;
  // The values every plotted row shares, for the title.
  static const char* const kWordOptions[] = {"test", "planet", "c", "dt", "v", "phi", "end"};
  // `shared` keeps the first plotted row's value of each option, and `differs` marks an option
  // once a later row departs from it.
  std::map<std::string, double> shared;
  std::map<std::string, bool> differs;
  std::map<double, StudySeries> bySeries;
  std::string line;
  long row = 1;
  while (std::getline(in, line)) {
    ++row;
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> fields = csvFields(line);
    // Only finished points: a stopped or running one has the rate of part of its run.
    if (status >= 0 && (status >= static_cast<int>(fields.size()) ||
                        fields[static_cast<size_t>(status)] != "done")) {
      ++plot.leftOut;
      continue;
    }
    // Baseline rows are dropped before their numbers are checked and are not counted in leftOut.
    if (difference && pointColumn >= 0 && baselineColumn >= 0 &&
        baselineColumn < static_cast<int>(fields.size()) &&
        fields[static_cast<size_t>(baselineColumn)] == fields[static_cast<size_t>(pointColumn)])
      continue;
    // A number no axis can draw is damage, not a point without a result.
    for (const auto& [c, name] : {std::pair{xc, &plot.x}, std::pair{yc, &plot.y},
                                  std::pair{ec, &plot.error}, std::pair{sc, &plot.series}})
      if (notFinite(fields, c)) {
        error = path + " line " + std::to_string(row) + ": " + *name + " holds " +
                fields[static_cast<size_t>(c)] + ", not a finite number; the chart cannot draw it";
        return false;
      }
    StudyPoint point{numberIn(fields, xc), numberIn(fields, yc), numberIn(fields, ec), row};
    // Without a series option every row gets the value 0, so all points gather in one line.
    const double value = sc >= 0 ? numberIn(fields, sc) : 0;
    // This must come before the maps are used: NaN as a key would break the ordering they depend
    // on.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(value)) {
      ++plot.leftOut;
      continue;
    }
    if ((plot.logx && !(point.x > 0)) || (plot.logy && !(point.y > 0))) {
      error = path + " line " + std::to_string(row) + ": " +
              (plot.logx && !(point.x > 0) ? plot.x : y) + " " +
              shown(plot.logx && !(point.x > 0) ? point.x : point.y) +
              " cannot be shown on a logarithmic axis; leave out --log" +
              (plot.logx && !(point.x > 0) ? "x" : "y");
      return false;
    }
    if (std::isfinite(point.error) && point.error > 0 &&
        !(std::isfinite(point.y - point.error) && std::isfinite(point.y + point.error))) {
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): an error's message, made once
      error = path + " line " + std::to_string(row) + ": " + y + " " + shown(point.y) +
              " with its standard error " + shown(point.error) +
              " cannot be drawn (its error bar ends beyond the largest number)";
      return false;
    }
    std::vector<std::string> values;
    for (const std::string& option : options) {
      const size_t k = static_cast<size_t>(column(option));
      values.push_back(k < fields.size() ? fields[k] : std::string());
    }
    // insert leaves an existing entry alone and returns it, so `at` then gives the earlier row.
    // With dt on the x axis, two rows at dt 100 that differ only in c collide here, and the
    // message names c.
    const auto [at, isNew] = placed.insert({{value, point.x}, {row, values}});
    if (!isNew) {
      std::string differ;
      // The fields are compared as text, so "100" and "100.0" are listed as a difference.
      for (size_t k = 0; k < options.size(); ++k)
        if (at->second.second[k] != values[k]) differ += (differ.empty() ? "" : ", ") + options[k];
      error = path + " lines " + std::to_string(at->second.first) + " and " + std::to_string(row) +
              " would be drawn at one place: they differ in " +
              (differ.empty() ? std::string("nothing") : differ) + ", not in " + plot.x +
              (plot.series.empty() ? "" : " or " + plot.series) +
              "; give --series with one of those, or plot a sweep in which only they vary";
      return false;
    }
    for (const char* name : kWordOptions) {
      // NaN never equals itself, so an option without a number in a later row is marked as
      // differing and stays out of the title.
      const double v = numberIn(fields, column(name));
      if (!shared.contains(name))
        shared[name] = v;
      else if (!(shared[name] == v))
        differs[name] = true;
    }
    // The entry is made at its first point. The map is ordered by value, which gives plot.lines
    // its ascending order.
    StudySeries& series = bySeries[value];
    series.value = value;
    series.points.push_back(point);
  }
  if (bySeries.empty()) {
    error = path + " holds no finished point with a number for " + plot.x + " and " + y;
    return false;
  }
  for (auto& [value, series] : bySeries) {
    // Rows may stand in any order in the file. No two points of a series share an x, since
    // `placed` refused those, so the order is unambiguous.
    std::sort(series.points.begin(), series.points.end(),
              [](const StudyPoint& a, const StudyPoint& b) { return a.x < b.x; });
    if (!plot.series.empty())
      series.label = plot.series + " = " + (plot.series == "phi" ? degrees(value) : shown(value)) +
                     (plot.series == "c" || plot.series == "v" ? " km/s"
                      : plot.series == "dt"                    ? " s"
                                                               : "");
    plot.lines.push_back(series);
  }

  // Each axis must span its values (and the error bars) with its margin and ticks.
  const StudyRanges ranges = studyRanges(plot);
  const struct {
    bool logarithmic;
    double lo, hi;
    long loLine, hiLine;
    std::string name;
  } axes[] = {
      {plot.logx, ranges.xlo, ranges.xhi, ranges.xloLine, ranges.xhiLine, plot.x},
      {plot.logy, ranges.ylo, ranges.yhi, ranges.yloLine, ranges.yhiLine,
       y + (plot.error.empty() ? "" : " with its error bars")},
  };
  for (const auto& axis : axes) {
    if (axisCanSpan(axis.logarithmic, axis.lo, axis.hi)) continue;
    // The lowest value may stand on a later line than the highest; the message gives the line
    // numbers in ascending order.
    const long first = std::min(axis.loLine, axis.hiLine),
               last = std::max(axis.loLine, axis.hiLine);
    error = path +
            (first == last ? " line " + std::to_string(first)
                           : " lines " + std::to_string(first) + " and " + std::to_string(last)) +
            ": " + axis.name + " from " + shown(axis.lo) + " to " + shown(axis.hi) +
            " spans more than a chart axis can show";
    return false;
  }

  // NaN is the answer for a value the title must not claim, and runInWords leaves such a value
  // out.
  const auto sharedValue = [&](const char* name) {
    // The x and series options vary in the picture; they are not part of the title.
    if (plot.x == name || plot.series == name || differs[name] || !shared.contains(name))
      return kNaN;
    return shared[name];
  };
  // The values are matched by position and must follow the field order of RunWords: test, planet,
  // c, dt, v, phi, end.
  plot.title =
      runInWords(p, {sharedValue("test"), sharedValue("planet"), sharedValue("c"),
                     sharedValue("dt"), sharedValue("v"), sharedValue("phi"), sharedValue("end")});
  plot.xTitle = optionInWords(plot.x);
  plot.yTitle = rateInWords(y);
  std::string what = rateInWords(y);
  // rateInWords ends its words with this unit, so the search finds it; the chart title names the
  // quantity without it.
  what = what.substr(0, what.rfind(" (arcsec/century)"));
  // The cast to unsigned char is required because toupper is undefined for negative values other
  // than EOF.
  what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  std::string against = optionInWords(plot.x);
  against = against.substr(0, against.find(" ("));
  plot.chartTitle = what + " against " + against;
  if (!plot.series.empty()) {
    std::string per = optionInWords(plot.series);
    plot.chartTitle += ", one line per " + per.substr(0, per.find(" ("));
  }
  return true;
}

}  // namespace travek5
