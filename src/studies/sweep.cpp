// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter study: the points (the product of the option lists), one stored command per
// point in its own folder, the manifest, and each point's state as its folder shows it.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"
#include "platform/result.h"
#include "platform/wholefile.h"
#include "setup/parameters.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "studies/run_values.h"
#include "studies/sweep.h"
#include "studies/sweep_points.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace travek5::studies::sweep {

namespace fs = std::filesystem;

const RunParameter& optionRow(int option) { return *parameterOfOption(kRunOptionNames[option]); }

std::string optionText(int option, double value) {
  const RunParameter& row = optionRow(option);
  return row.choices.empty() ? numberText(value) : valueText(row, value);
}

double optionValue(int option, const std::string& text, RunOptionValues* warnings) {
  const double value =
      checkRunOption(optionRow(option), text, RunOptionUse::StoredCommand, warnings);
  if (option == kEndOption && value < 0)
    throw InputError("option --end: '" + text +
                     "': the points of a sweep must end: give 0 to 32767 revolutions");
  return value;
}

void checkFolderText(const std::string& path) {
  for (unsigned char ch : path)
    if (ch < 0x20 || ch == 0x7f)
      throw InputError("the sweep folder '" + path +
                       "' holds a control character; choose a plain folder name");
}

namespace {

bool readText(const std::string& path, std::string& contents, std::string* why = nullptr) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  contents = buffer.str();
  return !in.bad();
}

// The last `bytes` bytes of a file (all of a shorter one), from a line start.
bool readTail(const std::string& path, std::streamoff bytes, std::string& contents) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > bytes ? size - bytes : 0;
  in.seekg(start);
  contents.assign(static_cast<size_t>(size - start), '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  contents.resize(static_cast<size_t>(in.gcount()));
  if (start > 0) {
    const size_t line = contents.find('\n');
    contents.erase(0, line == std::string::npos ? contents.size() : line + 1);
  }
  return true;
}

// One run value of the stored command in p: its command field, or the planet.
double storedValue(const Program& p, int option) {
  const RunParameter& row = optionRow(option);
  return row.commandField ? p.cmd.*row.commandField : p.star2;
}

// The option values of a point as the parameter table's checked values.
RunOptionValues pointOptions(const std::vector<int>& options, const std::vector<double>& values) {
  RunOptionValues result;
  for (size_t k = 0; k < options.size(); ++k)
    result.values.push_back({&optionRow(options[k]), values[k]});
  return result;
}

// Why a point cannot run (a test and a planet that cannot start together), or "": its command
// made in memory from the preset, nothing written.
std::string pointRefusal(long subtest, const RunOptionValues& values) {
  PointProgram point("/nonexistent", subtest, 0);
  Program& p = *point.program;
  if (!presetCommand(p)) return "sub test " + std::to_string(subtest) + " has no preset";
  applyRunOptions(p, values);
  std::string why = startRefusal(p.cmd.Test, p.star2);
  if (!why.empty()) return why;
  try {
    checkSpeedOfGravity(p, static_cast<int>(p.cmd.Test), true);
  } catch (const InputError& error) {
    return error.what();
  }
  return "";
}

std::string fileError(const Program& p) {
  return "Run-time error " + std::to_string(p.fileerr) + ": " + errorText(p.fileerr);
}

// Writes the stored command of a point into its folder: the preset of the sub test with the
// point's values, as 'create' makes it. Returns every value as the command file holds it (the
// values the run will use).
RunValues createPointCommand(const std::string& folder, long subtest, long database,
                             const RunOptionValues& values) {
  // The program start of a headless front end in the point's folder.
  QuietToolkit toolkit;
  const auto program = std::make_unique<Program>(toolkit);
  Program& p = *program;
  const HeadlessStart start = startHeadless(p, database, folder + "/");
  if (!start.folderReady)
    std::fprintf(stderr, "travek5-cli: %s\n", start.problem.c_str());
  else if (!start.problem.empty())
    std::fprintf(stderr, "travek5-cli: warning: %s\n", start.problem.c_str());
  std::string error;
  if (!createStoredCommand(p, subtest, values, error)) throw std::runtime_error(error);
  READCOM(p);
  if (p.fileerr != 0)
    throw std::runtime_error("the command file " + trimmedPath(p.cmpath) +
                             " cannot be read back (" + fileError(p) + ")");
  RunValues stored{};
  for (int k = 0; k < kRunOptionCount; ++k) stored[k] = storedValue(p, k);
  return stored;
}

