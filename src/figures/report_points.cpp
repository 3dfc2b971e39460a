// SPDX-License-Identifier: GPL-3.0-or-later
// Figure points of the body report: the apsidal advance since the first aphelion (light red),
// the rate since the first aphelion (blue), the least-squares advance (yellow) and rate
// (magenta), against the revolution count.
#include <cfloat>
#include <cmath>

#include "figures/figures.h"
#include "platform/controls.h"
#include "platform/numtext.h"

namespace travek5 {

namespace {

// A picture coordinate as a Single; false when it does not fit (such a point lies far outside
// any picture box and is not drawn).
bool toSingle(double v, float& out) {
  if (!(std::fabs(v) <= FLT_MAX)) return false;
  out = static_cast<float>(v);
  return true;
}

}  // namespace

void plotBodyReport(Program& p, const PassageReport& r) {
  const int i = r.body;
  p.FormDisplay.load();
  FormDisplayModel& d = p.FormDisplay;
  const double sx = p.plotw / 500;
  auto point = [&](double q, int colour) {
    float fx = 0, fy = 0;
    if (toSingle(p.endc[i] * sx, fx) && toSingle((1 - std::fabs(q) / 0.2) * (p.ploth * 0.9), fy))
      d.Picture2.pset(fx, fy, paletteColour(colour));
  };
  point(r.advance, 12);
  d.Trij30(22).setText(plain(r.advance));
  point(r.rate, 1);
  d.Trij30(21).setText(plain(p.hoeki[i]));
  point(r.fitAdvance, 14);
  point(r.fitRate, 13);
  d.Trij30(25).setText(plain(r.fitAdvance));
  d.Trij30(26).setText(plain(r.fitRate));
  d.Trij30(27).setText(plain(p.fitrate));
}

}  // namespace travek5
