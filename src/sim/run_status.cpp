// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/run_status.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/numtext.h"
#include "platform/toolkit.h"
#include "platform/wholefile.h"
#include "sim/run_loop.h"
#include "state/units.h"

#ifndef TRAVEK5_VERSION
#error "TRAVEK5_VERSION is set by the build from the CMake project version"
#endif

namespace travek5 {

namespace {

// Turns a run's counters into a flat JSON status object, writes it as a whole file, and reads such
// a file back for tools. On the way out, noteRunStatus calls writeRunStatus, which fills a
// RunStatus from the Program, formats it with runStatusText and replaces the file named by
// runStatusPath. On the way in, readRunStatus loads the file and parseRunStatus passes it through
// FlatObject into a map before it converts the members by name. Writer and reader share the format
// string and the state names, so a change to either also decides which existing files are still
// accepted.
constexpr char kFormat[] = "travek5-status 1";

constexpr std::array<std::pair<RunStatusState, const char*>, 4> kStateNames = {{
    {RunStatusState::Running, "running"},
    {RunStatusState::Done, "done"},
    {RunStatusState::Stopped, "stopped"},
    {RunStatusState::Failed, "failed"},
}};

// The shortest text that reads back to the same double; null for a value that is not finite.
std::string number(double value) {
  // JSON has no literal for NaN or infinity. The reader turns null into NaN, so an infinity does
  // not survive the round trip.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
  return std::string(buffer, result.ptr);
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

// One flat JSON object: member names to their values, texts unescaped, numbers and null as
// their text. False for anything else.
class FlatObject {
 public:
  explicit FlatObject(const std::string& text) : t_(text) {}
  bool parse(std::map<std::string, std::pair<bool, std::string>>& members, std::string& error) {
    skip();
    if (!take('{')) return fail("it does not start with '{'", error);
    skip();
    if (take('}')) return end(error);
    for (;;) {
      // Declared anew for each member because text() appends to its argument.
      std::string name, value;
      skip();
      if (!text(name)) return fail("a member name is not a text", error);
      skip();
      if (!take(':')) return fail("no ':' after \"" + name + "\"", error);
      skip();
      bool isText = false;
      if (i_ < t_.size() && t_[i_] == '"') {
        isText = true;
        if (!text(value)) return fail("the value of \"" + name + "\" is not a text", error);
      } else {
        const size_t start = i_;
        // Takes a loose run of characters and leaves the number check to the caller. A nested
        // value such as [1] stops the scan at once, so it is reported as missing.
        while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) ||
                                  t_[i_] == '-' || t_[i_] == '+' || t_[i_] == '.'))
          ++i_;
        value = t_.substr(start, i_ - start);
        if (value.empty()) return fail("the value of \"" + name + "\" is missing", error);
      }
      // Without this check the later of two values would silently win.
      if (members.contains(name)) return fail("\"" + name + "\" is given twice", error);
      members[name] = {isText, value};
      skip();
      if (take('}')) return end(error);
      // A comma must be followed by another member: in {"a": 1,} the next turn finds '}' where a
      // name should start and fails.
      if (!take(',')) return fail("no ',' or '}' after \"" + name + "\"", error);
    }
  }

