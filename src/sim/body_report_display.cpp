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

}  // namespace

void showBodyReport(Program& p, const PassageReport& r) {
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  std::string time = labelStr("time ", p.tsim);
  time += "secs";
  d.Trij29(0).setText(labelStr("cycle ", p.tcnt));
  d.Trij29(1).setText(std::move(time));
  d.Trij29(2).setText(labelStr("Year ", p.tsim / kSecondsPerJulianYear));
  d.Trij29(3).setText(labelStr("dmax ", Int(std::sqrt(p.dmaxsq))));
  if (r.body != 1) return;
  auto& g = d.Trij30;
  g(0).setText("t  0");
  g(1).setText(plain(p.tsim));
  g(2).setText(formatted(p.hoekt0));
  g(3).setText(plain(std::sqrt(r.s0)));
  g(4).setText("t -1");
  g(5).setText(plain(p.tsim - p.tdelta));
  g(6).setText(formatted(p.hoekt1));
  g(7).setText(plain(std::sqrt(r.s1)));
  g(8).setText("t -2");
  g(9).setText(plain(p.tsim - 2 * p.tdelta));
  g(10).setText(formatted(p.hoekt2));
  g(11).setText(plain(std::sqrt(r.s2)));
  g(12).setText("t max");
  g(13).setText(plain(Int(p.tt103[1])));
  g(14).setText(plain(p.hoek03[1]));
  g(15).setText(plain(std::sqrt(p.dmaxsq)));
  g(16).setText("p03 ");
  g(17).setText(formatted(r.lastAdvance));
  g(18).setText(formatted(r.lastRate));
  g(19).setText(plain(r.lastRate * 3600));
  g(20).setText("t max");
  g(21).setText(plain(p.hoeki[1]));
  g(22).setText(formatted(p.hoek03[1] - p.hoeki[1]));
  g(23).setText(plain(Int(p.tt103[1] - p.tt103i[1])));
  g(24).setText("t max");
  g(25).setText(plain(p.hoek03[1]));
  g(26).setText(formatted(p.hoekrate[1]));
  g(27).setText(plain(p.hoek23[1]));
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