// The values of an existing point's command file.
bool readPointCommand(const std::string& folder, long subtest, long database, RunValues& stored,
                      std::string& error) {
  PointProgram point(folder, subtest, database);
  Program& p = *point.program;
  std::error_code ec;
  if (!fs::is_regular_file(trimmedPath(p.cmpath), ec)) {
    error = "no command file " + trimmedPath(p.cmpath);
    return false;
  }
  READCOM(p);
  if (p.fileerr != 0) {
    error = "the command file " + trimmedPath(p.cmpath) + " cannot be read (" + fileError(p) + ")";
    return false;
  }
  for (int k = 0; k < kRunOptionCount; ++k) stored[k] = storedValue(p, k);
  return true;
}

const char kManifestHeader[] = "point,folder,subtest,database";

std::string manifestText(const Sweep& s) {
  std::string text = kManifestHeader;
  for (const char* name : kRunOptionNames) text += std::string(",") + name;
  text += "\n";
  for (const Point& point : s.points) {
    text += point.name + "," + point.name + "," + std::to_string(s.subtest) + "," +
            std::to_string(s.database);
    for (int k = 0; k < kRunOptionCount; ++k) text += "," + optionText(k, point.values[k]);
    text += "\n";
  }
  return text;
}

}  // namespace

static SweepPlan planOf(const SweepRequest& request, RunOptionValues& warnings) {
  // The sweep's definition in canonical form.
  SweepPlan plan;
  std::string& definition = plan.definition;
  definition = "# travek5-cli sweep: the points are the product of these lists\n";
  definition += "subtest " + std::to_string(request.subtest) + "\ndatabase " +
                std::to_string(request.database) + "\n";
  for (size_t n = 0; n < request.listed.size(); ++n) {
    const int k = request.listed[n];
    const std::vector<double>& list = request.lists[n];
    definition += std::string(kRunOptionNames[k]) + " ";
    for (size_t j = 0; j < list.size(); ++j) definition += (j ? "," : "") + optionText(k, list[j]);
    definition += "\n";
  }
  // The points: the product of the lists (the first option varying slowest), of the zipped
  // lists and of the points file's rows.
  PointSet set =
      expandPoints(request.listed, request.lists, request.zip, request.pointsPath, warnings);
  definition += set.definitionExtra;
  plan.options = std::move(set.options);
  plan.values = std::move(set.values);
  return plan;
}