 private:
  void skip() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
  }
  // Moves on only when the character matches, so a caller can try '}' first and then ',' at the
  // same place.
  bool take(char ch) {
    if (i_ < t_.size() && t_[i_] == ch) {
      ++i_;
      return true;
    }
    return false;
  }
  // Reads from the opening quote to the closing one and resolves escapes. Input that ends before
  // the closing quote is a failure, and out then holds the part read so far.
  bool text(std::string& out) {
    if (!take('"')) return false;
    while (i_ < t_.size()) {
      const char ch = t_[i_++];
      if (ch == '"') return true;
      // Raw control characters are not allowed in a JSON text. The cast keeps bytes of 0x80 and
      // above, as in UTF-8, from comparing as negative where char is signed.
      if (static_cast<unsigned char>(ch) < 0x20) return false;
      if (ch != '\\') {
        out += ch;
        continue;
      }
      if (i_ >= t_.size()) return false;
      const char esc = t_[i_++];
      switch (esc) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) return false;
          unsigned code = 0;
          const auto r = std::from_chars(t_.data() + i_, t_.data() + i_ + 4, code, 16);
          if (r.ptr != t_.data() + i_ + 4) return false;
          i_ += 4;
          // The writer escapes control characters only; anything else is kept as '?'.
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool end(std::string& error) {
    skip();
    if (i_ != t_.size()) return fail("text follows the object", error);
    return true;
  }
  static bool fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }
  // A reference, not a copy: the text must outlive the parser.
  const std::string& t_;
  size_t i_ = 0;
};

}  // namespace

const char* runStatusStateName(RunStatusState state) {
  for (const auto& [value, name] : kStateNames)
    if (value == state) return name;
  return "failed";
}

std::string runStatusPath(const Program& p) {
  // The lock file's name (FILENAMES: program name, ".LK", the command suffix) with ".ST".
  const size_t at = p.lockpath.rfind(".LK");
  // The last ".LK" is taken, so one in a folder name does not count when the file name has its
  // own. TRAVEK5X.LK7 becomes TRAVEK5X.ST7.json; a path without ".LK" just gets the ending
  // appended.
  if (at == std::string::npos) return p.lockpath + ".ST.json";
  return p.lockpath.substr(0, at) + ".ST" + p.lockpath.substr(at + 3) + ".json";
}

std::string runStatusText(const RunStatus& s) {
  std::string text = "{\n";
  text += "  \"format\": " + jsonString(kFormat) + ",\n";
  text += "  \"state\": " + jsonString(runStatusStateName(s.state)) + ",\n";
  text += "  \"error_number\": " + std::to_string(s.errorNumber) + ",\n";
  text += "  \"error_message\": " + jsonString(s.errorMessage) + ",\n";
  text += "  \"subtest\": " + std::to_string(s.subtest) + ",\n";
  text += "  \"revolutions\": " + number(s.revolutions) + ",\n";
  text += "  \"end\": " + number(s.end) + ",\n";
  text += "  \"steps\": " + number(s.steps) + ",\n";
  text += "  \"simulated_seconds\": " + number(s.simulatedSeconds) + ",\n";
  // Derived for human readers and not read back by parseRunStatus; 1.2e7 s gives about 0.38.
  text += "  \"simulated_years\": " + number(s.simulatedSeconds / kSecondsPerJulianYear) + ",\n";
  text += "  \"wall_seconds\": " + number(s.wallSeconds) + ",\n";
  text += "  \"pid\": " + std::to_string(s.pid) + ",\n";
  text += "  \"version\": " + jsonString(s.version) + ",\n";
  text += "  \"updated\": " + jsonString(s.updated) + "\n}\n";
  return text;
}

