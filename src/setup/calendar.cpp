// SPDX-License-Identifier: GPL-3.0-or-later
// Julian day to calendar date and time of day.
#include "platform/convert.h"
#include "setup/setup.h"

namespace travek5 {

// The standard Julian-day conversion with the Gregorian correction applied to every date
// (dates before 1582 come out in the proleptic Gregorian calendar). Day, hour and minute are
// truncated; only the seconds are rounded, so a remainder from 59.5 s on shows as 60 s.
void CALDATE(double jd, Integer& day, Integer& month, double& year, Integer& hour, Integer& minute,
             Integer& sec) {
  const double t = jd - (-0.5);
  const double Z = Int(t);
  const double F = t - Z;
  const double alpha = Int((Z - 1867216.25) / 36524.25);
  const double A = (Z + 1) + alpha - Int(alpha / 4);
  const double B = A + 1524;
  const double C = Int((B - 122.1) / 365.25);
  const double D = Int(C * 365.25);
  const double E = Int((B - D) / 30.6001);
  const double dayf = (B - D) - Int(E * 30.6001) + F;
  month = CInt(E < 14 ? E - 1 : E - 13);
  year = month > 2 ? C - 4716 : C - 4715;
  day = CInt(Int(dayf));
  const double h = (dayf - day) * 24;
  hour = CInt(Int(h));
  const double m = (h - hour) * 60;
  minute = CInt(Int(m));
  sec = CInt((m - minute) * 60);
}

}  // namespace travek5
