// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli: the headless front end. Dispatches to the subcommands, answers --help for each
// and reports the errors of every subcommand the same way.

// The program's version, the CMake project version (set by the build).
#ifndef TRAVEK5_VERSION
#error "TRAVEK5_VERSION is set by the build from the CMake project version"
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/errors.h"

namespace {

using namespace travek5::cli;

struct Subcommand {
  const char* name;
  const char* summary;  // its line in the general help
  std::string (*help)();
  int (*body)(const std::vector<std::string>&);
};

const Subcommand kSubcommands[] = {
    {"run", "run a simulation test with the given parameters", runHelp, runSubcommand},
    {"create", "create the stored command of a sub test from its preset and options", createHelp,
     createSubcommand},
    {"show", "show the stored command of a sub test", showHelp, showSubcommand},
    {"exec", "execute the stored command of a sub test, resuming from its snapshot", execHelp,
     execSubcommand},
    {"records", "list the stored revolution records of a sub test", recordsHelp, recordsSubcommand},
    {"figure", "plot the stored results of a sub test into a PNG image", figureHelp,
     figureSubcommand},
    {"apsides", "the apsides and apsidal rates of a body of a sub test (table, CSV, JSON)",
     apsidesHelp, apsidesSubcommand},
    {"sweep", "a parameter study, here, on GNU parallel or Slurm; 'sweep collect' the rates",
     sweepHelp, sweepSubcommand},
    {"plot", "chart of a sub test's apsides, or of a sweep's rates, as PNG or SVG", plotHelp,
     plotSubcommand},
};

std::string generalHelp() {
  std::string help =
      "Usage: travek5-cli <subcommand> [options]\n"
      "\n"
      "Travek5 without its windows: numerical experiments with the Sun and planets under\n"
      "gravity that travels at a finite speed.\n"
      "\n"
      "Subcommands:\n";
  for (const Subcommand& sub : kSubcommands) {
    std::string line = std::string("  ") + sub.name;
    line.resize(11, ' ');
    help += line + sub.summary + "\n";
  }
  help +=
      "\n"
      "Every subcommand takes --dir DIR (working folder; standard: the per-user data folder)\n"
      "and --database 0|1 (EPHEM7.DB with TRAVEK5X files, or EPHEM1.DB with TRAVEK5Y files),\n"
      "and explains itself with --help, e.g. travek5-cli run --help.\n"
      "\n"
      "Options:\n"
      "  -h, --help     this text\n"
      "  --version      the program's version\n"
      "\n"
      "Exit status: 0 on success, 1 on a run-time error, 2 on a usage error.\n";
  return help;
}

const Subcommand* find(const std::string& name) {
  for (const Subcommand& sub : kSubcommands)
    if (name == sub.name) return &sub;
  return nullptr;
}

bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// The "Usage:" lines at the head of a help text.
std::string synopsis(const std::string& help) {
  const size_t blank = help.find("\n\n");
  return blank == std::string::npos ? help : help.substr(0, blank + 1);
}

// Runs one subcommand's help, or its body with the one error-handling path of the front end.
int runBody(const Subcommand& sub, const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::fputs(sub.help().c_str(), stdout);
    return kExitOk;
  }
  try {
    return sub.body(args);
  } catch (const travek5::InputError& error) {
    std::fprintf(stderr, "travek5-cli %s: %s\n\n%sTry 'travek5-cli %s --help'.\n", sub.name,
                 error.what(), synopsis(sub.help()).c_str(), sub.name);
    return kExitUsage;
  } catch (const travek5::RuntimeError& error) {
    std::fprintf(stderr, "travek5-cli %s: %s\n", sub.name,
                 travek5::runtimeErrorMessage(error).c_str());
    return kExitRunError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "travek5-cli %s: %s\n", sub.name, error.what());
    return kExitRunError;
  }
}

// Standard output is pushed out and closed before the exit status is decided: output that did
// not reach its file (a full disk, /dev/full, a closed pipe) is a failure of the subcommand,
// never a success.
int withStandardOutput(const char* name, int status) {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int flushError = errno;
  errno = 0;
  const bool closeFailed = std::fclose(stdout) != 0;
  if (!failed && !closeFailed) return status;
  const int error = failed ? flushError : errno;
  std::fprintf(stderr, "travek5-cli%s%s: cannot write to standard output: %s\n", *name ? " " : "",
               name, error != 0 ? std::strerror(error) : "write error");
  return status == kExitOk ? kExitRunError : status;
}

// Runs one subcommand: its help, or its body with the one error-handling path of the front end.
int runOne(const Subcommand& sub, const std::vector<std::string>& args) {
  return withStandardOutput(sub.name, runBody(sub, args));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(generalHelp().c_str(), stderr);
    return kExitUsage;
  }
  std::string name = args.front();
  args.erase(args.begin());
  if (name == "--version") {
    std::fputs("travek5-cli " TRAVEK5_VERSION "\n", stdout);
    return withStandardOutput("", kExitOk);
  }
  // Not in the help: the subcommands' names, one a line, from which the build makes the manual
  // page (each subcommand's --help), so that no subcommand is left out of it.
  if (name == "--subcommand-names") {
    for (const Subcommand& sub : kSubcommands) std::printf("%s\n", sub.name);
    return kExitOk;
  }
  if (name == "--help" || name == "-h" || name == "help") {
    if (name == "help" && !args.empty() && find(args.front())) {
      // "help run" is "run --help".
      name = args.front();
      args = {"--help"};
    } else {
      std::fputs(generalHelp().c_str(), stdout);
      return withStandardOutput("", kExitOk);
    }
  }
  const Subcommand* sub = find(name);
  if (!sub) {
    std::fprintf(stderr, "travek5-cli: unknown subcommand '%s'\n\n%s", name.c_str(),
                 generalHelp().c_str());
    return kExitUsage;
  }
  return runOne(*sub, args);
}
