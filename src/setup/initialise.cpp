// SPDX-License-Identifier: GPL-3.0-or-later
// The initial state of a run: run values, physical tables, the bodies of the chosen test (from
// the start ephemeris and synthetic two-body orbits), momentum balance, drift and plot scale.
#include <cmath>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/parameters.h"
#include "setup/setup.h"

namespace travek5 {

namespace {

constexpr double kMass[10] = {1.9891E+30, 3.3022E+23, 4.869E+24,  5.9742E+24, 6.4191E+23,
                              1.8988E+27, 5.685E+26,  8.6625E+25, 1.0278E+26, 1.5E+22};
constexpr double kMeanDist[kBodySlots] = {0,          57909083,   108208601,  149598023,
                                          227939186,  778298361,  1429394133, 2875038615,
                                          4504449769, 5915799000, 2.365E+17};
constexpr int kEphemerisSlot = 1;

// A body index given as a Double (the planet choice): the nearest whole number, halves to
// even, which must name one of the body slots.
bool roundsToBody(double value) { return value >= kFirstBody - 0.5 && value <= kLastBody + 0.5; }

const std::string kBodyRange = rangeText(kFirstBody, kLastBody);

int bodyIndex(double value, const char* what) {
  if (!roundsToBody(value))
    raiseError(errSubscript,
               std::string(what) + " " + plain(value) + " is not a body " + kBodyRange);
  return CInt(value);
}

void checkSlot(int k) {
  if (k < kFirstBody || k > kLastBody)
    raiseError(errSubscript, "body " + std::to_string(k) + " outside " + kBodyRange);
}

// Square root of a quantity that must not be negative (error 5, invalid argument, otherwise).
double root(double v, const char* what) {
  if (v < 0) raiseError(5, what);
  return std::sqrt(v);
}

double divide(double a, double b, const char* what) {
  if (b == 0) raiseError(errDivisionByZero, what);
  return a / b;
}

void copyBody(Program& p, int to, int from) {
  p.x[to] = p.x[from];
  p.y[to] = p.y[from];
  p.z[to] = p.z[from];
  p.vx[to] = p.vx[from];
  p.vy[to] = p.vy[from];
  p.vz[to] = p.vz[from];
}

// Reads the start ephemeris in file slot 1: the six header items, then body groups of ten
// items (body number, two free items, the body number again, position, velocity) until the
// end of the file. Every failure is a run-time error that names the file and the item; the
// slot is closed before the error goes on.
void readEphemeris(Program& p) {
  FileSlots& files = p.files;
  const std::string path = trimmedPath(p.ephempath);
  std::string where = "the header";
  bool opened = false;
  bool complete = false;  // the error raised carries its full text already
  auto fail = [&](int number, const std::string& text) {
    complete = true;
    raiseError(number, text);
  };
  try {
    files.openInput(kEphemerisSlot, p.ephempath);
    opened = true;
    where = "header item 1 (year)";
    p.year = files.readNumber(kEphemerisSlot);
    where = "header item 2 (month)";
    p.month = files.readInteger(kEphemerisSlot);
    where = "header item 3 (day)";
    p.day = files.readInteger(kEphemerisSlot);
    where = "header item 4 (hour)";
    p.hour = files.readInteger(kEphemerisSlot);
    where = "header item 5 (minute)";
    p.minute = files.readInteger(kEphemerisSlot);
    where = "header item 6 (second)";
    p.sec = files.readInteger(kEphemerisSlot);

    p.jd0 = 2440400.5;
    if (p.tdelta == 0)
      fail(errDivisionByZero, "time step 0: the step number of the marked cycle cannot be formed");
    p.markcycle = Int(962884800 / p.tdelta);
    if (!std::isfinite(p.markcycle))
      fail(errOverflow,
           "time step " + plain(p.tdelta) + " too small for the step number of the marked cycle");
    CALDATE(p.jd0, p.day, p.month, p.year, p.hour, p.minute, p.sec);

    int group = 0;
    do {
      ++group;
      const std::string groupText = "body group " + std::to_string(group);
      where = "item 1 (body number) of " + groupText;
      const double number = files.readNumber(kEphemerisSlot);
      if (!roundsToBody(number))
        fail(errSubscript, path + ": body number " + plain(number) + " outside " + kBodyRange +
                               " in " + groupText);
      const int k = CInt(number);
      double item[10] = {};
      for (int i = 2; i <= 10; ++i) {
        where =
            "item " + std::to_string(i) + " of " + groupText + " (body " + std::to_string(k) + ")";
        item[i - 1] = i == 4 ? files.readInteger(kEphemerisSlot) : files.readNumber(kEphemerisSlot);
      }
      p.x[k] = item[4];
      p.y[k] = item[5];
      p.z[k] = item[6];
      p.vx[k] = item[7];
      p.vy[k] = item[8];
      p.vz[k] = item[9];
    } while (!files.eof(kEphemerisSlot));
    files.close(kEphemerisSlot);
  } catch (const RuntimeError& error) {
    if (opened) files.close(kEphemerisSlot);
    if (complete) throw;
    const int number = error.number();
    std::string what;
    switch (number) {
      case errFileNotFound: what = "start ephemeris not found"; break;
      case errInputPastEnd: what = "the file ends before " + where; break;
      case errTypeMismatch: what = where + " is not a number"; break;
      case errOverflow: what = where + " is out of range"; break;
      default:
        what = std::string(errorText(number)) + (opened ? " in " + where : std::string());
        break;
    }
    raiseError(number, path + ": " + what);
  }
}

}  // namespace

void PLOTSCALE(Program& p) {
  p.FormDisplay.load();
  p.plotw = p.FormDisplay.Picture1.width();
  p.ploth = p.FormDisplay.Picture1.height();
  p.zoom = 1;
}

// Places bodies i and j at the far ends of a relative Kepler orbit of semi-major axis a and
// eccentricity e (apoapsis on the x axis), with their centre of mass at rest at the origin:
// body j at +x moving towards +y, body i at -x moving towards -y.
void PAIRORBIT(Program& p, double mi, double mj, double a, int i, int j, double e) {
  checkSlot(i);
  checkSlot(j);
  const double G = p.gconst;
  const double M = mj + mi;
  const double di = divide(mj * a, M, "two-body orbit of zero total mass");
  const double dj = a - di;
  const double wi = divide(-root(mj * di * G, "two-body orbit of negative size"), a,
                           "two-body orbit of semi-major axis 0");
  const double wj = divide(root(mi * dj * G, "two-body orbit of negative size"), a,
                           "two-body orbit of semi-major axis 0");
  const double q = divide(1 - e, e + 1, "two-body orbit of eccentricity -1");
  if (q < 0) raiseError(5, "eccentricity " + plain(e) + " gives no closed two-body orbit");
  const double f = std::sqrt(q);
  p.x[j] = (e + 1) * dj;
  p.y[j] = 0;
  p.z[j] = 0;
  p.vx[j] = 0;
  p.vz[j] = 0;
  p.vy[j] = wj * f;
  p.x[i] = (e + 1) * (-di);
  p.y[i] = 0;
  p.z[i] = 0;
  p.vx[i] = 0;
  p.vz[i] = 0;
  p.vy[i] = wi * f;
}

void INITIALISE(Program& p) {
  p.gconst = kGravitationalConstant;

  // While a command executes, `test` holds the command's test; it is 11 again on the way out,
  // also when a run-time error ends the set-up.
  const bool fromCommand = p.test == p.choiceexec;
  struct RestoreTest {
    Program& p;
    bool active;
    ~RestoreTest() {
      if (active) p.test = p.choiceexec;
    }
  } restore{p, fromCommand};

  // Run values: from the stored command during command execution, else the menu values.
  if (fromCommand)
    commandToRun(p);
  else
    menuToRun(p);

  for (int k = 0; k < kBodySlots; ++k) {
    p.x[k] = 0;
    p.y[k] = 0;
    p.z[k] = 0;
    p.vx[k] = 0;
    p.vy[k] = 0;
    p.vz[k] = 0;
  }
  for (int k = 0; k <= 9; ++k) p.mass[k] = kMass[k];
  for (int k = 0; k < kBodySlots; ++k) p.meandist[k] = kMeanDist[k];
  p.mass[10] = p.mass[0] * 1.1E+11;

  PLOTSCALE(p);

  const int test = p.test;
  if (test == 1) {
    p.nstars = 2;
    const int k = bodyIndex(p.star2, "planet");
    if (p.star2 != 10) {
      p.mass[1] = p.mass[k];
    } else {
      p.mass[1] = p.mass[0];
      p.mass[0] = p.mass[10];
    }
    p.meandist[1] = p.meandist[k];
    p.ec = 0;
    PAIRORBIT(p, p.mass[0], p.mass[1], p.meandist[1], 0, 1, p.ec);
    const double r = std::sqrt(p.x[1] * p.x[1] + p.y[1] * p.y[1]);
    p.plotcx = p.plotw / 2;
    p.plotcy = p.ploth / 2;
    p.xscale = divide(p.plotw * 0.8, r, "plot scale of an orbit of radius 0");
  } else if (test == 2) {
    p.nstars = 3;
    const int k = bodyIndex(p.star2, "planet");
    p.mass[2] = p.mass[k];
    p.meandist[2] = p.meandist[k];
    p.ec = 0;
    PAIRORBIT(p, p.mass[1] + p.mass[0], p.mass[2], p.meandist[2], 0, 2, p.ec);
    p.plotcx = p.plotw / 2;
    p.plotcy = p.ploth / 2;
    double r = std::sqrt(p.x[2] * p.x[2] + p.y[2] * p.y[2]);
    if (p.star2 == 10) r = p.meandist[1];
    p.xscale = divide(p.plotw * 0.6, r, "plot scale of an orbit of radius 0");
    p.x[k] = p.x[0];
    p.y[k] = p.y[0];
    p.vx[k] = p.vx[0];
    p.vy[k] = p.vy[0];
    p.z[k] = 0;
    p.vz[k] = 0;
  } else if (test >= 3 && test <= 7) {
    p.nstars = static_cast<Integer>(test + 1);
    double inner = 0;
    for (int k = 0; k < test; ++k) inner = inner + p.mass[k];
    PAIRORBIT(p, inner, p.mass[test], p.meandist[test], 0, test, p.ec);
    p.plotcx = p.plotw / 2;
    p.plotcy = p.ploth / 2;
    const double r = std::sqrt(p.x[test] * p.x[test] + p.y[test] * p.y[test]);
    p.xscale = divide(p.plotw, r, "plot scale of an orbit of radius 0");
  }
  p.xscale = p.xscale * 0.5;
  p.yscale = p.xscale;

  if (!(test == 1 && p.star2 == 10)) readEphemeris(p);

  if (test == 1 && p.star2 != 10) copyBody(p, 1, bodyIndex(p.star2, "planet"));
  if (test == 2) copyBody(p, 2, bodyIndex(p.star2, "planet"));

  // Zero total momentum: the Sun takes the balance of the planets' momenta.
  const int n = p.nstars - 1;
  if (n > 10) raiseError(errSubscript, "body count " + std::to_string(p.nstars) + " above 11");
  double sx = 0, sy = 0, sz = 0;
  for (int k = 1; k <= n; ++k) {
    sx = sx - p.mass[k] * p.vx[k] / p.mass[0];
    sy = sy - p.mass[k] * p.vy[k] / p.mass[0];
    sz = sz - p.mass[k] * p.vz[k] / p.mass[0];
  }
  if (p.star2 != 10) {
    p.vx[0] = sx;
    p.vy[0] = sy;
    p.vz[0] = sz;
  }

  // Drift of the whole system, v towards phi in the x-y plane. With the galaxy in slot 2 the
  // frame moves with the galaxy instead.
  const double phi = p.phi / kDegreesPerRadian;
  const double u = p.vx[2], w = p.vy[2];
  for (int k = 0; k <= n; ++k) {
    if (p.star2 != 10) {
      p.vx[k] = std::cos(phi) * p.v + p.vx[k];
      p.vy[k] = std::sin(phi) * p.v + p.vy[k];
    } else if (test != 1) {
      p.vx[k] = p.vx[k] - u;
      p.vy[k] = p.vy[k] - w;
    }
  }

  restore.active = false;
  if (fromCommand) p.test = p.choiceexec;
  PLOTSCALE(p);
}

double stepsPerRevolution(const Program& p) {
  const double mu = p.gconst * (p.mass[0] + p.mass[1]);  // km^3/s^2
  const double a = p.meandist[1];                        // km
  if (!(mu > 0 && a > 0 && p.tdelta > 0)) return 0;
  return 6.283185307179586 * std::sqrt(a * a * a / mu) / p.tdelta;
}

}  // namespace travek5
