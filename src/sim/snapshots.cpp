// SPDX-License-Identifier: GPL-3.0-or-later
// Command execution's snapshots: when the run writes the results database.
//
// Since command execution cuts the record file back to the snapshot it goes on from, a snapshot
// need not follow every record: the run takes one when at least p.snapshotInterval seconds of
// wall time have passed since the latest (looked at after each step that wrote a record and
// every kStepsBetweenSnapshotLooks steps), and one when it ends or stops. The wall time comes
// from a steady clock and decides only when the state is copied to the disk, never what the
// state, a record or a log line holds: a run resumed from any snapshot goes on exactly as the
// run that wrote it. A snapshot is always the state at the end of a step that has been analysed
// whole, with every record of that step written (and pushed to the disk by WRITEDB first).
#include <cfenv>
#include <chrono>

#include "files/files.h"
#include "sim/run_loop.h"
#include "sim/run_status.h"

namespace travek5 {

namespace {

using SteadyClock = std::chrono::steady_clock;

// noteStatus: the status file says running with the snapshot's counts (not for the run's last
// snapshot, whose caller writes the final state right after it).
void takeSnapshot(Program& p, RunState& rs, bool noteStatus = true) {
  rs.snapshotDue = false;
  // Writing the snapshot yields to the event loop; floating-point flags that the front end
  // raises there are dropped, those of the run itself are kept.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  WRITEDB(p);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (p.storeerr != 0) {
    // Not written: the run ends on it (storedOrRaise), with no second attempt.
    rs.stepComplete = false;
    return;
  }
  rs.snapshotStep = p.tcnt;
  rs.lastSnapshot = SteadyClock::now();
  if (noteStatus) noteRunStatus(p, rs, RunStatusState::Running);
}

}  // namespace

void startSnapshotCadence(Program& p, RunState& rs) {
  rs.snapshotDue = false;
  rs.nextSnapshotLook = p.tcnt + kStepsBetweenSnapshotLooks;
  rs.lastSnapshot = SteadyClock::now();
  // A resumed run starts from its snapshot: a stop before any step has nothing new to store.
  rs.snapshotStep = p.dbload == 1 ? p.tcnt : -1;
  rs.stepComplete = false;
}

void writeDueSnapshot(Program& p, RunState& rs) {
  rs.nextSnapshotLook = p.tcnt + kStepsBetweenSnapshotLooks;
  // While the parameter document holds the snapshot's slot the snapshot waits (a record's
  // snapshot is taken at the first look after the document is complete).
  if (p.dbsave != 1 || documentOpen(p)) return;
  if (!(p.snapshotInterval > 0)) {
    if (rs.snapshotDue) takeSnapshot(p, rs);
    return;
  }
  rs.snapshotDue = false;
  const std::chrono::duration<double> since = SteadyClock::now() - rs.lastSnapshot;
  if (since.count() >= p.snapshotInterval) takeSnapshot(p, rs);
}

void writeFinalSnapshot(Program& p, RunState& rs) {
  if (p.dbsave != 1 || !rs.stepComplete || p.tcnt == rs.snapshotStep) return;
  // A document still being written ends here, as it would when the run's files are closed.
  closeDocument(p);
  // The run's final state (done, stopped or failed) goes into the status file next.
  takeSnapshot(p, rs, false);
}

}  // namespace travek5
