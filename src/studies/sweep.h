// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A parameter study as one stored command per point (travek5-cli sweep runs it).
//
// A sweep folder DIR holds
//   definition.txt  the sweep's sub test, database and option lists (a repeated sweep must match)
//   manifest.csv    one row per point: point id, folder, sub test, database and every run value
//   p001/ p002/...  one working folder per point with its own ephemerides, command file,
//                   records, snapshot, text log and exec.log (the output of its exec runs)
//   sweep.sbatch    (--emit slurm) a Slurm job array, one task per point
//   jobs.txt        (--emit parallel) one command line per point for GNU parallel
//   summary.csv, summary.json  (sweep collect) one row per point with its rates
//
// Points never share a file, so any number of them can run at once on any machines that see
// DIR, and each resumes on its own from its snapshot.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/filelock.h"
#include "platform/result.h"
#include "platform/toolkit.h"
#include "state/program.h"
#include "studies/run_values.h"
#include "studies/text_forms.h"

namespace travek5::studies::sweep {

// The run options a sweep can vary, in manifest order. Options added later come after the
// first ten (and after the result columns of the summary), so that recipes that cut columns by
// position keep working; a manifest of an older sweep, without them, reads with their standard.
inline constexpr int kRunOptionCount = 12;
inline constexpr std::array<const char*, kRunOptionCount> kRunOptionNames = {
    "test", "planet", "c", "dt", "ecc", "v", "phi", "disp", "save", "end", "method", "gr"};
inline constexpr int kFirstRunOptionCount = 10;  // the options of the first manifests

constexpr int kEndOption = 9;  // index of "end"

// A value of run option `option` as the manifest, the summary and messages write it: the name
// of a choice (method), else the shortest number text.
std::string optionText(int option, double value);

// The sub test every point uses unless --subtest says otherwise: test 1 with Mercury, the
// usual base of a finite-c study.
constexpr long kDefaultSubtest = 7;

using RunValues = std::array<double, kRunOptionCount>;

struct Point {
  int id = 0;             // 1, 2, ... in manifest order
  std::string name;       // "p001": the point's id and the name of its folder in DIR
  RunValues values = {};  // every run value of the point's stored command
};

struct Sweep {
  std::string dir;  // absolute, without a trailing '/'
  long subtest = kDefaultSubtest;
  long database = 0;
  std::vector<Point> points;
  std::string folder(const Point& point) const { return dir + "/" + point.name; }
};

// One value of run option `option` (an index into kRunOptionNames), checked as 'create' checks
// it; a value a file stores changed adds a warning to `warnings`. Throws InputError naming the
// option and the value.
double optionValue(int option, const std::string& text, RunOptionValues* warnings = nullptr);

// The program of a point folder, for reading only: the file names of the sweep's sub test in
// that folder. Nothing is created.
struct PointProgram {
  QuietToolkit toolkit;
  std::unique_ptr<Program> program;
  PointProgram(const std::string& folder, long subtest, long database);
};

// The point names of a sweep of `count` points: p001... (more digits beyond 999 points).
std::string pointName(int id, int count);

// Throws InputError for a folder name (of a sweep, or this program's own) that holds a control
// character: a line end would split the job lines.
void checkFolderText(const std::string& path);

// A sweep as the caller defines it: the folder (absolute, without a trailing '/'), the sub test
// and database of every point, the run options given (indices, ascending) with their lists,
// the --zip text and the --points file ("" when not given).
struct SweepRequest {
  std::string dir;
  long subtest = kDefaultSubtest;
  long database = 0;
  std::vector<int> listed;
  std::vector<std::vector<double>> lists;
  std::string zip;
  std::string pointsPath;
};

// The sweep's definition (definition.txt: a repeated sweep must match it) and its points, with
// the warnings about values a file stores changed. Throws InputError naming the option, file
// or line that cannot make points.
struct SweepPlan {
  std::string definition;
  std::vector<int> options;                 // the run options each point sets (indices)
  std::vector<std::vector<double>> values;  // per point, one value per entry of options
};
Result<SweepPlan> planSweep(const SweepRequest& request, RunOptionValues& warnings);

// Makes the sweep of the plan in request.dir: checks that every point can run (InputError
// naming the first that cannot), creates the folder, takes its lock in `lock` (one sweep process
// per folder: a second is refused, naming the first), compares the definition with the folder's
// (InputError for a different sweep), writes each new point's command file and the manifest.
// Returns the sweep with its points as their command files hold them. Throws
// std::runtime_error naming the file for a folder or file that cannot be made or read.
Result<Sweep> prepareSweep(const SweepRequest& request, const SweepPlan& plan, SubtestLock& lock);

// Reads DIR/manifest.csv. Throws std::runtime_error naming the file when it is missing or
// damaged.
Result<Sweep> readManifest(const std::string& dir);

// Quoting for a POSIX shell: the text in single quotes, each ' as '\''.
std::string shellQuoted(const std::string& text);

// The state of one point as its folder shows it.
enum class PointState { Done, Running, Stopped, Pending, Killed, Failed };
// Its word in the summary, the progress line and messages: "done", "running", "stopped",
// "pending", "killed" or "failed".
const char* stateName(PointState state);
struct PointStatus {
  PointState state = PointState::Pending;
  std::string message;  // for Failed and Killed: what went wrong; otherwise empty
};
// The files some process holds a lock on, as the kernel's table of locks (/proc/locks) names
// them at one moment. Reading it waits until the kernel can stop every lock change (some
// milliseconds), so a pass over many points reads it once.
struct LockTable {
  bool readable = false;           // false: there is no table to read
  std::vector<std::string> files;  // "major:minor:inode", device numbers in hexadecimal
};
LockTable readLockTable();
// `locks`: the table to decide by whether a process holds the point's lock; nullptr reads it
// now.
PointStatus pointStatus(const Sweep& sweep, const Point& point, const LockTable* locks = nullptr);
// Why the point's folder cannot hold the results of the manifest's point (the folder is a
// symbolic link, or its command file holds other values than manifest.csv), or "".
std::string pointDisagreement(const Sweep& sweep, const Point& point);

// The state of a point from the status file of its sub test in p's folder, with whether a
// process holds the sub test's lock. False when there is no status file (a folder of an older
// version): pointStatus then reads the exec log.
bool statusFromFile(const Program& p, bool lockIsHeld, PointStatus& status);

// Writes DIR/summary.csv and DIR/summary.json for the given body (1 to 10) and baseline
// ("c=0", "c=0,v=0" or empty). Returns the number of points that are not done; throws
// InputError for a baseline that names no run option or a value no point has.
Result<int> writeSummary(const Sweep& sweep, int body, const std::string& baseline);

// Runs the points that are not done on `jobs` processes (each `travek5-cli exec` of its
// point, started from this program's own executable), with one progress line (none when
// quiet) giving the points done, running, pending and failed, the revolutions and an ETA. Ctrl-C
// (or SIGTERM, SIGHUP) asks every running point to stop at the end of its current step and starts
// no more; a second one ends them at once. Failed: a point failed, or the summary could not be
// written.
enum class SweepOutcome { Finished, Failed };
SweepOutcome runLocal(const Sweep& sweep, int jobs, int body, bool quiet = false);

// Writes DIR/sweep.sbatch and DIR/jobs.txt.
Result<Done> writeSlurmScript(const Sweep& sweep, const std::string& executable);
Result<Done> writeParallelJobs(const Sweep& sweep, const std::string& executable);

// Writes `contents` to `path` through a temporary file of a unique name beside it and a
// rename, so that a reader sees the old file or the new one. Throws std::runtime_error.
void replaceFile(const std::string& path, const std::string& contents, bool executable = false);

// The absolute path of the running program (the sweep's points run it as `travek5-cli exec`).
std::string ownExecutable();

}  // namespace travek5::studies::sweep
