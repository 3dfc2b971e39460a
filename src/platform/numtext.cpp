// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numtext.h"

#include <algorithm>
#include <array>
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

// 10^0 .. 10^19, exact in 64 bits.
constexpr auto kPowersOfTenInt = [] {
  std::array<uint64_t, 20> table{};
  uint64_t v = 1;
  for (auto& t : table) {
    t = v;
    v = v * 10;  // wraps after the last; not used
  }
  return table;
}();

// "00" "01" .. "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> table{};
  for (size_t i = 0; i < 100; ++i) {
    table[2 * i] = static_cast<char>('0' + i / 10);
    table[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// The `count` decimal digits of q (below 10^count) into out[0..count), leading zeros included.
void putDigits(char* out, uint64_t q, int count) {
  while (count >= 2) {
    count -= 2;
    std::memcpy(out + count, kDigitPairs.data() + 2 * (q % 100), 2);
    q /= 100;
  }
  if (count == 1) out[0] = static_cast<char>('0' + q);
}

// The positive finite magnitude m rounded to `digits` (at most 19) significant decimal digits,
// the exact value rounded to nearest with ties to even as std::to_chars rounds: the digits
// into mant[0..digits) and the decimal exponent of the first. Worked in integers: m = M 2^E
// with a 53-bit M, so m 10^k = M 10^k / 2^-E, with M 10^k below 2^117, is split exactly into
// its integral part and remainder. False (nothing written) outside the range where that holds
// (m 10^k would need k < 0 or k > 19, or m is not normal or is not below 2^52): the caller
// formats those another way.
bool roundedDigits(double m, int digits, char* mant, int& exponent) {
  uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // sign bit clear
  if (biased == 0 || biased >= 1023 + 52) return false;
  const uint64_t M = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - biased;  // m = M / 2^shift, shift >= 1
  // floor(log10 m) from the binary exponent: exact or one too small.
  int e10 = ((biased - 1023) * 78913) >> 18;
  const uint64_t low = kPowersOfTenInt[digits - 1], high = kPowersOfTenInt[digits];
  unsigned __int128 scaled = 0;
  uint64_t q = 0;
  for (int attempt = 0;; ++attempt) {
    const int k = digits - 1 - e10;
    if (k < 0 || k > 19 || shift > 120 || attempt == 2) return false;
    scaled = static_cast<unsigned __int128>(M) * kPowersOfTenInt[k];
    const unsigned __int128 whole = scaled >> shift;
    if (whole >= high) {
      ++e10;
      continue;
    }
    if (whole < low) {
      --e10;
      continue;
    }
    q = static_cast<uint64_t>(whole);
    break;
  }
  const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (q == high) {
    q = low;
    ++e10;
  }
  // Two halves of at most 8 and 11 digits, whose divisions do not wait for each other.
  if (digits > 8) {
    putDigits(mant + digits - 8, q % 100000000, 8);
    putDigits(mant, q / 100000000, digits - 8);
  } else {
    putDigits(mant, q, digits);
  }
  exponent = e10;
  return true;
}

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

  // The magnitude rounded to `digits` significant digits: mant[0..nd) and the decimal exponent
  // of the first.
  char mant[24];
  int nd = 0;
  int exponent = 0;
  if (!roundedDigits(magnitude, digits, mant, exponent)) {
    // Correctly rounded scientific form: d.ddddde[+-]xx
    char sci[48];
    const auto res =
        std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, digits - 1);
    const char* end = res.ptr;
    const char* q = sci;
    for (; q < end && *q != 'e'; ++q)
      if (*q != '.') mant[nd++] = *q;
    if (q < end) {
      ++q;  // 'e'
      const bool expNegative = *q == '-';
      ++q;  // sign
      for (; q < end; ++q) exponent = exponent * 10 + (*q - '0');
      if (expNegative) exponent = -exponent;
    }
  } else {
    nd = digits;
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
