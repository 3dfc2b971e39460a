// SPDX-License-Identifier: GPL-3.0-or-later
// The whole step loop of a run against the bare integration step.
//
// RunLoop/test7: a test-7 run (Sun and seven planets, standard parameters, display refresh
// every 1000 steps, no end condition), one iteration per pass of the step loop: stop-flag
// check, step, revolution analysis, logs at the passages and the display refresh.
// RunLoop/test7_steponly: the bare step on the same run state, for comparison in one process
// (GravityStep/fast/8 measures the same step on its own).
// RunLoop/test7_disp10: as RunLoop/test7 with a display refresh every 10 steps.
// RunLoop/test1: test 1 with Mercury (Sun and Mercury, c = 300000 km/s, refresh every 1000
// steps), the whole step loop; compare with PlainStep/2. RunLoop/test1_steponly: its bare step.
// RunLog/line_kept, /line_reopened: one passage line of the run log (131 bytes), written as a
// run writes it now (the file kept open, one write) and as it was written before (opened for
// appending, written and closed for each line); RunLog/passage_line: writePassageLine of a
// started run, the formatting of its numbers with the write.
// RunRevolution/test1/old400, /wh48 (and test7): the CPU per revolution of Mercury of what the
// finite-c difference to 0.1 % takes, the runs at c = 300000 km/s and at c = 0 side by side
// through the whole step loop: the old step at 400 s against the kick-Kepler-kick method at 48
// steps per revolution (the ratio of the two rows is the method's gain).
// RunLoop/test1_gr, RunLoop/test7_gr: RunLoop/test1 and /test7 with the post-Newtonian term of
// the Sun's field (--gr 1); RunLoop/test1 and /test7 are the runs without it, whose cost the term
// must not change (compare them with a build without the term).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/fileslots.h"
#include "platform/toolkit.h"
#include "setup/setup.h"
#include "sim/run_loop.h"
#include "state/program.h"

namespace {

namespace fs = std::filesystem;
using namespace travek5;

// A working folder of its own with the shipped start ephemeris.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "travek5-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    std::error_code ec;
    fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", fs::path(path_) / "EPHEM7.DB", ec);
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string dir() const { return path_ + "/"; }

 private:
  std::string path_;
};

// A run with the standard parameters (c = 300000 km/s, 100 s steps), no end condition.
struct BenchRun {
  BenchRun(const std::string& dir, Integer test, double planet, double dispcond, double dt = 0,
           double method = 0, double c = -1, double gr = 0)
      : p(std::make_unique<Program>(tk)) {
    p->standardDirectory = dir;
    STARTUP(*p);
    p->dirname = dir;
    FILENAMES(*p);
    p->test = test;
    p->menuplanet = planet;
    p->menudispcond = dispcond;
    p->menuend = -1;
    if (dt > 0) p->menutdelta = dt;
    if (c >= 0) p->menuc = c;
    p->menumethod = method;
    p->menugr = gr;
    ok = runStart(*p, rs);
  }
  ScriptedToolkit tk;
  std::unique_ptr<Program> p;
  RunState rs;
  bool ok = false;
};

