// SPDX-License-Identifier: GPL-3.0-or-later
// The step loop takes a short pass for ordinary steps (only planet 1 sampled, nothing else
// due). A run of such short passes must end in exactly the state, the display and the files of
// a run that takes the full pass at every step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "sim/run_loop.h"
#include "sim/run_support.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;
using testing::copyShippedEphemeris;
using testing::readFile;
using testing::startedProgram;
using testing::TempFolder;

struct LoopCase {
  const char* name;
  int test;
  double planet;      // menuplanet (test 1: the planet beside the Sun)
  double dispcond;    // refresh every dispcond steps, -1 at the aphelia, 0 never
  double printlines;  // step groups of the parameter document
  int steps;
  double method = 0;  // 0 the old step, 1 kick-Kepler-kick
  double dt = 0;      // s; 0: the standard step
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class StepLoop : public ::testing::TestWithParam<LoopCase> {};

struct LoopRun {
  TempFolder folder;
  ScriptedToolkit tk;
  std::unique_ptr<Program> program;
  RunState rs;
};

// The run of the case, with the full pass forced at every step or not.
void runCase(LoopRun& run, const LoopCase& c, bool fullPassEveryStep) {
  ASSERT_TRUE(copyShippedEphemeris(run.folder));
  run.program = startedProgram(run.tk, run.folder.dir(), c.test);
  Program& p = *run.program;
  p.menuplanet = c.planet;
  p.menudispcond = c.dispcond;
  p.printlines = c.printlines;
  p.menuend = -1;
  p.menumethod = c.method;
  if (c.dt > 0) p.menutdelta = c.dt;
  ASSERT_TRUE(runStart(p, run.rs));
  for (int step = 1; step <= c.steps; ++step) {
    if (fullPassEveryStep) run.rs.nextEvent = 0;
    ASSERT_TRUE(runStep(p, run.rs)) << "step " << step;
  }
  p.files.closeAll();
}

// A text with the run's own folder written as "<folder>/" (the two runs have two folders).
std::string folderFree(std::string text, const TempFolder& folder) {
  const std::string dir = folder.dir();
  for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
    text.replace(at, dir.size(), "<folder>/");
  return text;
}

std::map<std::string, std::string> folderFiles(const TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.dir())) {
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = folderFree(readFile(entry.path().string()), folder);
  }
  return files;
}

TEST_P(StepLoop, ShortPassesEndInTheStateOfFullPasses) {
  const LoopCase& c = GetParam();
  LoopRun shortRun, fullRun;
  runCase(shortRun, c, false);
  runCase(fullRun, c, true);
  ASSERT_FALSE(HasFatalFailure());
  const Program& a = *shortRun.program;
  const Program& b = *fullRun.program;
  EXPECT_EQ(a.tcnt, b.tcnt);
  EXPECT_EQ(shortRun.tk.yields, fullRun.tk.yields) << "refreshes differ";
  // Bit for bit: every per-body table of the integrator and the analysis.
  const auto same = [](const double* x, const double* y, const char* what) {
    // The bits themselves, on purpose (a NaN or a -0 must agree too).
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    const int order = std::memcmp(x, y, sizeof(double) * kBodySlots);
    EXPECT_EQ(order, 0) << what << " differs";
  };
  same(a.xt0, b.xt0, "xt0");
  same(a.yt0, b.yt0, "yt0");
  same(a.zt0, b.zt0, "zt0");
  same(a.rrt0, b.rrt0, "rrt0");
  same(a.rrt1, b.rrt1, "rrt1");
  same(a.rrt2, b.rrt2, "rrt2");
  same(a.rrt3, b.rrt3, "rrt3");
  same(a.rr1max, b.rr1max, "rr1max");
  same(a.rr1min, b.rr1min, "rr1min");
  same(a.tlast, b.tlast, "tlast");
  same(a.tcntlast, b.tcntlast, "tcntlast");
  same(a.endc, b.endc, "endc");
  same(a.ecc, b.ecc, "ecc");
  same(a.omega, b.omega, "omega");
  same(a.incl, b.incl, "incl");
  same(a.phiend, b.phiend, "phiend");
  EXPECT_EQ(a.printcount, b.printcount);
  // The display shows the same texts.
  const auto& ca = a.FormDisplay.controls();
  const auto& cb = b.FormDisplay.controls();
  ASSERT_EQ(ca.size(), cb.size());
  for (size_t k = 0; k < ca.size(); ++k) {
    const auto* ta = dynamic_cast<const TextBox*>(ca[k]);
    const auto* tb = dynamic_cast<const TextBox*>(cb[k]);
    if (ta && tb) {
      EXPECT_EQ(folderFree(ta->text(), shortRun.folder), folderFree(tb->text(), fullRun.folder))
          << "display box " << k;
    }
  }
  // And the run wrote the same files, byte for byte.
  EXPECT_EQ(folderFiles(shortRun.folder), folderFiles(fullRun.folder));
}

// Mercury's period is about 76000 steps of 100 s: every case sees its passages and nodes.
constexpr double kWh48 = 7600543.0 / 48;  // s
INSTANTIATE_TEST_SUITE_P(
    Runs, StepLoop,
    ::testing::Values(LoopCase{"test1_disp1000", 1, 1, 1000, 0, 160000},
                      LoopCase{"test1_document", 1, 1, 7, 30, 160000},
                      LoopCase{"test7_disp1000", 7, 0, 1000, 0, 100000},
                      LoopCase{"test7_aphelia", 7, 0, -1, 0, 100000},
                      LoopCase{"test7_nodisplay", 7, 0, 0, 5, 100000},
                      // 48 steps per revolution of Mercury, 10 revolutions
                      LoopCase{"wh_test1_disp10", 1, 1, 10, 0, 480, 1, kWh48},
                      LoopCase{"wh_test1_nodisplay", 1, 1, 0, 0, 480, 1, kWh48},
                      LoopCase{"wh_test7_aphelia", 7, 0, -1, 0, 480, 1, kWh48},
                      LoopCase{"wh_test7_disp7", 7, 0, 7, 0, 480, 1, kWh48}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace travek5
