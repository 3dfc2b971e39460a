// SPDX-License-Identifier: GPL-3.0-or-later
// Revolution analysis after every step: aphelion and perihelion passages from the distance
// samples, revolution count, eccentricity, ascending node, inclination and the longitude at the
// fixed moment markcycle.
//
// Planet 1 is sampled every step, planets 2 to 4 every 10 steps and the others every 40 steps.
// A passage is a strict local extremum of three consecutive samples; it is dated one step back
// and recognised only when it lies more than 50000 s after the body's last recognised passage.
#include <cmath>
#include <cstdint>

#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "setup/setup.h"
#include "sim/body_report.h"
#include "sim/run_loop.h"
#include "state/units.h"

namespace travek5 {

namespace {

constexpr double kPi = 3.14159265358979;

// Step count k-multiple test as the run makes it: Int(tcnt / k + 0.5) * k = tcnt (Int being
// the largest whole number not above its argument).
template <int k>
bool multipleOf(double tcnt) {
  return std::floor(tcnt / k + 0.5) * k == tcnt;
}

// The last planet sampled after step tcnt of a run with planets 1 to n: planet 1 is sampled in
// every step, planets 2 to 4 when the step is a multiple of 10, all planets when it is a
// multiple of 40 (which is a multiple of 10 too). For a whole step count below 2^31, which is
// every count a run reaches, the multiple tests are plain remainders, of 40 and then of 10.
int lastSampled(double tcnt, int n) {
  int last;
  const bool whole =
      tcnt >= 0 && tcnt <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(tcnt)) == tcnt;
  if (whole) {
    const int32_t rest = static_cast<int32_t>(tcnt) % 40;
    last = rest == 0 ? n : rest % 10 == 0 ? 4 : 1;
  } else {
    last = multipleOf<40>(tcnt) ? n : multipleOf<10>(tcnt) ? 4 : 1;
  }
  return last > n ? n : last;
}

void passageDate(Program& p, int i) {
  CALDATE(p.tlast[i] / kSecondsPerDay + p.jd0, p.day, p.month, p.year, p.hour, p.minute, p.sec);
}

double eccentricity(const Program& p, int i) {
  return (p.rr1max[i] - p.rr1min[i]) / (p.rr1max[i] + p.rr1min[i]);
}

// Revolution record of body i. In command execution a snapshot is taken only once the whole
// step has been analysed (writeDueSnapshot): a snapshot taken in the middle of the analysis
// would miss what the rest of the step does to the other planets (their samples, passages and
// nodes), and a run resumed from it would go on from a state no run ever had.
void writeRecord(Program& p, RunState& rs, int i) {
  p.pl = static_cast<Integer>(i);
  const double dbsave = p.dbsave;
  const double recno = p.recno;
  p.dbsave = 0;
  WRITEOU(p);
  p.dbsave = dbsave;
  // A record file that could not be opened gets no record, and so no snapshot either; the
  // record number moves on only when the record was written.
  if (p.dbsave == 1 && p.recno != recno) rs.snapshotDue = true;
}

}  // namespace

void aphelionAt(Program& p, RunState& rs, int i, double tt, double tcntPassage) {
  if (!(p.tlast[i] + 50000 < tt)) return;
  p.tlast[i] = tt;
  p.tcntlast[i] = tcntPassage;
  if (p.firstrev[i] == 0) p.endc[i] = p.endc[i] + 1;
  if (i == 1) updateSpeedFactor(p, rs);
  if (rs.wh)
    rs.pendingReport.keep(p, computeBodyReport(p, i, 1));
  else
    PRINTDATA(p, static_cast<Integer>(i), 0, 0, 1);
  p.ecc[i] = eccentricity(p, i);
  if (p.ecc[i] < 0.0001) writeTraceLine(p, rs, i, 1);
  p.lastkind[i] = 1;
  passageDate(p, i);
  writePassageLine(p, i, 1);
  // Revolution record, by planet 1's count whichever body passed its aphelion.
  if (p.savecond > 0) {
    const Long divisor = CLng(p.savecond);
    if (divisor == 0) raiseError(errDivisionByZero);
    const bool multiple = CLng(p.endc[1]) % divisor == 0;
    if (multiple || p.endc[1] == static_cast<double>(p.endmax)) writeRecord(p, rs, i);
  }
  if (p.dispcond < 0) rs.dispflag = 1;
  // The passage's own arithmetic (the body report above all) faults like the step does.
  raiseOnFloatingPointFault();
}

void perihelionAt(Program& p, RunState& rs, int i, double tt, double tcntPassage) {
  if (!(p.tlast[i] + 50000 < tt)) return;
  p.tlast[i] = tt;
  p.tcntlast[i] = tcntPassage;
  PRINTDATA(p, static_cast<Integer>(i), 0, 0, 0);
  p.ecc[i] = eccentricity(p, i);
  if (p.ecc[i] < 0.0001) writeTraceLine(p, rs, i, 0);
  p.lastkind[i] = 0;
  passageDate(p, i);
  writePassageLine(p, i, 0);
  // Inclination: the height above the x-y plane against the distance from the node line.
  if (p.omega[i] > 0) {
    const double lambda = POLAR(p, p.xt0[i], p.yt0[i], p.zt0[i]);
    const double rho = std::sqrt(p.xt0[i] * p.xt0[i] + p.yt0[i] * p.yt0[i]);
    const double u = rho * std::sin(lambda - p.omega[i]);
    p.incl[i] = POLARANGLE(p, u, p.zt0[i]);
    if (p.incl[i] > kPi) p.incl[i] = p.incl[i] - kPi;
  }
  raiseOnFloatingPointFault();
}

void analyseAfterSample(Program& p, RunState& rs, int i, bool atMark) {
  rs.analysedBody = i;
  // A passage is dated one step back: the middle sample is the extreme one.
  if (p.rrt0[i] < p.rrt1[i] && p.rrt1[i] > p.rrt2[i])
    aphelionAt(p, rs, i, (p.tcnt - 1) * p.tdelta, p.tcnt - 1);
  if (p.rrt0[i] > p.rrt1[i] && p.rrt1[i] < p.rrt2[i])
    perihelionAt(p, rs, i, (p.tcnt - 1) * p.tdelta, p.tcnt - 1);

  // Ascending node: an upward crossing of the x-y plane during the last step.
  if (p.zt0[i] > 0 && p.zt1[i] < 0) {
    const double f = p.zt1[i] / (p.zt1[i] - p.zt0[i]);
    const double xn = p.xt1[i] - (p.xt1[i] - p.xt0[i]) * f;
    const double yn = p.yt1[i] - (p.yt1[i] - p.yt0[i]) * f;
    p.omega[i] = POLAR(p, xn, yn, 0);
  }

  if (atMark) p.phiend[i] = POLAR(p, p.xt0[i], p.yt0[i], p.zt0[i]) * kDegreesPerRadian;
  rs.analysedBody = -1;
}

bool analyseStep(Program& p, RunState& rs) {
  const double tcnt = p.tcnt;
  const bool atMark = tcnt == p.markcycle;
  // Only the planets sampled in this step are looked at: 1 to `last`.
  const int last = lastSampled(tcnt, p.nstars);
  bool looked = false;
  for (int i = 1; i <= last; ++i) {
    if (takeSample(p, i) || atMark) {
      analyseAfterSample(p, rs, i, atMark);
      looked = true;
    }
  }
  return looked;
}

}  // namespace travek5