static Sweep sweepMade(const SweepRequest& request, const SweepPlan& plan, SubtestLock& sweepLock) {
  Sweep s;
  s.dir = request.dir;
  s.subtest = request.subtest;
  s.database = request.database;
  const std::vector<int>& given = plan.options;
  const std::vector<std::vector<double>>& pointValues = plan.values;
  const size_t count = pointValues.size();
  const std::string& definition = plan.definition;

  // Every point is checked before anything is written.
  for (const std::vector<double>& values : pointValues) {
    const std::string why = pointRefusal(s.subtest, pointOptions(given, values));
    if (!why.empty()) {
      std::string point;
      for (size_t k = 0; k < given.size(); ++k) {
        point += k ? ", " : "";
        point += kRunOptionNames[given[k]];
        point += " ";
        point += optionText(given[k], values[k]);
      }
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): an error message, made once
      throw InputError("the point with " + point + " cannot run: " + why);
    }
  }

  // The folder: a new sweep, or the same sweep again.
  const std::string definitionPath = s.dir + "/definition.txt";
  std::error_code ec;
  fs::create_directories(s.dir, ec);
  if (!fs::is_directory(s.dir, ec))
    throw std::runtime_error("cannot create the sweep folder " + s.dir +
                             (ec ? ": " + ec.message() : std::string()));
  // One sweep process per folder: a second one is refused at once, naming the first.
  sweepLock.acquire(s.dir + "/sweep.lock", "the sweep folder " + s.dir);
  std::string existing;
  const fs::file_status definitionStatus = fs::symlink_status(definitionPath, ec);
  if (fs::exists(definitionStatus) && !fs::is_regular_file(definitionStatus))
    throw std::runtime_error(definitionPath +
                             " is not a file (a folder, a link or a device stands at its name); "
                             "move it away, or give another --out");
  if (fs::exists(definitionStatus)) {
    std::string why;
    if (!readText(definitionPath, existing, &why))
      throw std::runtime_error("cannot read " + definitionPath + " (" + why +
                               "); the folder's sweep cannot be compared with this one");
    if (existing != definition)
      throw InputError("the folder " + s.dir + " holds a different sweep (" + definitionPath +
                       "); give the same lists again to resume it, or another --out");
  } else if (fs::exists(s.dir + "/manifest.csv", ec)) {
    throw InputError("the folder " + s.dir + " holds a manifest but no definition.txt; " +
                     "give another --out");
  } else {
    replaceFile(definitionPath, definition);
  }

  for (size_t n = 0; n < count; ++n) {
    Point point;
    point.id = static_cast<int>(n + 1);
    point.name = pointName(point.id, static_cast<int>(count));
    const std::vector<double>& values = pointValues[n];
    const std::string folder = s.folder(point);
    std::string error;
    if (!readPointCommand(folder, s.subtest, s.database, point.values, error)) {
      point.values = createPointCommand(folder, s.subtest, s.database, pointOptions(given, values));
    } else {
      // A command of an earlier start of this sweep: it must still be the point's.
      for (size_t k = 0; k < given.size(); ++k) {
        const double stored = point.values[given[k]];
        if (std::fabs(stored - values[k]) > 1e-14 * std::fabs(values[k]))
          throw std::runtime_error("the command file of point " + point.name + " in " + folder +
                                   " has " + kRunOptionNames[given[k]] + " " +
                                   optionText(given[k], stored) + ", not the sweep's " +
                                   optionText(given[k], values[k]));
      }
    }
    s.points.push_back(point);
  }
  replaceFile(s.dir + "/manifest.csv", manifestText(s));
  return s;
}

PointProgram::PointProgram(const std::string& folder, long subtest, long database)
    : program(std::make_unique<Program>(toolkit)) {
  Program& p = *program;
  p.standardDirectory = standardDirectory();
  ControlFormLoad(p);
  if (database == 1) ControlCommandDBClick(p);
  p.dirname = folder + "/";
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
}

std::string pointName(int id, int count) {
  int width = 3;
  for (int n = count; n >= 1000; n /= 10) ++width;
  std::string digits = std::to_string(id);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return "p" + digits;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'')
      out += "'\\''";
    else
      out += ch;
  }
  return out + "'";
}

std::string ownExecutable() {
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find this program's own file: " + ec.message());
  std::string text = path.string();
  checkFolderText(text);
  return text;
}

void replaceFile(const std::string& path, const std::string& contents, bool executable) {
  std::string error;
  if (!replaceWholeFile(path, contents.data(), contents.size(), executable ? 0755 : 0644, error))
    throw std::runtime_error("cannot write " + error);
}

