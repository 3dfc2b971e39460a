// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver: one simulation run from start to end.
//
// A run prepares the initial state, the display and the log header, sets up the integrator,
// then repeats step, revolution analysis and display refresh until body 1 has completed the
// requested number of revolutions or the display form's Tstop box asks it to stop. It yields to
// the event loop only after INITIALISE, just before the first step and after each refresh.
//
// A run-time error anywhere in the run (a missing folder or ephemeris, a damaged ephemeris,
// two bodies at one point, an overflow, a display or save condition that rounds to 0) ends the
// run: all files are closed, the message (with the step and the simulated time when the steps
// had begun) goes to the user and the outcome is kept in p.runErrorNumber / p.runErrorMessage.
// Whatever was written before stays as it is. A record, snapshot, log line or document line
// that cannot be written is such an error: the run never goes on past a result it lost.
//
// A run holds its sub test's lock from before its first file access to its end, so a second
// process on the same sub test stops at once and changes nothing. Command execution refuses a
// stored command that no run can use before that (checkStoredCommand), and cuts the record file
// back to the snapshot it goes on from before its first step (cutRecordsAfter), so the records
// and the snapshot always agree, whatever moment an earlier run ended at. Its snapshots follow
// the cadence of sim/snapshots.cpp: about once a second, and when the run ends or stops.
#include "sim/run.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/fileslots.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"
#include "setup/parameters.h"
#include "setup/setup.h"
#include "sim/run_loop.h"
#include "sim/run_status.h"

