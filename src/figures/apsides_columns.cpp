// SPDX-License-Identifier: GPL-3.0-or-later
// The apsides table's columns and summary fields.
#include "figures/apsides_columns.h"

#include <cstdio>

namespace travek5 {

namespace {

// Turns the results of the apsides analysis into named values, so that outputs can loop over them
// without knowing the structs behind them. Each table entry pairs a column name with a captureless
// lambda that reads one field of a row; whole-number fields are widened to double so that one
// function pointer type serves them all. The date entry holds nullptr, so a caller must test the
// pointer before calling it and take that cell from apsidesDateText instead. Summary fields are
// built afresh on each call, whereas the columns are fixed, and in both the order of the entries
// is the order callers see.
const ApsidesColumn kColumns[] = {
    {"record", [](const ApsidesRow& r) { return static_cast<double>(r.record); }},
    {"run", [](const ApsidesRow& r) { return static_cast<double>(r.run); }},
    {"revolution", [](const ApsidesRow& r) { return static_cast<double>(r.revolution); }},
    {"steps", [](const ApsidesRow& r) { return r.steps; }},
    {"time_s", [](const ApsidesRow& r) { return r.tsim; }},
    {"time_years", [](const ApsidesRow& r) { return r.years; }},
    {"aphelion_time_s", [](const ApsidesRow& r) { return r.aphelionTime; }},
    {"date", nullptr},
    {"aphelion_km", [](const ApsidesRow& r) { return r.aphelion; }},
    {"perihelion_km", [](const ApsidesRow& r) { return r.perihelion; }},
    {"eccentricity", [](const ApsidesRow& r) { return r.eccentricity; }},
    {"semi_major_axis_km", [](const ApsidesRow& r) { return r.semiMajorAxis; }},
    {"inclination_deg", [](const ApsidesRow& r) { return r.inclination; }},
    {"node_deg", [](const ApsidesRow& r) { return r.node; }},
    {"apsidal_angle_deg", [](const ApsidesRow& r) { return r.apsidalAngle; }},
    {"turn_arcsec", [](const ApsidesRow& r) { return r.turn; }},
    {"rate_arcsec_per_century", [](const ApsidesRow& r) { return r.rateSinceFirst; }},
    {"fit_rate_arcsec_per_century", [](const ApsidesRow& r) { return r.fitRate; }},
    {"lsq_rate_arcsec_per_century", [](const ApsidesRow& r) { return r.lsqRate; }},
    {"lsq_rate_stderr_arcsec_per_century", [](const ApsidesRow& r) { return r.lsqRateStderr; }},
    {"varpi_deg", [](const ApsidesRow& r) { return r.varpi; }},
    {"varpi_turn_arcsec", [](const ApsidesRow& r) { return r.varpiTurn; }},
    {"varpi_lsq_rate_arcsec_per_century", [](const ApsidesRow& r) { return r.varpiLsqRate; }},
    {"varpi_lsq_rate_stderr_arcsec_per_century",
     [](const ApsidesRow& r) { return r.varpiLsqRateStderr; }},
    // The old program's angle, its node line from the absolute positions (appended, so that
    // the columns before them keep their places).
    {"origin_node_apsidal_angle_deg", [](const ApsidesRow& r) { return r.originNodeApsidalAngle; }},
    {"origin_node_turn_arcsec", [](const ApsidesRow& r) { return r.originNodeTurn; }},
    {"origin_node_rate_arcsec_per_century",
     [](const ApsidesRow& r) { return r.originNodeRateSinceFirst; }},
    {"origin_node_lsq_rate_arcsec_per_century",
     [](const ApsidesRow& r) { return r.originNodeLsqRate; }},
    {"origin_node_lsq_rate_stderr_arcsec_per_century",
     [](const ApsidesRow& r) { return r.originNodeLsqRateStderr; }},
};

}  // namespace

// The span views the static array without copying it, so it stays valid after the call and its
// length follows the number of entries.
std::span<const ApsidesColumn> apsidesColumns() { return kColumns; }

std::string apsidesDateText(const ApsidesRow& r) {
  char buffer[64];
  // The year is a double, hence %04.0f: no decimals, and zeros in front up to four characters.
  // Year 987, month 7, day 4, 5:06:07 gives "0987-07-04 05:06:07".
  std::snprintf(buffer, sizeof buffer, "%04.0f-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day,
                r.hour, r.minute, r.sec);
  // The conversion to std::string copies the characters before the local buffer goes out of scope.
  return buffer;
}

// The numbers are copied and the text pointers refer to constants, so the fields may outlive the
// table. Only runs counts the whole file: with runs of 4 and 6 rows, runs is 2 and records is 6.
std::vector<SummaryField> apsidesSummaryFields(const ApsidesTable& table) {
  const ApsidesSummary& s = table.summary;
  using Kind = SummaryField::Kind;
  // Entries with just a name and a value fall back on the member defaults, a null text and
  // Kind::number; a count, text or flag must spell out all four members. NaN rates and errors pass
  // through unchanged, so a writer has to cope with them.
  return {
      {"runs", static_cast<double>(table.runs), nullptr, Kind::count},
      {"records", static_cast<double>(s.records), nullptr, Kind::count},
      {"revolutions", static_cast<double>(s.revolutions), nullptr, Kind::count},
      {"years", s.years},
      {"angle", 0, kAngleName, Kind::text},
      {"definition", 0, kAngleDefinition, Kind::text},
      {"rate_arcsec_per_century", s.rate.slope},
      {"rate_stderr_arcsec_per_century", s.rate.standardError},
      {"rate_since_first_arcsec_per_century", s.rateSinceFirst},
      {"fit_rate_arcsec_per_century", s.fitRate},
      {"varpi_rate_arcsec_per_century", s.varpiRate.slope},
      {"varpi_rate_stderr_arcsec_per_century", s.varpiRate.standardError},
      {"rate_stderr_method", 0, kRateErrorMethod, Kind::text},
      {"rate_stderr_ols_arcsec_per_century", s.rate.olsStandardError},
      {"varpi_rate_stderr_ols_arcsec_per_century", s.varpiRate.olsStandardError},
      {"short_run", s.shortRun ? 1.0 : 0.0, nullptr, Kind::flag},
      {"span_years", s.spanYears},
      {"slowest_period_years", s.slowestPeriodYears},
      {"origin_node_rate_arcsec_per_century", s.originNodeRate.slope},
      {"origin_node_rate_stderr_arcsec_per_century", s.originNodeRate.standardError},
      {"origin_node_rate_stderr_ols_arcsec_per_century", s.originNodeRate.olsStandardError},
      {"origin_node_rate_since_first_arcsec_per_century", s.originNodeRateSinceFirst},
  };
}

}  // namespace travek5
