// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status file of a sub test: what its latest command execution is doing or how it ended,
// as data for tools (sweep collect, scripts), beside the human record of its exec log.
//
// TRAVEK5X.ST7.json (program name, ".ST", the sub test's command-file suffix, ".json") sits
// beside the sub test's other files; sub tests that share a command suffix share their records
// and their lock, and so their status. It is a JSON object replaced whole (platform's
// replaceWholeFile) when the run starts, at each snapshot and when it ends:
//   {"format": "travek5-status 1", "state": "running" | "done" | "stopped" | "failed",
//    "error_number": 0, "error_message": "", "subtest": 7, "revolutions": 12, "end": 20,
//    "steps": 123456, "simulated_seconds": 1.2e7, "simulated_years": 0.38,
//    "wall_seconds": 2.5, "pid": 4242, "version": "0.1", "updated": "2026-12-22T11:40:00Z"}
// Only the process that holds the sub test's lock writes it. A status that says running while
// nobody holds the lock belongs to a run that was killed.
#include <string>

#include "state/program.h"

namespace travek5 {

enum class RunStatusState { Running, Done, Stopped, Failed };

struct RunStatus {
  RunStatusState state = RunStatusState::Running;
  long errorNumber = 0;
  std::string errorMessage;
  long subtest = 0;
  double revolutions = 0;  // completed revolutions of body 1
  double end = -1;         // the end condition in revolutions (-1: run until stopped)
  double steps = 0;
  double simulatedSeconds = 0;
  double wallSeconds = 0;  // wall time of this execution so far, s
  long pid = 0;
  std::string version;
  std::string updated;  // UTC, ISO 8601
};

const char* runStatusStateName(RunStatusState state);

// The status file of the sub test of p (its folder, program name and sub test).
std::string runStatusPath(const Program& p);

// The status as JSON text, and back. parseRunStatus returns false (with the reason) for text
// that is not such an object.
std::string runStatusText(const RunStatus& status);
bool parseRunStatus(const std::string& text, RunStatus& status, std::string& error);

enum class RunStatusRead { Missing, Damaged, Read };
// Reads the status file at path; for Damaged, error says what is wrong (naming the file).
RunStatusRead readRunStatus(const std::string& path, RunStatus& status, std::string& error);

// The status of the run of p now (its counts, the wall time since wallStart on the steady
// clock in seconds), written to runStatusPath(p). Returns false with the reason when the file
// cannot be written; the run goes on without it.
bool writeRunStatus(const Program& p, RunStatusState state, double wallStart, long errorNumber,
                    const std::string& errorMessage, std::string& error);

// Steady-clock seconds, the clock of wallStart.
double runStatusClock();

// The run's own status write (run driver and snapshots): when rs.writesStatus, writes the
// status of p; a file that cannot be written is told once through the toolkit's message and
// the run goes on (its records and snapshot are the results; the status only describes them).
struct RunState;
void noteRunStatus(const Program& p, RunState& rs, RunStatusState state, long errorNumber = 0,
                   const std::string& errorMessage = std::string());

}  // namespace travek5
