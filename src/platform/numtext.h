// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two number-to-text forms of the old platform.
//  plain:  no leading blank; "-" before a negative value; "0" before the point of a magnitude
//          below 1 (0.5 -> "0.5"); 15 significant digits for a Double, 7 for a Single; no
//          trailing zeros; no point for whole values; exponent form ("1E-05", "1.5E+15") below
//          1E-04 and from 1E+15 on, for a Single too (12345678 as a Single: "12345680").
//  Str:    the same with one blank before a value that is not negative and without the "0"
//          before the point (" .5", "-.5").
// The magnitude tests are made on the value after rounding to the significant digits, so
// 999999999999999.9 gives "1E+15". Negative zero reads as 0. Infinities and NaN (which the
// conversions never let through) read "1.#INF", "-1.#INF" and "-1.#IND".
#include <cstddef>
#include <string>
#include <string_view>

namespace travek5 {

std::string plain(double v);
std::string plainSingle(float v);
std::string Str(double v);
std::string StrSingle(float v);

// Allocation-free forms for hot paths: write the text into `out` (room for kNumberTextMax
// characters, no terminating NUL is written) and return its length.
constexpr size_t kNumberTextMax = 32;
size_t plainTo(char* out, double v);
size_t plainSingleTo(char* out, float v);
size_t StrTo(char* out, double v);
size_t StrSingleTo(char* out, float v);

// Append the form to a text (no allocation beyond the text's own growth).
void appendPlain(std::string& text, double v);
void appendPlainSingle(std::string& text, float v);
void appendStr(std::string& text, double v);
void appendStrSingle(std::string& text, float v);

// A label followed by the Str form of a number: label & Str(v) ("cycle " and 11: "cycle  11").
std::string labelStr(std::string_view label, double v);

// A whole text that is a plain decimal number (blanks around it allowed): an optional sign,
// digits with an optional point, an optional exponent; no hexadecimal, infinity or nan. False
// with the reason ("is not a plain decimal number", "is too large for a number") otherwise.
bool parsePlainDecimal(const std::string& text, double& value, std::string& why);

// A JSON string: quotes, backslashes and control characters escaped (the status files, the
// summaries and every other JSON output).
std::string jsonString(const std::string& text);

}  // namespace travek5
