// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/errors.h"
#include "platform/toolkit.h"
#include "setup/setup.h"

namespace travek5 {
namespace {

struct Date {
  double year;
  int month, day, hour, minute, sec;
};

Date caldate(double jd) {
  Integer day = -1, month = -1, hour = -1, minute = -1, sec = -1;
  double year = -1;
  CALDATE(jd, day, month, year, hour, minute, sec);
  return {year, month, day, hour, minute, sec};
}

TEST(Caldate, JulianDaysToDates) {
  const struct {
    double jd;
    Date date;
  } cases[] = {
      {2440400.5, {1969, 6, 28, 0, 0, 0}},                // the start epoch
      {2451545.0, {2000, 1, 1, 12, 0, 0}},                // J2000
      {2440400.5 + 0.999999, {1969, 6, 28, 23, 59, 60}},  // 59.9136 s rounds up, no carry
      {2299160.5, {1582, 10, 15, 0, 0, 0}},               // first Gregorian day
      {2299159.5, {1582, 10, 14, 0, 0, 0}},               // before it: still Gregorian (proleptic)
      {1721425.5, {1, 1, 1, 0, 0, 0}},
      {0.0, {-4713, 11, 24, 12, 0, 0}},
      {2451544.5 + 59.5, {2000, 2, 29, 12, 0, 0}},  // leap day of a century year
  };
  for (const auto& c : cases) {
    const Date d = caldate(c.jd);
    EXPECT_EQ(d.year, c.date.year) << c.jd;
    EXPECT_EQ(d.month, c.date.month) << c.jd;
    EXPECT_EQ(d.day, c.date.day) << c.jd;
    EXPECT_EQ(d.hour, c.date.hour) << c.jd;
    EXPECT_EQ(d.minute, c.date.minute) << c.jd;
    EXPECT_EQ(d.sec, c.date.sec) << c.jd;
  }
}

TEST(Caldate, SecondsHalvesGoToTheEvenNeighbour) {
  // Day fractions that are exact binary fractions make the whole computation exact, so the
  // remainders below are exactly half seconds: 1/256 day is 0:05:37.5, 7/256 day 0:39:22.5.
  const Date late = caldate(2451544.5 + 1.0 / 256);
  EXPECT_EQ(late.hour, 0);
  EXPECT_EQ(late.minute, 5);
  EXPECT_EQ(late.sec, 38);
  const Date early = caldate(2451544.5 + 7.0 / 256);
  EXPECT_EQ(early.minute, 39);
  EXPECT_EQ(early.sec, 22);
}

TEST(Caldate, DayThatCannotBeFormedIsAnOverflow) {
  try {
    caldate(std::nan(""));
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errOverflow);
  }
}

TEST(PolarAngle, QuadrantsAndTheYAxis) {
  ScriptedToolkit tk;
  Program p(tk);
  const struct {
    double x, y, angle;
  } cases[] = {
      {1, 0, 0},
      {0, 1, 1.570796326794895},
      {0, -1, 1.570796326794895},  // x = 0 ignores the sign of y
      {-1, 0, 3.14159265358979},
      {1, -1, 6.28318530717958 - std::atan(1.0)},
      {-1, 1, 3.14159265358979 - std::atan(1.0)},
      {-1, -1, 3.14159265358979 + std::atan(1.0)},
      {1, 1, std::atan(1.0)},
  };
  for (const auto& c : cases) {
    p.lastangle = -7;
    EXPECT_EQ(POLARANGLE(p, c.x, c.y), c.angle) << c.x << " " << c.y;
    EXPECT_EQ(p.lastangle, c.angle);
  }
  // On the y axis the angle is half the program's pi, the 15-digit 3.14159265358979, not half
  // the double nearest to pi (they differ by about 7 units in the last place).
  EXPECT_EQ(POLARANGLE(p, 0, 2.5), 3.14159265358979 / 2);
  EXPECT_NE(POLARANGLE(p, 0, 2.5), std::numbers::pi / 2);
}

TEST(Polar, IgnoresZ) {
  ScriptedToolkit tk;
  Program p(tk);
  for (double z : {-5.0e9, 0.0, 3.0}) {
    EXPECT_EQ(POLAR(p, -2.5, 7.25, z), POLAR(p, -2.5, 7.25, 0));
    EXPECT_EQ(p.lastangle, POLARANGLE(p, -2.5, 7.25));
  }
}

TEST(Formatnum, TableOfTexts) {
  const struct {
    const char* src;
    int width;
    const char* dst;
  } cases[] = {
      {" .5", 16, " .5"},
      {" -.25", 16, " -.25"},
      {" 12.5", 16, " 12.5"},
      {" 1.2345E-05", 16, ".000012345"},
      {"-2.5E-07", 16, "-.00000025"},
      {" 1E-05", 16, ".00001"},
      {" 123.456789012345", 12, "123.45678901"},
      {"-123.456789012345", 12, "-123.45678901"},
      {" 1.5E+20", 16, "1.5E+20"},
      {" 1.2345E-05", 5, ".0000"},
      {" 1.234E-105", 16, "1.234E-105"},  // three-digit exponent: only cut
      {"", 16, ""},
  };
  for (const auto& c : cases) {
    std::string dst = "unchanged";
    FORMATNUM(c.src, dst, c.width);
    EXPECT_EQ(dst, c.dst) << "«" << c.src << "»";
  }
}

}  // namespace
}  // namespace travek5
