// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli create, show, exec and records: the stored commands of the sub tests and their
// results, through the same main-menu choices as the desktop program (9 command creation,
// 10 command view, 11 command execution with resume; the revolution records as the results
// view reads them).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/run_options.h"
#include "files/files.h"
#include "files/layout.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "state/units.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace travek5::cli {

namespace {

// The command view's sub tests: every sub test that can hold a command.
constexpr long kFirstStored = kFirstCommandSubtest;
constexpr long kLastStored = kLastSubtest;

// Built during static initialisation. The help functions below read it, so they must not be called
// from another file's static initialiser.
const std::string kSubtestRange = rangeText(kFirstStored, kLastStored);

// Starts with a line break so that an empty line separates it from the option list it is appended
// to.
const char* const kExitText =
    "\nExit status: 0 success, 1 a file or run-time error (message on standard error),\n"
    "2 usage error.\n";

// Returns the value of --subtest, limited to kFirstStored up to last. It throws UsageError when
// the option is missing or 0, so callers can use the result unchecked.
long requiredSubtest(const Options& options, long last) {
  if (!options.has("subtest")) throw UsageError("--subtest K is required");
  // Zero gets its own message because it is a sub test number that holds no command, which a plain
  // range error would not explain.
  if (options.number("subtest", -1) == 0)
    throw UsageError("sub test 0 holds no command: choose a sub test from " +
                     rangeText(kFirstStored, static_cast<int>(last)));
  return options.whole("subtest", 0, kFirstStored, last);
}

// Chooses the sub test as the parameter menu does and rebuilds the file paths.
void chooseSubtest(Program& p, long subtest) {
  // The number has to be stored before FILENAMES runs, since the paths are built from it. Callers
  // pass a value that requiredSubtest has already limited.
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
}

// Carries out one main-menu choice through the selection box.
void chooseMenuLine(Program& p, int n) {
  // DISPLAY1 takes the choice from this text box, so the text must be in place before the call.
  p.FormControl.Text2.setText(plain(n));
  DISPLAY1(p);
}

std::string fileErrorText(int number) {
  return "Run-time error " + std::to_string(number) + ": " + errorText(number);
}

// Returns false, with contents untouched, when the file cannot be opened. An empty file counts as
// read and gives an empty string. Binary mode keeps the CR characters, which forTerminal deals
// with later.
bool readWholeFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  contents = buffer.str();
  return true;
}

// The contents of a text file for the terminal: CR LF line ends as plain line ends.
std::string forTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR or one at the
    // very end is kept. The length test comes first so that text[k + 1] is never read past the
    // end.
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    out += text[k];
  }
  return out;
}

// Writes a sub test's command from its preset plus the given run options, then prints the file as
// it stands on disk. All option errors are raised before the Session is opened.
int createMain(const std::vector<std::string>& args) {
  // The accepted names are --subtest plus the run options that make sense for a stored command.
  // The same RunOptionUse value is passed to readRunOptions below, so the accepted and the
  // interpreted options agree.
  std::vector<std::string> names = optionNames({"subtest"});
  for (const std::string& name : runOptionNames(RunOptionUse::StoredCommand)) names.push_back(name);
  const Options options(args, names);
  // The limit is kLastStored and not kLastPreset, so that a valid sub test without a preset
  // reaches the more precise message below.
  const long subtest = requiredSubtest(options, kLastStored);
  if (subtest > kLastPreset)
    throw UsageError("sub test " + std::to_string(subtest) +
                     " has no preset command (presets exist for sub tests " +
                     rangeText(kFirstPreset, kLastPreset) + ")");
  const RunOptionValues values = readRunOptions(options, RunOptionUse::StoredCommand);
  Session session(options);
  Program& p = session.program();
  std::string error;
  if (!createStoredCommand(p, subtest, values, error)) {
    std::fprintf(stderr, "travek5-cli create: %s\n", error.c_str());
    return kExitRunError;
  }
  // Comes after the command is created because the last argument depends on the save condition
  // then held in p.cmd.
  printWarnings("create", values, p.cmd.save > 0);
  const std::string path = trimmedPath(p.cmpath);
  std::string contents;
  // Reads the file back instead of printing the command from memory, so the output shows what was
  // actually stored.
  if (!readWholeFile(path, contents)) {
    std::fprintf(stderr, "travek5-cli create: cannot read back %s\n", path.c_str());
    return kExitRunError;
  }
  std::printf("%s\n%s", path.c_str(), forTerminal(contents).c_str());
  return kExitOk;
}

