// Live run display: the rows of the result table, the header rows, the per-planet results
// rewritten at every refresh, the speed factor and the dotted orbit tracks on Picture1.
#include <cmath>
#include <string>

#include "platform/convert.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/run.h"
#include "sim/run_loop.h"

namespace travek5 {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308238;
constexpr double kKmPerAu = 149597870;
constexpr double kSecondsPerDay = 24 * 3600;

// label & Str(v)
std::string labelStr(const char* label, double v) {
  std::string t(label);
  appendStr(t, v);
  return t;
}

std::string plainText(double v) {
  std::string t;
  appendPlain(t, v);
  return t;
}

// label & FORMATNUM(Str(v), width)
std::string labelFormatted(const char* label, double v, int width, std::string& scratch) {
  std::string src;
  appendStr(src, v);
  FORMATNUM(src, scratch, width);
  std::string t(label);
  t += scratch;
  return t;
}

// A date field of one or two digits right-aligned in three characters: " " & t when t (the Str
// form, sign position included) has exactly two characters.
void appendPadded(std::string& t, double v) {
  char buffer[kNumberTextMax];
  const size_t n = StrTo(buffer, v);
  if (n == 2) t += ' ';
  t.append(buffer, n);
}

}  // namespace

void SHOWROWS(Program& p, int visible, int first, int last) {
  if (first > last) return;
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  const bool show = visible != 0;
  for (int r = first; r <= last; ++r) {
    d.Ti1(r).setVisible(show);
    d.Tecc(r).setVisible(show);
    d.Trr1max(r).setVisible(show);
    d.Trrt0(r).setVisible(show);
    d.Trr1min(r).setVisible(show);
    d.Tdate(r).setVisible(show);
    d.Ti2(r).setVisible(show);
    d.Tomega(r).setVisible(show);
    d.Tavgd(r).setVisible(show);
    d.Tincl(r).setVisible(show);
    d.Tphiend(r).setVisible(show);
    d.Tendc(r).setVisible(show);
    d.Ti3(r).setVisible(show);
    d.Thoeki(r).setVisible(show);
    d.Thoek03(r).setVisible(show);
    d.Thoek23(r).setVisible(show);
    d.Ttt103i(r).setVisible(show);
    d.Ttt103(r).setVisible(show);
  }
  for (int k = 0; k <= 3; ++k) d.Trij29(k).setVisible(show);
  d.Label1.setVisible(show);
  d.Label2.setVisible(show);
}

void prepareDisplay(Program& p, const RunState& rs) {
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  // One result row per planet; nstars is the number of bodies here.
  SHOWROWS(p, 1, 0, 7);
  SHOWROWS(p, 0, p.nstars - 1, 7);

  d.Picture2.setVisible(false);
  d.Picture1.setVisible(true);
  d.Tstop.setText("0");
  d.Tdirname.setText(p.dirname);
  d.Ttitle.setText(p.title);
  d.Ttitle.setWidth(2535);

  static constexpr int kWidths1[10] = {800, 800, 800, 800, 1400, 800, 1200, 1000, 800, 1200};
  static constexpr int kWidths2[5] = {1000, 1200, 1500, 1500, 1500};
  for (int k = 0; k < 10; ++k) d.Trij1(k).setWidth(kWidths1[k]);
  for (int k = 0; k < 5; ++k) d.Trij2(k).setWidth(kWidths2[k]);
  for (int k = 1; k <= 9; ++k)
    d.Trij1(k).setLeft(d.Trij1(k - 1).left() + d.Trij1(k - 1).width() + 105);
  for (int k = 1; k <= 4; ++k)
    d.Trij2(k).setLeft(d.Trij2(k - 1).left() + d.Trij2(k - 1).width() + 105);
  d.Trij1(7).setVisible(true);
  d.Trij1(8).setVisible(true);

  d.Trij1(0).setText(labelStr("test ", rs.Testloc));
  d.Trij1(1).setText(labelStr("subtest ", p.subtest));
  d.Trij1(2).setText(labelStr("v ", p.v));
  d.Trij1(3).setText(labelStr("phi", p.phi));
  d.Trij1(4).setText(labelStr("max cycle ", p.endmax));
  d.Trij1(5).setText(labelStr("save", p.savecond));
  d.Trij1(6).setText(labelStr("disp ", p.dispcond));
  d.Trij1(7).setText(labelStr("dtime ", p.tdelta));
  d.Trij1(8).setText(labelStr("star2 ", p.star2));
  d.Trij2(0).setText(labelStr("# stars ", p.nstars - 1));
  d.Trij2(1).setText(labelStr("c ", p.c));
}

