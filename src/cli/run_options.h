#pragma once
// The run options of travek5-cli (--test --planet --c --dt --ecc --v --phi --disp --save --end,
// and for `run` also --subtest and --print-lines): one per row of the run parameter table
// (setup/parameters.h), read, checked and applied the same way by `run`, `create` and `sweep`.
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "setup/parameters.h"
#include "ui/headless.h"

namespace travek5::cli {

// Where the values go: a run made now (`run`), or a stored command that `exec` runs later with
// a results snapshot (`create`, `sweep`), whose 16-bit header fields then hold some of them.
enum class RunOptionUse { Run, StoredCommand };

// The option names `use` takes, in the order of the parameter table.
std::vector<std::string> runOptionNames(RunOptionUse use);

// One checked value of a run option.
using RunOptionValue = ParameterValue;

// The checked values of the run options given, in the order of the parameter table, and the
// warnings about them (a value a file stores changed), to be shown before the run: those about
// the revolution records matter only when records are written.
struct RunOptionValues {
  std::vector<RunOptionValue> values;
  std::vector<std::string> warnings;
  std::vector<std::string> recordWarnings;
  const RunOptionValue* find(std::string_view option) const;  // nullptr when not given
};

// Reads and checks the text of one run option's value: a plain decimal number (no hex, no inf
// or nan, no overflow) that a run can use (the parameter table's rules). Throws UsageError
// naming the option and the value. Adds a warning when a file stores the value changed.
double checkRunOption(const RunParameter& row, const std::string& text, RunOptionUse use,
                      RunOptionValues* warnings = nullptr);

// Reads and checks every run option given; throws UsageError at the first unusable one.
RunOptionValues readRunOptions(const Options& options, RunOptionUse use);

// Prints the warnings on standard error, one line each, naming the subcommand; those about the
// records only when `recordsWritten`.
void printWarnings(const char* subcommand, const RunOptionValues& values, bool recordsWritten);

// Sets the values as typed into the parameter menu: the menu values, the stored command's
// fields and the planet; a sub test also rebuilds the file names.
void applyRunOptions(Program& p, const RunOptionValues& values);

// Throws UsageError naming --c, with the usable speeds, when the speed of gravity of the run
// described by p is slower than its bodies need (ui's slowGravityRefusal).
void checkSpeedOfGravity(const Program& p, int test, bool storedCommand);

// Creates the stored command of sub test `subtest` (kFirstPreset to kLastPreset) from its
// preset with the values applied, and writes the sub test's command file. The values must
// come from readRunOptions(..., RunOptionUse::StoredCommand). Throws UsageError when the test
// and planet cannot start; returns false with a message in `error` when the command file
// could not be written.
bool createStoredCommand(Program& p, long subtest, const RunOptionValues& values,
                         std::string& error);

// The help lines of the run options `use` takes, generated from the parameter table: each
// option with its value, meaning, unit and (for `run`) standard value.
std::string runOptionsHelp(RunOptionUse use);

}  // namespace travek5::cli
