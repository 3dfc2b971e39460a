#pragma once
// An experiment as every front end makes one: the values of the run parameters checked as
// typed, a sub test's stored command created from its preset with those values, and the
// command's execution chosen as the main menu's line 11 does, ready for Start. travek5-cli's
// create and exec and the desktop workbench call these; none of it draws or prints.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "setup/parameters.h"
#include "state/program.h"

namespace travek5 {

// One checked value of a run parameter.
struct ParameterValue {
  const RunParameter* row = nullptr;
  double value = 0;
};

// The rows a stored command holds (its fields and the planet), in the order of the table:
// what an experiment's form offers. The sub test is chosen apart.
bool storedCommandParameter(const RunParameter& row);
std::vector<const RunParameter*> storedCommandParameters();

// Why the text typed for the row cannot be a stored command's value ("" when it can): not a
// plain decimal number, or the table's reason (unusableReason with the snapshot's limits).
// `value` receives the number when it is one.
std::string typedValueRefusal(const RunParameter& row, const std::string& text, double& value);

// Sets the values as typed into the parameter menu: the menu values, the stored command's
// fields and the planet; a sub test also rebuilds the file names.
void applyParameterValues(Program& p, std::span<const ParameterValue> values);

// Why a simulation test cannot start with that planet (the main menu's rule: test 1 needs a
// planet, test 2 a planet from 2 on), or "".
std::string startRefusal(double test, double planet);

// The name of a simulation test (1 to 7) as the main menu lists it, "Sun, Mercury and one
// planet"; "" for any other number.
std::string testName(int test);

// The preset of a sub test's command creation (main-menu line 9).
struct CommandPreset {
  int test = 0;
  int end = 0;     // end condition, revolutions of body 1
  int planet = 0;  // planet of tests 1 and 2 (0 none)
};
std::optional<CommandPreset> commandPreset(int subtest);

// How creating a stored command went.
enum class CreateOutcome { Created, NoPreset, CannotStart, NotWritten };
struct CreateResult {
  CreateOutcome outcome = CreateOutcome::Created;
  std::string message;  // why, for every outcome but Created
};
// Creates sub test `subtest`'s stored command from its preset with the values applied and
// writes its command file under the sub test's lock.
CreateResult createCommandFromValues(Program& p, int subtest,
                                     std::span<const ParameterValue> values);

// Chooses sub test `subtest` and command execution (main-menu line 11), which reads its stored
// command; Start (ControlCommandStartClick) then executes it, resuming from its latest
// snapshot. Returns the command file's error number (0 when it was read).
int chooseCommandExecution(Program& p, int subtest);

}  // namespace travek5
