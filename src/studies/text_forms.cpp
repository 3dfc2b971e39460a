// SPDX-License-Identifier: GPL-3.0-or-later
#include "studies/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace travek5 {

std::string numberText(double value) {
  if (!std::isfinite(value)) return std::string();
  char buffer[400];
  const double magnitude = std::fabs(value);
  // Without a format, to_chars would write 300000 as the shorter 3e+05, so this range forces fixed
  // notation.
  const auto result =
      magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e16)
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string jsonNumber(double value) {
  return std::isfinite(value) ? numberText(value) : std::string("null");
}

std::string clockText(double seconds) {
  // The negated test also turns NaN into 0. The cap below keeps lround within range and shows
  // 1000000:00:00 from there on.
  if (!(seconds >= 0)) seconds = 0;
  const long s = seconds < 3.6e9 ? std::lround(seconds) : 3600000000L;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buffer;
}

std::string etaText(double start, double now, double target, double elapsed) {
  if (!(elapsed > 0) || !(now > start)) return std::string();
  const double rate = (now - start) / elapsed;
  // Going from 10 to 30 of 100 in 60 s is 1/3 per second, so the remaining 70 give ETA 00:03:30. A
  // target already reached gives 00:00:00.
  return "ETA " + clockText(target > now ? (target - now) / rate : 0);
}

}  // namespace travek5
