// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of a simulation run. MAIN (sim/run.h) is runStart followed by runStep until it
// returns false, inside one error trap; the benchmark drives the same two functions.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "sim/body_report.h"
#include "sim/integrator.h"
#include "state/program.h"

namespace travek5 {

// The value a box of the live display shows, with the box's change counter after it was
// written: a refresh formats a number again only when it differs from the one shown (or when
// something else has written the box since).
struct ShownValue {
  uint64_t changes = UINT64_MAX;
  uint64_t bits = 0, bits2 = 0;
};
// The calendar date of a row's last passage (CALDATE's fields), formed again only when the
// passage's Julian date changes.
struct ShownDate {
  bool known = false;
  uint64_t jdBits = 0;  // bits of the Julian date the fields belong to
  Integer day = 0, month = 0, hour = 0, minute = 0, sec = 0;
  double year = 0;
};
struct DisplayCache {
  ShownValue header[5];    // Trij2(0..4)
  ShownValue rows[8][18];  // per result row: the eighteen boxes of the three blocks
  ShownDate dates[8];      // per result row
};

// What a run keeps for itself while it lasts (the driver's local variables).
struct RunState {
  Integer Testloc = 0;    // test number shown on the display and in the log header
  Integer dispflag = 0;   // 1: refresh the display at the end of this step
  double stopval = 0;     // numeric value of the Tstop text at the start of this step
  std::string stopipath;  // trace file: dirname & "stopi.txt"
  double wallref = 0;     // wall clock at the last speed-factor update, s since midnight
  double simref = 0;      // jd0 + tlast(1) at the last speed-factor update
  // The numeric value of the Tstop text is read again only when the box has changed.
  bool tstopKnown = false;
  uint64_t tstopChanges = 0;
  double tstopValue = 0;
  // The display condition rounded to a long integer, formed again only when it changes.
  double dispcondRounded = 0;  // the display condition the divisor belongs to
  Long dispDivisor = 0;        // 0: not formed yet
  Long nextRefresh = 0;        // the next step number that is a multiple of dispDivisor
  // Command execution's snapshots (sim/snapshots.cpp). A revolution record was written in this
  // step: the cadence is looked at after it.
  bool snapshotDue = false;
  double nextSnapshotLook = 0;  // step count at which the cadence is looked at without a record
  std::chrono::steady_clock::time_point lastSnapshot;  // end of the latest snapshot (or start)
  double snapshotStep = -1;  // step count of the latest snapshot this run wrote; -1: none yet
  // The state is that of the end of a step whose analysis is complete and whose records and
  // snapshot reached their files: a run ended here by an error can still take a snapshot.
  bool stepComplete = false;
  // The first step count at which something besides planet 1's sample is due (a refresh, a
  // sample of the other planets, the step markcycle, a look at the snapshot cadence, a
  // document line, a pending refresh or stop): the steps before it are ordinary ones. It holds
  // while the display condition is the one it was formed with (eventDispcond). 0: form it in
  // the next step.
  double nextEvent = 0;
  double eventDispcond = 0;
  // The next ordinary step that samples the planets beyond planet 1 (a multiple of 10; 0: none).
  double nextSampleStep = 0;
  // The planet whose samples the analysis is looking at (-1: none): a run-time error there
  // names it.
  int analysedBody = -1;
  // The run steps with the kick-Kepler-kick method (p.wh): an ordinary step is its step and
  // its analysis (whStepAndAnalyse) without the rest of the full pass.
  bool wh = false;
  // The body reports of the passages since the last refresh, for the display boxes (wh runs:
  // see PendingBodyReport).
  PendingBodyReport pendingReport;
  // The post-Newtonian term of body 0's field is on (p.gr): the step with its passes.
  bool gr = false;
  // Command execution's status file (sim/run_status.h): written while this run holds the
  // lock, from the steady-clock second the run started; a failed write is told once.
  bool writesStatus = false;
  bool statusWarned = false;
  double statusWallStart = 0;
  DisplayCache shown;
};

// Start of a run: initial state, display preparation, log header, integrator set-up and, in
// command execution, the restored state. Returns false when the run ends before its first step
// (a resumed run that has already completed its revolutions); all files are then closed.
bool runStart(Program& p, RunState& rs);

// One pass of the step loop: step, analysis, display refresh. Returns true while the loop goes
// on (no stop request and body 1's revolution count not yet at the end condition).
bool runStep(Program& p, RunState& rs);

// Yield to the event loop and forget any floating-point flags raised by the front end.
void runYield(Program& p);

// Revolution analysis of the sampled planets after the step numbered p.tcnt. True when a
// planet's samples or heights were looked at beyond the sample itself (see takeSample) or the
// step is markcycle.
bool analyseStep(Program& p, RunState& rs);
// New distance sample of planet i (its distance from body 0 after the step), the three before
// it moved back by one. True when the samples or the heights show something for the analysis
// to look at: a possible aphelion or perihelion (the middle sample a strict extremum) or an
// upward crossing of the x-y plane.
inline bool takeSample(Program& p, int i) {
  p.rrt3[i] = p.rrt2[i];
  p.rrt2[i] = p.rrt1[i];
  p.rrt1[i] = p.rrt0[i];
  const double ddx = p.dx(0, i), ddy = p.dy(0, i), ddz = p.dz(0, i);
  const double r0 = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
  p.rrt0[i] = r0;
  const double r1 = p.rrt1[i], r2 = p.rrt2[i];
  return (r0 < r1 && r1 > r2) | (r0 > r1 && r1 < r2) | (p.zt0[i] > 0 && p.zt1[i] < 0);
}
// A recognised aphelion or perihelion of planet i at the simulated time tt (s), in the step
// numbered tcntPassage: its count, report, log lines, record and inclination, from the
// positions xt0, xt1, xt2 around it. Nothing when it lies within 50000 s of the last passage.
void aphelionAt(Program& p, RunState& rs, int i, double tt, double tcntPassage);
void perihelionAt(Program& p, RunState& rs, int i, double tt, double tcntPassage);
// The rest of planet i's analysis after its sample: passages, ascending node and, at the step
// markcycle (atMark), its longitude.
void analyseAfterSample(Program& p, RunState& rs, int i, bool atMark);
// Command execution's checks before it goes on from a sub test's files (sim/resume_checks.cpp).
// checkCommandOwner refuses a command file that names another sub test (one that shares the
// file's suffix): the records in its record file are that sub test's. CommandedRun is what the
// command asks for, noted before the snapshot replaces the fresh state: the planet and the sub
// test before any snapshot is read, the run values, the bodies and their masses after the fresh
// set-up. checkSnapshotAgainstCommand then refuses a restored snapshot of another sub test, of
// other bodies, with another value of a run parameter the results depend on, or past the
// command's end condition; each with error 5 and a message naming the differing values.
struct CommandedRun {
  double planet = 0;
  Integer subtest = 0;
  RunParameters values;
  int bodies = 0;  // index of the last body
  double gm[kBodySlots] = {};
};
void checkCommandOwner(const Program& p);
void noteCommandedRun(const Program& p, CommandedRun& run);
void checkSnapshotAgainstCommand(const Program& p, const CommandedRun& commanded);

// Command execution's snapshots, each taken at the end of a step once it has been analysed
// whole. writeDueSnapshot is called after a step that wrote a record and every
// kStepsBetweenSnapshotLooks steps: with p.snapshotInterval > 0 it takes a snapshot when that
// much wall time has passed since the latest one, else after every step that wrote a record.
// writeFinalSnapshot takes one when the run ends or stops (also on a run-time error that left
// the state of a complete step), unless the latest snapshot holds that step already.
constexpr Long kStepsBetweenSnapshotLooks = 1024;
void startSnapshotCadence(Program& p, RunState& rs);
void writeDueSnapshot(Program& p, RunState& rs);
void writeFinalSnapshot(Program& p, RunState& rs);

// Live display: preparation at the start of a run (nstars still the number of bodies),
// refresh during the run (nstars the index of the last body), speed factor at planet 1's
// aphelia.
void prepareDisplay(Program& p, const RunState& rs);
void refreshDisplay(Program& p, DisplayCache& shown);
void updateSpeedFactor(Program& p, RunState& rs);

// The integration method of the run about to start (the stored command's in command execution,
// else the menu value; sim/wh_run.cpp), and the refusal, before anything is written, of one the
// run cannot use.
double methodOfRun(const Program& p);
void checkMethodRun(const Program& p);
// The kick-Kepler-kick method in a run: its set-up from the start state (refused for a system
// whose heaviest body is not body 0), and one step with the revolution analysis on its dense
// output. A passage's three record positions are kWhRecordSpacing apart (a quarter of the step
// when that is shorter).
constexpr double kWhRecordSpacing = 100;  // s
double whRecordSpacing(double dt);
void checkWhBodies(const Program& p, int nstars);  // bodies 0 to nstars; raises error 5
void whStartRun(Program& p);
// True when the step held a passage or a node or was markcycle (they were analysed).
bool whStepAndAnalyse(Program& p, RunState& rs);

// Run logs: header of the run text log, passage line (kind 1 aphelion, 0 perihelion; the date
// fields must have been computed just before), trace line.
void writeLogHeader(Program& p, const RunState& rs);
void writePassageLine(Program& p, int i, int kind);
void writeTraceLine(Program& p, const RunState& rs, int i, int kind);

}  // namespace travek5
