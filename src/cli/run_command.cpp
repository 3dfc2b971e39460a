// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli run: sets the menu values, selects a test on the main menu and starts it as the
// control form's Start button does.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/cli.h"
#include "cli/run_options.h"
#include "files/files.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "state/units.h"
#include "ui/ui.h"

namespace travek5::cli {

namespace {

const std::string kRunAbout =
    "Usage: travek5-cli run --test N [options]\n"
    "\n"
    "Runs simulation test N of the main menu headless, as a click on its menu line and on\n"
    "Start does. The run writes its logs into the working folder; progress (revolutions of\n"
    "body 1, simulated years, the speed factor and, with an end condition, the ETA, both\n"
    "measured from the first refresh, and the steps per revolution of body 1) goes to\n"
    "standard error at the first display refresh and then at most once a second; --quiet\n"
    "leaves it out.\n"
    "Ctrl-C, SIGTERM and SIGHUP stop the run at the end of the current step (seen at the next\n"
    "refresh, so not at all with --disp 0); a second such signal ends at once.\n"
    "\n"
    "Tests:\n"
    "  1  Sun and one planet (--planet 1 to 10, 10 the galaxy)\n"
    "  2  Sun, Mercury and one planet (--planet 2 to 10)\n"
    "  3  Sun, Mercury, Venus and Earth       4  ... and Mars       5  ... and Jupiter\n"
    "  6  Sun and six planets                 7  Sun and seven planets\n"
    "\n"
    "With --save S and --subtest K (" +
    rangeText(kFirstCommandSubtest, kLastSubtest) +
    ") the run stores revolution records in the sub\n"
    "test's record file and writes the sub test's command file describing this run, so that\n"
    "'records' and 'figure' find what they need. A sub test that holds records already, or\n"
    "whose command file describes another run, is refused (the records would mix); 'create'\n"
    "and 'exec' make resumable runs.\n"
    "\n"
    "Steps per revolution: the accuracy of either method depends on the steps per revolution\n"
    "of body 1 (the innermost planet), its period over --dt. Mercury's 7 600 543 s give\n"
    "76 005 steps at the standard dt of 100 s (euler) and 48.0 at dt 158 344 s (--method wh\n"
    "needs 48 to 190). The progress line gives it for the run and 'show --units' for a\n"
    "stored command.\n"
    "\n"
    "Options (each sets a parameter-menu value; the standard value otherwise):\n";

const char* const kRunExit =
    "  --quiet           no progress lines\n"
    "\n"
    "Exit status: 0 when the run ends (end condition or Ctrl-C), 1 on a run-time error (a\n"
    "file that could not be written, the sub test in use by another process, ...), 2 on a\n"
    "usage error or when the test cannot start.\n";

// The command a run with records describes, as the command file stores it: the run's menu
// values, the planet, no special flag.
void describeRun(Program& p, long test) {
  menuToCommand(p);
  p.cmd.Test = static_cast<double>(test);
  p.cmd.spec = 0;
  p.cmdtag = 14;
}

// Before a run that stores revolution records in sub test K: the sub test holds no records yet,
// and its command file describes this run (written when missing). Throws UsageError when the
// sub test holds records or a command of another run.
void keepCommandFileWithRecords(Program& p, long test) {
  // Records of an earlier run would be followed by this run's, their revolutions counted anew.
  const std::string records = trimmedPath(p.oupath);
  std::error_code error;
  const auto size = std::filesystem::file_size(records, error);
  if (!error && size > 0)
    throw UsageError("sub test " + std::to_string(p.subtest) +
                     " already holds revolution records (" + records +
                     "); this run's would follow them. Move the file away, or choose "
                     "another sub test");
  const std::unique_ptr<Program> held = std::make_unique<Program>(*p.tk);
  Program& stored = *held;
  stored.standardDirectory = p.standardDirectory;
  ControlFormLoad(stored);
  stored.progname = p.progname;
  stored.cmname = p.cmname;
  stored.dirname = p.dirname;
  stored.subtest = p.subtest;
  FILENAMES(stored);
  describeRun(p, test);
  READCOM(stored);
  stored.files.closeAll();
  const std::string path = trimmedPath(p.cmpath);
  if (stored.fileerr == 0) {
    if (stored.cmdowner != p.subtest)
      throw UsageError("the command file " + path + " of sub test " + std::to_string(p.subtest) +
                       " holds the command of sub test " + std::to_string(stored.cmdowner) +
                       ", which shares it and the record file with sub test " +
                       std::to_string(p.subtest) + "; choose another sub test");
    if (!sameCommand(stored.cmd, stored.star2, p.cmd, p.menuplanet))
      throw UsageError("sub test " + std::to_string(p.subtest) + " holds a stored command (" +
                       path +
                       ") that describes another run; its records would mix with this run's. "
                       "Choose another sub test, or 'exec' that command");
    return;
  }
  if (stored.fileerr != errFileNotFound)
    throw UsageError("the command file " + path + " of sub test " + std::to_string(p.subtest) +
                     " cannot be read (Run-time error " + std::to_string(stored.fileerr) + ": " +
                     errorText(stored.fileerr) + "); move it away or choose another sub test");
  const double star2 = p.star2;
  p.star2 = p.menuplanet;
  WRITECOM(p);
  p.files.closeAll();
  p.star2 = star2;
  if (p.fileerr > 0) throw RuntimeError(p.fileerr, "the command file " + path + " was not written");
}

}  // namespace

std::string runHelp() {
  return kRunAbout + runOptionsHelp(RunOptionUse::Run) + commonOptionsHelp() + kRunExit;
}

int runSubcommand(const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = kCommonOptions;
  for (const std::string& name : runOptionNames(RunOptionUse::Run)) valueOptions.push_back(name);
  const Options options(args, valueOptions, {"quiet"});

  // Every argument is checked before anything is touched.
  if (!options.has("test"))
    throw UsageError("--test N (" + rangeText(kFirstSimulationTest, kLastSimulationTest) +
                     ") is required");
  const RunOptionValues values = readRunOptions(options, RunOptionUse::Run);
  const long test = static_cast<long>(values.find("test")->value);

  Session session(options);
  Program& p = session.program();
  session.toolkit().quiet = options.has("quiet");
  // The parameter menu values, then main-menu line N, then Start when the test can run.
  applyRunOptions(p, values);
  printWarnings("run", values, p.menusavecond > 0);
  installInterruptHandler();
  ControlText1Click(p, static_cast<int>(test) + 1);
  if (!p.FormControl.CommandStart.visible()) {
    std::fprintf(stderr, "travek5-cli run: test %ld cannot start: %s\n", test,
                 p.FormControl.Text3.text().c_str());
    return kExitUsage;
  }
  checkSpeedOfGravity(p, static_cast<int>(test), false);
  if (p.menusavecond > 0 && p.subtest >= kFirstCommandSubtest) keepCommandFileWithRecords(p, test);
  ControlCommandStartClick(p);
  session.toolkit().finishProgress();

  if (p.runErrorNumber != 0) return kExitRunError;  // the message is on standard error already
  const bool stopped = interruptRequested();
  std::fprintf(stderr,
               "travek5-cli: test %ld %s after %.0f steps (%.4f years simulated), body 1 %.0f "
               "revolutions; log %s\n",
               test, stopped ? "stopped" : "ended", p.tcnt, p.tsim / kSecondsPerJulianYear,
               p.endc[1], p.txpath.c_str());
  return kExitOk;
}

}  // namespace travek5::cli
