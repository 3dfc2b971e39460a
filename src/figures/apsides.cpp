// SPDX-License-Identifier: GPL-3.0-or-later
// The apsides of one body from its stored revolution records: the body report's arithmetic
// (computeBodyReport) on each record, as the figure view hands the records to it, the
// osculating Kepler orbit at each record, and least-squares rates with their standard errors.
#include "figures/apsides.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/body_report.h"
#include "sim/run_loop.h"
#include "state/units.h"

namespace travek5 {

namespace {

// The time step a record of the command's run carries: the run's step, or for the `wh` method
// the spacing of the record's three points.
double recordStepOf(const Command& cmd) {
  return cmd.method == 1 ? whRecordSpacing(cmd.tdelta) : cmd.tdelta;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// Positions of a record at one of its three steps (0 latest, 1 and 2 one and two steps back).
struct Position {
  double x, y, z;
};
Position bodyAt(const RevolutionRecord& r, int k) {
  const double x[3] = {r.xt0p, r.xt1p, r.xt2p}, y[3] = {r.yt0p, r.yt1p, r.yt2p},
               z[3] = {r.zt0p, r.zt1p, r.zt2p};
  return {x[k], y[k], z[k]};
}
Position sunAt(const RevolutionRecord& r, int k) {
  const double x[3] = {r.xt0s, r.xt1s, r.xt2s}, y[3] = {r.yt0s, r.yt1s, r.yt2s},
               z[3] = {r.zt0s, r.zt1s, r.zt2s};
  return {x[k], y[k], z[k]};
}

// The osculating Kepler orbit of the body about body 0 at `stepsBack` steps before the
// record's latest position: position and velocity relative to body 0 from the parabola
// through the three relative positions (at one step back, the middle position and the central
// difference of the outer two).
struct Osculating {
  double a = kNaN, e = kNaN, inclination = kNaN, node = kNaN, varpi = kNaN;  // km, -, degrees
};

Osculating osculate(const RevolutionRecord& r, double dt, double gm, double stepsBack) {
  Osculating o;
  if (!(gm > 0) || !(dt > 0) || !std::isfinite(stepsBack)) return o;
  const Position b0 = bodyAt(r, 0), b1 = bodyAt(r, 1), b2 = bodyAt(r, 2);
  const Position o0 = sunAt(r, 0), o1 = sunAt(r, 1), o2 = sunAt(r, 2);
  // Relative position at s steps back: q0 + s B + s^2 A, with B and A of the parabola through
  // (0, q0), (1, q1), (2, q2); the velocity is -(B + 2 A s) / dt.
  const double s = stepsBack;
  auto at = [&](double q0, double q1, double q2, double& q, double& dq) {
    const double B = (q0 * (-3) + q1 * 4 - q2) / 2;
    const double A = ((q0 - (q1 + q1)) + q2) / 2;
    q = q0 + (B + A * s) * s;
    dq = -(B + 2 * A * s) / dt;
  };
  double rx, ry, rz, vx, vy, vz;
  at(b0.x - o0.x, b1.x - o1.x, b2.x - o2.x, rx, vx);
  at(b0.y - o0.y, b1.y - o1.y, b2.y - o2.y, ry, vy);
  at(b0.z - o0.z, b1.z - o1.z, b2.z - o2.z, rz, vz);
  const double rn = std::sqrt(rx * rx + ry * ry + rz * rz);
  if (!(rn > 0)) return o;
  // Angular momentum h = r x v and the eccentricity vector (v x h) / GM - r / |r|.
  const double hx = ry * vz - rz * vy, hy = rz * vx - rx * vz, hz = rx * vy - ry * vx;
  const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  if (!(hn > 0)) return o;
  const double ex = (vy * hz - vz * hy) / gm - rx / rn;
  const double ey = (vz * hx - vx * hz) / gm - ry / rn;
  const double ez = (vx * hy - vy * hx) / gm - rz / rn;
  const double v2 = vx * vx + vy * vy + vz * vz;
  o.e = std::sqrt(ex * ex + ey * ey + ez * ez);
  o.a = 1 / (2 / rn - v2 / gm);
  o.inclination = std::acos(std::fmax(-1.0, std::fmin(1.0, hz / hn))) * kDegreesPerRadian;
  // The ascending node n = z x h; in the plane, the direction 90 degrees ahead of it is
  // (h x n) / |h|.
  const double nx = -hy, ny = hx;
  const double nn = std::sqrt(nx * nx + ny * ny);
  double varpi;  // radians
  if (nn > 1e-12 * hn) {
    const double node = std::atan2(ny, nx);
    const double cx = nx / nn, cy = ny / nn;  // unit node vector
    // (h x n) / (|h| |n|): 90 degrees ahead of the node within the orbital plane.
    const double qx = (-hz * cy) / hn, qy = (hz * cx) / hn, qz = (hx * cy - hy * cx) / hn;
    const double omega = std::atan2(ex * qx + ey * qy + ez * qz, ex * cx + ey * cy);
    varpi = node + omega;
    o.node = std::fmod(node * kDegreesPerRadian + 360, 360);
  } else {
    // In the reference plane: no node, the longitude of perihelion is the direction of e.
    varpi = std::atan2(ey, ex);
    o.node = 0;
  }
  double deg = std::fmod(varpi * kDegreesPerRadian, 360);
  if (deg < 0) deg += 360;
  o.varpi = deg;
  return o;
}

// The angle nearest to `previous` that differs from `angle` by whole turns (degrees).
double unwrapNear(double angle, double previous) {
  if (!std::isfinite(angle) || !std::isfinite(previous)) return angle;
  return angle - 360 * std::nearbyint((angle - previous) / 360);
}

}  // namespace

void LineFit::add(double t, double y) {
  if (!std::isfinite(t) || !std::isfinite(y)) return;
  ++n_;
  const double dt = t - mt_;
  mt_ += dt / n_;
  const double dy = y - my_;
  my_ += dy / n_;
  stt_ += dt * (t - mt_);
  sty_ += dt * (y - my_);
  syy_ += dy * (y - my_);
}

SlopeFit LineFit::fit() const {
  SlopeFit f;
  f.points = n_;
  f.slope = n_ >= 2 && stt_ > 0 ? sty_ / stt_ : kNaN;
  f.intercept = std::isfinite(f.slope) ? my_ - f.slope * mt_ : kNaN;
  if (n_ >= 3 && stt_ > 0) {
    const double ssr = std::fmax(syy_ - f.slope * sty_, 0.0);
    f.standardError = std::sqrt(ssr / (n_ - 2) / stt_);
  } else {
    f.standardError = kNaN;
  }
  return f;
}

SlopeFit slopeFit(const std::vector<double>& t, const std::vector<double>& y) {
  LineFit line;
  for (size_t k = 0; k < t.size() && k < y.size(); ++k) line.add(t[k], y[k]);
  return line.fit();
}

RateEstimate rateEstimate(const std::vector<double>& t, const std::vector<double>& y) {
  RateEstimate r;
  std::vector<double> tt, yy;
  for (size_t k = 0; k < t.size() && k < y.size(); ++k) {
    if (!std::isfinite(t[k]) || !std::isfinite(y[k])) continue;
    tt.push_back(t[k]);
    yy.push_back(y[k]);
  }
  const SlopeFit whole = slopeFit(tt, yy);
  r.points = whole.points;
  r.slope = whole.slope;
  r.olsStandardError = whole.standardError;
  r.standardError = kNaN;
  const size_t n = tt.size();
  if (n < 3 * static_cast<size_t>(kBatchWindows) || !std::isfinite(whole.slope)) return r;
  const double span = tt.back() - tt.front();
  if (!(span > 0)) return r;
  // The windows' slopes and spans.
  double slopes[kBatchWindows], spans[kBatchWindows], mean = 0;
  for (int w = 0; w < kBatchWindows; ++w) {
    const size_t from = n * w / kBatchWindows, to = n * (w + 1) / kBatchWindows;
    const std::vector<double> wt(tt.begin() + from, tt.begin() + to),
        wy(yy.begin() + from, yy.begin() + to);
    const SlopeFit f = slopeFit(wt, wy);
    spans[w] = wt.back() - wt.front();
    slopes[w] = f.slope;
    if (!std::isfinite(f.slope) || !(spans[w] > 0)) return r;
    mean += f.slope / kBatchWindows;
  }
  // Each window's departure from the mean slope, scaled from its span to the whole span.
  double sumSquares = 0;
  for (int w = 0; w < kBatchWindows; ++w) {
    const double scaled = (slopes[w] - mean) * std::pow(spans[w] / span, kBatchSpanPower);
    sumSquares += scaled * scaled;
  }
  r.standardError = std::sqrt(sumSquares / (kBatchWindows - 1));
  return r;
}

ApsidesTable apsidesOf(const std::vector<RevolutionRecord>& records, const ApsidesInput& input) {
  ApsidesTable table;
  if (input.body < 1 || input.body > kBodySlots - 1) return table;
  const int body = input.body;
  // The body report's tables of the run being read, one set with the origin's node line (the
  // old program's) and one with the Sun's; a fresh pair for every run.
  std::unique_ptr<PassageTables> report, sunReport;
  LineFit fit, varpiFit, originFit;
  // Points of the current run for the summary's fits: time in centuries from the run's first
  // aphelion, turns in arcseconds (unwrapped).
  std::vector<double> t, turn, varpiTurn, originTurn;
  double previousSteps = -1, t0 = 0, varpi0 = 0, lastTurn = 0, lastOrigin = 0, lastVarpi = 0;
  long recordNumber = 0;
  for (const RevolutionRecord& r : records) {
    ++recordNumber;
    if (r.pl != body) continue;
    // A new run: the first record, a body at revolution 0 (its first aphelion), or a step
    // count that went back.
    if (!report || r.endc == 0 || r.tcnt < previousSteps) {
      report = std::make_unique<PassageTables>();
      sunReport = std::make_unique<PassageTables>();
      report->firstrev[body] = 1;
      sunReport->firstrev[body] = 1;
      fit = LineFit{};
      varpiFit = LineFit{};
      originFit = LineFit{};
      t.clear();
      turn.clear();
      varpiTurn.clear();
      originTurn.clear();
      ++table.runs;
    }
    PassageTables& s = *report;
    const bool first = s.firstrev[body] == 1;
    previousSteps = r.tcnt;
    storeRecord(s, r);
    storeRecord(*sunReport, r);
    PassageReport aphelion, sunAphelion;
    try {
      aphelion = computeBodyReport(s, body, 1);
      sunAphelion = computeBodyReport(*sunReport, body, 1, NodeFrame::sun);
    } catch (const RuntimeError& error) {
      // A damaged record (a revolution count the fit cannot take, say): the analysis ends here.
      table.problem = "record " + std::to_string(recordNumber) + ": " + runtimeErrorMessage(error);
      break;
    }

    ApsidesRow row;
    row.record = recordNumber;
    row.run = table.runs;
    row.revolution = r.endc;
    row.steps = r.tcnt;
    row.tsim = r.tsim;
    row.years = r.tsim / kSecondsPerJulianYear;
    row.aphelionTime = aphelion.time;
    Integer day = 0, month = 0, hour = 0, minute = 0, sec = 0;
    double year = 0;
    CALDATE(aphelion.time / kSecondsPerDay + input.jd0, day, month, year, hour, minute, sec);
    row.day = day;
    row.month = month;
    row.year = year;
    row.hour = hour;
    row.minute = minute;
    row.sec = sec;
    row.aphelion = aphelion.distance;
    row.originNodeApsidalAngle = aphelion.longitude;
    row.originNodeTurn = aphelion.advance * kArcsecPerDegree;
    row.originNodeRateSinceFirst = s.hoek23[body];
    row.fitRate = s.fitrate;
    row.apsidalAngle = sunAphelion.longitude;

    // The given time step where the record's single-precision one is its rounding.
    const double dt = input.tdelta > 0 && static_cast<float>(input.tdelta) == r.tdelta
                          ? input.tdelta
                          : static_cast<double>(r.tdelta);
    const Osculating o = osculate(r, dt, input.gm, aphelion.stepsBack);
    row.semiMajorAxis = o.a;
    row.eccentricity = o.e;
    row.perihelion = o.a * (1 - o.e);
    row.inclination = o.inclination;
    row.node = o.node;
    row.varpi = o.varpi;

    // The fits: each turn against the aphelion time, unwrapped across whole turns.
    if (first) {
      t0 = aphelion.time;
      varpi0 = o.varpi;
      lastTurn = lastOrigin = 0;
      lastVarpi = o.varpi;
    }
    const double turnDeg = unwrapNear(sunAphelion.advance, lastTurn);
    lastTurn = turnDeg;
    const double originDeg = unwrapNear(aphelion.advance, lastOrigin);
    lastOrigin = originDeg;
    const double varpiDeg = unwrapNear(o.varpi, lastVarpi);
    if (std::isfinite(varpiDeg)) lastVarpi = varpiDeg;
    const double elapsed = (aphelion.time - t0) / kSecondsPerJulianCentury;
    row.turn = turnDeg * kArcsecPerDegree;
    row.rateSinceFirst = elapsed > 0 ? row.turn / elapsed : 0;
    row.varpiTurn = (varpiDeg - varpi0) * kArcsecPerDegree;
    t.push_back(elapsed);
    turn.push_back(row.turn);
    varpiTurn.push_back(row.varpiTurn);
    originTurn.push_back(originDeg * kArcsecPerDegree);
    fit.add(t.back(), turn.back());
    varpiFit.add(t.back(), varpiTurn.back());
    originFit.add(t.back(), originTurn.back());
    const SlopeFit f = fit.fit(), fv = varpiFit.fit(), fo = originFit.fit();
    row.lsqRate = f.slope;
    row.lsqRateStderr = f.standardError;
    row.varpiLsqRate = fv.slope;
    row.varpiLsqRateStderr = fv.standardError;
    row.originNodeLsqRate = fo.slope;
    row.originNodeLsqRateStderr = fo.standardError;
    table.rows.push_back(row);
  }

  ApsidesSummary& sum = table.summary;
  sum.rate = rateEstimate(t, turn);
  sum.varpiRate = rateEstimate(t, varpiTurn);
  sum.originNodeRate = rateEstimate(t, originTurn);
  sum.records = static_cast<long>(t.size());
  if (!table.rows.empty()) {
    const ApsidesRow& last = table.rows.back();
    sum.revolutions = last.revolution;
    sum.years = last.years;
    sum.rateSinceFirst = last.rateSinceFirst;
    sum.originNodeRateSinceFirst = last.originNodeRateSinceFirst;
    sum.fitRate = last.fitRate;
  }
  if (t.empty()) {
    for (RateEstimate* e : {&sum.rate, &sum.varpiRate, &sum.originNodeRate})
      e->slope = e->standardError = e->olsStandardError = kNaN;
  }
  // The span of the last run against the slowest period: the run's own body's, from its
  // revolutions, and the slowest body's of the set-up when it is known.
  if (t.size() >= 2) {
    const double span = t.back() - t.front();  // centuries
    const double revolutions = static_cast<double>(
        table.rows.back().revolution - table.rows[table.rows.size() - t.size()].revolution);
    double slowest = revolutions > 0 ? span / revolutions * 100 : 0;  // years
    if (input.slowestPeriod > 0)
      slowest = std::fmax(slowest, input.slowestPeriod / kSecondsPerJulianYear);
    sum.spanYears = span * 100;
    sum.slowestPeriodYears = slowest;
    sum.shortRun = !(slowest > 0) || sum.spanYears < kShortRunPeriods * slowest ||
                   !std::isfinite(sum.rate.standardError);
  }
  return table;
}

std::string shortRunText(const ApsidesSummary& summary) {
  char buffer[320];
  std::snprintf(buffer, sizeof buffer,
                "the last run spans %.4g years, fewer than %g periods of its slowest body "
                "(%.4g years) or too few records for %d windows of 3: its rates' errors "
                "cannot be honest (short_run)",
                summary.spanYears, kShortRunPeriods, summary.slowestPeriodYears, kBatchWindows);
  return buffer;
}

RateEstimate pairedDifference(const ApsidesTable& a, const ApsidesTable& b, TurnKind kind) {
  RateEstimate none;
  none.slope = none.standardError = none.olsStandardError = kNaN;
  auto lastRun = [](const ApsidesTable& table) {
    std::vector<const ApsidesRow*> rows;
    for (const ApsidesRow& r : table.rows)
      if (r.run == table.runs) rows.push_back(&r);
    return rows;
  };
  const std::vector<const ApsidesRow*> ra = lastRun(a), rb = lastRun(b);
  if (ra.empty() || ra.size() != rb.size()) return none;
  auto turnOf = [kind](const ApsidesRow& r) {
    switch (kind) {
      case TurnKind::varpi: return r.varpiTurn;
      case TurnKind::originNode: return r.originNodeTurn;
      case TurnKind::apsidal: break;
    }
    return r.turn;
  };
  constexpr double kArcsecPerTurn = 360 * kArcsecPerDegree;
  std::vector<double> t, d;
  double last = 0;
  for (size_t k = 0; k < ra.size(); ++k) {
    if (ra[k]->revolution != rb[k]->revolution) return none;
    // The difference of the two turns, unwrapped across whole turns.
    double diff = turnOf(*ra[k]) - turnOf(*rb[k]);
    if (std::isfinite(diff)) {
      diff -= kArcsecPerTurn * std::nearbyint((diff - last) / kArcsecPerTurn);
      last = diff;
    }
    t.push_back((ra[k]->aphelionTime - ra.front()->aphelionTime) / kSecondsPerJulianCentury);
    d.push_back(diff);
  }
  return rateEstimate(t, d);
}

namespace {

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Test and planet of the run log's latest header line ("test  1","subtest  7",...,
// "star2  1",...), when the log has one.
bool latestLogHeader(const std::string& path, double& test, double& planet) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind("\"test ", 0) != 0) continue;
    const size_t star = line.find("\"star2 ");
    if (star == std::string::npos) continue;
    test = Val(line.substr(6));
    planet = Val(line.substr(star + 7));
    found = true;
  }
  return found;
}

