// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers and texts as the machine-readable outputs write them (CSV and JSON of apsides and of
// a sweep's summary, a sweep's definition and manifest), and the clock texts of progress lines.
#include <string>

#include "platform/numtext.h"

namespace travek5 {

// The shortest text that reads back to the same double: plain decimals over the range people
// type and read (from 1e-6 to below 1e16, e.g. 300000, 0.2056317524914), exponent notation
// beyond; "" when the value is not finite (an empty CSV cell).
std::string numberText(double value);

// A JSON number: numberText, or null when the value is not finite.
std::string jsonNumber(double value);

// A JSON string: jsonString (platform/numtext.h).

// "00:01:23" for a number of seconds (hours grow beyond 99).
std::string clockText(double seconds);
// The ETA of work that has gone from `start` to `now` (of `target`) in `elapsed` seconds:
// "ETA 00:01:23", or "" when nothing has been measured yet.
std::string etaText(double start, double now, double target, double elapsed);

}  // namespace travek5
