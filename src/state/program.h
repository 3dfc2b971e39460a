#pragma once
// The program's module-level state: one aggregate, owned by the entry point and passed by
// reference to every procedure. Members are grouped by concern in plain structs; Program
// inherits them all so that procedures use the plain names (p.tdelta, p.rr1max[i], p.dx(i, j)).
// The integrator's own storage is in state/integrator_state.h; its set-up and step in sim/.
// Two Program objects never share anything.
#include <cstdint>
#include <string>

#include "platform/fileslots.h"
#include "platform/toolkit.h"
#include "state/forms.h"
#include "state/integrator_state.h"

namespace travek5 {

using Integer = int16_t;  // the old platform's 16-bit whole number
using Long = int32_t;
using Single = float;

// Run parameters in their three layers (standard, menu, run value) and the run-wide choices.
struct RunParameters {
  // Standard values (set by SETSTANDARD).
  double stdtdelta = 0, stdc = 0, stdec = 0, stdphi = 0, stdv = 0, stddispcond = 0, stdsavecond = 0,
         stdend = 0, stdprintlines = 0, stdplanet = 0;
  Integer stdsubtest = 0;
  std::string stddirname;
  // Menu values.
  std::string dirname;
  double menuc = 0, menutdelta = 0, menuec = 0, menuv = 0, menuphi = 0, menudispcond = 0,
         menusavecond = 0, menuend = 0, menuplanet = 0;
  Integer menutest = 0;
  Integer subtest = 0;
  double printlines = 0;
  // Run values.
  double c = 0, tdelta = 0, ec = 0, v = 0, phi = 0, dispcond = 0, savecond = 0;
  Integer endmax = 0;
  double star2 = 0;
  // Test in effect and the named main-menu lines.
  Integer test = 0;
  Integer choiceseven = 0, choicefigures = 0, choicecreate = 0, choiceview = 0, choiceexec = 0,
          choiceresults = 0;
  std::string title, progname, ephemname;
  // The folder SETSTANDARD uses as the standard directory: the per-user data folder of this
  // system, always ending with the path separator. Set by the entry point before STARTUP.
  std::string standardDirectory;
};

// Body constants: names, masses, mean distances, the gravitational constant.
struct BodyConstants {
  std::string planetname[kBodySlots];
  double mass[kBodySlots] = {};
  double meandist[kBodySlots] = {};
  double gconst = 0;
};

// Revolution analysis, per body.
struct AnalysisTables {
  double rrt0[kBodySlots] = {}, rrt1[kBodySlots] = {}, rrt2[kBodySlots] = {}, rrt3[kBodySlots] = {};
  double rr1max[kBodySlots] = {}, rr1min[kBodySlots] = {};
  double ecc[kBodySlots] = {};
  double endc[kBodySlots] = {};
  double firstrev[kBodySlots] = {};
  double tlast[kBodySlots] = {};
  double tcntlast[kBodySlots] = {};
  Integer lastkind[kBodySlots] = {};
  double omega[kBodySlots] = {};
  double incl[kBodySlots] = {};
  double phiend[kBodySlots] = {};
};

// Apsidal report of the body report procedure, per body, and its single values.
struct ReportTables {
  double hoek03[kBodySlots] = {}, hoekprev[kBodySlots] = {}, hoeki[kBodySlots] = {};
  double hoekrate[kBodySlots] = {}, hoek23[kBodySlots] = {};
  double tt103[kBodySlots] = {}, ttprev[kBodySlots] = {}, tt103i[kBodySlots] = {};
  double nodelong[kBodySlots] = {};
  double hoekt0 = 0, hoekt1 = 0, hoekt2 = 0;
  double dmaxsq = 0, fitvalue = 0, fitrate = 0;
  // Regression storage, shared by all bodies.
  Single degree = 0;
  double sumx[15] = {}, sumxy[8] = {}, normmat[8][8] = {}, normrhs[8] = {};
  double lastangle = 0;  // result of the latest angle computation
};

// Run-wide values: body count, step counter and time, start epoch, date fields, speed factor.
struct RunClock {
  Integer nstars = 0;
  double tcnt = 0, tsim = 0;
  double markcycle = 0;
  double jd0 = 0;
  double year = 0;
  Integer month = 0, day = 0, hour = 0, minute = 0, sec = 0;
  Single factor = 0;
};

// Orbit plot frame.
struct PlotFrame {
  double plotw = 0, ploth = 0, plotcx = 0, plotcy = 0, xscale = 0, yscale = 0;
  Single zoom = 0;
};

// Base names and paths of every file.
struct FileNames {
  std::string cmname, ouname, docname, dbname;
  std::string cmpath, oupath, docpath, dbpath;  // blank-padded
  std::string txpath, ephempath;
  // Lock file of the sub test (progname.LK plus the command file's suffix): held by the one
  // process that runs, executes or creates the sub test.
  std::string lockpath;
};

// The stored command (a single slot) and its tag.
struct Command {
  double Test = 0, phi = 0, v = 0, end = 0, tdelta = 0, c = 0, dispcond = 0, save = 0, ec = 0,
         spec = 0;
};

// The 188-byte revolution record buffer, field by field.
struct RevolutionRecord {
  Integer pl = 0;
  double tcnt = 0;
  Long endc = 0;
  Single tdelta = 0, phi = 0;
  Integer v = 0;
  Single c = 0;
  double tsim = 0;
  double xt0s = 0, xt1s = 0, xt2s = 0, xt0p = 0, xt1p = 0, xt2p = 0;  // s: body 0, p: body pl
  double yt0s = 0, yt1s = 0, yt2s = 0, yt0p = 0, yt1p = 0, yt2p = 0;
  double zt0s = 0, zt1s = 0, zt2s = 0, zt0p = 0, zt1p = 0, zt2p = 0;
};

// File slots and the state of the file procedures.
struct FileState {
  FileSlots files;
  Integer fileerr = 0;
  double recno = 0, nrec = 0;
  Integer pl = 0;
  double dbsave = 0, dbload = 0;
  // Set by READDB when the results database holds data it cannot restore (cut off, garbage or
  // unreadable): the run must not start afresh over it. WRITEDB refuses to replace it.
  bool dbdamaged = false;
  // A record, snapshot or document write that did not reach its file: the error number (0:
  // none) and a text naming the file. The run driver ends the run on it (see storedOrRaise).
  int storeerr = 0;
  std::string storewhat;
  double printcount = 0;
  RevolutionRecord ourec;
  Integer dbhead[11] = {};
  double dbbuf[58] = {};
};

// Menu state that is not a parameter.
struct MenuState {
  Command cmd;
  Integer cmdtag = 0;
  Integer icom = 0;  // chosen figure number
};

// Outcome of the last run, for the front ends: 0 when it ended normally, else the number of
// the run-time error that ended it, with its message.
struct RunOutcome {
  int runErrorNumber = 0;
  std::string runErrorMessage;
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
                 Forms {
  explicit Program(Toolkit& toolkit) : tk(&toolkit) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  Toolkit* tk;
};

}  // namespace travek5
