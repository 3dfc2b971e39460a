// travek5-cli: the headless front end. Dispatches to the subcommands.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/errors.h"

namespace {

using namespace travek5::cli;

const char* const kGeneralHelp =
    "Usage: travek5-cli <subcommand> [options]\n"
    "\n"
    "Travek5 without its windows: numerical experiments with the Sun and planets under\n"
    "gravity that travels at a finite speed.\n"
    "\n"
    "Subcommands:\n"
    "  run      run simulation test 1 to 7 with the given parameters\n"
    "  create   create the stored command of a sub test from its preset\n"
    "  show     show the stored command of a sub test\n"
    "  exec     execute the stored command of a sub test, resuming from its snapshot\n"
    "  records  list the stored revolution records of a sub test\n"
    "  figure   plot the stored results of a sub test into a PNG image\n"
    "  apsides  the apsides and turning rates of a body of a sub test (table, CSV, JSON)\n"
    "  sweep    a parameter study: one stored command per point, run here, on GNU parallel\n"
    "           or as a Slurm job array; 'sweep collect' gathers the rates\n"
    "\n"
    "Every subcommand takes --dir DIR (working folder; standard: the per-user data folder)\n"
    "and --database 0|1 (EPHEM7.DB with TRAVEK5X files, or EPHEM1.DB with TRAVEK5Y files),\n"
    "and explains itself with --help, e.g. travek5-cli run --help.\n"
    "\n"
    "Exit status: 0 on success, 1 on a run-time error, 2 on a usage error.\n";

using Subcommand = int (*)(const std::vector<std::string>&);

Subcommand find(const std::string& name) {
  if (name == "run") return runSubcommand;
  if (name == "create") return createSubcommand;
  if (name == "show") return showSubcommand;
  if (name == "exec") return execSubcommand;
  if (name == "records") return recordsSubcommand;
  if (name == "figure") return figureSubcommand;
  if (name == "apsides") return apsidesSubcommand;
  if (name == "sweep") return sweepSubcommand;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kGeneralHelp, stderr);
    return kExitUsage;
  }
  std::string name = args.front();
  args.erase(args.begin());
  if (name == "--help" || name == "-h" || name == "help") {
    if (name == "help" && !args.empty() && find(args.front())) {
      // "help run" is "run --help".
      name = args.front();
      args = {"--help"};
    } else {
      std::fputs(kGeneralHelp, stdout);
      return kExitOk;
    }
  }
  const Subcommand sub = find(name);
  if (!sub) {
    std::fprintf(stderr, "travek5-cli: unknown subcommand '%s'\n\n%s", name.c_str(), kGeneralHelp);
    return kExitUsage;
  }
  try {
    return sub(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "travek5-cli %s: %s\nTry 'travek5-cli %s --help'.\n", name.c_str(),
                 error.what(), name.c_str());
    return kExitUsage;
  } catch (const travek5::RuntimeError& error) {
    std::fprintf(stderr, "%s\n", travek5::runtimeErrorMessage(error).c_str());
    return kExitRunError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "travek5-cli %s: %s\n", name.c_str(), error.what());
    return kExitRunError;
  }
}
