// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's module-level state: one aggregate, owned by the entry point and passed by
// reference to every procedure. Members are grouped by concern in plain structs; Program
// inherits them all so that procedures use the plain names (p.tdelta, p.rr1max[i], p.dx(i, j)).
// The integrator's own storage is in state/integrator_state.h; its set-up and step in sim/.
// Two Program objects never share anything.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/convert.h"
#include "platform/fileslots.h"
#include "platform/toolkit.h"
#include "state/forms.h"
#include "state/integrator_state.h"
#include "state/wh_state.h"

namespace travek5 {

using Integer = int16_t;  // the old platform's 16-bit whole number
using Long = int32_t;
using Single = float;

// Run parameters in their three layers (standard, menu, run value) and the run-wide choices.
// The standard values are set by SETSTANDARD, the menu values by the parameter menu (and reset
// to the standard values by SETSTANDARD), the run values by INITIALISE from the menu values or
// the executed command. All start at 0 (texts empty) until set.
struct RunParameters {
  // Standard values.
  double stdtdelta = 0;      // time step, s
  double stdc = 0;           // speed of gravity, km/s
  double stdec = 0;          // eccentricity of the synthetic orbit of tests 3 to 7
  double stdphi = 0;         // direction of the drift of the whole system, degrees from +x
  double stdv = 0;           // speed of that drift, km/s
  double stddispcond = 0;    // display refresh every this many steps
  double stdsavecond = 0;    // revolution record every this many revolutions of body 1 (0: none)
  double stdend = 0;         // revolutions of body 1 that end the run (-1: until stopped)
  double stdprintlines = 0;  // step groups written to the parameter document
  double stdplanet = 0;      // body that tests 1 and 2 add (10: the galaxy)
  Integer stdsubtest = 0;    // sub test
  double stdmethod = 0;      // integration method: 0 euler (the old step), 1 wh (kick-Kepler-kick)
  double stdgr = 0;          // post-Newtonian term of body 0's field: 0 off, 1 on
  std::string stddirname;    // working directory, ending with the path separator
  // Menu values (same meanings and units).
  std::string dirname;      // working directory; prefixed to every file name as typed
  double menuc = 0;         // speed of gravity, km/s
  double menutdelta = 0;    // time step, s
  double menuec = 0;        // eccentricity of the synthetic orbit
  double menuv = 0;         // drift speed, km/s
  double menuphi = 0;       // drift direction, degrees
  double menudispcond = 0;  // display refresh interval, steps
  double menusavecond = 0;  // revolution record interval, revolutions of body 1
  double menuend = 0;       // end condition, revolutions of body 1
  double menuplanet = 0;    // planet choice of tests 1 and 2
  Integer menutest = 0;     // test number of the command being composed
  Integer subtest = 0;      // sub test (menu and run value): suffix of the file names
  double printlines = 0;    // step groups for the parameter document (menu and run value)
  double menumethod = 0;    // integration method
  double menugr = 0;        // post-Newtonian term of body 0's field
  // Run values: what the simulation reads.
  double c = 0;         // speed of gravity, km/s (0: instantaneous)
  double tdelta = 0;    // time step, s
  double ec = 0;        // eccentricity of the synthetic orbit
  double v = 0;         // drift speed, km/s
  double phi = 0;       // drift direction, degrees from +x towards +y
  double dispcond = 0;  // display refresh interval, steps
  double savecond = 0;  // revolution record interval, revolutions of body 1 (0: none)
  Integer endmax = 0;   // revolutions of body 1 that end the run; -1 runs until stopped
  double star2 = 0;     // planet choice: the body tests 1 and 2 add (10: the galaxy)
  double method = 0;    // integration method: 0 euler (the old step), 1 wh (kick-Kepler-kick)
  double gr = 0;        // post-Newtonian term of body 0's field: 0 off, 1 on
  // Test in effect and the named main-menu lines.
  Integer test = 0;           // main-menu line in effect: 1 to 7 simulate, 11 executes commands
  Integer choiceseven = 0;    // 7, "Sun and seven planets"
  Integer choicefigures = 0;  // 8, figure selection menu
  Integer choicecreate = 0;   // 9, command creation
  Integer choiceview = 0;     // 10, view commands
  Integer choiceexec = 0;     // 11, command execution
  Integer choiceresults = 0;  // 12, view results
  std::string title;          // title line of the forms
  std::string progname;       // program name: the base of every output file name
  std::string ephemname;      // file name of the start ephemeris
  // The folder SETSTANDARD uses as the standard directory: the per-user data folder of this
  // system, always ending with the path separator. Set by the entry point before STARTUP.
  std::string standardDirectory;
};

// Body constants: names, masses, mean distances, the gravitational constant. Body 0 is the Sun,
// 1 to 9 the planets in order of distance, 10 the galaxy.
struct BodyConstants {
  std::string planetname[kBodySlots];  // name with a leading blank; entry 9 empty
  double mass[kBodySlots] = {};        // mass, kg
  double meandist[kBodySlots] = {};    // mean distance from the Sun (semi-major axis), km
  double gconst = 0;                   // gravitational constant, km^3 kg^-1 s^-2 (6.672E-20)
};

// Revolution analysis, per body. Passages are extremes of the distance from body 0.
struct AnalysisTables {
  double rrt0[kBodySlots] = {};       // latest distance sample from body 0, km
  double rrt1[kBodySlots] = {};       // the sample before it, km
  double rrt2[kBodySlots] = {};       // two samples back, km
  double rrt3[kBodySlots] = {};       // three samples back, km
  double rr1max[kBodySlots] = {};     // aphelion distance, km (refined by the body report)
  double rr1min[kBodySlots] = {};     // perihelion distance, km (refined by the body report)
  double ecc[kBodySlots] = {};        // eccentricity (rr1max - rr1min) / (rr1max + rr1min)
  double endc[kBodySlots] = {};       // revolutions completed: aphelia after the first
  double firstrev[kBodySlots] = {};   // 1 until the body's first aphelion of the run, then 0
  double tlast[kBodySlots] = {};      // simulated time of the last recognised passage, s
  double tcntlast[kBodySlots] = {};   // step number of the last recognised passage
  Integer lastkind[kBodySlots] = {};  // last passage: 1 aphelion, 0 perihelion
  double omega[kBodySlots] = {};      // longitude of the ascending node, radians (0: not found)
  double incl[kBodySlots] = {};       // inclination, radians
  double phiend[kBodySlots] = {};     // longitude of the body at step markcycle, degrees
};

// The body report's tables, per body, and its single values. Longitudes "in the orbital plane"
// are measured from the node line nodelong within the body's own orbital plane.
struct ReportTables {
  double hoek03[kBodySlots] = {};    // longitude of the latest aphelion in the orbital plane, deg
  double hoekprev[kBodySlots] = {};  // hoek03 of the previous aphelion, degrees
  double hoeki[kBodySlots] = {};     // hoek03 of the first aphelion of the run, degrees
  double hoekrate[kBodySlots] = {};  // turning rate of the aphelion since the first, deg/century
  double hoek23[kBodySlots] = {};    // the same rate, arcseconds per century (hoekrate * 3600)
  double tt103[kBodySlots] = {};     // simulated time of the latest aphelion, s
  double ttprev[kBodySlots] = {};    // tt103 of the previous aphelion, s
  double tt103i[kBodySlots] = {};    // simulated time of the first aphelion of the run, s
  double nodelong[kBodySlots] = {};  // node direction fixed at the first aphelion, radians
  double hoekt0 = 0;                 // orbital-plane longitude of the reported body now, degrees
  double hoekt1 = 0;                 // the same one step back, degrees
  double hoekt2 = 0;                 // the same two steps back, degrees
  double dmaxsq = 0;                 // squared extreme distance of the latest report, km^2
  double fitvalue = 0;  // least-squares advance of the aphelion at the latest revolution, deg
  double fitrate = 0;   // least-squares turning rate, arcseconds per century
  // Regression storage, shared by all bodies and all calls.
  Single degree = 0;          // degree of the fitted polynomial (1)
  double sumx[15] = {};       // sums of the powers 0 to 14 of the abscissa (revolution number)
  double sumxy[8] = {};       // sums of the powers 0 to 7 of the abscissa times the value
  double normmat[8][8] = {};  // normal-equation matrix
  double normrhs[8] = {};     // right-hand side of the normal equations, then the coefficients
  double lastangle = 0;       // result of the latest angle computation, radians
};

// Run-wide values: body count, step counter and time, start epoch, date fields, speed factor.
struct RunClock {
  Integer nstars = 0;    // bodies after INITIALISE; during a run the index of the last body
  double tcnt = 0;       // step counter of the run
  double tsim = 0;       // simulated time, s: tcnt * tdelta
  double markcycle = 0;  // the step whose longitudes phiend records: Int(962884800 / tdelta)
  double jd0 = 0;        // start epoch, Julian day (simulated time 0)
  // Date fields of the latest date conversion.
  double year = 0;
  Integer month = 0, day = 0, hour = 0, minute = 0, sec = 0;
  Single factor = 0;  // speed factor: simulated years per two minutes of wall time
};

// Orbit plot frame: a position (p, q) in km is drawn at
// (p * xscale * zoom + plotcx, plotcy - q * yscale) in the orbit picture.
struct PlotFrame {
  double plotw = 0;   // width of the orbit picture box, twips
  double ploth = 0;   // height of the orbit picture box, twips
  double plotcx = 0;  // plot centre, plotw / 2
  double plotcy = 0;  // plot centre, ploth / 2
  double xscale = 0;  // picture units per km along x
  double yscale = 0;  // picture units per km along y
  Single zoom = 0;    // extra factor on plotted x values (1)
};

// Base names and paths of every file.
struct FileNames {
  std::string cmname;   // command file, progname & ".CM1"
  std::string ouname;   // revolution records, progname & ".OU1"
  std::string docname;  // parameter document, progname & ".DOC"
  std::string dbname;   // results database, progname & ".DB1"
  // Full paths of the sub test's files: directory, program name, extension with the sub test's
  // suffix character; blank-padded to their fixed lengths.
  std::string cmpath, oupath, docpath, dbpath;
  // The command's side file (progname.CX plus the command file's suffix): the values of the
  // parameters the command file has no field for; absent when they all have their standard.
  std::string cxpath;
  std::string txpath;     // run text log
  std::string ephempath;  // start ephemeris
  // Lock file of the sub test (progname.LK plus the command file's suffix): held by the one
  // process that runs, executes or creates the sub test.
  std::string lockpath;
  // Lock file of the files every sub test of the folder writes (progname.LKDOC: a suffix of
  // three letters, which no sub test's one-character suffix gives): held by a run that writes
  // the parameter document, so that two runs never write it together.
  std::string doclockpath;
};

// The stored command: one parameter set for one run (fields as in the command file).
struct Command {
  double Test = 0;      // test number to run
  double phi = 0;       // drift direction, degrees
  double v = 0;         // drift speed, km/s
  double end = 0;       // end condition, revolutions of body 1 (-1: until stopped)
  double tdelta = 0;    // time step, s
  double c = 0;         // speed of gravity, km/s
  double dispcond = 0;  // display refresh interval, steps
  double save = 0;      // revolution record interval, revolutions of body 1
  double ec = 0;        // eccentricity of the synthetic orbit
  double spec = 0;      // a further number carried with the command; nothing uses it
  // Kept in the command's side file (the command file has no field for it).
  double method = 0;  // integration method: 0 euler, 1 wh
  double gr = 0;      // post-Newtonian term of body 0's field: 0 off, 1 on
};

// The 188-byte revolution record buffer, field by field.
struct RevolutionRecord {
  Integer pl = 0;     // body number
  double tcnt = 0;    // step counter
  Long endc = 0;      // revolutions completed by body pl, rounded
  Single tdelta = 0;  // time step, s
  Single phi = 0;     // drift direction, degrees
  Integer v = 0;      // drift speed, km/s, rounded
  Single c = 0;       // speed of gravity, km/s
  double tsim = 0;    // simulated time, s
  // Positions, km, now (t0) and one (t1) and two (t2) steps back; s: body 0, p: body pl.
  double xt0s = 0, xt1s = 0, xt2s = 0, xt0p = 0, xt1p = 0, xt2p = 0;
  double yt0s = 0, yt1s = 0, yt2s = 0, yt0p = 0, yt1p = 0, yt2p = 0;
  double zt0s = 0, zt1s = 0, zt2s = 0, zt0p = 0, zt1p = 0, zt2p = 0;
};

// File slots and the state of the file procedures.
struct FileState {
  FileSlots files;
  AppendFile logFile;   // the run text log, kept open between its lines
  Integer fileerr = 0;  // error number of the last failed step of a file procedure, 0: none
  double recno = 0;     // last revolution record written or read (from 1); 0: file not open
  double nrec = 0;      // whole records in the record file when READOU opened it
  Integer pl = 0;       // body number of the current revolution record
  double dbsave = 0;    // 1: the run writes results snapshots (command execution)
  double dbload = 0;    // 1: the run continues from the results database's snapshot
  // Command execution's snapshot cadence: the least wall time between two snapshots, s (a steady
  // clock, which no result depends on); 0 or less: a snapshot after every step that wrote a
  // revolution record. Besides these a run takes one when it ends or stops. The programs keep
  // 1 s; tests set 0 to have a snapshot at a particular record.
  double snapshotInterval = 1;
  // Set by READDB when the results database holds data it cannot restore (cut off, garbage or
  // unreadable): the run must not start afresh over it. WRITEDB refuses to replace it.
  bool dbdamaged = false;
  // The method of the run READDB restored: 0 euler, 1 wh (a snapshot with the `wh` section).
  double dbmethod = 0;
  // A record, snapshot or document write that did not reach its file: the error number (0:
  // none) and a text naming the file. The run driver ends the run on it (see storedOrRaise).
  int storeerr = 0;
  std::string storewhat;
  double printcount = 0;  // step groups written to the parameter document in this run
  RevolutionRecord ourec;
  Integer dbhead[11] = {};  // header integers of the results database (slots 0 to 6 used)
  double dbbuf[58] = {};    // transfer buffer of the results database: header reals, body blocks
};

// Menu state that is not a parameter.
struct MenuState {
  Command cmd;
  Integer cmdtag = 0;  // tag number of the command file (14 from command creation)
  // Sub tests whose command-file suffixes are equal (1 to 9 and 21 to 29) share their command and
  // record files. The file's first field names the sub test that wrote it, which owns both files.
  // READCOM keeps the sub test selected when it read the file and the one the file names (into
  // which it sets subtest, as it always did); -1 before the first read.
  Integer cmdselected = -1;
  Integer cmdowner = -1;
  Integer icom = 0;  // chosen figure number
};

// Outcome of the last run, for the front ends: 0 when it ended normally, else the number of
// the run-time error that ended it, with its message.
struct RunOutcome {
  int runErrorNumber = 0;
  std::string runErrorMessage;
  // Command execution that went on from a snapshot: its step and body 1's revolutions there
  // (-1 and 0 for a fresh start).
  double resumedStep = -1;
  double resumedRevolutions = 0;
};

// A front end's limits on the runs it starts (the Python module's run(steps=, revolutions=)):
// a run stops at the end of step stopAtStep, or at the end of the step that brings body 1's
// revolution count to stopAtRevolutions (the step of that revolution's record), and stores its
// stop snapshot as after a Stop request; a run resumed at or past a limit takes no step.
// -1: no limit.
struct RunStopLimits {
  double stopAtStep = -1;
  double stopAtRevolutions = -1;
};

// The kick-Kepler-kick method's state, made by a run that uses it (method 1), else empty.
struct MethodState {
  std::unique_ptr<WhState> wh;
};

struct Program : RunParameters,
                 BodyConstants,
                 IntegratorState,
                 AnalysisTables,
                 ReportTables,
                 RunClock,
                 PlotFrame,
                 FileNames,
                 FileState,
                 MenuState,
                 RunOutcome,
                 RunStopLimits,
                 MethodState,
                 Forms {
  explicit Program(Toolkit& toolkit) : tk(&toolkit) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  Toolkit* tk;
};

// Index into the body tables (0 to 10) of a planet choice, or nothing when it rounds outside.
inline std::optional<int> bodyIndex(double v) {
  const std::optional<Integer> k = wholeNumber(v);
  if (!k || *k < 0 || *k >= kBodySlots) return std::nullopt;
  return *k;
}

}  // namespace travek5
