// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli plot: runs the chart program travek5-plot with the same options, so that
// travek5-cli itself links no Qt. The chart program is taken from the folder of this program
// (/proc/self/exe: the build folder, or an installed and possibly moved tree), else from the
// folder the build installs into; never from PATH, and never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"

// The folder the build installs the programs into (absolute).
#ifndef TRAVEK5_INSTALL_BINDIR
#error "TRAVEK5_INSTALL_BINDIR is set by the build"
#endif

namespace travek5::cli {

namespace {

constexpr char kPlotProgram[] = "travek5-plot";
// The name the chart program reports its messages under when this program runs it.
constexpr char kShownName[] = "travek5-cli plot";

std::string ownFolder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The chart program beside this one, else the installed one; empty with the places looked at
// in `looked` when neither can be run.
std::string plotProgram(std::string& looked) {
  std::vector<std::string> places;
  const std::string own = ownFolder();
  if (!own.empty()) places.push_back(own + "/" + kPlotProgram);
  places.push_back(std::string(TRAVEK5_INSTALL_BINDIR) + "/" + kPlotProgram);
  for (const std::string& place : places)
    if (::access(place.c_str(), X_OK) == 0) return place;
  for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
  return "";
}

std::vector<char*> argumentVector(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kShownName));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::string missingText(const std::string& looked) {
  return "the chart program " + std::string(kPlotProgram) +
         " is not installed (this travek5-cli was built without Qt Charts, or the program was "
         "removed; looked for " +
         looked + ")";
}

}  // namespace

int plotSubcommand(const std::vector<std::string>& args) {
  std::string looked;
  const std::string program = plotProgram(looked);
  if (program.empty()) throw std::runtime_error(missingText(looked));
  std::vector<char*> argv = argumentVector(args);
  std::fflush(stdout);
  std::fflush(stderr);
  ::execv(program.c_str(), argv.data());
  throw std::runtime_error("cannot run " + program + ": " + std::strerror(errno));
}

// The chart program's own help, read from its --help; a short text when it is missing.
std::string plotHelp() {
  const std::string usage =
      "Usage: travek5-cli plot --subtest K [--body B] --out FILE.png|FILE.svg [options]\n"
      "       travek5-cli plot --sweep DIR --x OPTION --out FILE.png|FILE.svg [options]\n"
      "\n";
  std::string looked;
  const std::string program = plotProgram(looked);
  if (program.empty()) return usage + "Not available: " + missingText(looked) + ".\n";
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return usage + "Not available: no pipe.\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  const std::vector<std::string> helpArgs = {"--help"};
  std::vector<char*> argv = argumentVector(helpArgs);
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string help;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) help.append(buffer, static_cast<size_t>(n));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) help.clear();
  }
  ::close(pipeEnds[0]);
  if (help.empty()) return usage + "Not available: " + program + " --help gave no help.\n";
  return help;
}

}  // namespace travek5::cli
