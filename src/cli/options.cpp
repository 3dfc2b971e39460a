// "--name value" options of a subcommand.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli/cli.h"
#include "state/ranges.h"

namespace travek5::cli {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list)
    if (item == name) return true;
  return false;
}

bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// A whole text that is a plain decimal number (blanks around it allowed): an optional sign,
// digits with an optional point, an optional exponent. Nothing else reaches strtod, so no
// hexadecimal, infinity or nan is read. False with the reason when it is none, or too large.
bool parseNumber(const std::string& text, double& value, std::string& why) {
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

}  // namespace

double decimalValue(const std::string& name, const std::string& text) {
  double v = 0;
  std::string why;
  if (!parseNumber(text, v, why)) throw UsageError("option --" + name + ": '" + text + "' " + why);
  return v;
}

Options::Options(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flags) {
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
      throw UsageError("unexpected argument '" + arg + "'");
    std::string name = arg.substr(2);
    std::string value;
    bool inlineValue = false;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (contains(flags, name)) {
      if (inlineValue) throw UsageError("option --" + name + " takes no value");
      values_[name] = "";
      continue;
    }
    if (!contains(valueOptions, name)) throw UsageError("unknown option --" + name);
    if (!inlineValue) {
      if (k + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      value = args[++k];
    }
    if (values_.count(name)) throw UsageError("option --" + name + " given twice");
    values_[name] = value;
  }
}

bool Options::has(const std::string& name) const { return values_.count(name) != 0; }

std::string Options::text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

double Options::number(const std::string& name, double fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  return decimalValue(name, it->second);
}

long Options::whole(const std::string& name, long fallback, long lo, long hi) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  double v = 0;
  std::string why;
  if (!parseNumber(it->second, v, why) || v != std::floor(v) || v < static_cast<double>(lo) ||
      v > static_cast<double>(hi))
    throw UsageError("option --" + name + ": '" + it->second + "' is not a whole number from " +
                     rangeText(static_cast<int>(lo), static_cast<int>(hi)));
  return static_cast<long>(v);
}

}  // namespace travek5::cli
