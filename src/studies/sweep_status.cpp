// SPDX-License-Identifier: GPL-3.0-or-later
// The state of a sweep point from its sub test's status file (sim/run_status.h). Folders made
// by a version that wrote none are read from their exec.log instead (pointStatus).
#include "sim/run_status.h"
#include "studies/sweep.h"

namespace travek5::studies::sweep {

const char* stateName(PointState state) {
  switch (state) {
    case PointState::Done: return "done";
    case PointState::Running: return "running";
    case PointState::Stopped: return "stopped";
    case PointState::Pending: return "pending";
    case PointState::Killed: return "killed";
    case PointState::Failed: return "failed";
  }
  return "failed";
}

bool statusFromFile(const Program& p, bool lockIsHeld, PointStatus& status) {
  RunStatus file;
  std::string error;
  const std::string path = runStatusPath(p);
  switch (readRunStatus(path, file, error)) {
    case RunStatusRead::Missing: return false;
    case RunStatusRead::Damaged: status = {PointState::Failed, error}; return true;
    case RunStatusRead::Read: break;
  }
  switch (file.state) {
    case RunStatusState::Running:
      // Nobody holds the lock, yet the run never wrote its end: its process was killed.
      status = lockIsHeld
                   ? PointStatus{PointState::Running, ""}
                   : PointStatus{PointState::Killed,
                                 "its run ended without writing its end "
                                 "(killed?) after " +
                                     numberText(file.revolutions) + " revolutions; see " + path};
      return true;
    case RunStatusState::Done: status = {PointState::Done, ""}; return true;
    case RunStatusState::Stopped: status = {PointState::Stopped, ""}; return true;
    case RunStatusState::Failed: status = {PointState::Failed, file.errorMessage}; return true;
  }
  return false;
}

}  // namespace travek5::studies::sweep
