// travek5-cli run: sets the menu values, selects a test on the main menu and starts it as the
// control form's Start button does.
#include <cstdio>

#include "cli/cli.h"
#include "setup/setup.h"
#include "ui/ui.h"

namespace travek5::cli {

namespace {

const char* const kRunHelp =
    "Usage: travek5-cli run --test N [options]\n"
    "\n"
    "Runs simulation test N of the main menu headless, as a click on its menu line and on\n"
    "Start does. The run writes its logs into the working folder; progress (revolutions of\n"
    "body 1, simulated years, speed factor) goes to standard error at each display refresh.\n"
    "Ctrl-C stops the run at the end of the current step (seen at the next refresh, so not at\n"
    "all with --disp 0); a second Ctrl-C ends at once.\n"
    "\n"
    "Tests:\n"
    "  1  Sun and one planet (--planet 1 to 10, 10 the galaxy)\n"
    "  2  Sun, Mercury and one planet (--planet 2 to 10)\n"
    "  3  Sun, Mercury, Venus and Earth       4  ... and Mars       5  ... and Jupiter\n"
    "  6  Sun and six planets                 7  Sun and seven planets\n"
    "\n"
    "Options (each sets a parameter-menu value; the standard value otherwise):\n"
    "  --test N          test 1 to 7 (required)\n"
    "  --planet P        planet number 0 to 10 for tests 1 and 2 (standard 0)\n"
    "  --c C             speed of gravity, km/s, 0 for instantaneous (standard 300000)\n"
    "  --dt S            time step, s (standard 100)\n"
    "  --ecc E           eccentricity of the synthetic outer orbit (standard 0.2056317524914)\n"
    "  --v V             drift speed of the whole system, km/s (standard 0)\n"
    "  --phi DEG         drift direction, degrees from +x (standard 0)\n"
    "  --disp D          display refresh every D steps; below 0 at every aphelion (standard 1000)\n"
    "  --save S          revolution record whenever body 1's revolutions are a multiple of S\n"
    "                    (standard 0: none)\n"
    "  --end N           stop after N revolutions of body 1; -1 runs until stopped (standard -1)\n"
    "  --subtest K       sub test 0 to 35: the suffix of the log and record files (standard 0)\n"
    "  --print-lines N   steps written to the parameter document (standard 0)\n"
    "  --dir DIR         working folder (standard: the per-user data folder of travek5)\n"
    "  --database 0|1    ephemeris EPHEM7.DB with TRAVEK5X files (0) or EPHEM1.DB with\n"
    "                    TRAVEK5Y files (1) (standard 0)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when the run ends (end condition or Ctrl-C), 1 on a run-time error,\n"
    "2 on a usage error or when the test cannot start.\n";

bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

int runSubcommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::fputs(kRunHelp, stdout);
    return kExitOk;
  }
  std::vector<std::string> valueOptions = kCommonOptions;
  for (const char* name : {"test", "planet", "c", "dt", "ecc", "v", "phi", "disp", "save", "end",
                           "subtest", "print-lines"})
    valueOptions.emplace_back(name);
  const Options options(args, valueOptions);

  // Every argument is checked before anything is touched.
  if (!options.has("test")) throw UsageError("--test N (1 to 7) is required");
  const long test = options.whole("test", 0, 1, 7);
  const long planet = options.whole("planet", 0, 0, 10);
  const long subtest = options.whole("subtest", 0, 0, 35);
  struct Value {
    const char* name;
    double Program::*member;
  };
  const Value numbers[] = {
      {"c", &Program::menuc},
      {"dt", &Program::menutdelta},
      {"ecc", &Program::menuec},
      {"v", &Program::menuv},
      {"phi", &Program::menuphi},
      {"disp", &Program::menudispcond},
      {"save", &Program::menusavecond},
      {"end", &Program::menuend},
      {"print-lines", &Program::printlines},
  };
  for (const Value& n : numbers) options.number(n.name, 0);

  Session session(options);
  Program& p = session.program();

  // The parameter menu values.
  for (const Value& n : numbers)
    if (options.has(n.name)) p.*(n.member) = options.number(n.name, 0);
  if (options.has("subtest")) {
    p.subtest = static_cast<Integer>(subtest);
    FILENAMES(p);
  }
  if (options.has("planet")) {
    p.menuplanet = static_cast<double>(planet);
    p.star2 = p.menuplanet;
  }

  // Main-menu line N, then Start when the test can run.
  installInterruptHandler();
  ControlText1Click(p, static_cast<int>(test) + 1);
  if (!p.FormControl.CommandStart.visible()) {
    std::fprintf(stderr, "travek5-cli run: test %ld cannot start: %s\n", test,
                 p.FormControl.Text3.text().c_str());
    return kExitUsage;
  }
  ControlCommandStartClick(p);
  session.toolkit().finishProgress();

  if (p.runErrorNumber != 0) return kExitRunError;  // the message is on standard error already
  const bool stopped = interruptRequested();
  std::fprintf(stderr,
               "travek5-cli: test %ld %s after %.0f steps (%.4f years simulated), body 1 %.0f "
               "revolutions; log %s\n",
               test, stopped ? "stopped" : "ended", p.tcnt, p.tsim / 31557600, p.endc[1],
               p.txpath.c_str());
  return kExitOk;
}

}  // namespace travek5::cli
