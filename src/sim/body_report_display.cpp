// SPDX-License-Identifier: GPL-3.0-or-later
// The body report in the display boxes, and PRINTDATA, which computes the report and shows it
// (display mode) or hands it to the figure plot (figure mode).
#include <cmath>
#include <string>

#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/body_report.h"
#include "state/units.h"

namespace travek5 {

namespace {

// FORMATNUM(Str(v), 16)
std::string formatted(double v) {
  std::string src, dst;
  appendStr(src, v);
  FORMATNUM(src, dst, 16);
  return dst;
}

ShownBodyReport shownReportOf(const Program& p, const PassageReport& r) {
  ShownBodyReport v;
  v.report = r;
  v.tsim = p.tsim;
  v.tcnt = p.tcnt;
  v.tdelta = p.tdelta;
  v.dmaxsq = p.dmaxsq;
  v.hoekt0 = p.hoekt0, v.hoekt1 = p.hoekt1, v.hoekt2 = p.hoekt2;
  v.tt103 = p.tt103[1], v.tt103i = p.tt103i[1];
  v.hoek03 = p.hoek03[1], v.hoeki = p.hoeki[1], v.hoekrate = p.hoekrate[1], v.hoek23 = p.hoek23[1];
  return v;
}

void showReportHeader(FormDisplayModel& d, const ShownBodyReport& v) {
  std::string time = labelStr("time ", v.tsim);
  time += "secs";
  d.Trij29(0).setText(labelStr("cycle ", v.tcnt));
  d.Trij29(1).setText(std::move(time));
  d.Trij29(2).setText(labelStr("Year ", v.tsim / kSecondsPerJulianYear));
  d.Trij29(3).setText(labelStr("dmax ", Int(std::sqrt(v.dmaxsq))));
}

void showReportOfBodyOne(FormDisplayModel& d, const ShownBodyReport& v) {
  const PassageReport& r = v.report;
  auto& g = d.Trij30;
  g(0).setText("t  0");
  g(1).setText(plain(v.tsim));
  g(2).setText(formatted(v.hoekt0));
  g(3).setText(plain(std::sqrt(r.s0)));
  g(4).setText("t -1");
  g(5).setText(plain(v.tsim - v.tdelta));
  g(6).setText(formatted(v.hoekt1));
  g(7).setText(plain(std::sqrt(r.s1)));
  g(8).setText("t -2");
  g(9).setText(plain(v.tsim - 2 * v.tdelta));
  g(10).setText(formatted(v.hoekt2));
  g(11).setText(plain(std::sqrt(r.s2)));
  g(12).setText("t max");
  g(13).setText(plain(Int(v.tt103)));
  g(14).setText(plain(v.hoek03));
  g(15).setText(plain(std::sqrt(v.dmaxsq)));
  g(16).setText("p03 ");
  g(17).setText(formatted(r.lastAdvance));
  g(18).setText(formatted(r.lastRate));
  g(19).setText(plain(r.lastRate * 3600));
  g(20).setText("t max");
  g(21).setText(plain(v.hoeki));
  g(22).setText(formatted(v.hoek03 - v.hoeki));
  g(23).setText(plain(Int(v.tt103 - v.tt103i)));
  g(24).setText("t max");
  g(25).setText(plain(v.hoek03));
  g(26).setText(formatted(v.hoekrate));
  g(27).setText(plain(v.hoek23));
}

}  // namespace

void showBodyReport(Program& p, const PassageReport& r) {
  p.FormDisplay.load();
  const ShownBodyReport v = shownReportOf(p, r);
  showReportHeader(p.FormDisplay, v);
  if (r.body == 1) showReportOfBodyOne(p.FormDisplay, v);
}

void PendingBodyReport::keep(const Program& p, const PassageReport& r) {
  latest = shownReportOf(p, r);
  hasLatest = true;
  if (r.body == 1) {
    bodyOne = latest;
    hasBodyOne = true;
  }
}

void PendingBodyReport::show(Program& p) {
  if (!hasLatest) return;
  p.FormDisplay.load();
  // Body one's boxes first: what a sequence of reports leaves in the boxes is the last report's
  // header and the last report of body one, whatever their order.
  if (hasBodyOne) showReportOfBodyOne(p.FormDisplay, bodyOne);
  showReportHeader(p.FormDisplay, latest);
  hasLatest = hasBodyOne = false;
}

void PRINTDATA(Program& p, Integer i, Integer mode, double /*spare*/, Integer kind,
               FigurePoints plot) {
  const PassageReport r = computeBodyReport(p, i, kind);
  if (kind == 0) return;  // a perihelion refines the distance only
  if (mode == 0) {
    showBodyReport(p, r);
  } else if (mode == 1) {
    // Figure points against the revolution count.
    if (p.plotw == 0) {
      p.tk->endProgram();
      return;
    }
    if (p.subtest < 1 || p.subtest > 14) return;
    if (plot) plot(p, r);
    if (p.menutdelta == 0) {
      p.tk->endProgram();
      return;
    }
  }
}

}  // namespace travek5