static Sweep manifestOf(const std::string& dir) {
  const std::string path = dir + "/manifest.csv";
  std::string text;
  if (!readText(path, text))
    throw std::runtime_error("no sweep in " + dir + ": cannot read " + path);
  Sweep s;
  s.dir = dir;
  std::istringstream lines(text);
  std::string line;
  const bool read = static_cast<bool>(std::getline(lines, line));
  // The manifest of an older sweep has the first options only (or those up to the method); the
  // others have their standard.
  std::string header = kManifestHeader;
  int optionsHeld = 0;
  for (int k = 0; k < kRunOptionCount; ++k) {
    header += std::string(",") + kRunOptionNames[k];
    if (k + 1 >= kFirstRunOptionCount && read && line == header) optionsHeld = k + 1;
  }
  if (optionsHeld == 0)
    throw std::runtime_error(path + " is not a sweep manifest (its first line is not '" + header +
                             "')");
  long lineNumber = 1;
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    const auto damaged = [&](const std::string& why) {
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): an error's message, made once
      return std::runtime_error(path + " line " + std::to_string(lineNumber) + ": " + why);
    };
    if (fields.size() != 4 + static_cast<size_t>(optionsHeld))
      throw damaged("wrong number of fields");
    Point point;
    point.id = static_cast<int>(s.points.size() + 1);
    point.name = fields[0];
    // The folder is the point's own name inside DIR: never a path elsewhere.
    if (fields[1] != fields[0] || point.name.size() < 2 || point.name[0] != 'p' ||
        point.name.find_first_not_of("0123456789", 1) != std::string::npos)
      throw damaged("the point '" + fields[0] + "' is not a point folder name like p001");
    try {
      const long subtest = std::stol(fields[2]);
      const long database = std::stol(fields[3]);
      if (s.points.empty()) {
        s.subtest = subtest;
        s.database = database;
      } else if (subtest != s.subtest || database != s.database) {
        throw damaged("sub test or database differs from the first point's");
      }
      for (int k = 0; k < kRunOptionCount; ++k) {
        const RunParameter& row = optionRow(k);
        if (k >= optionsHeld) {
          point.values[k] = row.standard ? *row.standard : 0;
          continue;
        }
        const std::string& t = fields[4 + k];
        double v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        const std::optional<double> choice = choiceValue(row, t);
        if (choice) {
          v = *choice;
        } else if (!row.choices.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
          throw damaged(
              std::string("the value of ") + kRunOptionNames[k] + " '" + t +
              (row.choices.empty() ? "' is not a number" : "' is not " + choiceWords(row)));
        }
        if (!std::isfinite(v))
          throw damaged(std::string("the value of ") + kRunOptionNames[k] + " '" + t +
                        "' is not a finite number");
        point.values[k] = v;
      }
    } catch (const std::invalid_argument&) {
      throw damaged("sub test or database is not a number");
    } catch (const std::out_of_range&) {
      throw damaged("sub test or database is out of range");
    }
    if (s.subtest < 1 || s.subtest > 35 || s.database < 0 || s.database > 1)
      throw damaged("sub test or database out of range");
    for (const Point& other : s.points)
      if (other.name == point.name) throw damaged("the point " + point.name + " is listed twice");
    s.points.push_back(point);
  }
  if (s.points.empty()) throw std::runtime_error(path + " lists no point");
  return s;
}

namespace {

// The file a line of /proc/locks or a lock file's stat names: "major:minor:inode", the device
// numbers in hexadecimal.
std::string lockKey(const struct stat& st) {
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return key;
}

// Whether a process holds the lock of a sub test whose lock file is `path`. The lock is never
// taken here, not even for a moment (a run starting at that moment would find it held and
// refuse to run): the kernel's table of locks (`locks`, or read now) says who holds which file,
// whoever took the lock and however. Only where that table cannot be read is a shared lock
// tried and given back at once.
bool lockHeld(const std::string& path, const LockTable* locks) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;  // no lock file: no run has ever held it
  struct stat st {};
  bool held = false;
  if (::fstat(fd, &st) == 0) {
    const LockTable now = locks ? LockTable{} : readLockTable();
    const LockTable& table = locks ? *locks : now;
    if (table.readable) {
      held = std::find(table.files.begin(), table.files.end(), lockKey(st)) != table.files.end();
    } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      held = errno == EWOULDBLOCK;
    } else {
      ::flock(fd, LOCK_UN);
    }
  }
  ::close(fd);
  return held;
}

}  // namespace

LockTable readLockTable() {
  LockTable table;
  std::ifstream locks("/proc/locks");
  if (!locks) return table;
  table.readable = true;
  // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10956869 0 EOF" (a waiter's line has "->" first).
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter of the lock before it
    fields >> mode >> access >> pid >> file;
    if (kind == "FLOCK") table.files.push_back(file);
  }
  return table;
}

