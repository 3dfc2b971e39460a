// SPDX-License-Identifier: GPL-3.0-or-later
// The rows, checks, names and presets of an experiment's form.
#include "ui/experiment.h"

#include <memory>

#include "platform/numtext.h"
#include "platform/toolkit.h"
#include "state/ranges.h"
#include "ui/ui.h"

namespace travek5 {

// The pointers refer to the rows of the runParameters() table itself, so they stay valid only as
// long as that table does.
std::vector<const RunParameter*> storedCommandParameters() {
  std::vector<const RunParameter*> rows;
  for (const RunParameter& row : runParameters())
    if (storedCommandOption(row)) rows.push_back(&row);
  return rows;
}

std::string typedValueRefusal(const RunParameter& row, const std::string& text, double& value) {
  // A row of named choices takes the name ("wh"), as the command line does.
  if (const std::optional<double> choice = choiceValue(row, text)) {
    value = *choice;
    // The number is already in value when the table refuses it, so a caller must test the returned
    // text before using value.
    return unusableReason(row, value, true);
  }
  std::string why;
  if (!parsePlainDecimal(text, value, why)) return "'" + text + "' " + why;
  return unusableReason(row, value, true);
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
  // The range is checked before the index is formed; test 2 reads kNames[1], "Sun, Mercury and one
  // planet".
  return test >= kFirstSimulationTest && test <= kLastSimulationTest ? kNames[test - 1] : "";
}

std::optional<CommandPreset> commandPreset(int subtest) {
  QuietToolkit quiet;
  // presetCommand overwrites the command, planet and menu values of the program it is given, so it
  // works on a throwaway one. The first preset sub test yields test 2, end 1000, planet 2.
  const auto scratch = std::make_unique<Program>(quiet);
  scratch->subtest = static_cast<Integer>(subtest);
  if (!presetCommand(*scratch)) return std::nullopt;
  return CommandPreset{static_cast<int>(scratch->cmd.Test), static_cast<int>(scratch->cmd.end),
                       static_cast<int>(scratch->star2)};
}

}  // namespace travek5