// Fills status member by member, so after a false return it may be partly overwritten. Members it
// does not ask for are ignored.
bool parseRunStatus(const std::string& text, RunStatus& status, std::string& error) {
  std::map<std::string, std::pair<bool, std::string>> members;
  if (!FlatObject(text).parse(members, error)) return false;
  const auto textOf = [&](const char* name, std::string& out) {
    const auto it = members.find(name);
    if (it == members.end() || !it->second.first) {
      error = std::string("\"") + name + "\" is missing or not a text";
      return false;
    }
    out = it->second.second;
    return true;
  };
  const auto numberOf = [&](const char* name, double& out) {
    const auto it = members.find(name);
    if (it == members.end() || it->second.first) {
      error = std::string("\"") + name + "\" is missing or not a number";
      return false;
    }
    const std::string& t = it->second.second;
    if (t == "null") {
      out = std::nan("");
      return true;
    }
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
      error = std::string("\"") + name + "\" is not a number: " + t;
      return false;
    }
    return true;
  };
  std::string format, state;
  if (!textOf("format", format)) return false;
  // Checked before the other members, so a file of another format is reported as that and not as
  // one with missing members.
  if (format != kFormat) {
    error = "the format is \"" + format + "\", not \"" + kFormat + "\"";
    return false;
  }
  if (!textOf("state", state)) return false;
  bool known = false;
  for (const auto& [value, name] : kStateNames)
    if (state == name) {
      status.state = value;
      known = true;
    }
  if (!known) {
    error = "the state \"" + state + "\" is none of running, done, stopped, failed";
    return false;
  }
  double errorNumber = 0, subtest = 0, pid = 0;
  // The chain stops at the first member that fails, and error names that one.
  if (!numberOf("error_number", errorNumber) || !textOf("error_message", status.errorMessage) ||
      !numberOf("subtest", subtest) || !numberOf("revolutions", status.revolutions) ||
      !numberOf("end", status.end) || !numberOf("steps", status.steps) ||
      !numberOf("simulated_seconds", status.simulatedSeconds) ||
      !numberOf("wall_seconds", status.wallSeconds) || !numberOf("pid", pid) ||
      !textOf("version", status.version) || !textOf("updated", status.updated))
    return false;
  // Whole numbers pass through double, which is exact up to 2^53; the cast drops a fraction.
  status.errorNumber = static_cast<long>(errorNumber);
  status.subtest = static_cast<long>(subtest);
  status.pid = static_cast<long>(pid);
  return true;
}

RunStatusRead readRunStatus(const std::string& path, RunStatus& status, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened for whatever reason counts as Missing, and error is left
  // untouched. An empty file does open and ends up as Damaged, since it has no '{'.
  if (!in) return RunStatusRead::Missing;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    error = "the status file " + path + " cannot be read";
    return RunStatusRead::Damaged;
  }
  std::string why;
  if (!parseRunStatus(buffer.str(), status, why)) {
    error = "the status file " + path + " is damaged: " + why;
    return RunStatusRead::Damaged;
  }
  return RunStatusRead::Read;
}

double runStatusClock() {
  using namespace std::chrono;
  // The steady clock's zero point is arbitrary, so only differences between two readings mean
  // anything. It does not jump when the system time is set.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool writeRunStatus(const Program& p, RunStatusState state, double wallStart, long errorNumber,
                    const std::string& errorMessage, std::string& error) {
  RunStatus s;
  s.state = state;
  s.errorNumber = errorNumber;
  s.errorMessage = errorMessage;
  s.subtest = p.subtest;
  s.revolutions = p.endc[1];
  s.end = p.endmax;
  s.steps = p.tcnt;
  // Both factors are read at the moment of the call, so p.tdelta must hold the run's own step.
  // While a PassageView exists it holds the record spacing instead.
  s.simulatedSeconds = p.tcnt * p.tdelta;
  s.wallSeconds = runStatusClock() - wallStart;
  s.pid = static_cast<long>(::getpid());
  s.version = TRAVEK5_VERSION;
  s.updated = utcNow();
  const std::string text = runStatusText(s);
  return replaceWholeFile(runStatusPath(p), text.data(), text.size(), 0644, error);
}

void noteRunStatus(const Program& p, RunState& rs, RunStatusState state, long errorNumber,
                   const std::string& errorMessage) {
  if (!rs.writesStatus) return;
  std::string error;
  // The write is tried on each call, even after a warning, so the file is updated again once
  // writing works. statusWarned silences only the message.
  if (writeRunStatus(p, state, rs.statusWallStart, errorNumber, errorMessage, error) ||
      rs.statusWarned)
    return;
  rs.statusWarned = true;
  p.tk->message("The status file was not written: " + error);
}

}  // namespace travek5
