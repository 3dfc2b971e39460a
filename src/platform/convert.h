// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numeric conversions of the old platform.
#include <cstdint>
#include <optional>
#include <string_view>

namespace travek5 {

// Nearest integer, halves to the even neighbour; error 6 (overflow) outside the range or for NaN.
int16_t CInt(double v);
int32_t CLng(double v);
// Nearest single-precision value; error 6 when the magnitude is beyond the single range (an
// infinity too) and for NaN.
float CSng(double v);
// Largest whole number not above v.
double Int(double v);
// The number at the start of a text: leading blanks (also tabs and line feeds), sign, digits,
// point, exponent ("E" or "D", either case, used only when digits follow it); 0 when the text
// does not start with a number. Correctly rounded and independent of the C locale. Never fails:
// a magnitude beyond the Double range gives an infinity, one below it 0.
double Val(std::string_view text);
// True when the text starts (after blanks) with something Val reads as a number.
bool startsWithNumber(std::string_view text);

// Numbers read from boxes and prompts, which can hold anything: these never fail and leave the
// decision to the caller. The value rounded to the nearest 16-bit whole number (halves to even),
// or nothing when it does not fit (or is not finite).
std::optional<int16_t> wholeNumber(double v);
// The number at the start of a text rounded the same way (0 when the text holds no number), or
// nothing when it does not fit.
std::optional<int16_t> wholeNumberOf(std::string_view text);

}  // namespace travek5
