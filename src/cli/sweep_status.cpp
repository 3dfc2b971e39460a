// The state of a sweep point from its sub test's status file (sim/run_status.h). Folders made
// by a version that wrote none are read from their exec.log instead (pointStatus).
#include "cli/sweep.h"
#include "sim/run_status.h"

namespace travek5::cli::sweep {

bool statusFromFile(const Program& p, bool lockIsHeld, PointStatus& status) {
  RunStatus file;
  std::string error;
  const std::string path = runStatusPath(p);
  switch (readRunStatus(path, file, error)) {
    case RunStatusRead::Missing: return false;
    case RunStatusRead::Damaged: status = {"failed", error}; return true;
    case RunStatusRead::Read: break;
  }
  switch (file.state) {
    case RunStatusState::Running:
      // Nobody holds the lock, yet the run never wrote its end: its process was killed.
      status = lockIsHeld
                   ? PointStatus{"running", ""}
                   : PointStatus{"killed",
                                 "its run ended without writing its end "
                                 "(killed?) after " +
                                     numberText(file.revolutions) + " revolutions; see " + path};
      return true;
    case RunStatusState::Done: status = {"done", ""}; return true;
    case RunStatusState::Stopped: status = {"stopped", ""}; return true;
    case RunStatusState::Failed: status = {"failed", file.errorMessage}; return true;
  }
  return false;
}

}  // namespace travek5::cli::sweep
