// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The apsides of one body, revolution by revolution, from the stored revolution records: the
// tidy, machine-readable form of what the figure view plots.
//
// apsidesOf() is arithmetic on records alone (no form, no file, no caller's program state: the
// body report's tables it needs live in a program of its own), so every front end (the command
// line, the chart view, the sweep collector) gets the same numbers.
// Three angles are measured:
//
//  - the apsidal angle: the aphelion longitude measured in the body's own orbital plane from
//    the node line fixed at its first aphelion, refined from the record's three positions by
//    the parabola through the three squared distances, by the body report's arithmetic
//    (computeBodyReport). The node line is taken from the positions relative to the Sun
//    (NodeFrame::sun), so the angle describes the orbit whatever the drift of the system;
//  - the origin-node apsidal angle: the same with the node line taken from the absolute
//    positions seen from the frame's origin, as the old program takes it: the angle of the
//    figure view, the display form and the run log, bit for bit. A drifting system carries the
//    Sun away from the origin, the node line away from the orbit's real node and this angle's
//    turn rate away from the orbit's, even with instantaneous gravity;
//  - varpi = Omega + omega: the classical longitude of perihelion of the osculating
//    heliocentric Kepler orbit at the refined aphelion time: position and velocity relative to
//    the Sun from the parabola through the record's three positions, taken at the same
//    fraction of a step as the apsidal angle's refinement, and GM = G (m0 + m_body); Omega is
//    measured in the reference plane (x-y plane) of the ephemeris frame from +x. This is the
//    angle published secular rates refer to; besides the in-plane turn it follows the turn of
//    the orbital plane, by (1 - cos i) dOmega/dt.
//
// Turns are unwrapped across whole turns (360 degrees), except the origin-node turn and
// rate since the first aphelion, which are the body report's own.
//
// Rates are in arcseconds per Julian century (3.15576E+9 s). The rates are the slopes of an
// ordinary least-squares line through (time, turn) of every revolution so far. The summary's
// error of a rate is the batch-means error (see RateEstimate), whose coverage the physics
// tests show; the least-squares standard error, which takes the residuals as independent
// (they are not: the perturbing bodies make them periodic), is kept beside it. The per-row
// running rates carry the least-squares error.
#include <string>
#include <vector>

#include "platform/result.h"
#include "state/program.h"

