// The whole step loop of a run against the bare integration step.
//
// RunLoop/test7: a test-7 run (Sun and seven planets, standard parameters, display refresh
// every 1000 steps, no end condition), one iteration per pass of the step loop: stop-flag
// check, step, revolution analysis, logs at the passages and the display refresh.
// RunLoop/test7_steponly: the bare step on the same run state, for comparison in one process
// (GravityStep/fast/8 measures the same step on its own).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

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

struct Test7Run {
  explicit Test7Run(const std::string& dir) : p(std::make_unique<Program>(tk)) {
    p->standardDirectory = dir;
    STARTUP(*p);
    p->dirname = dir;
    FILENAMES(*p);
    p->test = 7;
    p->menudispcond = 1000;
    p->menuend = -1;
    ok = runStart(*p, rs);
  }
  ScriptedToolkit tk;
  std::unique_ptr<Program> p;
  RunState rs;
  bool ok = false;
};

void RunLoopTest7(benchmark::State& state) {
  BenchFolder folder;
  Test7Run run(folder.dir());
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

void RunLoopTest7StepOnly(benchmark::State& state) {
  BenchFolder folder;
  Test7Run run(folder.dir());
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

// One display refresh that formats every box (as the first refresh of a run does); in the
// run most boxes keep their values between refreshes and are not formatted again.
void RunLoopTest7RefreshAll(benchmark::State& state) {
  BenchFolder folder;
  Test7Run run(folder.dir());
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

}  // namespace

BENCHMARK(RunLoopTest7)->Name("RunLoop/test7");
BENCHMARK(RunLoopTest7StepOnly)->Name("RunLoop/test7_steponly");
BENCHMARK(RunLoopTest7RefreshAll)->Name("RunLoop/test7_refresh_all");