// A single-precision record field as the double of its shortest decimal form (77.4, not
// 77.4000015258789): the value that was given, as far as the record can tell.
double shortestDecimal(float v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  double out = v;
  std::from_chars(buffer, result.ptr, out);
  return out;
}

}  // namespace

bool loadApsides(Program& p, int body, ApsidesTable& table, ApsidesRunParameters& parameters,
                 std::string& error) {
  if (body < 1 || body > kBodySlots - 1) {
    error = "the body must be a number from 1 to 10";
    return false;
  }
  const std::string oupath = trimmedPath(p.oupath);
  if (!fileExists(oupath)) {
    error = "there is no revolution record file " + oupath;
    return false;
  }

  // The records, read-only, from the first to the last whole one.
  std::vector<RevolutionRecord> records;
  closeAllFiles(p);
  p.recno = 0;
  for (;;) {
    READOU(p);
    if (p.fileerr == errInputPastEnd) break;
    if (p.fileerr == errSubscript) continue;  // a body number outside 0 to 10: not ours
    if (p.fileerr > 0) {
      const int err = p.fileerr;
      closeAllFiles(p);
      p.recno = 0;
      error = "cannot read " + oupath + " (Run-time error " + std::to_string(err) + ": " +
              errorText(err) + ")";
      return false;
    }
    // A record no run writes would end the analysis in an overflow that names nothing.
    const std::string damaged = nonFiniteRecordField(p.ourec);
    if (!damaged.empty()) {
      // NOLINTBEGIN(performance-inefficient-string-concatenation): an error message, made once
      error = "record " + plain(p.recno) + " of " + oupath + " (body " + plain(p.ourec.pl) +
              ", step " + plain(p.ourec.tcnt) + ") holds no finite number in its field " + damaged +
              ": the file is damaged";
      // NOLINTEND(performance-inefficient-string-concatenation)
      closeAllFiles(p);
      p.recno = 0;
      return false;
    }
    records.push_back(p.ourec);
  }
  closeAllFiles(p);
  p.recno = 0;
  // The first record of the body's last run: its parameters are those of the summary.
  const RevolutionRecord* firstOfRun = nullptr;
  double previousSteps = -1;
  for (const RevolutionRecord& r : records) {
    if (r.pl != body) continue;
    if (!firstOfRun || r.endc == 0 || r.tcnt < previousSteps) firstOfRun = &r;
    previousSteps = r.tcnt;
  }
  if (!firstOfRun) {
    error = oupath + " holds no record of body " + std::to_string(body);
    return false;
  }

  // The run parameters: the command file when it describes these records, else the records
  // and the log's latest header.
  const std::string cmpath = trimmedPath(p.cmpath);
  parameters = ApsidesRunParameters{};
  bool fromCommand = false;
  if (fileExists(cmpath)) {
    READCOM(p);
    const int err = p.fileerr;
    closeAllFiles(p);
    if (err != 0) {
      parameters.note = "the command file " + cmpath + " cannot be read (Run-time error " +
                        std::to_string(err) + ": " + errorText(err) +
                        "); the parameters are those of the records and the run log";
    } else if (static_cast<float>(recordStepOf(p.cmd)) != firstOfRun->tdelta ||
               static_cast<float>(p.cmd.c) != firstOfRun->c ||
               static_cast<float>(p.cmd.phi) != firstOfRun->phi ||
               std::nearbyint(p.cmd.v) != firstOfRun->v) {
      parameters.note = "the command file " + cmpath +
                        " holds another time step, c, v or phi than the records; the "
                        "parameters are those of the records and the run log";
    } else {
      fromCommand = true;
    }
  }
  if (fromCommand) {
    parameters.source = "command";
    parameters.hasCommand = true;
    parameters.test = p.cmd.Test;
    parameters.planet = p.star2;
    parameters.c = p.cmd.c;
    parameters.dt = p.cmd.tdelta;
    parameters.ecc = p.cmd.ec;
    parameters.v = p.cmd.v;
    parameters.phi = p.cmd.phi;
    parameters.end = p.cmd.end;
    parameters.save = p.cmd.save;
    parameters.disp = p.cmd.dispcond;
  } else {
    parameters.source = "records";
    parameters.c = shortestDecimal(firstOfRun->c);
    parameters.dt = shortestDecimal(firstOfRun->tdelta);
    parameters.v = firstOfRun->v;
    parameters.phi = shortestDecimal(firstOfRun->phi);
    if (!latestLogHeader(p.txpath, parameters.test, parameters.planet)) {
      error = "there is no usable command file " + cmpath + " and the run log " + p.txpath +
              " has no header: the bodies of the run are unknown";
      return false;
    }
  }
  if (parameters.dt == 0) {
    error = "the time step of the run is 0: its records cannot be analysed";
    return false;
  }

  // The masses of that set-up, as the run had them.
  try {
    if (fromCommand) {
      p.test = p.choiceexec;
    } else {
      p.test = CInt(parameters.test);
      p.menutdelta = parameters.dt;
      p.menuc = parameters.c;
      p.menuv = parameters.v;
      p.menuphi = parameters.phi;
      p.menuplanet = parameters.planet;
    }
    INITIALISE(p);
  } catch (const RuntimeError& e) {
    closeAllFiles(p);
    error = "the set-up of the run's bodies failed (" + runtimeErrorMessage(e) + ")";
    return false;
  }
  ApsidesInput input;
  input.body = body;
  input.gm = p.gconst * (p.mass[0] + p.mass[body]);
  if (p.jd0 != 0) input.jd0 = p.jd0;
  input.tdelta = parameters.dt;
  // The slowest orbit of the set-up, from each body's start position and velocity relative to
  // the Sun (vis-viva): the period the short-run test measures the span against.
  for (int k = 1; k < p.nstars && k < kBodySlots; ++k) {
    const double gm = p.gconst * (p.mass[0] + p.mass[k]);
    const double rx = p.x[k] - p.x[0], ry = p.y[k] - p.y[0], rz = p.z[k] - p.z[0];
    const double vx = p.vx[k] - p.vx[0], vy = p.vy[k] - p.vy[0], vz = p.vz[k] - p.vz[0];
    const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
    if (!(r > 0) || !(gm > 0)) continue;
    const double a = 1 / (2 / r - (vx * vx + vy * vy + vz * vz) / gm);
    if (!(a > 0)) continue;  // not bound to the Sun
    input.slowestPeriod = std::fmax(input.slowestPeriod, 2 * kPi * std::sqrt(a * a * a / gm));
  }
  table = apsidesOf(records, input);
  if (!table.problem.empty()) {
    error = oupath + ", " + table.problem;
    return false;
  }
  return true;
}

Result<ApsidesLoad> loadApsides(Program& p, int body) {
  ApsidesLoad load;
  std::string error;
  if (loadApsides(p, body, load.table, load.parameters, error)) return load;
  // A table with rows ended at a damaged record: what came before it is the result.
  if (!load.table.problem.empty() && !load.table.rows.empty()) {
    load.problem = error;
    return load;
  }
  return Failure{FailureKind::Failed, 0, error};
}

}  // namespace travek5
