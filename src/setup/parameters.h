// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run parameters, one row each: the parameter menu's line and prompt, the command-line
// option with its unit and meaning, the standard value, the members that hold the parameter in
// its layers (standard, menu and run value, the stored command's field), where the revolution
// records and the results snapshot store it, and which values are usable.
//
// SETSTANDARD, the parameter menu (display, refusals, storing), the copies between the stored
// command, the menu values and the run values, travek5-cli's run options with their help texts
// and `show` all read these rows. Adding a parameter is one row in parameters.cpp (plus the
// members it points to in state/program.h, and the file fields when a file stores it).
//
// The table lives in the set-up layer: the standard values are set-up's, and the sub test's
// rule needs the file-name suffix rules of FILENAMES.
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "state/program.h"
#include "state/ranges.h"

namespace travek5 {

// A member of the run parameters that holds one value of a parameter: a number, a 16-bit
// whole number (set rounded, halves to even, as the old platform's CInt) or a text. An empty
// member is a layer the parameter does not have.
class ParameterMember {
 public:
  constexpr ParameterMember() = default;
  constexpr ParameterMember(double RunParameters::*member) : real_(member) {}
  constexpr ParameterMember(Integer RunParameters::*member) : whole_(member) {}
  constexpr ParameterMember(std::string RunParameters::*member) : text_(member) {}

  constexpr explicit operator bool() const { return real_ || whole_ || text_; }
  constexpr bool isText() const { return text_ != nullptr; }
  constexpr bool isWhole() const { return whole_ != nullptr; }
  constexpr bool refersTo(double RunParameters::*member) const { return real_ == member; }
  constexpr bool refersTo(Integer RunParameters::*member) const { return whole_ == member; }
  constexpr bool refersTo(std::string RunParameters::*member) const { return text_ == member; }

  double number(const RunParameters& p) const;  // a text member reads 0
  // Raises run-time error 6 (overflow) when a 16-bit member cannot hold the value; the member
  // keeps its value then.
  void setNumber(RunParameters& p, double value) const;
  std::string text(const RunParameters& p) const;  // a number as the menu shows it
  void setText(RunParameters& p, const std::string& text) const;

