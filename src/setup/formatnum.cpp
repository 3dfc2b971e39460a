// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-width decimal text for the narrow result boxes.
#include <cmath>
#include <string>

#include "platform/convert.h"
#include "setup/setup.h"

namespace travek5 {

namespace {

std::string trimBlanks(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

// Works on the text of a number (the sign-position form): a small magnitude written with
// "E-" and a two-digit exponent is spelled out as a decimal fraction without its leading
// zero, then the text is cut to `width` characters after the sign. Short texts (fewer than
// five characters once trimmed) come back unchanged, leading blank included.
void FORMATNUM(const std::string& src, std::string& dst, int width) {
  std::string p = trimBlanks(src);
  dst = src;
  size_t n = p.size();
  if (n < 5) return;
  std::string sign;
  if (p[0] == '-') {
    sign = "-";
    p = p.substr(1);
    n = p.size();
  }
  if (p.compare(n - 4, 2, "E-") == 0) {
    const double e = Val(p.substr(n - 2, 2));
    const std::string m = p.substr(0, n - 4);
    const std::string digits = m.substr(0, 1) + (m.size() > 2 ? m.substr(2) : std::string());
    const double zeros = e - 1;
    const size_t count = zeros >= 1 ? static_cast<size_t>(std::nearbyint(zeros)) : 0;
    p = "." + std::string(count, '0') + digits;
  }
  const size_t keep = width > 0 ? static_cast<size_t>(width) : 0;
  dst = sign + p.substr(0, keep);
}

}  // namespace travek5
