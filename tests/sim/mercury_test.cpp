// SPDX-License-Identifier: GPL-3.0-or-later
// Test 7 (Sun and seven planets) with the standard parameters for a few revolutions of Mercury,
// checked against what celestial mechanics says, not against earlier output of the program:
// the passage dates follow from a two-body Kepler orbit through Mercury's start state, the
// anomalistic period is 87.97 days, and the orbit's shape and tilt are Mercury's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "sim/run.h"
#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::fields;
using testing::readFile;
using testing::startedProgram;
using testing::TempFolder;

constexpr double kPi = 3.141592653589793;
constexpr double kAu = 149597870;
constexpr double kStartJd = 2440400.5;

struct Vec {
  double x, y, z;
};
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Mercury's heliocentric start state, straight from the ephemeris file (body group 1).
bool mercuryState(const std::string& path, Vec& r, Vec& v) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream items(line);
    std::vector<double> n;
    double value;
    while (items >> value) n.push_back(value);
    if (n.size() == 7 && n[0] == 1) {
      r = {n[1], n[2], n[3]};
      v = {n[4], n[5], n[6]};
      return true;
    }
  }
  return false;
}

// Days from the start to the next perihelion and the next aphelion of the two-body orbit.
struct Kepler {
  double toPerihelion, toAphelion, periodDays, e, q, Q, inclination, node;
};
Kepler kepler(Vec r, Vec v) {
  const double mu = 6.672E-20 * (1.9891E+30 + 3.3022E+23);
  const double rn = std::sqrt(dot(r, r));
  const double a = 1 / (2 / rn - dot(v, v) / mu);
  const Vec h = cross(r, v);
  const Vec vh = cross(v, h);
  const Vec ev = {vh.x / mu - r.x / rn, vh.y / mu - r.y / rn, vh.z / mu - r.z / rn};
  const double e = std::sqrt(dot(ev, ev));
  double nu = std::acos(dot(ev, r) / (e * rn));
  if (dot(r, v) < 0) nu = 2 * kPi - nu;
  double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(nu / 2));
  if (E < 0) E += 2 * kPi;
  const double M = E - e * std::sin(E);
  const double n = std::sqrt(mu / (a * a * a));
  Kepler k;
  k.node = std::fmod(std::atan2(h.x, -h.y) * 180 / kPi + 360, 360);
  k.toPerihelion = (2 * kPi - M) / n / 86400;
  k.toAphelion = std::fmod(3 * kPi - M, 2 * kPi) / n / 86400;
  k.periodDays = 2 * kPi / n / 86400;
  k.e = e;
  k.q = a * (1 - e) / kAu;
  k.Q = a * (1 + e) / kAu;
  k.inclination = std::acos(h.z / std::sqrt(dot(h, h))) * 180 / kPi;
  return k;
}

// Julian day of a Gregorian calendar date and time (Fliegel and Van Flandern).
double julianDay(int year, int month, int day, int hour, int minute, int second) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  const long jdn = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
  return jdn - 0.5 + (hour * 3600 + minute * 60 + second) / 86400.0;
}

struct Passage {
  bool aphelion;
  double endc;
  double jd;
};

std::vector<Passage> mercuryPassages(const std::string& log) {
  std::vector<Passage> out;
  for (const std::string& line : crlfLines(log)) {
    const auto f = fields(line);
    if (f.size() < 13 || f[1] != "1") continue;
    const bool aph = f[0] == "\"a\"";
    const size_t d = aph ? 9 : 7;  // day, month, year, hour, minute, sec
    out.push_back({aph, std::stod(f[2]),
                   julianDay(std::stoi(f[d + 2]), std::stoi(f[d + 1]), std::stoi(f[d]),
                             std::stoi(f[d + 3]), std::stoi(f[d + 4]), std::stoi(f[d + 5]))});
  }
  return out;
}

TEST(MercuryInTest7, PassagesAndElementsAreMercurys) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  Vec r{}, v{};
  ASSERT_TRUE(mercuryState(folder.file("EPHEM7.DB"), r, v));
  const Kepler expected = kepler(r, v);

  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 7);
  p->menuend = 3;
  p->menudispcond = 1000;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(p->nstars, 7);
  EXPECT_EQ(p->endc[1], 3);

  const auto passages = mercuryPassages(readFile(folder.file("TRAVEK5X.TX0")));
  ASSERT_EQ(passages.size(), 8u);
  // The first passages, in 1969, where the two-body orbit through the start state puts them.
  const Passage& firstPeri = passages[0].aphelion ? passages[1] : passages[0];
  const Passage& firstAph = passages[0].aphelion ? passages[0] : passages[1];
  EXPECT_NEAR(firstPeri.jd - kStartJd, expected.toPerihelion, 1.0);
  EXPECT_NEAR(firstAph.jd - kStartJd, expected.toAphelion, 1.0);
  EXPECT_LT(firstAph.jd, julianDay(1970, 1, 1, 0, 0, 0));

  // Aphelia one anomalistic period apart, counted 0, 1, 2, 3; perihelia alternate with them.
  std::vector<Passage> aphelia;
  for (size_t k = 0; k < passages.size(); ++k) {
    if (k > 0) {
      EXPECT_NE(passages[k].aphelion, passages[k - 1].aphelion);
    }
    if (passages[k].aphelion) aphelia.push_back(passages[k]);
  }
  ASSERT_EQ(aphelia.size(), 4u);
  for (size_t k = 0; k < aphelia.size(); ++k) {
    EXPECT_EQ(aphelia[k].endc, static_cast<double>(k));
    if (k > 0) {
      EXPECT_NEAR(aphelia[k].jd - aphelia[k - 1].jd, 87.97, 0.1);
    }
  }
  EXPECT_NEAR(expected.periodDays, 87.97, 0.01);

  // Shape and tilt of the orbit.
  EXPECT_NEAR(p->ecc[1], 0.2056, 0.001);
  EXPECT_NEAR(p->rr1min[1] / kAu, 0.3075, 0.0005);
  EXPECT_NEAR(p->rr1max[1] / kAu, 0.4667, 0.0005);
  EXPECT_GT(p->omega[1], 0);
  EXPECT_NEAR(p->incl[1] * 180 / kPi, 7.0, 0.05);
  EXPECT_NEAR(p->omega[1] * 180 / kPi, expected.node, 0.5);  // ascending node, 48.4 degrees
  EXPECT_NEAR(expected.inclination, 7.0, 0.01);

  // The display shows the same run: seven rows, planet 1's revolutions in the header.
  EXPECT_EQ(p->FormDisplay.Trij2(0).text(), "# planets  7");
  EXPECT_TRUE(p->FormDisplay.Ti1(6).visible());
  EXPECT_FALSE(p->FormDisplay.Ti1(7).visible());
  EXPECT_GT(p->FormDisplay.Picture1.pointsDrawn(), 0u);
}

}  // namespace
}  // namespace travek5
