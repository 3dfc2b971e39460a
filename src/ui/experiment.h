// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a form of an experiment needs beside the headless procedures (ui/headless.h): the rows
// it offers, a typed value checked as the command line checks it, the tests' names and the sub
// tests' presets. The desktop workbench reads these; none of it draws.
#include <optional>
#include <string>
#include <vector>

#include "setup/parameters.h"
#include "ui/headless.h"

namespace travek5 {

// The rows a stored command holds (storedCommandOption), in the order of the table: what an
// experiment's form offers. The sub test is chosen apart.
std::vector<const RunParameter*> storedCommandParameters();

// Why the text typed for the row cannot be a stored command's value ("" when it can): neither
// a plain decimal number nor the name of one of the row's choices ("wh"), or the table's reason
// (unusableReason with the snapshot's limits). `value` receives the number when it is one.
std::string typedValueRefusal(const RunParameter& row, const std::string& text, double& value);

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

}  // namespace travek5