 private:
  double RunParameters::*real_ = nullptr;
  Integer RunParameters::*whole_ = nullptr;
  std::string RunParameters::*text_ = nullptr;
};

// How a file field holds a run value.
enum class StoredForm {
  None,       // the file does not store it
  Double,     // 8-byte real: every value
  Single,     // 4-byte real: values up to about 3.4E+38 in magnitude, 7 significant digits
  Integer16,  // 16-bit whole number: -32768 to 32767, rounded halves to even
};
struct StoredField {
  StoredForm form = StoredForm::None;
  const char* field = "";  // the field's name in the file's own field table
};

// The values a run can use, as travek5-cli checks them where they are typed. The parameter
// menu keeps its own refusals (`menuRefusal`), which every front end applies as well.
struct UsableValues {
  double lowest = -std::numeric_limits<double>::infinity();
  double highest = std::numeric_limits<double>::infinity();
  bool aboveLowest = false;   // the lowest value itself is not usable (a time step above 0)
  bool belowHighest = false;  // the highest value itself is not usable
  bool whole = false;         // only whole numbers
};

// What the parameter menu shows in a line's value box.
enum class MenuShows { Number, Text, BodyName };

struct RunParameter {
  int menuLine = 0;                // line of the parameter menu
  const char* caption = "";        // the line's text on the parameter menu
  const char* prompt = "";         // the label of the line's input prompt
  const char* option = "";         // travek5-cli option, without "--"; "" for none
  const char* placeholder = "";    // the option's value in the help texts
  const char* unit = "";           // unit of the value; "" for a pure number
  const char* name = "";           // what the value is, in a few words, for messages
  const char* meaning = "";        // what the value means, for the help texts and `show`
  std::optional<double> standard;  // the standard value SETSTANDARD sets
  ParameterMember standardMember;  // std...: the standard value
  ParameterMember menuMember;      // menu...: the value the menu shows and a run starts from
  ParameterMember runMember;       // the value in effect during a run
  // The member the menu compares the menu value with to show the line red: the standard value,
  // or (for the test) the test in effect.
  ParameterMember markedAgainst;
  double Command::*commandField = nullptr;  // field of the stored command
  // The stored command's value in the command view (main-menu 10): its line there, and the
  // text before the value ("t ", "phi"). The planet's value is the command file's star2.
  const char* commandLabel = "";
  int commandViewLine = -1;
  bool runFromMenu = true;   // a run outside command execution starts from the menu value
  bool menuSetsRun = false;  // storing the menu value sets the run value at once
  MenuShows shows = MenuShows::Number;
  // Why the parameter menu refuses a value (empty when it takes it); not-finite values are
  // refused before this is asked.
  std::string (*menuRefusal)(double value) = nullptr;
  UsableValues usable;
  const char* usableText = "";  // the usable values in words, for messages and help texts
  StoredField record;           // field of the revolution record
  StoredField snapshot;         // field of the results snapshot (header)
  // Command execution goes on from a snapshot only when the snapshot's value of this parameter
  // is the command's (as the snapshot's field holds it); the results depend on it.
  bool resumeMustMatch = true;
  // A parameter chosen by name: the names of its values 0, 1, ... (typed and shown as names).
  std::span<const char* const> choices;
  // The command file has no field for it: the command's side file holds it under the option's
  // name, and a command without one (every older command) has the standard value.
  bool sideFile = false;
  // The rules of the checks of a stored command (checkStoredCommand) and of a run from the menu
  // (checkMenuRun) that hold for some rows only.
  // The stored command holds the value as its planet (the command file's star2), not in a
  // field: only tests 1 and 2 take a planet, each from its own number on.
  bool commandPlanet = false;
  // Only the tests with the synthetic outer orbit (3 to 7) use the value; the others ignore it.
  bool syntheticOrbitOnly = false;
  // The run divides by the value, rounded: one that rounds to 0 is the division by zero
  // (error 11) the run of a stored command would meet.
  bool divisor = false;
  // A menu value that would never let the run end is refused before a run from the menu;
  // with zeroLeftToRun a 0 is not: the run ends at once on its division by zero (error 11).
  bool mustLetRunEnd = false;
  bool zeroLeftToRun = false;
};

// Every row, in the order of the parameter menu's lines.
std::span<const RunParameter> runParameters();
const RunParameter* parameterOfMenuLine(int line);
const RunParameter* parameterOfOption(std::string_view option);

// The standard value as the menu and the help texts show it ("" for none).
std::string standardText(const RunParameter& row);
// A value as the help texts, `show` and the side file write it: the name of a choice, else the
// plain number.
std::string valueText(const RunParameter& row, double value);
// The value of a choice's name, or nothing when the name is not one of the row's choices.
std::optional<double> choiceValue(const RunParameter& row, std::string_view name);
// The names of the row's choices, "euler or wh".
std::string choiceWords(const RunParameter& row);

// Sets every standard value and every menu value to its standard (the table's part of
// SETSTANDARD); the standard directory is given.
void setStandardValues(Program& p, const std::string& standardDirectory);

// The parameter menu's refusal of a number that is not finite (too large to read), on every line
// from 3 on, also those without a parameter.
inline constexpr const char* kNotFiniteRefusal =
    "The value is too large. Enter a number of ordinary size.";
// The parameter menu's refusal of a typed value (exactly the menu's messages), or "".
std::string menuRefusal(const RunParameter& row, double value);
// Stores an accepted value as the parameter menu does: the menu value, the stored command's
// field, and the run value where the menu sets it. Raises error 6 when a 16-bit member cannot
// hold it (menuRefusal has refused such values already).
void storeMenuValue(Program& p, const RunParameter& row, double value);

// The stored command's fields into the menu values (after reading or presetting a command).
// Every field is copied; a 16-bit menu value that cannot hold its field keeps its value, and
// run-time error 6 is raised after all the others were copied.
void commandToMenu(Program& p);
// The menu values into the stored command's fields (a command that describes the menu's run).
void menuToCommand(Program& p);
// The run values from the stored command (command execution) or from the menu values (every
// other run), with the same rule for 16-bit run values.
void commandToRun(Program& p);
void menuToRun(Program& p);

// Why a number typed for the parameter cannot be used by a run (the menu's refusal, then the
// usable values and the fields that store it), or "" when it can. `stored` adds the limits of
// the results snapshot, which stores the values of command execution.
std::string unusableReason(const RunParameter& row, double value, bool stored);
// Command execution's check of the command it is about to run (p.cmd and the planet p.star2,
// as read from the command file), before anything is written: the first value no run can use
// raises a run-time error whose text names the command file, the field and the value, and says
// why. That is a value unusableReason refuses (with the snapshot's limits, since command
// execution stores its values there), or one that is not finite; the eccentricity counts only
// for the tests that read it (3 to 7), the planet's range only for tests 1 and 2 (which need
// one: Mercury or beyond for test 1, Venus or beyond for test 2). A display or save condition
// that rounds to 0 is error 11 (the division by zero the run would meet), every other error 5.
void checkStoredCommand(const Program& p);
// A run of the main menu's tests (1 to 7) checks the two menu values without which it would never
// end: a negative or not finite time step (a time step of 0 ends on its division by zero,
// error 11) and an end condition that body 1 can never reach (not whole, or below -1). The first
// such value raises run-time error 5 naming the menu line and the value, before anything is
// written; every other value runs as the menu took it.
void checkMenuRun(const Program& p);

// The usable values in words ("a whole number from 1 to 7"), or "" when any number of ordinary
// size is usable.
std::string usableWords(const RunParameter& row);
// A warning for a usable value that a file stores changed (rounded or not at all), or "".
std::string storageWarning(const RunParameter& row, double value);

}  // namespace travek5
