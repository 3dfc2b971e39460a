// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// travek5-cli: the headless front end. Each subcommand drives the same procedures as the desktop
// program through the headless toolkit. Exit status 0 on success, 1 on a run-time error (message
// on standard error), 2 on a usage error.
#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/result.h"
#include "platform/toolkit.h"
#include "state/program.h"

namespace travek5::cli {

constexpr int kExitOk = 0;
constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;

// A wrong argument of the command line. The libraries below refuse a value, list or file with
// InputError (platform/result.h), which the front end reports the same way: exit status 2.
struct UsageError : InputError {
  using InputError::InputError;
};

// "--name value" options of one subcommand (and the flags listed in `flags`, which take no
// value). Throws UsageError for an unknown option, a missing value or a value that is not a
// number where a number is asked for.
class Options {
 public:
  Options(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
          const std::vector<std::string>& flags = {});
  bool has(const std::string& name) const;
  std::string text(const std::string& name, const std::string& fallback = "") const;
  double number(const std::string& name, double fallback) const;
  // A whole number within [lo, hi].
  long whole(const std::string& name, long fallback, long lo, long hi) const;

 private:
  std::map<std::string, std::string> values_;
};

// The headless toolkit: yield checks for Ctrl-C and turns it into a stop request (the display
// form's Stop button: Tstop <- "1"); messages go to standard error; prompts answer empty.
class HeadlessToolkit : public Toolkit {
 public:
  void yield() override;
  std::string inputBox(const std::string& prompt) override;
  void message(const std::string& text) override;
  void endProgram() override;
  double secondsSinceMidnight() override;
  Program* program = nullptr;  // whose Tstop box a Ctrl-C sets
  std::vector<std::string> messages;
  bool endRequested = false;
  // Ends the progress line of a run (printed on standard error during the run view).
  void finishProgress();
  bool quiet = false;  // --quiet: no progress lines

 private:
  double lastProgress_ = -1e300;  // steady-clock seconds of the last progress line
  bool progressOpen_ = false;     // a progress line without its line end is on the terminal
  // The run's first refresh: steady-clock seconds, simulated seconds and revolutions of body
  // 1 then, the reference of the speed factor and the ETA (cli/progress_line.cpp).
  bool progressStarted_ = false;
  double startWall_ = 0, startSim_ = 0, startRevolutions_ = 0;
  void printProgress(const Program& p, double now);
};

// A program set up for one subcommand: STARTUP with the database choice (--database 0|1), the
// working directory from --dir (default: the standard folder, created and given the shipped
// ephemerides when missing), as if typed into the parameter menu.
class Session {
 public:
  explicit Session(const Options& options);
  Program& program() { return *program_; }
  HeadlessToolkit& toolkit() { return toolkit_; }

 private:
  HeadlessToolkit toolkit_;
  std::unique_ptr<Program> program_;
};

// Common options of every subcommand, and their help lines (with --help).
inline const std::vector<std::string> kCommonOptions = {"dir", "database"};
std::string commonOptionsHelp();
// The option names of kCommonOptions followed by `extra`.
std::vector<std::string> optionNames(std::initializer_list<const char*> extra);

// Subcommands: args are the words after the subcommand's name. A body reports a usage error by
// throwing UsageError and a run-time error by throwing RuntimeError (or returns its exit
// status); the front end (main.cpp) answers --help with the help text and reports the errors,
// the same way for every subcommand.
int runSubcommand(const std::vector<std::string>& args);
int createSubcommand(const std::vector<std::string>& args);
int showSubcommand(const std::vector<std::string>& args);
int execSubcommand(const std::vector<std::string>& args);
int recordsSubcommand(const std::vector<std::string>& args);
int figureSubcommand(const std::vector<std::string>& args);
int apsidesSubcommand(const std::vector<std::string>& args);
int sweepSubcommand(const std::vector<std::string>& args);
int plotSubcommand(const std::vector<std::string>& args);  // runs the chart program travek5-plot
// Their help texts, each starting with its "Usage:" lines and a blank line.
std::string runHelp();
std::string createHelp();
std::string showHelp();
std::string execHelp();
std::string recordsHelp();
std::string figureHelp();
std::string apsidesHelp();
std::string sweepHelp();
std::string plotHelp();

}  // namespace travek5::cli
