// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numtext.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace travek5 {

namespace {

// 10^0 .. 10^15, exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Formats v with `digits` significant digits in the plain (strForm false) or Str form.
// `fixedLimit` is the decimal exponent from which the exponent form is used (15 or 7).
size_t format(char* out, double v, int digits, int fixedLimit, bool strForm) {
  size_t len = 0;
  if (std::isnan(v)) {
    std::copy_n("-1.#IND", 7, out);  // no terminating zero: the length is returned
    return 7;
  }
  const bool negative = std::signbit(v) && v != 0.0;
  if (negative) {
    out[len++] = '-';
  } else if (strForm) {
    out[len++] = ' ';
  }
  if (std::isinf(v)) {
    std::copy_n("1.#INF", 6, out + len);
    return len + 6;
  }
  if (v == 0.0) {
    out[len++] = '0';
    return len;
  }

  // An integral value below 10^digits keeps all its digits when rounded to `digits` significant
  // digits and is shown in the fixed form (digits <= fixedLimit): its decimal digits, written
  // directly (the counters and dates of the run log lines).
  const double magnitude = std::fabs(v);
  if (digits <= fixedLimit && magnitude < kPowersOfTen[digits] &&
      magnitude == std::floor(magnitude)) {
    auto n = static_cast<uint64_t>(magnitude);
    char reversed[20];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0) out[len++] = reversed[--count];
    return len;
  }

  // Correctly rounded scientific form: d.ddddde[+-]xx
  char sci[48];
  const auto res =
      std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, digits - 1);
  const char* end = res.ptr;
  char mant[24];
  int nd = 0;
  const char* q = sci;
  for (; q < end && *q != 'e'; ++q)
    if (*q != '.') mant[nd++] = *q;
  int exponent = 0;
  if (q < end) {
    ++q;  // 'e'
    const bool expNegative = *q == '-';
    ++q;  // sign
    for (; q < end; ++q) exponent = exponent * 10 + (*q - '0');
    if (expNegative) exponent = -exponent;
  }
  while (nd > 1 && mant[nd - 1] == '0') --nd;  // trailing zeros

  if (exponent < -4 || exponent >= fixedLimit) {
    out[len++] = mant[0];
    if (nd > 1) {
      out[len++] = '.';
      for (int i = 1; i < nd; ++i) out[len++] = mant[i];
    }
    out[len++] = 'E';
    out[len++] = exponent < 0 ? '-' : '+';
    const int a = exponent < 0 ? -exponent : exponent;
    if (a >= 100) out[len++] = static_cast<char>('0' + a / 100);
    out[len++] = static_cast<char>('0' + (a / 10) % 10);
    out[len++] = static_cast<char>('0' + a % 10);
    return len;
  }
  if (exponent < 0) {
    if (!strForm) out[len++] = '0';
    out[len++] = '.';
    for (int i = 0; i < -exponent - 1; ++i) out[len++] = '0';
    for (int i = 0; i < nd; ++i) out[len++] = mant[i];
    return len;
  }
  // exponent + 1 digits before the point.
  for (int i = 0; i <= exponent; ++i) out[len++] = i < nd ? mant[i] : '0';
  if (nd > exponent + 1) {
    out[len++] = '.';
    for (int i = exponent + 1; i < nd; ++i) out[len++] = mant[i];
  }
  return len;
}

constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;

}  // namespace

size_t plainTo(char* out, double v) { return format(out, v, kDoubleDigits, kDoubleDigits, false); }
size_t plainSingleTo(char* out, float v) {
  return format(out, static_cast<double>(v), kSingleDigits, kDoubleDigits, false);
}
size_t StrTo(char* out, double v) { return format(out, v, kDoubleDigits, kDoubleDigits, true); }
size_t StrSingleTo(char* out, float v) {
  return format(out, static_cast<double>(v), kSingleDigits, kDoubleDigits, true);
}

std::string plain(double v) {
  char buf[kNumberTextMax];
  return std::string(buf, plainTo(buf, v));
}
std::string plainSingle(float v) {
  char buf[kNumberTextMax];
  return std::string(buf, plainSingleTo(buf, v));
}
std::string Str(double v) {
  char buf[kNumberTextMax];
  return std::string(buf, StrTo(buf, v));
}
std::string StrSingle(float v) {
  char buf[kNumberTextMax];
  return std::string(buf, StrSingleTo(buf, v));
}

void appendPlain(std::string& text, double v) {
  char buf[kNumberTextMax];
  text.append(buf, plainTo(buf, v));
}
void appendPlainSingle(std::string& text, float v) {
  char buf[kNumberTextMax];
  text.append(buf, plainSingleTo(buf, v));
}
void appendStr(std::string& text, double v) {
  char buf[kNumberTextMax];
  text.append(buf, StrTo(buf, v));
}
void appendStrSingle(std::string& text, float v) {
  char buf[kNumberTextMax];
  text.append(buf, StrSingleTo(buf, v));
}

std::string labelStr(std::string_view label, double v) {
  std::string t(label);
  appendStr(t, v);
  return t;
}

namespace {

bool digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// A whole text that is a plain decimal number (blanks around it allowed): an optional sign,
// digits with an optional point, an optional exponent. Nothing else reaches strtod, so no
// hexadecimal, infinity or nan is read. False with the reason when it is none, or too large.
bool parsePlainDecimal(const std::string& text, double& value, std::string& why) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  const char* at = begin;
  if (*at == '+' || *at == '-') ++at;
  bool digits = false;
  while (digit(*at)) ++at, digits = true;
  if (*at == '.') {
    ++at;
    while (digit(*at)) ++at, digits = true;
  }
  if (digits && (*at == 'e' || *at == 'E')) {
    const char* exponent = at + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (digit(*exponent)) {
      at = exponent;
      while (digit(*at)) ++at;
    }
  }
  const char* end = at;
  while (*at == ' ' || *at == '\t') ++at;
  if (!digits || *at != '\0') {
    why = "is not a plain decimal number";
    return false;
  }
  errno = 0;
  const double v = std::strtod(std::string(begin, end).c_str(), nullptr);
  if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1)) {
    why = "is too large for a number";
    return false;
  }
  value = v;  // a value too small for a double reads as 0 (or the nearest subnormal)
  return true;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", ch);
      out += buffer;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

}  // namespace travek5
