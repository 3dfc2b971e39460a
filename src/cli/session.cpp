// SPDX-License-Identifier: GPL-3.0-or-later
// A program set up for one subcommand, as the desktop program starts: the control form loads
// (STARTUP with the chosen database), then the working directory is set as if typed into the
// parameter menu.
#include <cstdio>

#include "cli/cli.h"
#include "setup/setup.h"
#include "ui/headless.h"

namespace travek5::cli {

std::string commonOptionsHelp() {
  return "  --dir DIR         working folder (standard: the per-user data folder of travek5,\n"
         "                    created with the ephemerides when missing)\n"
         "  --database 0|1    ephemeris EPHEM7.DB with TRAVEK5X files (0) or EPHEM1.DB with\n"
         "                    TRAVEK5Y files (1) (standard 0)\n"
         "  --help            this text\n";
}

std::vector<std::string> optionNames(std::initializer_list<const char*> extra) {
  std::vector<std::string> names = kCommonOptions;
  for (const char* name : extra) names.emplace_back(name);
  return names;
}

Session::Session(const Options& options) : program_(std::make_unique<Program>(toolkit_)) {
  Program& p = *program_;
  toolkit_.program = &p;

  const long database = options.whole("database", 0, 0, 1);
  const bool standard = !options.has("dir");
  std::string dir;
  if (!standard) {
    dir = options.text("dir");
    if (dir.empty()) throw UsageError("option --dir needs a folder");
    if (dir.back() != '/') dir += '/';
  }

  // A folder that cannot be created is reported here and once more by the run as its own error
  // (path not found). A shipped ephemeris that could not be copied is reported at once (the
  // run reports the missing file again by name when it needs it).
  const HeadlessStart start = startHeadless(p, database, standard ? std::string() : dir);
  if (!start.folderReady) {
    if (standard) throw std::runtime_error(start.problem);
    std::fprintf(stderr, "travek5-cli: %s\n", start.problem.c_str());
  } else if (!start.problem.empty()) {
    std::fprintf(stderr, "travek5-cli: warning: %s\n", start.problem.c_str());
  }
}

}  // namespace travek5::cli
