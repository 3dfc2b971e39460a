// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/convert.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/errors.h"

namespace travek5 {

namespace {

// Nearest whole number, an exact half going to the even neighbour. Independent of the
// floating-point rounding mode.
double roundHalfEven(double v) {
  const double lower = std::floor(v);
  const double diff = v - lower;  // exact for every finite v
  if (diff > 0.5) return lower + 1.0;
  if (diff < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <class T>
T roundToInteger(double v) {
  if (!std::isfinite(v)) raiseError(errOverflow);
  const double r = roundHalfEven(v);
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    raiseError(errOverflow);
  return static_cast<T>(r);
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The extent of the number at the start of a text.
struct NumberScan {
  size_t begin = 0;  // first character of the number (the sign, if any)
  bool negative = false;
  size_t mantissaBegin = 0;  // first digit or point after the sign
  size_t mantissaEnd = 0;    // end of digits and point
  size_t pointPos = std::string_view::npos;
  bool hasDigits = false;
  bool hasExponent = false;
  size_t exponentDigitsBegin = 0;
  size_t exponentEnd = 0;
  bool exponentNegative = false;
};

NumberScan scanNumber(std::string_view s) {
  NumberScan n;
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  n.begin = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    n.negative = s[i] == '-';
    ++i;
  }
  n.mantissaBegin = i;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
    n.hasDigits = true;
  }
  if (i < s.size() && s[i] == '.') {
    n.pointPos = i;
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
      n.hasDigits = true;
    }
  }
  n.mantissaEnd = i;
  if (n.hasDigits && i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      expNegative = s[j] == '-';
      ++j;
    }
    const size_t digitsBegin = j;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j > digitsBegin) {
      n.hasExponent = true;
      n.exponentNegative = expNegative;
      n.exponentDigitsBegin = digitsBegin;
      n.exponentEnd = j;
    }
  }
  return n;
}

// Converts the scanned number with correct decimal rounding, independent of the locale.
double convertScanned(std::string_view s, const NumberScan& n) {
  // Normalised form: "-" digits "." digits "e" "-" digits, without a '+' (from_chars takes none).
  const size_t needed = 4 + (n.mantissaEnd - n.mantissaBegin) +
                        (n.hasExponent ? n.exponentEnd - n.exponentDigitsBegin + 2 : 0);
  char local[128];
  std::string heap;
  char* buf = local;
  if (needed > sizeof local) {
    heap.resize(needed);
    buf = heap.data();
  }
  size_t len = 0;
  if (n.negative) buf[len++] = '-';
  buf[len++] = '0';  // harmless leading zero, so that ".5" reads as "0.5"
  for (size_t i = n.mantissaBegin; i < n.mantissaEnd; ++i) buf[len++] = s[i];
  if (n.hasExponent) {
    buf[len++] = 'e';
    if (n.exponentNegative) buf[len++] = '-';
    for (size_t i = n.exponentDigitsBegin; i < n.exponentEnd; ++i) buf[len++] = s[i];
  }
  double value = 0;
  const auto result = std::from_chars(buf, buf + len, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a Double: decide by the magnitude of the first non-zero digit.
    long long magnitude = 0;
    bool found = false;
    size_t pos = 0;  // digits counted from the start of the integer part
    const size_t intDigits =
        (n.pointPos == std::string_view::npos ? n.mantissaEnd : n.pointPos) - n.mantissaBegin;
    for (size_t i = n.mantissaBegin; i < n.mantissaEnd; ++i) {
      if (s[i] == '.') continue;
      if (s[i] != '0') {
        magnitude = static_cast<long long>(intDigits) - static_cast<long long>(pos);
        found = true;
        break;
      }
      ++pos;
    }
    if (!found) return n.negative ? -0.0 : 0.0;
    long long exponent = 0;  // saturated: anything this large is out of range anyway
    for (size_t i = n.exponentDigitsBegin; n.hasExponent && i < n.exponentEnd; ++i)
      if (exponent < 1000000000LL) exponent = exponent * 10 + (s[i] - '0');
    if (n.exponentNegative) exponent = -exponent;
    const bool tooLarge = magnitude + exponent > 0;
    const double m = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    return n.negative ? -m : m;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

}  // namespace

int16_t CInt(double v) { return roundToInteger<int16_t>(v); }
int32_t CLng(double v) { return roundToInteger<int32_t>(v); }

float CSng(double v) {
  if (std::isnan(v)) raiseError(errOverflow);
  // Values from FLT_MAX up to half a unit in the last place above it still round to FLT_MAX.
  const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  const double a = std::fabs(v);
  if (a >= limit) raiseError(errOverflow);
  if (a > static_cast<double>(FLT_MAX)) return v < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(v);
}

double Int(double v) { return std::floor(v); }

double Val(std::string_view text) {
  const NumberScan n = scanNumber(text);
  if (!n.hasDigits) return 0.0;
  return convertScanned(text, n);
}

bool startsWithNumber(std::string_view text) { return scanNumber(text).hasDigits; }

std::optional<int16_t> wholeNumber(double v) {
  try {
    return CInt(v);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

std::optional<int16_t> wholeNumberOf(std::string_view text) { return wholeNumber(Val(text)); }

}  // namespace travek5
