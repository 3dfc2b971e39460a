// An experiment's values, its stored command and the choice of its execution.
#include "ui/experiment.h"

#include <memory>

#include "files/files.h"
#include "platform/numtext.h"
#include "platform/toolkit.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "ui/ui.h"

namespace travek5 {

bool storedCommandParameter(const RunParameter& row) {
  return *row.option && !row.menuMember.isText() &&
         (row.commandField != nullptr || row.menuSetsRun);
}

std::vector<const RunParameter*> storedCommandParameters() {
  std::vector<const RunParameter*> rows;
  for (const RunParameter& row : runParameters())
    if (storedCommandParameter(row)) rows.push_back(&row);
  return rows;
}

std::string typedValueRefusal(const RunParameter& row, const std::string& text, double& value) {
  std::string why;
  if (!parsePlainDecimal(text, value, why)) return "'" + text + "' " + why;
  return unusableReason(row, value, true);
}

void applyParameterValues(Program& p, std::span<const ParameterValue> values) {
  bool subtestChanged = false;
  for (const ParameterValue& v : values) {
    storeMenuValue(p, *v.row, v.value);
    if (v.row->menuMember.refersTo(&RunParameters::subtest)) subtestChanged = true;
  }
  if (subtestChanged) FILENAMES(p);
}

std::string startRefusal(double test, double planet) {
  if (test == 1 && planet == 0)
    return "test 1 needs a planet: give --planet 1 to " + std::to_string(kLastBody);
  if (test == 2 && planet <= 1)
    return "test 2 needs a second planet: give --planet 2 to " + std::to_string(kLastBody);
  return "";
}

std::string testName(int test) {
  static const char* const kNames[7] = {
      "Sun and one planet",
      "Sun, Mercury and one planet",
      "Sun, Mercury, Venus and Earth",
      "Sun, Mercury, Venus, Earth and Mars",
      "Sun, Mercury, Venus, Earth, Mars and Jupiter",
      "Sun and six planets",
      "Sun and seven planets",
  };
  return test >= kFirstSimulationTest && test <= kLastSimulationTest ? kNames[test - 1] : "";
}

std::optional<CommandPreset> commandPreset(int subtest) {
  QuietToolkit quiet;
  const auto scratch = std::make_unique<Program>(quiet);
  scratch->subtest = static_cast<Integer>(subtest);
  if (!presetCommand(*scratch)) return std::nullopt;
  return CommandPreset{static_cast<int>(scratch->cmd.Test), static_cast<int>(scratch->cmd.end),
                       static_cast<int>(scratch->star2)};
}

CreateResult createCommandFromValues(Program& p, int subtest,
                                     std::span<const ParameterValue> values) {
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  if (!presetCommand(p))
    return {CreateOutcome::NoPreset, "sub test " + std::to_string(subtest) +
                                         " has no preset command (presets exist for sub tests " +
                                         rangeText(kFirstPreset, kLastPreset) + ")"};
  applyParameterValues(p, values);
  const std::string why = startRefusal(p.cmd.Test, p.star2);
  if (!why.empty()) return {CreateOutcome::CannotStart, why};
  const std::string refusal = writeCommandLocked(p);
  if (!refusal.empty())
    return {CreateOutcome::NotWritten,
            "the command file " + trimmedPath(p.cmpath) + " was not written (" + refusal + ")"};
  return {};
}

int chooseCommandExecution(Program& p, int subtest) {
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  p.FormControl.Text2.setText(plain(p.choiceexec));
  DISPLAY1(p);
  return static_cast<int>(p.fileerr);
}

}  // namespace travek5
