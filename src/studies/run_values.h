// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run options (--test --planet --c --dt --ecc --v --phi --disp --save --end, and for a run
// made now also --subtest and --print-lines) as checked values: one per row of the run
// parameter table (setup/parameters.h), checked and applied the same way by travek5-cli's
// `run`, `create` and `sweep` and by a sweep's points. Refused values throw InputError
// (platform/result.h) naming the option and the value.
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "setup/parameters.h"
#include "state/program.h"
#include "ui/headless.h"

namespace travek5::studies {

// Where the values go: a run made now (`run`), or a stored command that `exec` runs later with
// a results snapshot (`create`, `sweep`), whose 16-bit header fields then hold some of them.
enum class RunOptionUse { Run, StoredCommand };

// Whether `use` takes the row as an option: every row with an option except the directory (a
// common option of every subcommand); a stored command holds neither its sub test (its own
// option) nor the number of print lines.
bool takesOption(const RunParameter& row, RunOptionUse use);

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

// The value of option `name` (without "--") read from `text`: a plain decimal number, with
// blanks around it allowed ("12", "-0.5", "3e5"); no hexadecimal ("0x10"), no "inf" or "nan", no
// value beyond the range of a double. Throws InputError naming the option and the text.
double decimalValue(const std::string& name, const std::string& text);

// Reads and checks the text of one run option's value: a plain decimal number (no hex, no inf
// or nan, no overflow) that a run can use (the parameter table's rules). Throws InputError
// naming the option and the value. Adds a warning when a file stores the value changed.
double checkRunOption(const RunParameter& row, const std::string& text, RunOptionUse use,
                      RunOptionValues* warnings = nullptr);

// Sets the values as typed into the parameter menu: the menu values, the stored command's
// fields and the planet; a sub test also rebuilds the file names.
void applyRunOptions(Program& p, const RunOptionValues& values);

// Throws InputError naming --c, with the usable speeds, when the speed of gravity of the run
// described by p is slower than its bodies need (ui's slowGravityRefusal).
void checkSpeedOfGravity(const Program& p, int test, bool storedCommand);

// Creates the stored command of sub test `subtest` (kFirstPreset to kLastPreset) from its
// preset with the values applied, and writes the sub test's command file. The values must
// be checked for RunOptionUse::StoredCommand. Throws InputError when the test and planet
// cannot start; returns false with a message in `error` when the command file could not be
// written.
bool createStoredCommand(Program& p, long subtest, const RunOptionValues& values,
                         std::string& error);

}  // namespace travek5::studies
