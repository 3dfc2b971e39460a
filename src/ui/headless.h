// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the headless front ends (travek5-cli and the Python module) do with the forms'
// procedures: the program start with a working folder, stored commands made from run-option
// values, command execution of a sub test, and the stored revolution records as a list.
#include <span>
#include <string>
#include <vector>

#include "setup/parameters.h"
#include "state/program.h"

namespace travek5 {

// The program start of a headless front end, as the desktop program starts: the control form
// loads (STARTUP), database 1 is one click on the database button, then the working folder is
// set as if typed into the parameter menu (FILENAMES). `dir` is the working folder ending with
// '/', or "" for the standard folder. The folder is created when missing and given the shipped
// ephemerides when they are absent.
struct HeadlessStart {
  bool folderReady = true;  // false: the folder could not be made (the run reports it again)
  std::string problem;      // why not, or a warning about an ephemeris that was not copied
};
HeadlessStart startHeadless(Program& p, long database, const std::string& dir);

// A checked value of a run parameter, as typed into the parameter menu.
struct ParameterValue {
  const RunParameter* row = nullptr;
  double value = 0;
};

// The rows a stored command holds, as run options: every row with an option and a number,
// whose value is a field of the stored command or the planet.
bool storedCommandOption(const RunParameter& row);

// Sets the values as typed into the parameter menu: the menu values, the stored command's
// fields and the planet; a sub test also rebuilds the file names.
void applyParameterValues(Program& p, std::span<const ParameterValue> values);

// Why a simulation test cannot start with that planet (the main menu's rule: test 1 needs a
// planet, test 2 a planet from 2 on), or "".
std::string startRefusal(double test, double planet);

// The stored command of sub test `subtest` from its preset with the values applied, in
// p.cmd and p.star2, without writing anything. SlowGravity: its speed of gravity is slower than
// the run's bodies need (slowGravityRefusal), so the run would overflow.
enum class ComposedCommand { Composed, NoPreset, CannotStart, SlowGravity };
ComposedCommand composeStoredCommand(Program& p, long subtest,
                                     std::span<const ParameterValue> values, std::string& why);

// Creates the stored command (composeStoredCommand) and writes the sub test's command file.
// `why` says what went wrong: the refusal, or the write that failed.
enum class CreatedCommand { Written, NoPreset, CannotStart, SlowGravity, NotWritten };
CreatedCommand createStoredCommand(Program& p, long subtest, std::span<const ParameterValue> values,
                                   std::string& why);

// Why the speed of gravity of the run p describes (its menu values for test `test`, or its
// stored command p.cmd and planet p.star2 when `storedCommand`) is slower than the run's bodies
// need (setup's speedOfGravityRefusal, on the start state made in a program of its own), or "".
// Such a run would overflow; a run that cannot even start is left to report that itself ("").
std::string slowGravityRefusal(const Program& p, int test, bool storedCommand);

// Steps per revolution of body 1 of the stored command p.cmd with planet p.star2 (setup's
// stepsPerRevolution on its start state, made as slowGravityRefusal makes it); 0 when the run
// cannot start or the number has no meaning.
double storedStepsPerRevolution(const Program& p);

// Equal as the command file stores them (numbers in the plain form, 15 significant digits).
bool sameCommand(const Command& a, double star2a, const Command& b, double star2b);

// Chooses sub test `subtest` as the parameter menu does and carries out main-menu choice 11
// (command execution), which reads the sub test's command file. Returns its file error (0: the
// command is read and Start runs it, ControlCommandStartClick).
int chooseCommandExecution(Program& p, long subtest);

// The revolution records of the current sub test, from the first one on until none is left,
// as the results view reads them; the file is opened read-only and closed again.
struct RecordListing {
  std::vector<double> recordNumbers;  // recno of each record, from 1
  std::vector<RevolutionRecord> records;
  std::vector<double> damaged;  // record numbers of records with a body number outside 0 to 10
  long trailingBytes = 0;       // bytes at the end that do not form a whole record
  int error = 0;                // a run-time error that ended the reading (0: none)
  bool missing = false;         // there is no record file
};
RecordListing readRecordListing(Program& p);

}  // namespace travek5