namespace travek5 {

// What the analysis needs besides the records.
struct ApsidesInput {
  int body = 1;            // the body whose records are analysed, 1 to 10
  double gm = 0;           // km^3/s^2, G (m0 + m_body); 0 or less: no osculating elements (NaN)
  double jd0 = 2440400.5;  // Julian day of simulated time 0 (dates of the aphelia)
  // Time step used for the velocity, s, where a record's single precision time step is its
  // rounding; 0, or a record of another time step: the record's.
  double tdelta = 0;
  // Orbital period of the slowest body of the run, s (0: unknown; the body's own period from
  // its records is used): a run spanning fewer than kShortRunPeriods of it is a short run.
  double slowestPeriod = 0;
};

// One revolution record of the body.
struct ApsidesRow {
  long record = 0;          // record number in the record file, from 1
  int run = 1;              // 1 + the number of restarts (step count going back) before it
  long revolution = 0;      // endc of the body
  double steps = 0;         // tcnt
  double tsim = 0;          // simulated time of the latest position, s
  double years = 0;         // tsim / kSecondsPerJulianYear (state/units.h)
  double aphelionTime = 0;  // tt103: refined time of the aphelion, s
  // Calendar date of the aphelion (jd0 + aphelionTime), as the run log writes dates.
  int day = 0, month = 0, hour = 0, minute = 0, sec = 0;
  double year = 0;
  double aphelion = 0;       // rr1max: refined aphelion distance, km
  double perihelion = 0;     // a (1 - e) of the osculating orbit, km
  double eccentricity = 0;   // of the osculating orbit
  double semiMajorAxis = 0;  // of the osculating orbit, km
  double inclination = 0;    // of the osculating orbit to the x-y plane, degrees
  double node = 0;           // Omega, longitude of the ascending node, degrees
  // Sun-frame node: aphelion longitude in the orbital plane, degrees in [0, 360).
  double apsidalAngle = 0;
  double turn = 0;            // its turn since the first aphelion, arcsec (unwrapped)
  double rateSinceFirst = 0;  // turn / time since the first aphelion, arcsec/cy
  // fitrate: the figure view's fitted rate (origin-node angle), the fitted turn at this
  // revolution (least-squares line against the revolution count) over the simulated time,
  // arcsec/cy.
  double fitRate = 0;
  // Least-squares slope of the turn against the aphelion time, all revolutions of the run up
  // to this one, and its least-squares standard error (NaN with fewer than 2 or 3 points),
  // arcsec/cy.
  double lsqRate = 0, lsqRateStderr = 0;
  double varpi = 0;      // Omega + omega at the refined aphelion time, degrees in [0, 360)
  double varpiTurn = 0;  // its turn since the first record of the run, arcsec (unwrapped)
  double varpiLsqRate = 0, varpiLsqRateStderr = 0;  // arcsec/cy, as lsqRate
  // The origin-node angle, the body report's values as the old program has them: hoek03,
  // hoek03 - hoeki (arcsec, not unwrapped), hoek23, and the least-squares rate of its turn
  // (unwrapped) with its least-squares standard error.
  double originNodeApsidalAngle = 0, originNodeTurn = 0, originNodeRateSinceFirst = 0;
  double originNodeLsqRate = 0, originNodeLsqRateStderr = 0;
};

// A least-squares line y = a + b t and the standard error of its slope.
struct SlopeFit {
  long points = 0;
  double slope = 0;          // NaN with fewer than 2 points
  double standardError = 0;  // of the slope; NaN with fewer than 3 points
  double intercept = 0;      // a: the line's value at t = 0; NaN with fewer than 2 points
};

// The one least-squares line of the apsides, their summaries and the charts, kept up to date
// point by point from mean-centred sums (so a fit of every prefix of the records costs one
// pass). Points that are not finite are left out.
class LineFit {
 public:
  void add(double t, double y);
  SlopeFit fit() const;

