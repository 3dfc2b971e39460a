// SPDX-License-Identifier: GPL-3.0-or-later
// Direction angles of points, from 0 up to 2 pi.
#include <cmath>

#include "setup/setup.h"

namespace travek5 {

namespace {
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
}  // namespace

// Direction of (x, y) from the +x axis towards +y. On the y axis (x = 0) the answer is pi / 2
// whatever the sign of y. The angle is kept in lastangle of the body report's tables.
double POLARANGLE(ReportTables& p, double x, double y) {
  double a = 0;
  if (std::fabs(x) > 0) {
    a = std::atan(y / x);
    if (x < 0) {
      a = a + kPi;
    } else if (y < 0) {
      a = a + kTwoPi;
    }
  }
  if (x == 0) a = kPi / 2;
  p.lastangle = a;
  return a;
}

// Longitude of a point in space: the direction of its projection on the x-y plane.
double POLAR(ReportTables& p, double x, double y, double /*z*/) { return POLARANGLE(p, x, y); }

}  // namespace travek5
