// "--name value" options of a subcommand.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli/cli.h"

namespace travek5::cli {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list)
    if (item == name) return true;
  return false;
}

// A whole text that is a finite number (blanks around it allowed).
bool parseNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  value = v;
  return true;
}

}  // namespace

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
  double v = 0;
  if (!parseNumber(it->second, v))
    throw UsageError("option --" + name + ": '" + it->second + "' is not a number");
  return v;
}

long Options::whole(const std::string& name, long fallback, long lo, long hi) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  double v = 0;
  if (!parseNumber(it->second, v) || v != std::floor(v) || v < static_cast<double>(lo) ||
      v > static_cast<double>(hi))
    throw UsageError("option --" + name + ": '" + it->second + "' is not a whole number from " +
                     std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<long>(v);
}

}  // namespace travek5::cli
