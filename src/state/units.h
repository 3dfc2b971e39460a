// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Units of time and angle the program converts with, each defined once.
namespace travek5 {

constexpr double kSecondsPerDay = 24 * 3600;
constexpr double kDaysPerJulianYear = 365.25;
constexpr double kSecondsPerJulianYear = kDaysPerJulianYear * kSecondsPerDay;  // 31557600 s
constexpr double kSecondsPerJulianCentury = 100 * kSecondsPerJulianYear;       // 3155760000 s
constexpr double kArcsecPerDegree = 3600;

static_assert(kSecondsPerJulianYear == 31557600 && kSecondsPerJulianCentury == 3155760000,
              "the Julian year and century in seconds, exactly");

}  // namespace travek5
