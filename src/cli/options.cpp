// SPDX-License-Identifier: GPL-3.0-or-later
// "--name value" options of a subcommand.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli/cli.h"
#include "platform/numtext.h"
#include "state/ranges.h"
#include "studies/run_values.h"

namespace travek5::cli {

namespace {

// Turns a subcommand's argument list into a table of option names and texts. The constructor does
// the whole parse and refuses unknown names and repeated value options, so has, text, number and
// whole merely look names up. Numbers are checked when a reader asks for them, so a malformed one
// surfaces there and not while parsing.
bool contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list)
    if (item == name) return true;
  return false;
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
    // The first '=' splits, so --out=a=b.png gives the name out and the value a=b.png.
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (contains(flags, name)) {
      if (inlineValue) throw UsageError("option --" + name + " takes no value");
      // The empty text just marks the flag as present for has(); a flag may be repeated, a value
      // option may not.
      values_[name] = "";
      continue;
    }
    if (!contains(valueOptions, name)) throw UsageError("unknown option --" + name);
    if (!inlineValue) {
      if (k + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      // Taken as it stands, even with a leading dash, so a negative number needs no '=' form; ++k
      // keeps the loop from parsing it again.
      value = args[++k];
    }
    if (values_.contains(name)) throw UsageError("option --" + name + " given twice");
    values_[name] = value;
  }
}

bool Options::has(const std::string& name) const { return values_.contains(name); }

std::string Options::text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

double Options::number(const std::string& name, double fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  return studies::decimalValue(name, it->second);
}

long Options::whole(const std::string& name, long fallback, long lo, long hi) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  double v = 0;
  std::string why;
  // The parse comes first because it fills v. 1200.5 then fails, its floor being 1200; lo and hi
  // themselves pass.
  if (!parsePlainDecimal(it->second, v, why) || v != std::floor(v) || v < static_cast<double>(lo) ||
      v > static_cast<double>(hi))
    throw UsageError("option --" + name + ": '" + it->second + "' is not a whole number from " +
                     rangeText(static_cast<int>(lo), static_cast<int>(hi)));
  return static_cast<long>(v);
}

}  // namespace travek5::cli