PointStatus pointStatus(const Sweep& sweep, const Point& point, const LockTable* locks) {
  const std::string folder = sweep.folder(point);
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return {PointState::Failed, "the point folder " + folder + " is missing"};
  PointProgram reader(folder, sweep.subtest, sweep.database);
  Program& p = *reader.program;
  if (lockHeld(p.lockpath, locks)) return {PointState::Running, ""};

  // A snapshot at or beyond the end condition: done.
  const std::string dbpath = trimmedPath(p.dbpath);
  const bool hasSnapshot = fs::is_regular_file(dbpath, ec) && fs::file_size(dbpath, ec) > 0;
  if (hasSnapshot) {
    READCOM(p);
    if (p.fileerr != 0)
      return {PointState::Failed, "the command file " + trimmedPath(p.cmpath) +
                                      " cannot be read (" + fileError(p) + ")"};
    const double end = p.cmd.end;
    READDB(p);
    p.files.closeAll();
    if (p.dbdamaged)
      return {PointState::Failed,
              "the results database " + dbpath + " cannot be restored (" + fileError(p) + ")"};
    if (end >= 0 && p.endc[1] >= end) return {PointState::Done, ""};
  }

  // What the status file of the latest exec says; the exec log only for older folders.
  PointStatus fromFile;
  if (statusFromFile(p, false, fromFile)) {
    if (fromFile.state == PointState::Done)
      return {PointState::Failed,
              "its status file says done, but its results database " + dbpath +
                  (hasSnapshot ? " does not reach the end condition" : " is missing")};
    return fromFile;
  }

  // Otherwise what the latest exec of the point said last.
  std::string log;
  if (!readTail(folder + "/exec.log", 65536, log) || log.empty())
    return {hasSnapshot ? PointState::Stopped : PointState::Pending, ""};
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(log);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t cr = line.rfind('\r');  // progress lines rewritten in place on a terminal
    if (cr != std::string::npos) line = line.substr(cr + 1);
    if (!line.empty()) lines.push_back(line);
  }
  const auto isProgress = [](const std::string& l) {
    return l.compare(0, 4, "rev ") == 0 ||
           l.compare(0, 38, "travek5-cli: stopping at the end of th") == 0;
  };
  if (lines.empty()) return {hasSnapshot ? PointState::Stopped : PointState::Pending, ""};
  if (lines.back().compare(0, 17, "results database:") == 0 ||
      lines.back().compare(0, 28, "travek5-cli sweep: stopped: ") == 0)
    return {PointState::Stopped, ""};
  if (isProgress(lines.back()))
    return {PointState::Failed,
            "its run ended without its closing report (killed?); see " + folder + "/exec.log"};
  // The error lines after the last progress line or closing report.
  size_t first = lines.size();
  while (first > 0 && !isProgress(lines[first - 1]) &&
         lines[first - 1].compare(0, 17, "results database:") != 0)
    --first;
  std::string message;
  for (size_t k = first; k < lines.size(); ++k)
    message += (message.empty() ? "" : " / ") + lines[k];
  if (message.size() > 400) message = message.substr(0, 400) + "...";
  return {PointState::Failed, message};
}

std::string pointDisagreement(const Sweep& sweep, const Point& point) {
  const std::string folder = sweep.folder(point);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (fs::is_symlink(status))
    return "the point folder " + folder +
           " is a symbolic link and not a folder of this sweep; its results are not the point's";
  if (!fs::is_directory(status)) return "";  // missing: pointStatus says so
  RunValues stored{};
  std::string error;
  if (!readPointCommand(folder, sweep.subtest, sweep.database, stored, error)) return "";
  for (int k = 0; k < kRunOptionCount; ++k) {
    const double listed = point.values[k];
    if (stored[k] == listed || std::fabs(stored[k] - listed) <= 1e-14 * std::fabs(listed)) continue;
    return "the command file in " + folder + " holds " + kRunOptionNames[k] + " " +
           numberText(stored[k]) + " where manifest.csv has " + numberText(listed) +
           "; its results are not those of the manifest's point";
  }
  return "";
}

Result<SweepPlan> planSweep(const SweepRequest& request, RunOptionValues& warnings) {
  return attempt([&] { return planOf(request, warnings); });
}

Result<Sweep> prepareSweep(const SweepRequest& request, const SweepPlan& plan, SubtestLock& lock) {
  return attempt([&] { return sweepMade(request, plan, lock); });
}

Result<Sweep> readManifest(const std::string& dir) {
  return attempt([&] { return manifestOf(dir); });
}

}  // namespace travek5::studies::sweep
