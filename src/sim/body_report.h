// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The body report of an aphelion or perihelion passage, in three pieces: the arithmetic
// (computeBodyReport: the refined extreme distance, the longitude and time of an aphelion in
// the body's own orbital plane, the turning rates of the line of apsides and the least-squares
// advance), the display boxes (showBodyReport), and the figure points, which the figures layer
// draws (plotBodyReport in figures/figures.h). PRINTDATA calls them in that order.
//
// A rate over a time span of zero (two aphelia at one time, a report at simulated time 0) or a
// fit whose normal equations are singular cannot be formed; such a rate reads 0.
#include "files/files.h"
#include "state/program.h"

namespace travek5 {

// What one passage gives, beside what the report keeps for the next passage in the program's
// report tables (hoek03, tt103, hoeki, tt103i, hoekprev, ttprev, hoekrate, hoek23, nodelong,
// rr1max, rr1min, firstrev) and single values (hoekt0 to hoekt2, dmaxsq, fitvalue, fitrate).
struct PassageReport {
  int body = 0;      // body index, 1 to 10
  Integer kind = 0;  // 1: aphelion, 0: perihelion
  // Squared distance from the Sun now, one and two steps back, km^2.
  double s0 = 0, s1 = 0, s2 = 0;
  double stepsBack = 0;  // the extreme lies this many time steps before now
  double distance = 0;   // refined aphelion (rr1max) or perihelion (rr1min) distance, km
  // At an aphelion only (0 at a perihelion):
  double longitude = 0;    // hoek03: longitude of the aphelion in the orbital plane, degrees
  double time = 0;         // tt103: simulated time of the aphelion, s
  double advance = 0;      // hoek03 - hoeki: turn of the apsides since the first aphelion, deg
  double rate = 0;         // hoekrate: that turn per century, degrees/century
  double lastAdvance = 0;  // p03: turn over the last revolution, degrees
  double lastRate = 0;     // p03rate: that turn per century, degrees/century
  double fitAdvance = 0;   // fitvalue: least-squares advance at this revolution, degrees
  double fitRate = 0;      // fitdeg: least-squares rate, degrees/century (fitrate in arcsec)
};

// Where the node line that the in-plane longitude is counted from is taken at the first
// aphelion: from the absolute positions seen from the frame's origin, as the old program takes
// it (the display boxes, the run log and the figure view), or from the positions relative to
// the Sun. The two agree while the system stays near the origin; a drifting system carries the
// Sun away from the origin and the origin's node line away from the orbit's real node, which
// flattens the in-plane angle and so changes the turn rate of the origin-node angle.
enum class NodeFrame { origin, sun };

// What the body report reads and writes, apart from a program: a revolution record stored as
// body tables (storeRecord), the first-aphelion marks and extreme distances it refines, and its
// report tables. A fresh one starts a run (firstrev 1 for the body reported).
struct PassageTables : RecordTables, ReportTables {
  double firstrev[kBodySlots] = {};  // 1 until the body's first aphelion of the run, then 0
  double rr1max[kBodySlots] = {};    // aphelion distance, km
  double rr1min[kBodySlots] = {};    // perihelion distance, km
};

// The arithmetic of the body report of body i at a passage of the given kind: reads the
// positions of body i and of the Sun (body 0) now and one and two steps back (xt0 to zt2),
// tsim, tdelta and endc(i), and updates the report tables; touches no form and no file. On a
// program (PRINTDATA's way) or on PassageTables holding a stored revolution record (after
// storeRecord; the analysis of stored records reads a file without a program): the same
// arithmetic, bit for bit. A body outside 0 to 10 is run-time error 9.
PassageReport computeBodyReport(Program& p, int i, Integer kind,
                                NodeFrame frame = NodeFrame::origin);
PassageReport computeBodyReport(PassageTables& t, int i, Integer kind,
                                NodeFrame frame = NodeFrame::origin);

// Writes an aphelion's report into the display boxes Trij29(0 to 3) and, for body 1,
// Trij30(0 to 27).
void showBodyReport(Program& p, const PassageReport& r);

// What an aphelion's report shows in the display boxes: the report and the program's values
// the boxes are formed from, as they were at the passage.
struct ShownBodyReport {
  PassageReport report;
  double tsim = 0, tcnt = 0, tdelta = 0, dmaxsq = 0;       // s, steps, s, km^2
  double hoekt0 = 0, hoekt1 = 0, hoekt2 = 0;               // in-plane longitudes, degrees
  double tt103 = 0, tt103i = 0;                            // body 1's aphelion times, s
  double hoek03 = 0, hoeki = 0, hoekrate = 0, hoek23 = 0;  // body 1's tables
};

// The display boxes of the reports since the last refresh, formed only at the refresh (the
// `wh` method's runs, whose passages come every few dozen steps): at the refresh the boxes get
// the texts the latest report and the latest report of body 1 would have written.
struct PendingBodyReport {
  void keep(const Program& p, const PassageReport& r);
  // Writes the kept reports into the boxes and forgets them; nothing when none is kept.
  void show(Program& p);

  ShownBodyReport latest, bodyOne;
  bool hasLatest = false, hasBodyOne = false;
};

// Draws the figure points of a passage and writes the figure's value boxes (figure mode).
using FigurePoints = void (*)(Program& p, const PassageReport& r);

// The body report of body i. mode 0: the display boxes; 1: figure points, drawn by `plot`
// (the figures layer passes plotBodyReport; without it nothing is drawn), and the program ends
// when the picture has no width or the menu time step is 0; any other mode: the tables only.
// A perihelion (kind 0) only refines rr1min(i).
void PRINTDATA(Program& p, Integer i, Integer mode, double spare, Integer kind,
               FigurePoints plot = nullptr);

// Longitude in the orbital plane of body i, radians, from the node line nodelong(i); sq is the
// squared distance from body 0, km^2. X, Y, Z are position tables indexed by body.
double ORBITANGLE(ReportTables& p, int i, const double* X, const double* Y, const double* Z,
                  double& sq);
// One point (revolution endc(i) - 1, y) of the least-squares line of body i; fitvalue is the
// line's value at that revolution.
void REGRESS(Program& p, double y, int i);
// Solves the normal equations normmat * a = normrhs in place (Gauss-Jordan); singular: all 0.
void SOLVE(ReportTables& p);

}  // namespace travek5
