// SPDX-License-Identifier: GPL-3.0-or-later
// Live run display: the rows of the result table, the header rows, the per-planet results
// rewritten at every refresh, the speed factor and the dotted orbit tracks on Picture1.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/convert.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/run.h"
#include "sim/run_loop.h"
#include "state/units.h"

namespace travek5 {

namespace {

constexpr double kKmPerAu = 149597870;

// The plain form (strForm false) or the Str form of v appended to t. Whole numbers below 10^15
// in magnitude, which most boxes that change at every refresh show (step count, distances in
// whole km, revolutions, row numbers), are all their digits in either form, with no point and
// no exponent; they are written here directly, every other value by the general conversion.
void appendNumber(std::string& t, double v, bool strForm) {
  const double magnitude = std::fabs(v);
  if (magnitude < 1e15 && static_cast<double>(static_cast<int64_t>(magnitude)) == magnitude) {
    char text[17];  // sign and up to 15 digits, formed from the end
    char* first = text + sizeof text;
    uint64_t a = static_cast<uint64_t>(magnitude);
    do {
      *--first = static_cast<char>('0' + a % 10);
      a /= 10;
    } while (a != 0);
    if (v < 0) {
      *--first = '-';
    } else if (strForm) {
      *--first = ' ';
    }
    t.append(first, text + sizeof text);
    return;
  }
  if (strForm) {
    appendStr(t, v);
  } else {
    appendPlain(t, v);
  }
}

// label & Str(v), whole numbers as appendNumber writes them.
std::string labelNumber(const char* label, double v) {
  std::string t(label);
  appendNumber(t, v, true);
  return t;
}

// The plain form, whole numbers as appendNumber writes them.
std::string plainNumber(double v) {
  std::string t;
  appendNumber(t, v, false);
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

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Writes the text that make() forms into the box, unless the box still shows the text of the
// same values (v, w): then the text would come out the same and is not formed again.
template <class Make>
void show(TextBox& box, ShownValue& shown, double v, double w, Make&& make) {
  const uint64_t b = bitsOf(v), b2 = bitsOf(w);
  if (shown.changes == box.changes() && shown.bits == b && shown.bits2 == b2) return;
  box.setText(make());
  shown.changes = box.changes();
  shown.bits = b;
  shown.bits2 = b2;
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
  f = CSng(static_cast<double>(f) * 120 / kSecondsPerJulianYear);
  p.factor = f;
  std::string t;
  appendPlainSingle(t, f);
  p.FormDisplay.Trij1(9).setText(std::move(t));
  rs.simref = s;
  rs.wallref = now;
}

void refreshDisplay(Program& p, DisplayCache& shown) {
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  const int n = p.nstars;
  std::string scratch;

  // Header.
  show(d.Trij2(0), shown.header[0], n, 0, [&] { return labelNumber("# planets ", n); });
  show(d.Trij2(1), shown.header[1], p.c, 0, [&] { return labelNumber("c ", p.c); });
  show(d.Trij2(2), shown.header[2], p.tcnt, 0, [&] { return labelNumber("cycle ", p.tcnt); });
  show(d.Trij2(3), shown.header[3], p.endc[1], 0, [&] { return labelNumber("rev ", p.endc[1]); });
  show(d.Trij2(4), shown.header[4], p.rrt0[1], 0,
       [&] { return labelNumber("rr ", Int(p.rrt0[1])); });

  // First block: eccentricity, distances, date of the last passage.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    ShownValue* row = shown.rows[r];
    p.ecc[i] = (p.rr1max[i] - p.rr1min[i]) / (p.rr1max[i] + p.rr1min[i]);
    show(d.Ti1(r), row[0], i, 0, [&] { return plainNumber(i); });
    show(d.Tecc(r), row[1], p.ecc[i], 0,
         [&] { return labelFormatted("Ecc ", p.ecc[i], 12, scratch); });
    // The distances in whole km: the same distance gives the same text.
    show(d.Trr1max(r), row[2], p.rr1max[i], 0, [&] { return plainNumber(Int(p.rr1max[i])); });
    show(d.Trrt0(r), row[3], p.rrt0[i], 0, [&] { return plainNumber(Int(p.rrt0[i])); });
    show(d.Trr1min(r), row[4], p.rr1min[i], 0, [&] { return plainNumber(Int(p.rr1min[i])); });
    const double jd = p.tlast[i] / kSecondsPerDay + p.jd0;
    ShownDate& date = shown.dates[r];
    if (!date.known || date.jdBits != bitsOf(jd)) {
      CALDATE(jd, date.day, date.month, date.year, date.hour, date.minute, date.sec);
      date.known = true;
      date.jdBits = bitsOf(jd);
    }
    show(d.Tdate(r), row[5], jd, p.lastkind[i], [&] {
      std::string t(p.lastkind[i] == 1 ? "a" : "p");
      appendPadded(t, date.day);
      appendPadded(t, date.month);
      appendNumber(t, date.year, true);
      appendPadded(t, date.hour);
      appendPadded(t, date.minute);
      return t;
    });
  }
  // The date fields keep the last row's date, as when every row's date is formed afresh.
  if (n >= 1) {
    const ShownDate& last = shown.dates[n - 1];
    p.day = last.day;
    p.month = last.month;
    p.year = last.year;
    p.hour = last.hour;
    p.minute = last.minute;
    p.sec = last.sec;
  }

  // Second block: node, mean distance, inclination, fixed-moment longitude, revolutions.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    ShownValue* row = shown.rows[r];
    show(d.Ti2(r), row[6], i, 0, [&] { return plainNumber(i); });
    const double node = p.omega[i] * kDegreesPerRadian;
    show(d.Tomega(r), row[7], node, 0, [&] { return labelFormatted("Omega ", node, 17, scratch); });
    // The mean distance in AU, formed again only when an apsidal distance has changed.
    show(d.Tavgd(r), row[8], p.rr1max[i], p.rr1min[i],
         [&] { return labelNumber("Avg dist", (p.rr1max[i] + p.rr1min[i]) / 2 / kKmPerAu); });
    if (p.omega[i] > 0) {
      const double incl = p.incl[i] * kDegreesPerRadian;
      show(d.Tincl(r), row[9], incl, 0, [&] { return labelFormatted("Incl ", incl, 18, scratch); });
    }
    show(d.Tphiend(r), row[10], p.phiend[i], 0, [&] { return labelNumber("Mean L", p.phiend[i]); });
    show(d.Tendc(r), row[11], p.endc[i], 0, [&] { return labelNumber("endc", p.endc[i]); });
  }

  // Third block: the apsidal results of the body report.
  for (int i = 1; i <= n; ++i) {
    const int r = i - 1;
    ShownValue* row = shown.rows[r];
    show(d.Ti3(r), row[12], i, 0, [&] { return plainNumber(i); });
    show(d.Thoeki(r), row[13], p.hoeki[i], 0, [&] { return plainNumber(p.hoeki[i]); });
    show(d.Thoek03(r), row[14], p.hoek03[i], 0, [&] { return plainNumber(p.hoek03[i]); });
    show(d.Thoek23(r), row[15], p.hoek23[i], 0, [&] { return plainNumber(p.hoek23[i]); });
    show(d.Ttt103i(r), row[16], p.tt103i[i], 0, [&] { return plainNumber(p.tt103i[i]); });
    show(d.Ttt103(r), row[17], p.tt103[i], 0, [&] { return plainNumber(p.tt103[i]); });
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
