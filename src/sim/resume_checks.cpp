// SPDX-License-Identifier: GPL-3.0-or-later
// Command execution's checks that a sub test's files tell one story before a run goes on from
// them: the command file belongs to the sub test that executes it, and the snapshot belongs to
// the command (its run parameters, its bodies, its sub test, an end condition it has not passed).
// Each refusal happens before the record file is cut or anything is written, and says what
// differs and how to start afresh: the command file is the user's statement of the run.
#include <cmath>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/parameters.h"
#include "sim/run_loop.h"

namespace travek5 {

namespace {

std::string withUnit(double value, const char* unit) {
  return plain(value) + (*unit ? " " : "") + unit;
}

// The value as the snapshot's field holds it.
double asStored(const StoredField& field, double value) {
  if (field.form != StoredForm::Integer16) return value;
  const std::optional<Integer> whole = wholeNumber(value);
  return whole ? static_cast<double>(*whole) : value;
}

[[noreturn]] void raiseNotThisRun(const Program& p, Integer subtest, const std::string& what) {
  raiseError(errInvalidArgument,
             "the results database " + trimmedPath(p.dbpath) + " of sub test " + plain(subtest) +
                 " holds a run that its command file " + trimmedPath(p.cmpath) +
                 " does not describe (" + what +
                 "); nothing was run and both files were left as they are: to run the command "
                 "afresh, move the results database and the record file " +
                 trimmedPath(p.oupath) +
                 " away; to go on with the stored run, create its command "
                 "again");
}

}  // namespace

void checkCommandOwner(const Program& p) {
  if (p.cmdowner < 0 || p.cmdowner == p.cmdselected) return;
  raiseError(errPermissionDenied,
             "the command file " + trimmedPath(p.cmpath) + " holds the command of sub test " +
                 plain(p.cmdowner) + ", not of sub test " + plain(p.cmdselected) +
                 " (the two share their command file and the record file " + trimmedPath(p.oupath) +
                 "); nothing was run: execute sub test " + plain(p.cmdowner) +
                 ", or use a sub test that shares no files with it");
}

void noteCommandedRun(const Program& p, CommandedRun& run) {
  run.values = p;
  run.values.star2 = run.planet;
  run.bodies = p.nstars;
  for (int b = 0; b < kBodySlots; ++b) run.gm[b] = b <= p.nstars ? p.gm[b] : 0;
}

void checkSnapshotAgainstCommand(const Program& p, const CommandedRun& commanded) {
  // The sub test the snapshot was written by (a copy from another sub test names that one).
  if (p.subtest != commanded.subtest)
    raiseNotThisRun(p, commanded.subtest, "it was written by sub test " + plain(p.subtest));
  // The test and the planet: the bodies of the run and their masses.
  bool sameBodies = p.nstars == commanded.bodies;
  for (int b = 0; sameBodies && b <= p.nstars; ++b) sameBodies = p.gm[b] == commanded.gm[b];
  if (!sameBodies)
    raiseNotThisRun(p, commanded.subtest,
                    "its " + plain(p.nstars + 1) +
                        " bodies and their masses are not those of the command's test " +
                        plain(p.cmd.Test) + " with planet " + plain(commanded.values.star2));
  // Every run parameter the snapshot stores and the run's results depend on.
  for (const RunParameter& row : runParameters()) {
    if (!row.runMember || row.snapshot.form == StoredForm::None || !row.resumeMustMatch) continue;
    const double stored = row.runMember.number(p);
    const double wanted = asStored(row.snapshot, row.runMember.number(commanded.values));
    if (stored == wanted || (std::isnan(stored) && std::isnan(wanted))) continue;
    raiseNotThisRun(p, commanded.subtest,
                    "its " + std::string(row.name) + " is " + withUnit(stored, row.unit) +
                        ", the command's " + withUnit(wanted, row.unit));
  }
  // The end condition: a larger one extends the run; one already passed cannot be met.
  const double end = commanded.values.endmax;
  if (end >= 0 && p.endc[1] > end)
    raiseNotThisRun(p, commanded.subtest,
                    "body 1 has completed " + plain(p.endc[1]) +
                        " revolutions there, past the command's end condition of " + plain(end) +
                        " revolutions");
}

}  // namespace travek5
