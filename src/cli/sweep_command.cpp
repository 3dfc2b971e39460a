// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep: the options of a parameter study and its subcommand collect, read and
// checked here; the points, the folder, the runs and the summary are the studies layer's
// (studies/sweep.h).
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/run_options.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/result.h"
#include "state/ranges.h"
#include "studies/sweep.h"
#include "studies/sweep_extrapolate.h"
#include "studies/sweep_points.h"

namespace travek5::cli {

namespace {

namespace fs = std::filesystem;
using namespace travek5::studies::sweep;

// First part of the text that sweepHelp() assembles. It ends in an empty line because the heading
// of the run options follows it directly, and the option list after that is generated, so a new
// run option needs no edit here.
const char* const kSweepHelp =
    "Usage: travek5-cli sweep --out DIR [--jobs N] [--emit local|slurm|parallel] [--body B]\n"
    "                         [--subtest K] [--database 0|1] [run options]\n"
    "       travek5-cli sweep collect DIR [--body B] [--baseline OPTION=VALUE[,...]]\n"
    "                                     [--extrapolate dt [--order P]]\n"
    "\n"
    "A parameter study. Each run option takes one value or a comma-separated list, and the\n"
    "points of the sweep are the product of the lists (the first option varies slowest).\n"
    "--zip A,B pairs the lists of options A and B elementwise (they must be equally long)\n"
    "and multiplies the pairs with the other lists. --points FILE.csv gives points one per\n"
    "row: a header line of run option names (test,planet), then one line of values per point\n"
    "(1,1 / 2,2 / 2,3 ...; '#' lines are comments); its rows vary slowest, and options not in\n"
    "the file take the sweep's other options or the preset. Before it starts, the sweep says\n"
    "which values every point shares and which vary.\n"
    "Every point is a stored command of sub test K in a folder of its own, DIR/p001,\n"
    "DIR/p002, ..., with its own copy of the ephemerides, so points share no file and each\n"
    "resumes from its own snapshot. Options not given keep the value of sub test K's preset\n"
    "(see 'travek5-cli create --help'). DIR/manifest.csv lists every point with every value.\n"
    "\n";

// Printed last by sweepHelp(), after the run options. The numbers quoted here (sub test 7, body 1,
// database 0) are plain text, while sweepMain() and collectMain() hold the real defaults, so a
// changed default has to be changed in both places.
const char* const kSweepOptionsHelp =
    "Sweep options:\n"
    "  --out DIR         the sweep folder (created when missing)\n"
    "  --points FILE     the points as rows of a CSV file (see above)\n"
    "  --zip A,B[,...]   these options' lists paired elementwise, not multiplied\n"
    "  --subtest K       the sub test of every point, 1 to 14: the preset the points start\n"
    "                    from and the suffix of their files (standard 7: test 1, Mercury)\n"
    "  --database 0|1    EPHEM7.DB with TRAVEK5X files (0, standard) or EPHEM1.DB with\n"
    "                    TRAVEK5Y files (1)\n"
    "  --emit local      run the points now (standard), --jobs N at a time (standard: the\n"
    "                    number of processors this process may use), with one progress line;\n"
    "                    Ctrl-C stops every point at the end of its current step (seen at its\n"
    "                    next display refresh); the same sweep again resumes where it stopped\n"
    "                    and runs no point twice; a second Ctrl-C ends the points at once.\n"
    "                    At the end DIR/summary.csv and DIR/summary.json are written.\n"
    "  --emit slurm      write DIR/sweep.sbatch, a Slurm job array with one task per point,\n"
    "                    and submit nothing: 'sbatch DIR/sweep.sbatch' runs it\n"
    "  --emit parallel   write DIR/jobs.txt, one command line per point, for GNU parallel:\n"
    "                    'parallel < DIR/jobs.txt' (add --sshlogin to use other machines)\n"
    "  --body B          the body whose apsides the summary gives (standard 1)\n"
    "  --quiet           no progress line (--emit local)\n"
    "\n"
    "Giving the same sweep again (same lists, zip, points, sub test and database) reuses DIR;\n"
    "a different one is refused.\n"
    "\n"
    "collect: gathers the points into DIR/summary.csv and DIR/summary.json, one row per point:\n"
    "the point, its folder, its status (done, running, stopped, pending, killed or failed\n"
    "with its message, from the status file TRAVEK5X.ST7.json that each exec writes beside\n"
    "the point's other files; killed: it says running, yet no process holds the point),\n"
    "every run value (columns test, planet, c, dt, ecc, v, phi, disp, save, end),\n"
    "the revolutions recorded, and the least-squares rates with their batch-means errors of\n"
    "the Sun-frame apsidal angle (rate_arcsec_per_century, rate_stderr_arcsec_per_century)\n"
    "and of the longitude of perihelion varpi = Omega + omega (varpi_rate_...); after these\n"
    "rate_stderr_method (batch_means), the least-squares errors (rate_stderr_ols_...,\n"
    "varpi_rate_stderr_ols_...), short_run (true: the run spans fewer than 3 periods of its\n"
    "slowest body, its errors cannot be honest; a warning says so) and the old program's\n"
    "origin-node angle (origin_node_rate_..., origin_node_rate_stderr_..., see\n"
    "'apsides --help'). With --baseline c=0 each point is also compared with the point that\n"
    "has c = 0 and the same value of every other option: rate_diff_arcsec_per_century, the\n"
    "same for varpi and the origin-node angle, and the baseline's point id. Their errors come\n"
    "from the difference of the two runs' turns record by record where the records pair up\n"
    "(the same revolutions: the shared periodic residuals cancel), else from\n"
    "sqrt(se^2 + se_baseline^2); rate_diff_stderr_method says which (paired, quadrature).\n"
    "With --extrapolate dt the points that differ only in dt form a group, and each rate and\n"
    "difference is extrapolated to dt -> 0 by Richardson extrapolation, R(dt) = R0 + K dt^P:\n"
    "the order P fitted (exactly through three time steps, by weighted least squares over\n"
    "more) or given with --order P, R0 by least squares over every step, its standard error\n"
    "propagated from the points' errors as if they were independent (an upper bound: points\n"
    "of one system at several steps share much of their scatter),\n"
    "and with three or more steps the change from the two-point estimate of the two smallest\n"
    "steps (whole order) as a check of the model; printed, and written to\n"
    "DIR/extrapolation.csv.\n"
    "\n"
    "Exit status: 0 when every point is done (or the sweep was stopped with Ctrl-C, or the\n"
    "files were emitted), 1 when a point failed or a file cannot be written, 2 on a usage\n"
    "error.\n";

bool wantsHelp(const std::vector<std::string>& args) {
  // Each argument is compared, also one standing where an option's value belongs, so "--out
  // --help" prints the help as well.
  return std::find(args.begin(), args.end(), "--help") != args.end() ||
         std::find(args.begin(), args.end(), "-h") != args.end();
}

// Turns one option's comma-separated text into its values, in the order written. "0,300000" is cut
// at index 1 into "0", then start becomes 2, no further comma is found and the rest, "300000", is
// the last item. A text without a comma gives a list of one value.
std::vector<double> parseList(int option, const std::string& text, RunOptionValues& warnings) {
  std::vector<double> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // This also catches a comma at the end: for "1," start becomes 2, the length of the text,
    // where substr still returns an empty string instead of throwing.
    if (item.find_first_not_of(" \t") == std::string::npos)
      throw UsageError(std::string("option --") + kRunOptionNames[option] +
                       ": empty value in the list '" + text + "'");
    const double value = optionValue(option, item, &warnings);
    // Duplicates are sought among the converted numbers, not the texts, so two spellings of one
    // number are refused too. In a product of lists a repeated value would give two points with
    // identical values.
    if (std::find(values.begin(), values.end(), value) != values.end())
      throw UsageError(std::string("option --") + kRunOptionNames[option] + ": the value " +
                       optionText(option, value) + " is listed twice");
    values.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

// Gives the sweep folder one spelling, absolute and without "." or ".." parts, whether it comes
// from --out or from collect. The folder need not exist yet, because the path is normalised as
// text and symbolic links are not followed.
std::string absoluteFolder(const std::string& dir) {
  if (dir.empty()) throw UsageError("--out needs a folder");
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(dir), ec);
  if (ec) throw UsageError("--out " + dir + ": " + ec.message());
  // Started in /home/u, "a/../s1/" becomes "/home/u/s1/" here and loses its final slash in the
  // loop below. The size test keeps the root folder "/" from becoming empty. Callers append
  // "/manifest.csv" and the like, so the text must not end in a slash.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // The check comes last so that it sees the text in the form that is returned and used, not the
  // one typed.
  checkFolderText(text);
  return text;
}

// The standard value of --jobs. The affinity mask is asked first because it counts only the
// processors this process may run on, which under taskset or a batch scheduler can be fewer than
// the machine has.
int processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  // Reached when the mask cannot be read, for instance on a machine with more processors than a
  // cpu_set_t can hold. sysconf returns -1 when it has no answer, which the next line turns into
  // 1, so the result is at least 1.
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// A failure of the studies layer on its way to the one place that reports it.
struct StudyFailure {
  // A copy, so it outlives the Result it came from. The struct does not derive from
  // std::exception, so sweepSubcommand() needs its own catch clause for it.
  Failure failure;
};

// The value of a studies call; its failure goes to sweepSubcommand's report.
template <class T>
T take(Result<T> result) {
  // Calls whose value is not wanted, such as writeSlurmScript(), go through take() too: without it
  // their failure would pass unnoticed and the command would go on to report success.
  if (!result) throw StudyFailure{result.failure()};
  return std::move(result.value());
}

// Checks the whole command line first, then plans the points, prepares the folder under a lock,
// and finally either writes a job file or runs the points. Nothing is asked of the studies layer's
// planning before the options have passed their checks.
int sweepMain(const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = {"out",     "jobs",     "emit",   "body",
                                           "subtest", "database", "points", "zip"};
  // The run options are added from the shared name table, so the loop further down can look each
  // one up by the same name.
  for (const char* name : kRunOptionNames) valueOptions.emplace_back(name);
  const Options options(args, valueOptions, {"quiet"});

  if (!options.has("out")) throw UsageError("--out DIR is required");
  SweepRequest request;
  request.dir = absoluteFolder(options.text("out"));
  request.subtest = options.whole("subtest", kDefaultSubtest, kFirstPreset, kLastPreset);
  request.database = options.whole("database", 0, 0, 1);
  const long jobs = options.whole("jobs", processorCount(), 1, 4096);
  const long body = options.whole("body", 1, 1, 10);
  const std::string emit = options.text("emit", "local");
  if (emit != "local" && emit != "slurm" && emit != "parallel")
    throw UsageError("--emit " + emit + ": choose local, slurm or parallel");
  // This asks whether --jobs was typed, not what its value is: jobs always holds a number because
  // of its default.
  if (options.has("jobs") && emit != "local")
    throw UsageError("--jobs is for --emit local; the scheduler decides for " + emit);

  RunOptionValues warnings;  // values a file stores changed
  // The lists are collected in the order of the name table, whatever order the command line has.
  // listed[i] and lists[i] belong together, so both must be extended in the same pass; an option
  // not given appears in neither.
  for (int k = 0; k < kRunOptionCount; ++k) {
    if (!options.has(kRunOptionNames[k])) continue;
    request.listed.push_back(k);
    request.lists.push_back(parseList(k, options.text(kRunOptionNames[k]), warnings));
  }
  request.zip = options.text("zip");
  request.pointsPath = options.text("points");
  const SweepPlan plan = take(planSweep(request, warnings));
  // Printed only once the plan is accepted: a refused plan leaves through take() above, and the
  // user then sees the error alone.
  printWarnings("sweep", warnings, true);

  // Declared at function level and handed to prepareSweep(), so that it lives through runLocal()
  // below and is released on each way out, exceptions included.
  SubtestLock sweepLock;  // held until the points have run
  const Sweep s = take(prepareSweep(request, plan, sweepLock));
  const size_t count = s.points.size();
  std::printf("sweep of %zu point%s in %s (manifest.csv)\n%s", count, count == 1 ? "" : "s",
              s.dir.c_str(), describePoints(s.points).c_str());

  if (emit == "slurm") {
    take(writeSlurmScript(s, ownExecutable()));
    // The folder appears twice: plain for reading, and quoted inside the command, which can then
    // be pasted into a shell even when the path holds a space.
    std::printf("wrote %s/sweep.sbatch; submit it with: sbatch %s\n", s.dir.c_str(),
                shellQuoted(s.dir + "/sweep.sbatch").c_str());
    return kExitOk;
  }
  if (emit == "parallel") {
    take(writeParallelJobs(s, ownExecutable()));
    std::printf("wrote %s/jobs.txt; run it with: parallel < %s\n", s.dir.c_str(),
                shellQuoted(s.dir + "/jobs.txt").c_str());
    return kExitOk;
  }
  // With stdout going to a file or pipe, the lines above would still sit in the buffer and could
  // appear after what is written while the points run.
  std::fflush(stdout);
  // The casts to int lose nothing: the option ranges above limit a given --jobs to 4096 and --body
  // to 10.
  const SweepOutcome outcome =
      runLocal(s, static_cast<int>(jobs), static_cast<int>(body), options.has("quiet"));
  // Only Finished gives status 0; an outcome added later would count as a run error until it is
  // handled here.
  return outcome == SweepOutcome::Finished ? kExitOk : kExitRunError;
}

// The order of --order (NaN: fit it); throws InputError for --order without --extrapolate dt,
// an --extrapolate other than dt, or an order that is not a positive number.
inline double extrapolationOrder(const Options& options) {
  if (options.has("extrapolate") && options.text("extrapolate") != "dt")
    throw InputError("--extrapolate " + options.text("extrapolate") +
                     ": only the time step can be extrapolated: --extrapolate dt");
  // NaN can stand for "fit the order" because the range check below lets no NaN through from the
  // command line.
  if (!options.has("order")) return std::nan("");
  if (!options.has("extrapolate")) throw InputError("--order belongs to --extrapolate dt");
  const double order = options.number("order", 0);
  // Written as !(order > 0) so that NaN is refused together with 0 and negative numbers; infinity
  // fails the second test. So 0.5 and 12 pass, while 0 and 12.5 do not.
  if (!(order > 0) || order > 12) throw InputError("--order: give a number above 0, at most 12");
  return order;
}

// Gets the arguments after the word "collect". The points and their values come from the folder's
// manifest, so no run options are accepted here.
int collectMain(const std::vector<std::string>& args) {
  // The folder must come first: "collect --body 2 DIR" is refused. Testing for an empty list
  // before front() matters, since front() of an empty vector is undefined.
  if (args.empty() || args.front().compare(0, 2, "--") == 0)
    throw UsageError("collect needs the sweep folder: travek5-cli sweep collect DIR");
  const std::string dir = absoluteFolder(args.front());
  const Options options(std::vector<std::string>(args.begin() + 1, args.end()),
                        {"body", "baseline", "extrapolate", "order"});
  const long body = options.whole("body", 1, 1, 10);
  // Read before any file is touched, so a wrong --order or --extrapolate is refused without
  // rewriting the summary.
  const double order = extrapolationOrder(options);
  const Sweep s = take(readManifest(dir));
  // Must come before writeExtrapolation(), which works from the summary.csv written here. Points
  // not yet done are only counted in the printed line; they do not change the exit status.
  const int open = take(writeSummary(s, static_cast<int>(body), options.text("baseline")));
  std::printf("%s/summary.csv and summary.json: %zu point%s, %d not done\n", s.dir.c_str(),
              s.points.size(), s.points.size() == 1 ? "" : "s", open);
  if (options.has("extrapolate")) take(writeExtrapolation(s, order));
  return kExitOk;
}

}  // namespace

std::string sweepHelp() {
  return std::string(kSweepHelp) +
         "Run options (each one value or a comma-separated list such as --c 0,300000; the\n"
         "points of a sweep must end, so --end takes 0 to 32767):\n" +
         runOptionsHelp(RunOptionUse::StoredCommand) + "\n" + kSweepOptionsHelp;
}

// Runs the sweep or its collect form and turns failures into a message on standard error and an
// exit status.
int sweepSubcommand(const std::vector<std::string>& args) {
  // Only the first argument selects collect; the word anywhere later is left to the option parser.
  const bool collect = !args.empty() && args.front() == "collect";
  // Help is answered before any parsing, so it works without --out and beside options that would
  // be refused.
  if (wantsHelp(args)) {
    std::fputs(sweepHelp().c_str(), stdout);
    return kExitOk;
  }
  try {
    if (collect) return collectMain(std::vector<std::string>(args.begin() + 1, args.end()));
    return sweepMain(args);
  } catch (const StudyFailure& study) {
    // As the exceptions below: a refusal is a usage error, a numbered run-time error is named
    // as every subcommand names one.
    const Failure& f = study.failure;
    if (f.kind == FailureKind::Refused) {
      std::fprintf(stderr, "travek5-cli sweep%s: %s\nTry 'travek5-cli sweep --help'.\n",
                   collect ? " collect" : "", f.message.c_str());
      return kExitUsage;
    }
    // The word "collect" is left out for a numbered error, which matches the RuntimeError branch
    // below: number 0 in collect prints "sweep collect:", any other number "sweep:".
    std::fprintf(stderr, "travek5-cli sweep%s: %s\n", collect && f.number == 0 ? " collect" : "",
                 f.message.c_str());
    return kExitRunError;
  } catch (const InputError& error) {
    std::fprintf(stderr, "travek5-cli sweep%s: %s\nTry 'travek5-cli sweep --help'.\n",
                 collect ? " collect" : "", error.what());
    return kExitUsage;
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "travek5-cli sweep: %s\n", runtimeErrorMessage(error).c_str());
    return kExitRunError;
  } catch (const std::exception& error) {
    // Has to stay the last clause: placed earlier, it would take the exceptions derived from
    // std::exception before their own clauses. It covers the rest, such as a failed allocation.
    std::fprintf(stderr, "travek5-cli sweep%s: %s\n", collect ? " collect" : "", error.what());
    return kExitRunError;
  }
}

}  // namespace travek5::cli