void runLoop(benchmark::State& state, Integer test, double planet, double dispcond, double gr = 0) {
  BenchFolder folder;
  BenchRun run(folder.dir(), test, planet, dispcond, 0, 0, -1, gr);
  if (!run.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  for (auto _ : state) {
    if (!runStep(*run.p, run.rs)) {
      state.SkipWithError("the run ended");
      break;
    }
  }
  state.counters["refreshes"] = static_cast<double>(run.tk.yields);
  state.SetItemsProcessed(state.iterations());
}

void runLoopStepOnly(benchmark::State& state, Integer test, double planet) {
  BenchFolder folder;
  BenchRun run(folder.dir(), test, planet, 1000);
  if (!run.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  Program& p = *run.p;
  for (auto _ : state) {
    stepIntegrator(p, p.nstars, p.c);
    benchmark::DoNotOptimize(p.xt0[1]);
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr double kMercuryPeriod = 7600543;  // s

void runRevolution(benchmark::State& state, Integer test, double dt, double method) {
  BenchFolder folder;
  const double planet = test == 1 ? 1 : 0;
  BenchRun finite(folder.dir(), test, planet, 1000, dt, method, 300000);
  BenchRun instant(folder.dir(), test, planet, 1000, dt, method, 0);
  if (!finite.ok || !instant.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  const long steps = std::lround(kMercuryPeriod / dt);
  for (auto _ : state) {
    for (long k = 0; k < steps; ++k) {
      if (!runStep(*finite.p, finite.rs) || !runStep(*instant.p, instant.rs)) {
        state.SkipWithError("the run ended");
        return;
      }
    }
  }
  state.counters["steps_per_revolution"] = static_cast<double>(steps);
}

// One display refresh that formats every box (as the first refresh of a run does); in the
// run most boxes keep their values between refreshes and are not formatted again.
void RunLoopTest7RefreshAll(benchmark::State& state) {
  BenchFolder folder;
  BenchRun run(folder.dir(), 7, 0, 1000);
  if (!run.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  for (int k = 0; k < 2000; ++k) runStep(*run.p, run.rs);
  for (auto _ : state) {
    DisplayCache fresh;
    refreshDisplay(*run.p, fresh);
  }
  state.SetItemsProcessed(state.iterations());
}

// A refresh with nothing changed since the last one: the cost of finding that out.
void RunLoopTest7RefreshUnchanged(benchmark::State& state) {
  BenchFolder folder;
  BenchRun run(folder.dir(), 7, 0, 1000);
  if (!run.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  for (int k = 0; k < 2000; ++k) runStep(*run.p, run.rs);
  refreshDisplay(*run.p, run.rs.shown);
  for (auto _ : state) refreshDisplay(*run.p, run.rs.shown);
  state.SetItemsProcessed(state.iterations());
}

constexpr const char* kPassageLine =
    "\"a\",1,3,0.205616033607083,69815447.9413447,69815447.9311357,46001196.6470211,"
    "77.4561186373117,22786958.9213571,1,1,2000,0,0,0";

void RunLogLineKept(benchmark::State& state) {
  BenchFolder folder;
  const std::string path = folder.dir() + "log.TX0";
  AppendFile log;
  for (auto _ : state) log.writeLine(path, kPassageLine);
  state.SetItemsProcessed(state.iterations());
}

void RunLogLineReopened(benchmark::State& state) {
  BenchFolder folder;
  const std::string path = folder.dir() + "log.TX0";
  FileSlots files;
  for (auto _ : state) {
    files.openAppend(3, path);
    files.writeLine(3, kPassageLine);
    files.close(3);
  }
  state.SetItemsProcessed(state.iterations());
}

void RunLogPassageLine(benchmark::State& state) {
  BenchFolder folder;
  BenchRun run(folder.dir(), 1, 1, 1000);
  if (!run.ok) {
    state.SkipWithError("the run did not start");
    return;
  }
  for (auto _ : state) writePassageLine(*run.p, 1, 1);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(RunLogLineKept)->Name("RunLog/line_kept");
BENCHMARK(RunLogLineReopened)->Name("RunLog/line_reopened");
BENCHMARK(RunLogPassageLine)->Name("RunLog/passage_line");
BENCHMARK_CAPTURE(runLoop, test7, 7, 0, 1000)->Name("RunLoop/test7");
BENCHMARK_CAPTURE(runLoopStepOnly, test7, 7, 0)->Name("RunLoop/test7_steponly");
BENCHMARK_CAPTURE(runLoop, test7_disp10, 7, 0, 10)->Name("RunLoop/test7_disp10");
BENCHMARK_CAPTURE(runLoop, test1, 1, 1, 1000)->Name("RunLoop/test1");
BENCHMARK_CAPTURE(runLoopStepOnly, test1, 1, 1)->Name("RunLoop/test1_steponly");
BENCHMARK_CAPTURE(runLoop, test1_gr, 1, 1, 1000, 1)->Name("RunLoop/test1_gr");
BENCHMARK_CAPTURE(runLoop, test7_gr, 7, 0, 1000, 1)->Name("RunLoop/test7_gr");
BENCHMARK(RunLoopTest7RefreshAll)->Name("RunLoop/test7_refresh_all");
BENCHMARK_CAPTURE(runRevolution, test1_old400, 1, 400, 0)
    ->Name("RunRevolution/test1/old400")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runRevolution, test1_wh48, 1, kMercuryPeriod / 48, 1)
    ->Name("RunRevolution/test1/wh48")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runRevolution, test7_old400, 7, 400, 0)
    ->Name("RunRevolution/test7/old400")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runRevolution, test7_wh48, 7, kMercuryPeriod / 48, 1)
    ->Name("RunRevolution/test7/wh48")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RunLoopTest7RefreshUnchanged)->Name("RunLoop/test7_refresh_unchanged");
