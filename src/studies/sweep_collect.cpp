// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep collect: one summary row per point, from each point's own records through
// the same apsides analysis as 'travek5-cli apsides', with the difference from a baseline point.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "figures/apsides.h"
#include "platform/fileslots.h"
#include "studies/sweep.h"

namespace travek5::studies::sweep {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The results of one point for the summary.
struct PointResult {
  PointStatus status;
  double revolutions = kNaN;
  // Sun-frame apsidal angle, arcsec per century: rate, batch-means and least-squares errors.
  double rate = kNaN, rateStderr = kNaN, rateStderrOls = kNaN;
  // varpi = Omega + omega, arcsec per century, alike.
  double varpiRate = kNaN, varpiRateStderr = kNaN, varpiRateStderrOls = kNaN;
  // The old program's origin-node apsidal angle, arcsec per century, alike.
  double originRate = kNaN, originRateStderr = kNaN, originRateStderrOls = kNaN;
  bool shortRun = false;
  int baseline = -1;         // index of the baseline point, -1 none
  bool notThePoint = false;  // the folder holds another point's results (pointDisagreement)
  double rateDiff = kNaN, rateDiffStderr = kNaN, varpiRateDiff = kNaN, varpiRateDiffStderr = kNaN;
  double originRateDiff = kNaN, originRateDiffStderr = kNaN;
  // How the differences' errors were formed: "paired" (from the difference of the two runs'
  // turns, record by record), "quadrature" (the records do not pair up), or empty (none).
  std::string diffStderrMethod;
  ApsidesTable table;  // the point's apsides (empty without records)
};

PointResult resultOf(const Sweep& s, const Point& point, int body, const LockTable& locks) {
  PointResult result;
  // A folder that is not the manifest's point gives no results to report as the point's.
  const std::string disagreement = pointDisagreement(s, point);
  if (!disagreement.empty()) {
    result.status = {PointState::Failed, disagreement};
    result.notThePoint = true;
    return result;
  }
  result.status = pointStatus(s, point, &locks);
  PointProgram reader(s.folder(point), s.subtest, s.database);
  Program& p = *reader.program;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(trimmedPath(p.oupath), ec)) return result;
  Result<ApsidesLoad> load = loadApsides(p, body);
  if (!load) return result;
  // Records up to a damaged one: the point's message says where the analysis ended.
  if (!load.value().problem.empty()) {
    if (result.status.state != PointState::Failed) result.status.message = load.value().problem;
    return result;
  }
  ApsidesTable& table = load.value().table;
  if (table.rows.empty()) return result;
  const ApsidesSummary& summary = table.summary;
  result.revolutions = static_cast<double>(summary.revolutions);
  result.rate = summary.rate.slope;
  result.rateStderr = summary.rate.standardError;
  result.rateStderrOls = summary.rate.olsStandardError;
  result.varpiRate = summary.varpiRate.slope;
  result.varpiRateStderr = summary.varpiRate.standardError;
  result.varpiRateStderrOls = summary.varpiRate.olsStandardError;
  result.originRate = summary.originNodeRate.slope;
  result.originRateStderr = summary.originNodeRate.standardError;
  result.originRateStderrOls = summary.originNodeRate.olsStandardError;
  result.shortRun = summary.shortRun;
  result.table = std::move(table);
  return result;
}

