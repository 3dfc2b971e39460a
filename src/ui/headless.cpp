// SPDX-License-Identifier: GPL-3.0-or-later
// The headless front ends' use of the forms' procedures.
#include "ui/headless.h"

#include <filesystem>
#include <memory>

#include "files/files.h"
#include "files/layout.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "ui/ui.h"

namespace travek5 {

HeadlessStart startHeadless(Program& p, long database, const std::string& dir) {
  // Program start: the control form's load handler runs STARTUP with the database button's
  // caption "DataBase 0"; database 1 is one click on that button.
  p.standardDirectory = standardDirectory();
  ControlFormLoad(p);
  if (database == 1) ControlCommandDBClick(p);
  HeadlessStart start;
  const std::string folder = dir.empty() ? p.standardDirectory : dir;
  start.folderReady = prepareWorkingDirectory(folder, start.problem);
  p.dirname = folder;
  FILENAMES(p);
  return start;
}

bool storedCommandOption(const RunParameter& row) {
  return *row.option && !row.menuMember.isText() &&
         (row.commandField != nullptr || row.menuSetsRun);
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
  // As the main menu decides whether Start is offered.
  if (test == 1 && planet == 0)
    return "test 1 needs a planet: give --planet 1 to " + std::to_string(kLastBody);
  if (test == 2 && planet <= 1)
    return "test 2 needs a second planet: give --planet 2 to " + std::to_string(kLastBody);
  return "";
}

ComposedCommand composeStoredCommand(Program& p, long subtest,
                                     std::span<const ParameterValue> values, std::string& why) {
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  if (!presetCommand(p)) {
    why = "sub test " + std::to_string(subtest) +
          " has no preset command (presets exist for sub tests " +
          rangeText(kFirstPreset, kLastPreset) + ")";
    return ComposedCommand::NoPreset;
  }
  applyParameterValues(p, values);
  why = startRefusal(p.cmd.Test, p.star2);
  if (!why.empty()) return ComposedCommand::CannotStart;
  why = slowGravityRefusal(p, static_cast<int>(p.cmd.Test), true);
  return why.empty() ? ComposedCommand::Composed : ComposedCommand::SlowGravity;
}

CreatedCommand createStoredCommand(Program& p, long subtest, std::span<const ParameterValue> values,
                                   std::string& why) {
  switch (composeStoredCommand(p, subtest, values, why)) {
    case ComposedCommand::NoPreset: return CreatedCommand::NoPreset;
    case ComposedCommand::CannotStart: return CreatedCommand::CannotStart;
    case ComposedCommand::SlowGravity: return CreatedCommand::SlowGravity;
    case ComposedCommand::Composed: break;
  }
  const std::string refusal = writeCommandLocked(p);
  if (refusal.empty()) return CreatedCommand::Written;
  why = "the command file " + trimmedPath(p.cmpath) + " was not written (" + refusal + ")";
  return CreatedCommand::NotWritten;
}

namespace {

// The start state of the run p describes (as slowGravityRefusal says), made by INITIALISE in a
// program of its own: nothing is written, the ephemeris is the working folder's, else the
// shipped one. nullptr when the run cannot even start (it reports that itself).
std::unique_ptr<Program> startStateOf(const Program& p, int test, bool storedCommand) {
  auto held = std::make_unique<Program>(*p.tk);
  Program& q = *held;
  ControlFormLoad(q);
  static_cast<RunParameters&>(q) = p;
  q.cmd = p.cmd;
  FILENAMES(q);
  std::error_code error;
  if (!std::filesystem::is_regular_file(q.ephempath, error)) {
    const std::string shipped = shippedDataFile(q.ephemname);
    if (!shipped.empty()) q.ephempath = shipped;
  }
  q.test = static_cast<Integer>(storedCommand ? q.choiceexec : test);
  try {
    INITIALISE(q);
  } catch (const RuntimeError&) {
    q.files.closeAll();
    return nullptr;
  }
  q.files.closeAll();
  return held;
}

}  // namespace

std::string slowGravityRefusal(const Program& p, int test, bool storedCommand) {
  const std::unique_ptr<Program> q = startStateOf(p, test, storedCommand);
  return q ? speedOfGravityRefusal(*q, test) : "";
}

double storedStepsPerRevolution(const Program& p) {
  const std::unique_ptr<Program> q = startStateOf(p, static_cast<int>(p.cmd.Test), true);
  return q ? stepsPerRevolution(*q) : 0;
}

bool sameCommand(const Command& a, double star2a, const Command& b, double star2b) {
  for (const RunParameter& row : runParameters())
    if (row.commandField && plain(a.*row.commandField) != plain(b.*row.commandField)) return false;
  return plain(a.spec) == plain(b.spec) && plain(star2a) == plain(star2b);
}

int chooseCommandExecution(Program& p, long subtest) {
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  // The selection box of the main menu.
  p.FormControl.Text2.setText(plain(11));
  DISPLAY1(p);
  return p.fileerr;
}

RecordListing readRecordListing(Program& p) {
  RecordListing listing;
  const std::string path = trimmedPath(p.oupath);
  // Reading would create a missing file; a missing file is reported instead.
  std::error_code ec;
  const auto length = std::filesystem::file_size(path, ec);
  if (ec) {
    listing.missing = true;
    return listing;
  }
  listing.trailingBytes = static_cast<long>(length % kRecordBytes);
  p.files.closeAll();
  p.recno = 0;
  for (;;) {
    READOU(p);
    if (p.fileerr == errInputPastEnd) break;
    if (p.fileerr == errSubscript) {
      listing.damaged.push_back(p.recno);
    } else if (p.fileerr > 0) {
      listing.error = p.fileerr;
      break;
    }
    listing.recordNumbers.push_back(p.recno);
    listing.records.push_back(p.ourec);
  }
  p.files.closeAll();
  p.recno = 0;
  return listing;
}

}  // namespace travek5
