// SPDX-License-Identifier: GPL-3.0-or-later
// The run options as checked values, read from the parameter table.
#include "studies/run_values.h"

#include <optional>

#include "platform/convert.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "ui/ui.h"

namespace travek5::studies {

// Turns the text of command-line run options into checked numbers and carries them into a Program.
// Each text passes through checkRunOption, which refuses it with InputError or returns its number
// and can collect storage warnings. The gathered RunOptionValues then go to applyRunOptions or
// createStoredCommand, which hand them to the setup code without checking them here.
bool takesOption(const RunParameter& row, RunOptionUse use) {
  if (use == RunOptionUse::StoredCommand) return storedCommandOption(row);
  return *row.option && !row.menuMember.isText();
}

std::vector<std::string> runOptionNames(RunOptionUse use) {
  std::vector<std::string> names;
  for (const RunParameter& row : runParameters())
    if (takesOption(row, use)) names.emplace_back(row.option);
  return names;
}

// The pointer leads into `values`, so it holds only until that vector changes or goes away.
const RunOptionValue* RunOptionValues::find(std::string_view option) const {
  for (const RunOptionValue& v : values)
    if (option == v.row->option) return &v;
  return nullptr;
}

double decimalValue(const std::string& name, const std::string& text) {
  double v = 0;
  std::string why;
  if (!parsePlainDecimal(text, v, why))
    throw InputError("option --" + name + ": '" + text + "' " + why);
  return v;
}

double checkRunOption(const RunParameter& row, const std::string& text, RunOptionUse use,
                      RunOptionValues* warnings) {
  const std::string name = std::string("--") + row.option;
  double value = 0;
  // A row with choices takes its text through choiceValue alone; the decimal parser serves only
  // rows without choices.
  if (row.choices.empty()) {
    value = decimalValue(row.option, text);
  } else {
    const std::optional<double> choice = choiceValue(row, text);
    if (!choice)
      throw InputError("option " + name + ": '" + text + "': choose " + choiceWords(row));
    value = *choice;
  }
  const std::string why = unusableReason(row, value, use == RunOptionUse::StoredCommand);
  if (!why.empty()) throw InputError("option " + name + ": '" + text + "': " + why);
  if (warnings) {
    const std::string warning = storageWarning(row, value);
    if (!warning.empty()) warnings->recordWarnings.push_back("option " + name + ": " + warning);
    // The value is printed and read back to see whether it survives: 0.1 does, while
    // 0.12345678901234567 needs more than 15 digits and is reported.
    if (use == RunOptionUse::StoredCommand && Val(plain(value)) != value)
      warnings->warnings.push_back("option " + name +
                                   ": the command file stores numbers with 15 "
                                   "significant digits; the command holds " +
                                   plain(value));
  }
  return value;
}

void applyRunOptions(Program& p, const RunOptionValues& values) {
  applyParameterValues(p, values.values);
}

void checkSpeedOfGravity(const Program& p, int test, bool storedCommand) {
  const std::string why = slowGravityRefusal(p, test, storedCommand);
  if (!why.empty()) throw InputError("option --c: " + why);
}

bool createStoredCommand(Program& p, long subtest, const RunOptionValues& values,
                         std::string& error) {
  const CreatedCommand created = travek5::createStoredCommand(p, subtest, values.values, error);
  // Outcomes caused by the chosen options become InputError; what remains besides Written is
  // reported by returning false with `error` filled in.
  if (created == CreatedCommand::CannotStart) throw InputError(error);
  if (created == CreatedCommand::SlowGravity) throw InputError("option --c: " + error);
  return created == CreatedCommand::Written;
}

}  // namespace travek5::studies