// "c=0,v=0": the options and values that make a point a baseline point.
std::vector<std::pair<int, double>> parseBaseline(const Sweep& s, const std::string& text) {
  std::vector<std::pair<int, double>> baseline;
  if (text.empty()) return baseline;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    int option = -1;
    for (int k = 0; k < kRunOptionCount; ++k)
      if (name == kRunOptionNames[k]) option = k;
    // NOLINTBEGIN(performance-inefficient-string-concatenation): error messages, made once
    if (eq == std::string::npos || option < 0)
      throw InputError("--baseline " + text + ": '" + item +
                       "' is not OPTION=VALUE with a run option (test, planet, c, dt, ecc, v, "
                       "phi, disp, save, end, method, gr)");
    for (const auto& [other, value] : baseline)
      if (other == option) throw InputError("--baseline " + text + ": " + name + " given twice");
    const double value = optionValue(option, item.substr(eq + 1));
    bool found = false;
    for (const Point& point : s.points) found = found || point.values[option] == value;
    if (!found)
      throw InputError("--baseline " + text + ": no point of the sweep has " + name + " " +
                       optionText(option, value));
    // NOLINTEND(performance-inefficient-string-concatenation)
    baseline.emplace_back(option, value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return baseline;
}

// The baseline point of `point`: the baseline values, and every other value the point's own.
int baselineOf(const Sweep& s, const Point& point,
               const std::vector<std::pair<int, double>>& baseline) {
  RunValues wanted = point.values;
  for (const auto& [option, value] : baseline) wanted[option] = value;
  for (size_t k = 0; k < s.points.size(); ++k)
    if (s.points[k].values == wanted) return static_cast<int>(k);
  return -1;
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
// A run value in the JSON summary: a choice's name as a string, else the number.
std::string optionJson(int option, double value) {
  if (parameterOfOption(kRunOptionNames[option])->choices.empty()) return jsonNumber(value);
  return jsonString(optionText(option, value));
}

std::string csvText(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// A result column's value: a number, or a text where `text` is set.
struct Value {
  double number = kNaN;
  const char* text = nullptr;
};
std::string csvValue(const Value& v) { return v.text ? csvText(v.text) : numberText(v.number); }
std::string jsonValue(const Value& v) {
  if (!v.text) return jsonNumber(v.number);
  const std::string text = v.text;
  if (text.empty()) return "null";
  return text == "true" || text == "false" ? text : jsonString(text);
}

// The result columns after the run values, with their values. The columns the summary had
// before the Sun-frame angle keep their places; those added with it come after them.
std::vector<std::pair<const char*, Value>> resultColumns(const PointResult& r, bool baseline) {
  std::vector<std::pair<const char*, Value>> columns = {
      {"revolutions", {r.revolutions}},
      {"rate_arcsec_per_century", {r.rate}},
      {"rate_stderr_arcsec_per_century", {r.rateStderr}},
      {"varpi_rate_arcsec_per_century", {r.varpiRate}},
      {"varpi_rate_stderr_arcsec_per_century", {r.varpiRateStderr}},
  };
  if (baseline) {
    columns.insert(columns.end(),
                   {{"rate_diff_arcsec_per_century", {r.rateDiff}},
                    {"rate_diff_stderr_arcsec_per_century", {r.rateDiffStderr}},
                    {"varpi_rate_diff_arcsec_per_century", {r.varpiRateDiff}},
                    {"varpi_rate_diff_stderr_arcsec_per_century", {r.varpiRateDiffStderr}}});
  }
  const bool known = std::isfinite(r.rate);
  columns.insert(columns.end(),
                 {{"rate_stderr_method", {kNaN, known ? kRateErrorMethod : ""}},
                  {"rate_stderr_ols_arcsec_per_century", {r.rateStderrOls}},
                  {"varpi_rate_stderr_ols_arcsec_per_century", {r.varpiRateStderrOls}},
                  {"short_run", {kNaN, known ? (r.shortRun ? "true" : "false") : ""}},
                  {"origin_node_rate_arcsec_per_century", {r.originRate}},
                  {"origin_node_rate_stderr_arcsec_per_century", {r.originRateStderr}},
                  {"origin_node_rate_stderr_ols_arcsec_per_century", {r.originRateStderrOls}}});
  if (baseline) {
    columns.insert(columns.end(),
                   {{"rate_diff_stderr_method", {kNaN, r.diffStderrMethod.c_str()}},
                    {"origin_node_rate_diff_arcsec_per_century", {r.originRateDiff}},
                    {"origin_node_rate_diff_stderr_arcsec_per_century", {r.originRateDiffStderr}}});
  }
  return columns;
}

}  // namespace

static int summaryWritten(const Sweep& s, int body, const std::string& baselineText) {
  const std::vector<std::pair<int, double>> baseline = parseBaseline(s, baselineText);
  const bool withBaseline = !baseline.empty();
  std::vector<PointResult> results;
  const LockTable locks = readLockTable();
  for (const Point& point : s.points) results.push_back(resultOf(s, point, body, locks));
  // Two points whose folders are one folder (a bind mount, say) share results that can be only
  // one point's: both are flagged (a folder that is a link is flagged as that already).
  for (size_t a = 0; a < s.points.size(); ++a) {
    std::error_code ec;
    for (size_t b = a + 1; b < s.points.size(); ++b) {
      if (results[a].notThePoint || results[b].notThePoint ||
          !std::filesystem::equivalent(s.folder(s.points[a]), s.folder(s.points[b]), ec) || ec)
        continue;
      for (const size_t k : {a, b}) {
        results[k] = PointResult{};
        results[k].status = {PointState::Failed, "the folders of " + s.points[a].name + " and " +
                                                     s.points[b].name + " are one folder"};
      }
    }
  }
  if (withBaseline) {
    for (size_t k = 0; k < s.points.size(); ++k) {
      PointResult& r = results[k];
      r.baseline = baselineOf(s, s.points[k], baseline);
      if (r.baseline < 0) continue;
      const PointResult& b = results[static_cast<size_t>(r.baseline)];
      if (r.baseline == static_cast<int>(k)) {
        // A baseline point against itself: the same run, no difference and no error.
        r.rateDiff = std::isfinite(r.rate) ? 0 : kNaN;
        r.rateDiffStderr = std::isfinite(r.rate) ? 0 : kNaN;
        r.varpiRateDiff = std::isfinite(r.varpiRate) ? 0 : kNaN;
        r.varpiRateDiffStderr = std::isfinite(r.varpiRate) ? 0 : kNaN;
        r.originRateDiff = std::isfinite(r.originRate) ? 0 : kNaN;
        r.originRateDiffStderr = std::isfinite(r.originRate) ? 0 : kNaN;
        if (std::isfinite(r.rate)) r.diffStderrMethod = "paired";
        continue;
      }
      r.rateDiff = r.rate - b.rate;
      r.varpiRateDiff = r.varpiRate - b.varpiRate;
      r.originRateDiff = r.originRate - b.originRate;
      if (!std::isfinite(r.rateDiff)) continue;
      // The two runs share their periodic residuals (the same bodies at the same record
      // times): where the records pair up, the error is that of the difference of the turns,
      // record by record; in quadrature only where they do not.
      const RateEstimate paired = pairedDifference(r.table, b.table, TurnKind::apsidal);
      if (paired.points > 0) {
        r.diffStderrMethod = "paired";
        r.rateDiffStderr = paired.standardError;
        r.varpiRateDiffStderr = pairedDifference(r.table, b.table, TurnKind::varpi).standardError;
        r.originRateDiffStderr =
            pairedDifference(r.table, b.table, TurnKind::originNode).standardError;
      } else {
        r.diffStderrMethod = "quadrature";
        r.rateDiffStderr = std::hypot(r.rateStderr, b.rateStderr);
        r.varpiRateDiffStderr = std::hypot(r.varpiRateStderr, b.varpiRateStderr);
        r.originRateDiffStderr = std::hypot(r.originRateStderr, b.originRateStderr);
      }
    }
  }
  for (size_t k = 0; k < s.points.size(); ++k)
    if (results[k].shortRun)
      std::fprintf(stderr, "travek5-cli sweep collect: warning: %s: %s\n", s.points[k].name.c_str(),
                   shortRunText(results[k].table.summary).c_str());

  // CSV.
  std::string csv = "point,folder,status,message";
  // The first options, the results, then the options added later (see kRunOptionNames).
  for (int k = 0; k < kFirstRunOptionCount; ++k) csv += std::string(",") + kRunOptionNames[k];
  if (withBaseline) csv += ",baseline_point";
  for (const auto& column : resultColumns(PointResult{}, withBaseline))
    csv += std::string(",") + column.first;
  for (int k = kFirstRunOptionCount; k < kRunOptionCount; ++k)
    csv += std::string(",") + kRunOptionNames[k];
  csv += "\n";
  int open = 0;
  for (size_t k = 0; k < s.points.size(); ++k) {
    const Point& point = s.points[k];
    const PointResult& r = results[k];
    if (r.status.state != PointState::Done) ++open;
    csv += point.name + "," + point.name + "," + stateName(r.status.state) + "," +
           csvText(r.status.message);
    for (int j = 0; j < kFirstRunOptionCount; ++j) csv += "," + optionText(j, point.values[j]);
    if (withBaseline)
      csv += "," + (r.baseline >= 0 ? s.points[static_cast<size_t>(r.baseline)].name : "");
    for (const auto& column : resultColumns(r, withBaseline)) csv += "," + csvValue(column.second);
    for (int j = kFirstRunOptionCount; j < kRunOptionCount; ++j)
      csv += "," + optionText(j, point.values[j]);
    csv += "\n";
  }

  // JSON: the sweep, then one object per point with the same names as the CSV columns.
  std::string json =
      "{\n  \"sweep\": " + jsonString(s.dir) + ",\n  \"subtest\": " + std::to_string(s.subtest) +
      ",\n  \"database\": " + std::to_string(s.database) +
      ",\n  \"body\": " + std::to_string(body) + ",\n  \"angle\": " + jsonString(kAngleName) +
      ",\n  \"definition\": " + jsonString(kAngleDefinition) +
      ",\n  \"rate_stderr_method\": " + jsonString(kRateErrorMethod) + ",\n  \"baseline\": ";
  if (withBaseline) {
    json += "{";
    for (size_t j = 0; j < baseline.size(); ++j)
      json += std::string(j ? ", " : "") + "\"" + kRunOptionNames[baseline[j].first] +
              "\": " + optionJson(baseline[j].first, baseline[j].second);
    json += "}";
  } else {
    json += "null";
  }
  json += ",\n  \"points\": [";
  for (size_t k = 0; k < s.points.size(); ++k) {
    const Point& point = s.points[k];
    const PointResult& r = results[k];
    json += std::string(k ? "," : "") + "\n    {\"point\": " + jsonString(point.name) +
            ", \"folder\": " + jsonString(point.name) +
            ", \"status\": " + jsonString(stateName(r.status.state)) +
            ", \"message\": " + jsonString(r.status.message);
    for (int j = 0; j < kRunOptionCount; ++j)
      json += std::string(", \"") + kRunOptionNames[j] + "\": " + optionJson(j, point.values[j]);
    if (withBaseline)
      json += ", \"baseline_point\": " +
              (r.baseline >= 0 ? jsonString(s.points[static_cast<size_t>(r.baseline)].name)
                               : std::string("null"));
    for (const auto& column : resultColumns(r, withBaseline))
      json += std::string(", \"") + column.first + "\": " + jsonValue(column.second);
    json += "}";
  }
  json += "\n  ]\n}\n";

  replaceFile(s.dir + "/summary.csv", csv);
  replaceFile(s.dir + "/summary.json", json);
  return open;
}

Result<int> writeSummary(const Sweep& s, int body, const std::string& baselineText) {
  return attempt([&] { return summaryWritten(s, body, baselineText); });
}

}  // namespace travek5::studies::sweep