// A name without the blanks around it (" Mercury" -> "Mercury").
std::string trimmedName(const std::string& name) {
  // Strips spaces only, not tabs. For " Mercury" first is 1 and the last non-blank is at 7, giving
  // a length of 7 - 1 + 1 = 7. A name of blanks alone, or an empty one, returns "", and past that
  // test the second search cannot fail.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The stored command field by field, each with its unit and meaning, in the order of the
// parameter table; the names are the run options'.
void printCommandWithUnits(const Program& p) {
  // The widths are minimums: a longer value pushes the rest of its line to the right and is not
  // cut off.
  auto line = [](const std::string& name, const std::string& value, const std::string& unit,
                 const std::string& meaning) {
    std::printf("%-8s %-18s %-12s %s\n", name.c_str(), value.c_str(), unit.c_str(),
                meaning.c_str());
  };
  // Rows with a commandField are read from p.cmd through the member pointer. Of the others only
  // those marked menuSetsRun are shown, and the rest are skipped, so a new parameter appears here
  // as soon as its table row has a commandField.
  for (const RunParameter& row : runParameters()) {
    if (row.commandField) {
      line(row.option, valueText(row, p.cmd.*row.commandField), row.unit, row.meaning);
      // Recognises the time step row by its member pointer, so the derived steps line follows
      // directly below dt wherever the table places that row.
      if (row.commandField == &Command::tdelta) {
        // Derived, not stored: what the accuracy of either method depends on.
        const double steps = storedStepsPerRevolution(p);
        // Below 1000 one decimal is kept, so 812.46 prints as 812.5, while larger counts print as
        // whole numbers. A result of 0 or less is shown as "-" in the line below.
        char value[32];
        std::snprintf(value, sizeof value, steps < 1000 ? "%.1f" : "%.0f", steps);
        line("steps", steps > 0 ? value : "-", "per rev",
             "steps per revolution of body 1 (its period over dt; derived, not stored)");
      }
    } else if (row.menuSetsRun) {  // the planet: the command file holds the run's planet
      // The name is added only when star2 gives a body index above 0. Without an index, or for
      // index 0, the bare number is printed, and planetname is not read.
      const std::optional<int> body = bodyIndex(p.star2);
      const std::string name =
          body && *body > 0 ? " (" + trimmedName(p.planetname[*body]) + ")" : "";
      line(row.option, plain(p.star2) + name, row.unit, row.meaning);
    }
  }
  // Printed separately after the loop, so it stays last whatever the order of the parameter table.
  line("spec", plain(p.cmd.spec), "", "special flag of the command");
}

// Loads the command through menu choice 10 and prints either the form's own lines or, with
// --units, the fields of p.cmd.
int showMain(const std::vector<std::string>& args) {
  const Options options(args, optionNames({"subtest"}), {"units"});
  const long subtest = requiredSubtest(options, kLastStored);
  Session session(options);
  Program& p = session.program();
  // The sub test comes first because choice 10 reads the command file at the path that this call
  // sets.
  chooseSubtest(p, subtest);
  chooseMenuLine(p, 10);
  // The menu choice returns nothing; a failed read shows up in p.fileerr. The hint to use 'create'
  // is added only when the file does not exist, since other errors have other causes.
  if (p.fileerr > 0) {
    std::fprintf(stderr,
                 "travek5-cli show: cannot read the command file %s of sub test %ld (%s)%s\n",
                 trimmedPath(p.cmpath).c_str(), subtest, fileErrorText(p.fileerr).c_str(),
                 p.fileerr == errFileNotFound ? "; create it with 'travek5-cli create'" : "");
    return kExitRunError;
  }
  if (options.has("units")) {
    printCommandWithUnits(p);
    return kExitOk;
  }
  // The command view fills eleven text fields, indices 0 to 10, and each becomes one output line.
  for (int k = 0; k < 11; ++k) std::printf("%s\n", p.FormControl.Trij1[k].text().c_str());
  return kExitOk;
}

// Loads the stored command, runs it through the form's Start handler and reports from the state
// left in Program. While the run computes, control comes back to this front end through
// HeadlessToolkit::yield, which handles stop requests and progress.
int execMain(const std::vector<std::string>& args) {
  const Options options(args, optionNames({"subtest"}), {"quiet"});
  const long subtest = requiredSubtest(options, kLastStored);
  Session session(options);
  Program& p = session.program();
  HeadlessToolkit& tk = session.toolkit();
  // Must be set before the run: yield() returns at once while program is null, so neither Ctrl-C
  // nor progress lines would work.
  tk.program = &p;
  // Silences progress lines only. yield() looks at stop requests before it tests quiet, so a quiet
  // run can still be interrupted.
  tk.quiet = options.has("quiet");
  if (chooseCommandExecution(p, subtest) > 0) {
    // The form would still offer Start with whatever command was in memory; a fresh program
    // holds none, so there is nothing sensible to run.
    std::fprintf(stderr,
                 "travek5-cli exec: cannot read the command file %s of sub test %ld (%s)%s\n",
                 trimmedPath(p.cmpath).c_str(), subtest, fileErrorText(p.fileerr).c_str(),
                 p.fileerr == errFileNotFound ? "; create it with 'travek5-cli create'" : "");
    return kExitRunError;
  }

  // The flag is cleared before the handler is installed. In the opposite order, a signal arriving
  // between the two calls would be forgotten.
  clearInterrupt();
  installInterruptHandler();
  ControlCommandStartClick(p);
  // Every failure (a damaged snapshot, a write that did not reach its file, the sub test in use
  // by another process) ends the run with its message on standard error already.
  if (p.runErrorNumber != 0) return kExitRunError;

  // A negative endmax means that there is no end condition, so such a run never counts as
  // finished. With endmax 1000, body 1 at 1000 revolutions is finished and at 640 is stopped.
  const bool finished = p.endmax >= 0 && p.endc[1] >= static_cast<double>(p.endmax);
  // resumedStep stays negative when the run did not go on from a snapshot, and this part of the
  // report is then left out.
  if (p.resumedStep >= 0) {
    // What the run went on from, and how far the command takes it from there (an end condition
    // larger than the stopped or finished run's extends it).
    std::printf("sub test %ld: went on from the snapshot at step %s (body 1 at %s revolutions)",
                subtest, plain(p.resumedStep).c_str(), plain(p.resumedRevolutions).c_str());
    // The target is named only when it lies beyond the resumed point. A run resumed at 1000 of
    // 1000 revolutions has nothing left to do, so the phrase is dropped.
    if (p.endmax >= 0 && p.endmax > p.resumedRevolutions)
      std::printf(" to the end condition of %s revolutions", plain(p.endmax).c_str());
    std::printf("\n");
  }
  const std::string of = p.endmax >= 0 ? " of " + plain(p.endmax) : "";
  // Simulated time is steps times step length, converted from seconds: 1,000,000 steps of 50 s are
  // 50,000,000 s, or about 1.58 Julian years of 31,557,600 s.
  std::printf(
      "sub test %ld: body 1 has completed %s%s revolutions after %s steps "
      "(%s years simulated)\n",
      subtest, plain(p.endc[1]).c_str(), of.c_str(), plain(p.tcnt).c_str(),
      plain(p.tcnt * p.tdelta / kSecondsPerJulianYear).c_str());
  std::printf("%s\n", finished ? "finished: the end condition is reached"
                               : "stopped: exec again to continue from the latest snapshot");
  std::printf("revolution records: %s\nresults database: %s\n", trimmedPath(p.oupath).c_str(),
              trimmedPath(p.dbpath).c_str());
  // A run stopped by the user also returns success, because it can be continued. Scripts have to
  // read the "finished" or "stopped" line to tell the two apart.
  return kExitOk;
}

// A double as text that reads back to the same value.
std::string exact(double v) {
  // Seventeen significant digits are enough to restore any IEEE double, at the price of output
  // such as 0.10000000000000001 for 0.1.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Ten significant digits for the table, where width matters more than exactness: 0.1 stays 0.1 and
// 12345678901 becomes 1.23456789e+10. CSV output uses exact() instead.
std::string readable(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// Prints the records to standard output and all complaints to standard error, so redirected CSV
// holds nothing but the header and data lines. Damage and read errors do not suppress the records
// that were read; they decide the exit status at the end.
int recordsMain(const std::vector<std::string>& args) {
  const Options options(args, optionNames({"subtest"}), {"csv"});
  const long subtest = requiredSubtest(options, kLastStored);
  const bool csv = options.has("csv");
  Session session(options);
  Program& p = session.program();
  chooseSubtest(p, subtest);
  const std::string path = trimmedPath(p.oupath);
  // Reads the whole file before anything is printed. A file that does not exist is reported
  // through missing, separately from a read error, which is kept in error until after the listing.
  const RecordListing listing = readRecordListing(p);
  if (listing.missing) {
    std::fprintf(stderr, "travek5-cli records: sub test %ld has no revolution record file %s\n",
                 subtest, path.c_str());
    return kExitRunError;
  }

  // Header and data lines both loop over kRecordFields in CSV mode, so the columns cannot drift
  // apart when a field is added.
  if (csv) {
    std::printf("record");
    // Body and revolution count are the first two columns; the number of the record before them.
    for (const RecordField& field : kRecordFields) std::printf(",%s", columnName(field).c_str());
    std::printf("\n");
  } else {
    std::printf("%s\n", path.c_str());
    // These widths are repeated in the row format further down, so a change to a column has to be
    // made in both places.
    std::printf("%7s %5s %11s %12s %8s %8s %22s %18s %18s %18s %18s %18s %18s\n", "record", "body",
                "revolutions", "steps", "tdelta_s", "c_kms", "tsim_s", "body_x_km", "body_y_km",
                "body_z_km", "sun_x_km", "sun_y_km", "sun_z_km");
  }
  const long damaged = static_cast<long>(listing.damaged.size());
  const long count = static_cast<long>(listing.records.size());
  // Index of the next damaged record not yet met. The loop walks both lists once, which relies on
  // the damaged numbers being in the same order as the record numbers.
  size_t nextDamaged = 0;
  for (size_t k = 0; k < listing.records.size(); ++k) {
    const double recno = listing.recordNumbers[k];
    const RevolutionRecord& r = listing.records[k];
    // With records 1, 2, 3, 4 and damaged number 3, the test fails twice, matches at k = 2 and
    // moves nextDamaged to the end of its list, after which the size test keeps it from being
    // read. The damaged record is still printed below.
    if (nextDamaged < listing.damaged.size() && listing.damaged[nextDamaged] == recno) {
      ++nextDamaged;
      std::fprintf(stderr, "travek5-cli records: record %s holds the body number %d, outside %s\n",
                   plain(recno).c_str(), static_cast<int>(r.pl),
                   rangeText(kFirstBody, kLastBody).c_str());
    }
    if (csv) {
      std::printf("%s", plain(recno).c_str());
      for (const RecordField& field : kRecordFields)
        std::printf(",%s", exact(field.get(r)).c_str());
      std::printf("\n");
    } else {
      // The casts give %d and %ld the exact types they expect, whatever numeric types the record
      // uses.
      std::printf("%7s %5d %11ld %12s %8s %8s %22s %18s %18s %18s %18s %18s %18s\n",
                  plain(recno).c_str(), static_cast<int>(r.pl), static_cast<long>(r.endc),
                  readable(r.tcnt).c_str(), readable(r.tdelta).c_str(), readable(r.c).c_str(),
                  readable(r.tsim).c_str(), readable(r.xt0p).c_str(), readable(r.yt0p).c_str(),
                  readable(r.zt0p).c_str(), readable(r.xt0s).c_str(), readable(r.yt0s).c_str(),
                  readable(r.zt0s).c_str());
    }
  }
  // Checked after the loop so that the records read before the error are still shown.
  if (listing.error > 0) {
    std::fprintf(stderr, "travek5-cli records: cannot read %s (%s)\n", path.c_str(),
                 fileErrorText(listing.error).c_str());
    return kExitRunError;
  }
  // Table mode only, because a closing count would be a malformed line in CSV.
  if (!csv) std::printf("%ld record%s\n", count, count == 1 ? "" : "s");
  // An incomplete tail is mentioned but does not change the exit status, unlike a damaged record.
  if (listing.trailingBytes != 0)
    std::fprintf(stderr,
                 "travek5-cli records: the file ends with %lld bytes that do not form a whole "
                 "record; they are ignored\n",
                 static_cast<long long>(listing.trailingBytes));
  // Every record has been listed by now, yet the status is 1, so a script notices the damage
  // without reading standard error.
  if (damaged > 0) {
    std::fprintf(stderr, "travek5-cli records: %ld damaged record%s in %s\n", damaged,
                 damaged == 1 ? "" : "s", path.c_str());
    return kExitRunError;
  }
  return kExitOk;
}

}  // namespace

// These four wrappers are what the subcommand table in main.cpp points to; the working functions
// stay private to this file.
int createSubcommand(const std::vector<std::string>& args) { return createMain(args); }
int showSubcommand(const std::vector<std::string>& args) { return showMain(args); }
int execSubcommand(const std::vector<std::string>& args) { return execMain(args); }
int recordsSubcommand(const std::vector<std::string>& args) { return recordsMain(args); }

// The sub test range comes from the preset constants, but the list of presets below it is plain
// text and has to be changed by hand along with them.
std::string createHelp() {
  return "Usage: travek5-cli create --subtest K [run options] [--dir DIR] [--database 0|1]\n"
         "\n"
         "Creates the stored command of sub test K from its built-in preset (main-menu choice 9),\n"
         "changes the values given as run options, as the parameter menu does, and writes the\n"
         "command to the sub test's command file; then prints the file's path and contents.\n"
         "'exec' runs it, resumable, storing revolution records and snapshots.\n"
         "Presets exist for sub tests " +
         rangeText(kFirstPreset, kLastPreset) +
         ": time step 50 s, instantaneous gravity, a display\n"
         "refresh at every aphelion, a record at every aphelion, and by sub test:\n"
         "  1-6   test 2 with planet 2 to 7 (end 1000 revolutions; 1500 for sub test 6)\n"
         "  7     test 1 with planet 1;  13, 14  test 1 with planet 2, 3 (end 1000)\n"
         "  8-12  tests 3 to 7 (end 1000; 5000 for sub tests 11 and 12)\n"
         "The eccentricity is the standard one. An existing command file of the sub test is "
         "replaced.\n"
         "\n"
         "Options:\n"
         "  --subtest K       sub test, " +
         rangeText(kFirstPreset, kLastPreset) + "\n" +
         "Run options (each replaces the preset's value):\n" +
         runOptionsHelp(RunOptionUse::StoredCommand) + commonOptionsHelp() + kExitText;
}

// Describes both outputs of showMain: the form's lines by default and the output of
// printCommandWithUnits for --units.
std::string showHelp() {
  return "Usage: travek5-cli show --subtest K [--units] [--dir DIR] [--database 0|1]\n"
         "\n"
         "Reads the command file of sub test K and shows the stored command as the control form's\n"
         "command view does (main-menu choice 10): test, drift direction phi (degrees), drift "
         "speed\n"
         "v (km/s), end condition (revolutions of body 1), time step t (s), speed of gravity c\n"
         "(km/s, 0 instantaneous), display and save conditions, eccentricity, spec and planet.\n"
         "With --units: one line per field, named as the run options, with its value, unit and\n"
         "meaning.\n"
         "\n"
         "Options:\n"
         "  --subtest K       sub test, " +
         kSubtestRange + "\n" + "  --units           every field with its unit and meaning\n" +
         commonOptionsHelp() + kExitText;
}

// Much of this text describes the run itself, such as snapshots, resuming and refusals, which
// happens behind the calls in execMain. A change there needs a matching change here.
std::string execHelp() {
  return "Usage: travek5-cli exec --subtest K [--quiet] [--dir DIR] [--database 0|1]\n"
         "\n"
         "Executes the stored command of sub test K (main-menu choice 11, then Start). A command\n"
         "whose values no run can use (a time step that is not positive, an end condition below\n"
         "-1 or not whole, a display or save condition that rounds to 0, ...) is refused before\n"
         "anything is written, naming the command file and the field. The run appends a\n"
         "revolution record at every saved aphelion and writes a snapshot of the whole run state\n"
         "into the sub test's results database about once a second, when it ends and when it\n"
         "stops. A later exec of the same sub test continues from the latest snapshot; a run that\n"
         "has reached its end condition returns at once. Ctrl-C, SIGTERM (kill, a scheduler's\n"
         "cancel) and SIGHUP stop the run at the end of the current step (seen at the next "
         "display\n"
         "refresh or snapshot) and store that step; exec again to continue. Before going on, "
         "records after the snapshot's step (left by a run\n"
         "that was killed, lost power or could not write its snapshot) are dropped from the\n"
         "record file and written again, bit for bit the same: a kill or a power cut costs at\n"
         "most about the last second of computing. A sub test runs in one process at a time: a\n"
         "second exec of it stops at once and names the other process. A snapshot that the\n"
         "command does not describe (another sub test, other bodies, another method, time step,\n"
         "c, v, phi, eccentricity, relativistic term or save condition, an end condition it has\n"
         "passed) is refused, naming the difference;\n"
         "a larger end condition extends the run. Sub tests 21 to 29 share their command and\n"
         "record files with 1 to 9: the sub test the command file names runs them.\n"
         "Progress (as 'run' gives it, with an ETA) goes to standard error. The sub test's\n"
         "status file (TRAVEK5X.ST7.json for sub test 7: state running, done, stopped or\n"
         "failed, error number and message, revolutions, steps, simulated and wall time, the\n"
         "program version) is replaced when the run starts, at each snapshot and at its end.\n"
         "\n"
         "Options:\n"
         "  --subtest K       sub test, " +
         kSubtestRange + "\n" + "  --quiet           no progress lines\n" + commonOptionsHelp() +
         kExitText;
}

// The promise that CSV numbers read back to the same values rests on exact(); the table makes no
// such promise.
std::string recordsHelp() {
  return "Usage: travek5-cli records --subtest K [--csv] [--dir DIR] [--database 0|1]\n"
         "\n"
         "Lists the stored revolution records of sub test K, one line per record, as the results\n"
         "view reads them: record number, body, its revolution count, the step count, the run\n"
         "values of the record (time step, drift direction and speed, speed of gravity), the\n"
         "simulated time and the positions of the body and of the Sun.\n"
         "With --csv: a header line naming every field with its unit, then one line per record "
         "with\n"
         "every field of the record (the positions at the last three steps, body 0 and the body);\n"
         "numbers read back to the same values.\n"
         "\n"
         "Options:\n"
         "  --subtest K       sub test, " +
         kSubtestRange + "\n" + "  --csv             comma-separated values\n" +
         commonOptionsHelp() + kExitText;
}

}  // namespace travek5::cli