namespace travek5 {

namespace {

// The divisor of a "multiple of" test: a condition that rounds to 0 divides by zero.
Long modulusOf(double condition) {
  const Long d = CLng(condition);
  if (d == 0) raiseError(errDivisionByZero);
  return d;
}

// The step counter rounded to a long integer. The counter is a whole number in every run, so
// the conversion is a plain one; anything else goes through the general rounding.
inline Long stepNumber(double tcnt) {
  if (tcnt >= 0 && tcnt <= 2147483647.0) {
    const Long whole = static_cast<Long>(tcnt);
    if (static_cast<double>(whole) == tcnt) return whole;
  }
  return CLng(tcnt);
}

// The refusal of a snapshot that cannot be restored, with what the user can do about it.
[[noreturn]] void raiseDamagedSnapshot(const Program& p, const std::string& why = "") {
  const int number = p.fileerr != 0 && why.empty() ? static_cast<int>(p.fileerr)
                                                   : static_cast<int>(errTypeMismatch);
  raiseError(number, "the results database " + trimmedPath(p.dbpath) + " of sub test " +
                         plain(p.subtest) + " cannot be restored" +
                         (why.empty() ? "" : " (" + why + ")") +
                         " and was left as it is; move it away to keep it, "
                         "and move the record file " +
                         trimmedPath(p.oupath) + " away too to start the sub test afresh");
}

// A snapshot of the other integration method than the command's: neither resumed nor replaced.
[[noreturn]] void raiseMethodMismatch(const Program& p, bool wh) {
  raiseError(errTypeMismatch,
             "the results database " + trimmedPath(p.dbpath) + " of sub test " + plain(p.subtest) +
                 " holds a run of the " + (wh ? "euler" : "wh") + " method, the command asks for " +
                 (wh ? "wh" : "euler") + "; it was left as it is: move it and the record file " +
                 trimmedPath(p.oupath) + " away to start the sub test afresh");
}

void checkBodyCount(const Program& p) {
  // The per-body tables hold bodies 0 to 10; a body count beyond them (a damaged results
  // database) cannot be run.
  if (p.nstars < 0 || p.nstars >= kBodySlots) raiseError(errSubscript, "number of bodies");
}

// Where a run-time error during the steps arose: the step, the simulated time, the body (the
// first whose position or velocity is no longer a finite number, else the planet the analysis
// was looking at) and the run's file (the record file of command execution, else the run log).
std::string whereInRun(const Program& p, const RunState& rs) {
  char where[96];
  std::snprintf(where, sizeof where, " at step %.0f (simulated time %.10g s", p.tcnt, p.tsim);
  std::string text = where;
  int body = -1;
  for (int k = 0; k <= p.nstars && k < kBodySlots && body < 0; ++k) {
    const double values[] = {p.xt0[k], p.yt0[k], p.zt0[k], p.vx[k], p.vy[k], p.vz[k]};
    for (double v : values)
      if (!std::isfinite(v)) body = k;
  }
  if (body >= 0)
    text += ", body " + std::to_string(body) + ": its position is no longer a finite number";
  else if (rs.analysedBody >= 0)
    text += ", body " + std::to_string(rs.analysedBody) + ": the analysis of its passage";
  text += p.test == p.choiceexec
              ? ", sub test " + plain(p.subtest) + ", record file " + trimmedPath(p.oupath)
              : ", run log " + p.txpath;
  return text + ")";
}

// A front end's limit (RunStopLimits) is reached at the end of this step.
bool stopLimitReached(const Program& p) {
  return (p.stopAtStep >= 0 && p.tcnt >= p.stopAtStep) ||
         (p.stopAtRevolutions >= 0 && p.endc[1] >= p.stopAtRevolutions);
}

// One step of the euler method, with the post-Newtonian term when the run has it.
inline void stepEuler(Program& p, const RunState& rs) {
  if (rs.gr)
    stepIntegratorRelativistic(p, p.nstars, p.c);
  else
    stepIntegrator(p, p.nstars, p.c);
}

}  // namespace

void runYield(Program& p) {
  p.tk->yield();
  // Event handlers may leave floating-point flags behind; they must not fault the next step.
  clearFloatingPointFaults();
}

bool runStart(Program& p, RunState& rs) {
  // 1. Trace file path; the revolution record file is opened again by the first record.
  rs.stopipath = p.dirname + "stopi.txt";
  p.recno = 0;
  p.wh.reset();  // made by the set-up of a `wh` run (or by READDB from a `wh` snapshot)

  // 2. Command execution continues from the results database when it holds a run (one of this
  // command: what the command asks for is noted first).
  CommandedRun commanded;
  commanded.planet = p.star2;
  commanded.subtest = p.subtest;
  p.resumedStep = -1;
  p.resumedRevolutions = 0;
  if (p.test == p.choiceexec) {
    rs.Testloc = CInt(p.cmd.Test);
    p.dbsave = 1;
    p.dbload = 1;
    READDB(p);
    // A results database that cannot be read back is neither resumed from nor written over.
    if (p.dbdamaged) raiseDamagedSnapshot(p);
  } else {
    rs.Testloc = p.test;
    p.dbsave = 0;
    p.dbload = 0;
  }

  // 3. Initial state, and a speed of gravity it can run with (slower ones overflow).
  INITIALISE(p);
  if (p.method == 1) checkWhBodies(p, p.nstars - 1);
  const std::string slowGravity = speedOfGravityRefusal(p, rs.Testloc);
  if (!slowGravity.empty())
    raiseError(errInvalidArgument, slowGravity + "; nothing was run: choose a usable speed");
  runYield(p);

  // 4. Display form, 5. log header (nstars is still the number of bodies).
  prepareDisplay(p, rs);
  writeLogHeader(p, rs);

  // 6. From here on nstars is the index of the last body.
  p.nstars = static_cast<Integer>(p.nstars - 1);
  checkBodyCount(p);

  // 7. Per-body results of the revolution analysis.
  for (int i = 1; i <= p.nstars; ++i) {
    p.ecc[i] = 0;
    p.firstrev[i] = 1;
    p.hoek03[i] = 0;
    p.tt103[i] = 0;
    p.hoekrate[i] = 0;
    p.hoek23[i] = 0;
    p.endc[i] = 0;
    p.lastkind[i] = 0;
  }
  p.printcount = 0;

  // 8. Integrator set-up, then the first distance samples of every planet from the start
  // position and the positions one and two steps before it.
  setupIntegrator(p, p.nstars, p.gconst, p.mass, p.tdelta, p.c);
  rs.wh = p.method == 1;
  rs.gr = p.gr != 0;
  if (rs.wh) whStartRun(p);
  for (int i = 0; i <= p.nstars; ++i) {
    p.tcntlast[i] = 0;
    p.tlast[i] = 0;
  }
  for (int i = 1; i <= p.nstars; ++i) {
    double dx = p.xt0[i] - p.xt0[0], dy = p.yt0[i] - p.yt0[0], dz = p.zt0[i] - p.zt0[0];
    p.rrt0[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx = p.xt1[i] - p.xt1[0];
    dy = p.yt1[i] - p.yt1[0];
    dz = p.zt1[i] - p.zt1[0];
    p.rrt1[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx = p.xt2[i] - p.xt2[0];
    dy = p.yt2[i] - p.yt2[0];
    dz = p.zt2[i] - p.zt2[0];
    p.rrt2[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  for (int i = 0; i <= p.nstars; ++i) {
    p.rr1max[i] = p.rrt0[i];
    p.rr1min[i] = p.rr1max[i];
  }

  // 9. Step counter and simulated time.
  p.tcnt = 0;
  p.tsim = 0;

  // 10. Resume: the stored state replaces the fresh one, when it is a state of this command
  // that agrees with the records kept.
  if (p.dbload == 1) {
    noteCommandedRun(p, commanded);
    READDB(p);
    if (p.dbdamaged) raiseDamagedSnapshot(p);
    checkBodyCount(p);
    if (p.dbload == 1 && p.dbmethod != (rs.wh ? 1 : 0)) raiseMethodMismatch(p, rs.wh);
    checkSnapshotAgainstCommand(p, commanded);
    const std::string disagreement = snapshotRecordConflict(p);
    if (!disagreement.empty()) raiseDamagedSnapshot(p, disagreement);
    p.resumedStep = p.tcnt;
    p.resumedRevolutions = p.endc[1];
    rs.dispflag = 1;
  }
  // Command execution goes on from the snapshot's step (0 without one): records of later steps
  // are written again by this run, so they go, and so does a torn last record.
  if (p.test == p.choiceexec) cutRecordsAfter(p, p.tcnt);
  if (stopLimitReached(p)) {
    p.files.closeAll();
    return false;
  }
  if (p.dbload == 1) {
    // A stored run that has completed its revolutions ends here. A command without an end
    // condition (-1, run until stopped) always goes on: every count is at or above -1.
    if (p.endmax >= 0 && p.endc[1] >= p.endmax) {
      p.files.closeAll();
      return false;
    }
  }

  // 11. Last yield before the steps; references of the speed factor and of the snapshots.
  runYield(p);
  p.dt = p.tdelta;
  rs.wallref = p.tk->secondsSinceMidnight();
  rs.simref = p.jd0 + p.tlast[1];
  startSnapshotCadence(p, rs);
  return true;
}

namespace {

// What follows the analysis in every step: the snapshot a record asked for, the display
// refresh, the stop and end tests.
bool finishStep(Program& p, RunState& rs) {
  storedOrRaise(p);  // a record that was not stored gets no snapshot: the run ends here
  rs.stepComplete = true;
  if (p.dbsave == 1 && (rs.snapshotDue || p.tcnt >= rs.nextSnapshotLook)) writeDueSnapshot(p, rs);
  storedOrRaise(p);

  // Refresh when the step number is a multiple of the display condition rounded to a long
  // integer (at least 1 here). The next such step is kept, so that the test costs no division
  // per step.
  if (p.dispcond > 0) {
    const Long step = stepNumber(p.tcnt);
    if (rs.dispDivisor == 0 || p.dispcond != rs.dispcondRounded || step > rs.nextRefresh) {
      rs.dispDivisor = modulusOf(p.dispcond);
      rs.dispcondRounded = p.dispcond;
      const Long rest = step % rs.dispDivisor;
      rs.nextRefresh = rest == 0 ? step : step - rest + rs.dispDivisor;
    }
    if (step == rs.nextRefresh) {
      rs.dispflag = 1;
      rs.nextRefresh = step + rs.dispDivisor;
    }
  }
  if (rs.dispflag == 1) {
    rs.pendingReport.show(p);
    refreshDisplay(p, rs.shown);
    // Faults of this pass are the run's own and are reported before the front end runs. They
    // may be faults of the step's analysis as well, so a run they end takes no snapshot.
    rs.stepComplete = false;
    raiseOnFloatingPointFault();
    rs.stepComplete = true;
    rs.dispflag = 0;
    runYield(p);
    if (p.dispcond == -1) runYield(p);
  }

  // The ordinary steps that follow: up to the next refresh, the step markcycle, the next look
  // at the snapshot cadence. Step counts are whole numbers below 2^31 (else every step takes
  // the full pass).
  const double tcnt = p.tcnt;
  const bool plain = p.nstars >= 1 && rs.stopval != 1 &&
                     p.endc[1] != static_cast<double>(p.endmax) && p.printcount >= p.printlines &&
                     !rs.snapshotDue && rs.dispflag != 1 && tcnt >= 0 && tcnt < 2147483647.0 &&
                     static_cast<double>(static_cast<int32_t>(tcnt)) == tcnt;
  double next = tcnt + 1;
  if (plain) {
    next = 2147483647.0;
    if (p.dispcond > 0 && rs.nextRefresh < next) next = static_cast<double>(rs.nextRefresh);
    if (p.markcycle > tcnt && p.markcycle < next) next = p.markcycle;
    if (p.dbsave == 1 && rs.nextSnapshotLook < next) next = rs.nextSnapshotLook;
    if (p.stopAtStep > tcnt && p.stopAtStep < next) next = p.stopAtStep;
  }
  rs.nextEvent = next;
  // The next sample of the planets beyond planet 1: step counts that are multiples of 10.
  rs.nextSampleStep = 0;
  if (plain && p.nstars >= 2) {
    // The multiple of 10 at or below tcnt: a whole-number division on purpose.
    const int32_t sampled = static_cast<int32_t>(tcnt) / 10 * 10;
    rs.nextSampleStep = static_cast<double>(sampled) + 10;
  }
  rs.eventDispcond = p.dispcond;

  if (rs.stopval == 1 || stopLimitReached(p)) return false;
  return p.endc[1] != static_cast<double>(p.endmax);
}

}  // namespace

bool runStep(Program& p, RunState& rs) {
  rs.stepComplete = false;
  p.tcnt = p.tcnt + 1;
  p.tsim = p.tcnt * p.tdelta;
  const TextBox& tstop = p.FormDisplay.Tstop;

  // An ordinary step: planet 1's sample is all there is to do besides the step, unless the
  // sample shows a passage or a node (with the kick-Kepler-kick method: the step and its
  // analysis, unless that finds a passage or a node or the step is markcycle).
  if (p.tcnt < rs.nextEvent && tstop.changes() == rs.tstopChanges &&
      p.dispcond == rs.eventDispcond) {
    if (rs.wh) {
      if (whStepAndAnalyse(p, rs)) return finishStep(p, rs);
      rs.stepComplete = true;
      return true;
    }
    stepEuler(p, rs);
    if (p.tcnt == rs.nextSampleStep) {
      // Planets 2 to 4 (at multiples of 40 all planets) are sampled as well.
      rs.nextSampleStep = p.tcnt + 10;
      if (analyseStep(p, rs)) return finishStep(p, rs);
    } else if (takeSample(p, 1)) {
      analyseAfterSample(p, rs, 1, false);
      return finishStep(p, rs);
    }
    rs.stepComplete = true;
    return true;
  }

  // The stop flag: the number at the start of the Tstop text, parsed only when it changed.
  if (!rs.tstopKnown || tstop.changes() != rs.tstopChanges) {
    rs.tstopValue = Val(tstop.text());
    rs.tstopChanges = tstop.changes();
    rs.tstopKnown = true;
  }
  rs.stopval = rs.tstopValue;

  if (rs.wh) {  // the parameter document's step groups belong to the old step
    whStepAndAnalyse(p, rs);
    return finishStep(p, rs);
  }

  if (p.printcount < p.printlines) {
    WRITEDOC(p);
    storedOrRaise(p);
  }

  stepEuler(p, rs);

  analyseStep(p, rs);
  return finishStep(p, rs);
}

void MAIN(Program& p) {
  p.runErrorNumber = 0;
  p.runErrorMessage.clear();
  p.storeerr = 0;
  p.storewhat.clear();
  p.FormDisplay.load();
  RunState rs;
  SubtestLock lock, documentLock;
  bool stepping = false;  // the steps have begun: an error is placed by its step
  try {
    // A stored command that no run can use is refused before anything is written.
    if (p.test == p.choiceexec) {
      checkCommandOwner(p);
      checkStoredCommand(p);
    } else {
      checkMenuRun(p);
    }
    checkMethodRun(p);
    lockSubtest(p, lock);
    // The parameter document has no sub-test suffix: one run of the folder writes it at a time.
    if (p.printlines > 0)
      documentLock.acquire(p.doclockpath, "the parameter document " + trimmedPath(p.docpath));
    rs.writesStatus = p.test == p.choiceexec;
    rs.statusWallStart = runStatusClock();
    if (runStart(p, rs)) {
      noteRunStatus(p, rs, RunStatusState::Running);
      stepping = true;
      while (runStep(p, rs)) {
      }
      // The end or a stop: command execution stores the state it ended with.
      writeFinalSnapshot(p, rs);
      storedOrRaise(p);
    }
    stepping = false;
    p.files.closeAll();
    noteRunStatus(
        p, rs,
        p.endmax >= 0 && p.endc[1] >= p.endmax ? RunStatusState::Done : RunStatusState::Stopped);
  } catch (const RuntimeError& error) {
    // An error at the end of a complete step (a display pass) leaves a state that a resumed run
    // can go on from: command execution stores it. Never after a record or a snapshot that was
    // not written, nor after an arithmetic fault; a snapshot that fails here leaves the one
    // before, and the error that ended the run is the one to report.
    if (stepping) {
      try {
        writeFinalSnapshot(p, rs);
      } catch (const RuntimeError&) {
      }
    }
    // Close every slot.
    try {
      p.files.closeAll();
    } catch (const RuntimeError&) {
    }
    clearFloatingPointFaults();
    p.runErrorNumber = error.number();
    p.runErrorMessage = runtimeErrorMessage(error);
    if (stepping) p.runErrorMessage += whereInRun(p, rs);
    p.tk->message(p.runErrorMessage);
    noteRunStatus(p, rs, RunStatusState::Failed, p.runErrorNumber, p.runErrorMessage);
  }
  // The reports of the passages after the last refresh reach the display boxes as well.
  rs.pendingReport.show(p);
  p.logFile.close();
  p.storeerr = 0;
  p.storewhat.clear();
}

}  // namespace travek5
