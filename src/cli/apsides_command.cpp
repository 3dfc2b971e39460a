// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli apsides: the apsides of one body of a sub test, revolution by revolution, from
// its stored revolution records, as a table, CSV with units, or JSON with the fitted rates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "figures/apsides.h"
#include "figures/apsides_columns.h"
#include "platform/errors.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "studies/text_forms.h"

namespace travek5::cli {

namespace {

// Header and rows both walk apsidesColumns() in the same order, so a column added to that list
// shows up in the two places together and stays aligned. An empty table still prints its header
// line.
void printCsv(const ApsidesTable& table, int body) {
  std::string line = "body";
  for (const ApsidesColumn& c : apsidesColumns()) line += std::string(",") + c.name;
  std::printf("%s\n", line.c_str());
  // The body number is not one of the listed columns, so it is put in front by hand, matching the
  // "body" that starts the header. For body 1 a row therefore begins "1," followed by the first
  // listed column.
  for (const ApsidesRow& r : table.rows) {
    line = std::to_string(body);
    // A column whose value function is null is the date: it has no number to format, so its text
    // comes from apsidesDateText instead. printJson makes the same test, and a new column without
    // a value function would print the date in both.
    for (const ApsidesColumn& c : apsidesColumns())
      line += "," + (c.value ? numberText(c.value(r)) : apsidesDateText(r));
    std::printf("%s\n", line.c_str());
  }
}

// Builds the whole object in one string and prints it at the end in a single call. Commas are
// placed by hand: "subtest" opens the object, and each later top-level member carries its own
// leading comma. For sub test 3 and body 1 the text starts {"subtest":3,"body":1 and continues
// with ,"parameters":{.
void printJson(const ApsidesTable& table, const ApsidesRunParameters& run, long subtest, int body) {
  std::string out = "{\"subtest\":" + std::to_string(subtest) + ",\"body\":" + std::to_string(body);
  out += ",\"parameters\":{\"source\":" + jsonString(run.source);
  // The note key is left out when there is no note, so a reader of the JSON has to treat it as
  // optional. "source" is always present, which is why everything after it in this object can
  // begin with a comma.
  if (!run.note.empty()) out += ",\"note\":" + jsonString(run.note);
  // Whole and fractional parameters share one list of doubles, so a single loop writes them. These
  // keys are written whether or not the run has a command file.
  const std::pair<const char*, double> known[] = {{"test", run.test}, {"planet", run.planet},
                                                  {"c", run.c},       {"dt", run.dt},
                                                  {"v", run.v},       {"phi", run.phi}};
  for (const auto& [name, value] : known)
    out += std::string(",\"") + name + "\":" + jsonNumber(value);
  // These four are taken from the run only when hasCommand is set. Otherwise the keys stay in the
  // object with null, so its shape does not change and a leftover field value is not mistaken for
  // a real parameter.
  const std::pair<const char*, double> commandOnly[] = {
      {"ecc", run.ecc}, {"end", run.end}, {"save", run.save}, {"disp", run.disp}};
  for (const auto& [name, value] : commandOnly)
    out += std::string(",\"") + name + "\":" + (run.hasCommand ? jsonNumber(value) : "null");
  out += "},\"summary\":{";
  bool firstSummary = true;
  // Names, kinds and order of the summary keys come from apsidesSummaryFields, so a field added
  // there appears here without a change. The first one has no "source"-like key before it, hence
  // the flag that holds back its comma.
  for (const SummaryField& field : apsidesSummaryFields(table)) {
    out += firstSummary ? "\"" : ",\"";
    firstSummary = false;
    out += std::string(field.name) + "\":";
    // The field's kind decides which member is read: text uses field.text, and the other kinds
    // share the double field.value. A flag becomes true for a value other than 0, so 1 gives true
    // and 0 gives false. There is no default branch: a new kind needs a case here, or its key
    // would be written without a value.
    switch (field.kind) {
      case SummaryField::Kind::text: out += jsonString(field.text); break;
      case SummaryField::Kind::flag: out += field.value != 0 ? "true" : "false"; break;
      case SummaryField::Kind::number:
      case SummaryField::Kind::count: out += jsonNumber(field.value); break;
    }
  }
  out += "},\"rows\":[";
  // One flag separates the row objects and a second, reset for each row, separates the fields
  // inside a row. With no rows neither loop runs and the result is an empty array.
  bool firstRow = true;
  for (const ApsidesRow& r : table.rows) {
    out += firstRow ? "{" : ",{";
    firstRow = false;
    bool firstField = true;
    for (const ApsidesColumn& c : apsidesColumns()) {
      out += firstField ? "\"" : ",\"";
      firstField = false;
      out += c.name;
      out += "\":";
      // The date goes between quotes as it is, without jsonString, so apsidesDateText must return
      // text that holds no quote, backslash or control character.
      out += c.value ? jsonNumber(c.value(r)) : "\"" + apsidesDateText(r) + "\"";
    }
    out += "}";
  }
  out += "]}";
  std::printf("%s\n", out.c_str());
}

// Formats a number for the table, with "-" for NaN and infinities so that a column keeps an entry
// where no value exists. The format must take exactly one double. With "%.4f", 12.34567 becomes
// "12.3457"; the default keeps ten significant digits. snprintf cuts a result longer than 39
// characters instead of overrunning the buffer.
std::string readable(double v, const char* format = "%.10g") {
  if (!std::isfinite(v)) return "-";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Prints a fixed choice of columns for reading on a terminal, then the summary. It does not follow
// apsidesColumns(), so a column added to that list has to be added here by hand if the table is to
// show it. The temporary strings behind the c_str() calls live until the end of each printf
// statement, which is long enough for it to read them.
void printTable(const ApsidesTable& table, const ApsidesRunParameters& run, long subtest, int body,
                const std::string& path) {
  std::printf(
      "%s: sub test %ld, body %d (parameters from the %s: c %s km/s, dt %s s, v %s km/s, "
      "phi %s deg)\n",
      path.c_str(), subtest, body, run.source == "command" ? "command file" : "records",
      numberText(run.c).c_str(), numberText(run.dt).c_str(), numberText(run.v).c_str(),
      numberText(run.phi).c_str());
  // The widths here and in the row format below must be changed together: 6, 4, 5, 12, 9, 19, 14,
  // 9 and six times 12. They are minimum widths, so a longer value is not cut but pushes the rest
  // of its line to the right.
  std::printf("%6s %4s %5s %12s %9s %19s %14s %9s %12s %12s %12s %12s %12s %12s\n", "record", "run",
              "rev", "steps", "years", "date", "aphelion_km", "ecc", "apsidal_deg", "turn_as",
              "lsq_as/cy", "varpi_deg", "varpi_as", "varpi_as/cy");
  for (const ApsidesRow& r : table.rows)
    std::printf("%6ld %4d %5ld %12s %9s %19s %14s %9s %12s %12s %12s %12s %12s %12s\n", r.record,
                r.run, r.revolution, readable(r.steps).c_str(), readable(r.years, "%.4f").c_str(),
                apsidesDateText(r).c_str(), readable(r.aphelion, "%.1f").c_str(),
                readable(r.eccentricity, "%.6f").c_str(), readable(r.apsidalAngle, "%.6f").c_str(),
                readable(r.turn, "%.4f").c_str(), readable(r.lsqRate, "%.4f").c_str(),
                readable(r.varpi, "%.6f").c_str(), readable(r.varpiTurn, "%.4f").c_str(),
                readable(r.varpiLsqRate, "%.4f").c_str());
  // The rows above can come from several runs, told apart by their run column, while these closing
  // lines cover just the last one.
  const ApsidesSummary& s = table.summary;
  std::printf("last run: %ld records, %ld revolutions, %s years\n", s.records, s.revolutions,
              readable(s.years, "%.4f").c_str());
  // The figure after +- is the batch-means error, with the ordinary least-squares error named
  // separately, so the two are not confused. The last figure is the rate since the first aphelion,
  // which can differ from the fitted slope because it is not a least-squares result.
  std::printf(
      "apsidal angle: %s +- %s arcsec/century (least squares, batch-means error; "
      "least-squares error %s); %s since the first aphelion\n",
      readable(s.rate.slope, "%.6g").c_str(), readable(s.rate.standardError, "%.3g").c_str(),
      readable(s.rate.olsStandardError, "%.3g").c_str(),
      readable(s.rateSinceFirst, "%.6g").c_str());
  std::printf(
      "varpi:         %s +- %s arcsec/century (least squares, batch-means error; "
      "least-squares error %s)\n",
      readable(s.varpiRate.slope, "%.6g").c_str(),
      readable(s.varpiRate.standardError, "%.3g").c_str(),
      readable(s.varpiRate.olsStandardError, "%.3g").c_str());
  std::printf(
      "origin node:   %s +- %s arcsec/century (the old program's angle); %s since the first "
      "aphelion; %s fitted as in the figure view\n",
      readable(s.originNodeRate.slope, "%.6g").c_str(),
      readable(s.originNodeRate.standardError, "%.3g").c_str(),
      readable(s.originNodeRateSinceFirst, "%.6g").c_str(), readable(s.fitRate, "%.6g").c_str());
}

// Checks the options first, then sets up the program, loads the records and hands them to one of
// the three printers. Option mistakes leave as UsageError, and a failed load returns kExitRunError
// before anything is written to standard output.
int apsidesMain(const std::vector<std::string>& args) {
  const Options options(args, optionNames({"subtest", "body"}), {"csv", "json"});
  if (!options.has("subtest")) throw UsageError("--subtest K is required");
  if (options.has("csv") && options.has("json")) throw UsageError("give --csv or --json, not both");
  // The fallback 0 is never used, because a missing --subtest has already been refused above. A
  // value outside the range is an error and is not clamped.
  const long subtest = options.whole("subtest", 0, kFirstSubtest, kLastSubtest);
  // The range starts one past kFirstBody, so that body itself is refused. apsidesHelp builds its
  // range text from the same constants, which keeps the help and the check in step.
  const int body = static_cast<int>(options.whole("body", 1, kFirstBody + 1, kLastBody));

  // Created after the option checks, since setting up a session can create the standard folder and
  // a mistyped command should not get that far.
  Session session(options);
  Program& p = session.program();
  // loadApsides is given the program and the body but no sub test number, so the choice reaches it
  // through p. It has to be stored before FILENAMES runs and before the load.
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  // Loading can fail in two ways: the Result itself holds an error, or it holds a value whose
  // problem text is not empty. Both are folded into one string, and value() is called only after
  // the Result has tested true.
  const Result<ApsidesLoad> load = loadApsides(p, body);
  const std::string error = load ? load.value().problem : load.message();
  if (!error.empty()) {
    std::fprintf(stderr, "travek5-cli apsides: sub test %ld: %s\n", subtest, error.c_str());
    return kExitRunError;
  }
  // Both references point into load, which therefore has to stay alive until the printing is done.
  const ApsidesTable& table = load.value().table;
  const ApsidesRunParameters& run = load.value().parameters;
  // The note and the short-run warning go to standard error, so CSV or JSON on standard output
  // stays parseable when it is redirected. Neither changes the exit status.
  if (!run.note.empty()) std::fprintf(stderr, "travek5-cli apsides: %s\n", run.note.c_str());
  if (table.summary.shortRun)
    std::fprintf(stderr, "travek5-cli apsides: warning: %s\n", shortRunText(table.summary).c_str());
  if (options.has("csv")) {
    printCsv(table, body);
  } else if (options.has("json")) {
    printJson(table, run, subtest, body);
  } else {
    // The path is passed for the table's heading alone; the CSV and JSON forms do not carry it.
    printTable(table, run, subtest, body, trimmedPath(p.oupath));
  }
  return kExitOk;
}

}  // namespace

int apsidesSubcommand(const std::vector<std::string>& args) { return apsidesMain(args); }

std::string apsidesHelp() {
  // Neighbouring literals are joined by the compiler, so a line of the help ends only where \n
  // stands, not where a literal does; many sentences here run across two literals. The first part
  // is wrapped in std::string so that + can append the range texts and the shared option lines,
  // which are worked out at run time.
  return std::string(
             "Usage: travek5-cli apsides --subtest K [--body B] [--csv | --json] [--dir DIR]\n"
             "                           [--database 0|1]\n"
             "\n"
             "The apsides of body B (default 1) of sub test K, one row per stored revolution "
             "record\n"
             "of the body, from the sub test's revolution record file (written by 'exec', or by "
             "'run'\n"
             "with --save and --subtest). The run's parameters come from the sub test's command "
             "file\n"
             "when it holds the records' time step, c, v and phi; otherwise (a note on standard "
             "error\n"
             "says why) these come from the records and the test and planet from the latest header "
             "of\n"
             "the sub test's run log.\n"
             "\n"
             "Three angles are given:\n"
             "  apsidal angle  the aphelion longitude in the body's own orbital plane, counted "
             "from the\n"
             "                 node line taken at the first aphelion from the positions relative "
             "to the\n"
             "                 Sun, refined from the record's three positions: the headline "
             "angle of\n"
             "                 every column without a prefix (a change of meaning: earlier "
             "versions\n"
             "                 gave the origin-node angle there; see CHANGELOG.md)\n"
             "  origin node    the same angle counted from the old program's node line, taken "
             "from the\n"
             "                 absolute positions seen from the frame's origin: the angle of the "
             "figure\n"
             "                 view, the display form and the run log ('a' lines), to the last "
             "digit.\n"
             "                 A drifting system (v not 0) carries the Sun away from the origin "
             "and this\n"
             "                 angle's rate away from the orbit's, even with c = 0\n"
             "  varpi          Omega + omega, the classical longitude of perihelion of the "
             "osculating\n"
             "                 heliocentric orbit at the refined aphelion time (position and "
             "velocity\n"
             "                 from the parabola through the record's three positions, GM of the "
             "Sun\n"
             "                 and the body), Omega measured in the x-y plane of the ephemeris "
             "frame:\n"
             "                 the angle of published secular rates; it also follows the turn "
             "of the\n"
             "                 orbital plane\n"
             "Turns are unwrapped across 360 degrees (the origin-node turn and rate since the "
             "first\n"
             "aphelion are the old program's, as they were).\n"
             "\n"
             "Errors: the summary's rate_stderr_... is the batch-means error (rate_stderr_method\n"
             "batch_means): the spread of the least-squares slopes of 5 consecutive windows, "
             "scaled to\n"
             "the whole span as span^-3/2; a test shows it within a factor of 1.7 of the scatter "
             "of\n"
             "independent windows' rates. rate_stderr_ols_... is the ordinary least-squares "
             "error,\n"
             "which takes the residuals as independent (they are periodic: too large or too "
             "small by\n"
             "a factor of 2 or more). A run spanning fewer than 3 periods of its slowest body, or "
             "of\n"
             "fewer than 15 records, is a short run (short_run, and a warning on standard "
             "error): no\n"
             "error of it can be honest. The per-row running rates carry the least-squares "
             "error.\n"
             "\n"
             "Columns (CSV names; every rate is in arcseconds per Julian century):\n"
             "  body, record, run (runs in the file; each restarts the history), revolution, "
             "steps,\n"
             "  time_s and time_years (of the record), aphelion_time_s and date (of the refined\n"
             "  aphelion), aphelion_km (refined), perihelion_km, eccentricity, "
             "semi_major_axis_km,\n"
             "  inclination_deg and node_deg (osculating orbit), apsidal_angle_deg, turn_arcsec "
             "(since\n"
             "  the first aphelion), rate_arcsec_per_century (turn over the time since the first\n"
             "  aphelion), fit_rate_arcsec_per_century (the figure view's fitted rate of the "
             "origin-node\n"
             "  angle: the fitted turn against the revolution count, over the simulated time),\n"
             "  lsq_rate_arcsec_per_century and lsq_rate_stderr_arcsec_per_century (least-squares "
             "slope\n"
             "  of the turn against the aphelion time up to that revolution, with its "
             "least-squares\n"
             "  error), varpi_deg, varpi_turn_arcsec, varpi_lsq_rate_arcsec_per_century and\n"
             "  varpi_lsq_rate_stderr_arcsec_per_century (the same for varpi), then\n"
             "  origin_node_apsidal_angle_deg, origin_node_turn_arcsec,\n"
             "  origin_node_rate_arcsec_per_century, origin_node_lsq_rate_arcsec_per_century and\n"
             "  origin_node_lsq_rate_stderr_arcsec_per_century (the origin-node angle).\n"
             "\n"
             "Options:\n"
             "  --subtest K       sub test, ") +
         rangeText(kFirstSubtest, kLastSubtest) +
         "\n"
         "  --body B          body, " +
         rangeText(kFirstBody + 1, kLastBody) +
         " (default 1)\n"
         "  --csv             comma-separated values with a header line\n"
         "  --json            one JSON object: subtest, body, parameters of the run, summary\n"
         "                    (records, revolutions, angle and definition of the headline\n"
         "                    angle, rate_arcsec_per_century and rate_stderr_arcsec_per_century\n"
         "                    of the apsidal angle, varpi_rate_arcsec_per_century and\n"
         "                    varpi_rate_stderr_arcsec_per_century, rate_stderr_method,\n"
         "                    rate_stderr_ols_..., short_run, span_years,\n"
         "                    slowest_period_years, origin_node_rate_..., ...) and rows; the\n"
         "                    summary covers the last run in the file\n" +
         commonOptionsHelp() +
         "\n"
         "Numbers are written in the shortest form that reads back to the same double; a value\n"
         "that cannot be formed is empty in CSV and null in JSON.\n"
         "\n"
         "Exit status: 0 success, 1 the records cannot be read or hold no record of the body,\n"
         "2 usage error.\n";
}

}  // namespace travek5::cli