void updateSpeedFactor(Program& p, RunState& rs) {
  const double now = p.tk->secondsSinceMidnight();
  if (now - rs.wallref <= 10 && now >= 100) return;
  const double interval = now - rs.wallref;
  // Just after midnight the clock may read the reference again: no rate over no time.
  if (interval == 0) return;
  const double s = p.jd0 + p.tlast[1];
  Single f = CSng((s - rs.simref) / interval);
  f = CSng(static_cast<double>(f) * 120 / 31557600);
  p.factor = f;
  std::string t;
  appendPlainSingle(t, f);
  p.FormDisplay.Trij1(9).setText(std::move(t));
  rs.simref = s;
  rs.wallref = now;
}

void refreshDisplay(Program& p) {
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  const int n = p.nstars;
  std::string scratch;

  // Header.
  d.Trij2(0).setText(labelStr("# planets ", n));
  d.Trij2(1).setText(labelStr("c ", p.c));
  d.Trij2(2).setText(labelStr("cycle ", p.tcnt));
  d.Trij2(3).setText(labelStr("rev ", p.endc[1]));
  d.Trij2(4).setText(labelStr("rr ", Int(p.rrt0[1])));

  // First block: eccentricity, distances, date of the last passage.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    p.ecc[i] = (p.rr1max[i] - p.rr1min[i]) / (p.rr1max[i] + p.rr1min[i]);
    d.Ti1(r).setText(plainText(i));
    d.Tecc(r).setText(labelFormatted("Ecc ", p.ecc[i], 12, scratch));
    d.Trr1max(r).setText(plainText(Int(p.rr1max[i])));
    d.Trrt0(r).setText(plainText(Int(p.rrt0[i])));
    d.Trr1min(r).setText(plainText(Int(p.rr1min[i])));
    CALDATE(p.tlast[i] / kSecondsPerDay + p.jd0, p.day, p.month, p.year, p.hour, p.minute, p.sec);
    std::string date(p.lastkind[i] == 1 ? "a" : "p");
    appendPadded(date, p.day);
    appendPadded(date, p.month);
    appendStr(date, p.year);
    appendPadded(date, p.hour);
    appendPadded(date, p.minute);
    d.Tdate(r).setText(std::move(date));
  }

  // Second block: node, mean distance, inclination, fixed-moment longitude, revolutions.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    d.Ti2(r).setText(plainText(i));
    d.Tomega(r).setText(labelFormatted("Omega ", p.omega[i] * kDegreesPerRadian, 17, scratch));
    d.Tavgd(r).setText(labelStr("Avg dist", (p.rr1max[i] + p.rr1min[i]) / 2 / kKmPerAu));
    if (p.omega[i] > 0)
      d.Tincl(r).setText(labelFormatted("Incl ", p.incl[i] * kDegreesPerRadian, 18, scratch));
    d.Tphiend(r).setText(labelStr("Mean L", p.phiend[i]));
    d.Tendc(r).setText(labelStr("endc", p.endc[i]));
  }

  // Third block: the apsidal results of the body report.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    d.Ti3(r).setText(plainText(i));
    d.Thoeki(r).setText(plainText(p.hoeki[i]));
    d.Thoek03(r).setText(plainText(p.hoek03[i]));
    d.Thoek23(r).setText(plainText(p.hoek23[i]));
    d.Ttt103i(r).setText(plainText(p.tt103i[i]));
    d.Ttt103(r).setText(plainText(p.tt103[i]));
  }

  // Orbit plot: one point per body, relative to body 0; far-off points are not drawn.
  for (int i = 0; i <= n; ++i) {
    const double px = (p.xt0[i] - p.xt0[0]) * p.xscale * static_cast<double>(p.zoom) + p.plotcx;
    const double py = p.plotcy - (p.yt0[i] - p.yt0[0]) * p.yscale;
    if (std::fabs(px) < 30000 && std::fabs(py) < 30000)
      d.Picture1.pset(static_cast<Single>(px), static_cast<Single>(py));
  }
}

}  // namespace travek5
