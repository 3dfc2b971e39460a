// SPDX-License-Identifier: GPL-3.0-or-later
// The body report's arithmetic: at an aphelion or perihelion passage the extreme distance is
// refined from the body's last three positions (a parabola through the three squared
// distances), and at an aphelion the longitude and time of the aphelion, measured in the body's
// own orbital plane, give the turning rate of the line of apsides: since the first aphelion,
// over the last revolution, and from a least-squares line through all aphelia.
#include "sim/body_report.h"

#include <cmath>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "setup/setup.h"
#include "state/units.h"

namespace travek5 {

namespace {

constexpr double kTwoPi = 6.28318530717958;

void checkBody(int i) {
  if (i < 0 || i >= kBodySlots) raiseError(errSubscript, "body " + std::to_string(i));
}

// a / b, or 0 when the span b is empty.
double rate(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace

double ORBITANGLE(ReportTables& p, int i, const double* X, const double* Y, const double* Z,
                  double& sq) {
  checkBody(i);
  // Position relative to the Sun.
  const double dx = X[i] - X[0];
  const double dy = Y[i] - Y[0];
  const double dz = Z[i] - Z[0];
  sq = dx * dx + dy * dy + dz * dz;
  // Turn the projection so that the node line is the first axis, then lift it into the plane.
  const double lambda = POLAR(p, dx, dy, dz);
  const double u = lambda - p.nodelong[i];
  const double rho = std::sqrt(dx * dx + dy * dy);
  const double a = rho * std::cos(u);
  const double b = rho * std::sin(u);
  double w = std::sqrt(b * b + dz * dz);
  if (b < 0) w = -w;
  const double psi = POLAR(p, a, w, 0);
  double longitude = p.nodelong[i] + psi;
  if (longitude > kTwoPi) longitude = longitude - kTwoPi;
  return longitude;
}

void SOLVE(ReportTables& p) {
  const int n = CInt(p.degree);
  if (n < 0 || n > 7) raiseError(errSubscript, "degree of the fit");
  for (int q = 0; q <= n; ++q) {
    const double d = p.normmat[q][q];
    if (d == 0) {
      // Singular normal equations: no fit can be formed.
      for (int k = 0; k <= n; ++k) p.normrhs[k] = 0;
      return;
    }
    p.normrhs[q] = p.normrhs[q] / d;
    for (int s = 0; s <= n; ++s) p.normmat[q][s] = p.normmat[q][s] / d;
    for (int r = 0; r <= n; ++r) {
      if (r == q) continue;
      const double g = p.normmat[r][q];
      p.normrhs[r] = p.normrhs[r] - p.normrhs[q] * g;
      for (int s = 0; s <= n; ++s) p.normmat[r][s] = p.normmat[r][s] - p.normmat[q][s] * g;
    }
  }
}

namespace {

// REGRESS and computeBodyReport on a program or on PassageTables: the tables of the same names.
template <class Tables>
void regressOn(Tables& p, double y, int i) {
  checkBody(i);
  p.degree = 1;
  const int n = CInt(p.degree);
  const int n2 = CInt(2 * static_cast<double>(p.degree));
  if (p.endc[i] == 0) {
    for (int k = 0; k <= n2; ++k) p.sumx[k] = 0;
    for (int k = 0; k <= n; ++k) p.sumxy[k] = 0;
    p.fitvalue = 0;
    return;
  }
  const double xv = CInt(p.endc[i] - 1);
  p.sumx[0] = p.endc[i];  // the number of points
  for (int k = 1; k <= n2; ++k) p.sumx[k] = std::pow(xv, k) + p.sumx[k];
  for (int k = 0; k <= n; ++k) p.sumxy[k] = std::pow(xv, k) * y + p.sumxy[k];
  for (int r = 0; r <= n; ++r)
    for (int s = 0; s <= n; ++s) p.normmat[r][s] = p.sumx[r + s];
  for (int k = 0; k <= n; ++k) p.normrhs[k] = p.sumxy[k];
  if (p.endc[i] != 1) SOLVE(p);
  const double e = CInt(p.endc[i] - 1);
  p.fitvalue = 0;
  for (int k = 0; k <= n; ++k) p.fitvalue = std::pow(e, k) * p.normrhs[k] + p.fitvalue;
}

template <class Tables>
PassageReport reportOn(Tables& p, int i, Integer kind, NodeFrame frame) {
  checkBody(i);
  PassageReport r;
  r.body = i;
  r.kind = kind;

  // 1. At an aphelion: the node line where the path of the last two steps crosses z = 0; the
  // first aphelion of the run fixes it and starts the apsidal history. In the origin frame the
  // path is that of the absolute positions, seen from the frame's origin (the old program's
  // node); in the Sun frame it is that of the positions relative to the Sun at their own steps.
  // Subtracting the origin's zeros leaves every absolute value as it is, bit for bit.
  if (kind == 1) {
    const bool sun = frame == NodeFrame::sun;
    const double x0 = p.xt0[i] - (sun ? p.xt0[0] : 0), x2 = p.xt2[i] - (sun ? p.xt2[0] : 0);
    const double y0 = p.yt0[i] - (sun ? p.yt0[0] : 0), y2 = p.yt2[i] - (sun ? p.yt2[0] : 0);
    const double z0 = p.zt0[i] - (sun ? p.zt0[0] : 0), z2 = p.zt2[i] - (sun ? p.zt2[0] : 0);
    const double ex = x0 - x2;
    const double ey = y0 - y2;
    const double ez = z0 - z2;
    double f = 0;
    if (ez != 0) f = z2 / ez;
    const double px = x2 - ex * f;
    const double py = y2 - ey * f;
    POLAR(p, px, py, 0);
    if (p.firstrev[i] == 1) {
      p.hoek03[i] = 0;
      p.tt103[i] = 0;
      p.hoeki[i] = 0;
      p.tt103i[i] = 0;
      p.firstrev[i] = 0;
      p.nodelong[i] = p.lastangle;
    }
    p.hoekprev[i] = p.hoek03[i];
    p.ttprev[i] = p.tt103[i];
  }

  // 2. Orbital-plane longitude and squared distance now and one and two steps back.
  p.hoekt0 = ORBITANGLE(p, i, p.xt0, p.yt0, p.zt0, r.s0) * kDegreesPerRadian;
  p.hoekt1 = ORBITANGLE(p, i, p.xt1, p.yt1, p.zt1, r.s1) * kDegreesPerRadian;
  p.hoekt2 = ORBITANGLE(p, i, p.xt2, p.yt2, p.zt2, r.s2) * kDegreesPerRadian;
  const double s0 = r.s0, s1 = r.s1, s2 = r.s2;

  // 3, 4. Parabola through (0, s0), (1, s1), (2, s2), abscissa in steps back; its extremum.
  const double B = (s0 * (-3) + s1 * 4 - s2) / 2;
  double A = ((s0 - (s1 + s1)) + s2) / 2;
  if (A == 0) A = 0.0001;
  const double u = -B / (2 * A);
  r.stepsBack = u;
  p.dmaxsq = (u * A + B) * u + s0;
  if (p.dmaxsq < 0) p.dmaxsq = 0;

  // 5. Perihelion: only the distance.
  if (kind == 0) {
    p.rr1min[i] = std::sqrt(p.dmaxsq);
    r.distance = p.rr1min[i];
    return r;
  }

  // 6, 7. Aphelion distance, longitude (degrees) and time (s).
  p.rr1max[i] = std::sqrt(p.dmaxsq);
  if (frame == NodeFrame::sun) {
    // The two longitudes taken across the 0/360-degree wrap are first brought within half a
    // turn of each other, so that an aphelion just past the node line is not interpolated
    // across a whole turn; the result is kept in [0, 360). (The origin frame keeps the old
    // program's interpolation, which does not.)
    const double h1 = p.hoekt1 - 360 * std::nearbyint((p.hoekt1 - p.hoekt0) / 360);
    double h = (h1 - p.hoekt0) * u + p.hoekt0;
    h = std::fmod(h, 360);
    if (h < 0) h += 360;
    p.hoek03[i] = h;
  } else {
    p.hoek03[i] = (p.hoekt1 - p.hoekt0) * u + p.hoekt0;
  }
  p.tt103[i] = p.tsim - u * p.tdelta;

  // 8 to 10. Turning rates since the first aphelion and over the last revolution.
  double p03 = 0;
  if (p.hoeki[i] == 0) {
    p.hoeki[i] = p.hoek03[i];
    p.tt103i[i] = p.tt103[i];
    p.hoekrate[i] = 0;
    p03 = 0;
  } else {
    p.hoekrate[i] =
        rate((p.hoek03[i] - p.hoeki[i]) * kSecondsPerJulianCentury, p.tt103[i] - p.tt103i[i]);
    p03 = p.hoek03[i] - p.hoekprev[i];
  }
  p.hoek23[i] = p.hoekrate[i] * 3600;
  const double p03rate = rate(p03 * kSecondsPerJulianCentury, p.tt103[i] - p.ttprev[i]);

  // 11. Least-squares advance.
  double fitdeg = 0;
  if (p.endc[i] < 30000) {
    regressOn(p, p.hoek03[i] - p.hoeki[i], i);
    fitdeg = rate(p.fitvalue * kSecondsPerJulianCentury, p.tsim);
    p.fitrate = fitdeg * 3600;
  } else {
    fitdeg = 0;
    p.fitrate = 0;
  }

  r.distance = p.rr1max[i];
  r.longitude = p.hoek03[i];
  r.time = p.tt103[i];
  r.advance = p.hoek03[i] - p.hoeki[i];
  r.rate = p.hoekrate[i];
  r.lastAdvance = p03;
  r.lastRate = p03rate;
  r.fitAdvance = p.fitvalue;
  r.fitRate = fitdeg;
  return r;
}

}  // namespace

void REGRESS(Program& p, double y, int i) { regressOn(p, y, i); }

PassageReport computeBodyReport(Program& p, int i, Integer kind, NodeFrame frame) {
  return reportOn(p, i, kind, frame);
}

PassageReport computeBodyReport(PassageTables& t, int i, Integer kind, NodeFrame frame) {
  return reportOn(t, i, kind, frame);
}

}  // namespace travek5