 private:
  long n_ = 0;
  double mt_ = 0, my_ = 0, stt_ = 0, sty_ = 0, syy_ = 0;
};

// A rate with its errors: the least-squares slope through the points and two standard errors.
// The batch-means error: the points, in time order, are cut into kBatchWindows consecutive
// windows of (as nearly as possible) equal numbers of points, and each window's own
// least-squares slope is taken. Residuals that are correlated over times short against a
// window leave a slope error that falls as span^-3/2, so the spread (sample standard
// deviation) of the windows' slopes, each departure from their mean scaled by
// (window span / whole span)^kBatchSpanPower, is the error of the whole span's slope. Against
// the scatter of the rates of independent windows of the same length (the physics tests)
// it is honest within a factor of 1.3 where the least-squares error is off by 2 to 2.5. NaN
// with fewer than kBatchWindows windows of 3 points.
struct RateEstimate {
  long points = 0;
  double slope = 0;             // arcsec/cy; NaN with fewer than 2 points
  double standardError = 0;     // batch-means error (the headline error)
  double olsStandardError = 0;  // ordinary least-squares standard error of the slope
};
constexpr int kBatchWindows = 5;
constexpr double kBatchSpanPower = 1.5;
// A run shorter than this many periods of its slowest body gives no honest error.
constexpr double kShortRunPeriods = 3;
constexpr const char* kRateErrorMethod = "batch_means";

RateEstimate rateEstimate(const std::vector<double>& t, const std::vector<double>& y);

// What the headline apsidal angle of the new outputs is, for their JSON.
constexpr const char* kAngleName = "sun_frame_node";
constexpr const char* kAngleDefinition =
    "apsidal angle: aphelion longitude in the body's orbital plane, counted from the node line "
    "taken at the first aphelion from the positions relative to the Sun; origin_node_ fields: "
    "the same angle counted from the old program's node line, taken from the absolute "
    "positions seen from the frame's origin, which depends on the drift of the system";

struct ApsidesSummary {
  long records = 0;           // rows of the last run
  long revolutions = 0;       // revolution count at the last record of the last run
  double years = 0;           // simulated years at the last record of the last run
  double rateSinceFirst = 0;  // Sun-frame turn over the time since the first aphelion, arcsec/cy
  double fitRate = 0;         // fitrate at the last record, arcsec/cy
  RateEstimate rate;          // Sun-frame apsidal angle against aphelion time, arcsec/cy
  RateEstimate varpiRate;     // varpi against aphelion time, arcsec/cy
  double originNodeRateSinceFirst = 0;  // hoek23 at the last record, arcsec/cy
  RateEstimate originNodeRate;          // origin-node apsidal angle, arcsec/cy
  // Span of the last run's aphelia, and the slowest period it is measured against, years.
  double spanYears = 0, slowestPeriodYears = 0;
  // The span is shorter than kShortRunPeriods slowest periods (or too few records for the
  // batch-means error): no error of its rates can be honest.
  bool shortRun = true;
};

// "the last run spans 12.4 years, fewer than 3 periods of its slowest body (11.9 years): ..."
std::string shortRunText(const ApsidesSummary& summary);

struct ApsidesTable {
  std::vector<ApsidesRow> rows;  // every record of the body, in file order
  int runs = 0;                  // runs found in the file (each restarts the history)
  ApsidesSummary summary;        // of the last run
  // Empty, or why the analysis ended before the last record ("record 7: Run-time error 6:
  // ..."); the rows and the summary hold the records before it.
  std::string problem;
};

// The analysis of the records of input.body among `records` (records of other bodies are
// passed over). A record of the body at revolution 0 (its first aphelion) or with a step count
// below the previous one starts a new run: the apsidal history, the fits and the node line
// start afresh, as the figure view starts afresh at revolution 0. Unlike the figure view, every
// record is analysed (the view stops after 1300 records or 4000 revolutions of body 1), and
// the first record of the body fixes the node line even when it is not at revolution 0.
ApsidesTable apsidesOf(const std::vector<RevolutionRecord>& records, const ApsidesInput& input);

// Which turn of a row: the Sun-frame apsidal angle's, varpi's or the origin-node angle's.
enum class TurnKind { apsidal, varpi, originNode };

// The rate of the difference of two tables' turns, the last run of each, where their records
// pair up (the same revolutions in the same order: the same bodies and record times), with
// the errors of RateEstimate taken from the paired difference, so that the periodic residuals
// the two runs share cancel. points is 0 when the records do not pair up.
RateEstimate pairedDifference(const ApsidesTable& a, const ApsidesTable& b, TurnKind kind);

// Least-squares slope (dy/dt) with its standard error through the points (t[k], y[k]): a
// LineFit of every point.
SlopeFit slopeFit(const std::vector<double>& t, const std::vector<double>& y);

// The run parameters of a sub test's results, as far as they are known.
struct ApsidesRunParameters {
  std::string source;  // "command" (the sub test's command file) or "records" (with the log)
  double test = 0, planet = 0, c = 0, dt = 0, ecc = 0, v = 0, phi = 0, end = 0, save = 0, disp = 0;
  bool hasCommand = false;  // test, planet, ecc, end, save and disp are known
  // Why the command file was not used although there is one (empty otherwise).
  std::string note;
};

// Reads everything apsidesOf needs for the current sub test of p (the paths FILENAMES made):
// the revolution records (read-only: a missing record file is an error, not created), the
// run parameters from the command file, or, without one (or with one that cannot be read or
// holds another time step, c, v or phi than the body's last run), from the records and the run
// log's latest header (test and planet), and the masses of that set-up. Returns false with a
// message naming the file in `error` when the records cannot be read or are of no use (the
// table then holds what could be analysed).
bool loadApsides(Program& p, int body, ApsidesTable& table, ApsidesRunParameters& parameters,
                 std::string& error);

// The same as one result: the failure (Failed, number 0, the message above) when the records
// cannot be read or are of no use at all; otherwise the table and the parameters, with
// `problem` naming the file and the record where a damaged record ended the analysis (the table
// then holds what came before it), empty when every record was analysed.
struct ApsidesLoad {
  ApsidesTable table;
  ApsidesRunParameters parameters;
  std::string problem;
};
Result<ApsidesLoad> loadApsides(Program& p, int body);

}  // namespace travek5
