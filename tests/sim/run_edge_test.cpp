// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver's loop at its edges: the end condition, the stop flag, the yields and
// refreshes of the display conditions, and what the display shows for a two-body test.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"
#include "sim/run.h"
#include "sim/run_loop.h"
#include "sim/run_support.h"
#include "support/error_of.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::readFile;
using testing::startedProgram;
using testing::TempFolder;

class RunEdges : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(copyShippedEphemeris(folder)); }
  // Test 1 with Mercury: the Sun and one planet.
  std::unique_ptr<Program> mercury() {
    auto p = startedProgram(tk, folder.dir(), 1);
    p->menuplanet = 1;
    return p;
  }
  TempFolder folder;
  ScriptedToolkit tk;
};

TEST_F(RunEdges, EndConditionZeroDoesExactlyOneStep) {
  auto p = mercury();
  p->menuend = 0;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(p->tcnt, 1);
  EXPECT_EQ(p->tsim, 100);
  EXPECT_EQ(tk.yields, 2);  // after INITIALISE and before the first step
  for (int slot = 1; slot <= FileSlots::kSlots; ++slot) EXPECT_FALSE(p->files.isOpen(slot));
}

TEST_F(RunEdges, StopFlagEndsTheRunAtTheEndOfTheStepAfterTheYield) {
  auto p = mercury();
  p->menudispcond = 10;
  // Yields 1 and 2 come before the first step; yield 3 follows the refresh of step 10 and
  // yield 5 that of step 30, where the Stop button is clicked.
  tk.onYield = [&](long n) {
    if (n == 5) p->FormDisplay.Tstop.setText("1");
  };
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(p->tcnt, 31);
  EXPECT_EQ(tk.yields, 5);
}

TEST_F(RunEdges, AnyTextWhoseNumberIsOneStops) {
  auto p = mercury();
  p->menudispcond = 1;
  tk.onYield = [&](long n) {
    if (n == 2) p->FormDisplay.Tstop.setText("  1.0 please stop");
  };
  MAIN(*p);
  EXPECT_EQ(p->tcnt, 1);
}

struct DisplayCase {
  double dispcond;
  long yields;     // over the whole run
  long refreshes;  // points drawn per body
};

class DisplayConditions : public RunEdges, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayConditions, YieldsAndRefreshes) {
  const DisplayCase& dc = GetParam();
  auto p = mercury();
  p->menuend = 1;  // two aphelia: the first arms the counter, the second counts
  p->menudispcond = dc.dispcond;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(tk.yields, dc.yields);
  // Two bodies, one point each per refresh (both well inside the picture).
  EXPECT_EQ(p->FormDisplay.Picture1.pointsDrawn(), static_cast<uint64_t>(2 * dc.refreshes));
}

INSTANTIATE_TEST_SUITE_P(
    RunEdges, DisplayConditions,
    ::testing::Values(DisplayCase{0, 2, 0},     // never refreshed, never yields in the loop
                      DisplayCase{-1, 6, 2},    // at both aphelia, two yields each
                      DisplayCase{-2, 4, 2},    // at both aphelia, one yield each
                      DisplayCase{50000, 4, 2}  // at steps 50000 and 100000
                      ),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RunEdges, PositiveDisplayConditionRefreshesEveryRoundedMultiple) {
  auto p = mercury();
  p->menuend = 0;
  p->menudispcond = 0.6;  // rounds to 1: a refresh at every step
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(tk.yields, 3);
  EXPECT_EQ(p->FormDisplay.Trij2(2).text(), "cycle  1");
}

TEST_F(RunEdges, TwoBodyTestShowsOneRow) {
  auto p = mercury();
  p->menuend = 0;
  p->menudispcond = 0;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  FormDisplayModel& d = p->FormDisplay;
  EXPECT_EQ(d.Trij2(0).text(), "# stars  1");
  EXPECT_EQ(d.Trij1(0).text(), "test  1");
  EXPECT_EQ(d.Trij1(4).text(), "max cycle  0");
  EXPECT_EQ(d.Trij1(8).text(), "star2  1");
  EXPECT_EQ(d.Tstop.text(), "0");
  EXPECT_TRUE(d.Ti1(0).visible());
  EXPECT_TRUE(d.Ttt103(0).visible());
  for (int r = 1; r <= 7; ++r) {
    EXPECT_FALSE(d.Ti1(r).visible()) << r;
    EXPECT_FALSE(d.Tdate(r).visible()) << r;
    EXPECT_FALSE(d.Ttt103(r).visible()) << r;
  }
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(d.Trij29(k).visible());
  EXPECT_FALSE(d.Label1.visible());
  EXPECT_FALSE(d.Label2.visible());
  EXPECT_FALSE(d.Picture2.visible());
  EXPECT_TRUE(d.Picture1.visible());
  // The header row is laid out edge to edge with 105 twips between the boxes.
  EXPECT_EQ(d.Trij1(1).left(), d.Trij1(0).left() + 800 + 105);
  EXPECT_EQ(d.Trij1(9).width(), 1200);
  EXPECT_EQ(d.Trij2(4).left(), d.Trij2(3).left() + 1500 + 105);
}

TEST_F(RunEdges, RefreshOfATwoBodyTest) {
  auto p = mercury();
  p->menuend = 1;
  p->menudispcond = -1;  // refreshed at the aphelia
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  FormDisplayModel& d = p->FormDisplay;
  EXPECT_EQ(d.Trij2(0).text(), "# planets  1");
  EXPECT_EQ(d.Trij2(3).text(), "rev  1");
  EXPECT_EQ(d.Ti1(0).text(), "1");
  EXPECT_EQ(d.Tendc(0).text(), "endc 1");
  EXPECT_EQ(d.Tecc(0).text().substr(0, 6), "Ecc .2");
  // The second aphelion of Mercury, 149.6 days after 1969 June 28: 1969 November 24.
  EXPECT_EQ(d.Tdate(0).text().substr(0, 12), "a 24 11 1969") << d.Tdate(0).text();
  EXPECT_EQ(d.Tdate(0).text().size(), 18u) << d.Tdate(0).text();
  // The node is found before the second aphelion, so the inclination is shown.
  EXPECT_EQ(d.Tincl(0).text().substr(0, 7), "Incl 7.") << d.Tincl(0).text();
  EXPECT_EQ(d.Tomega(0).text().substr(0, 8), "Omega 48") << d.Tomega(0).text();
}

TEST_F(RunEdges, InclinationKeepsItsTextUntilTheNodeIsKnown) {
  auto p = mercury();
  p->menuend = 0;
  p->menudispcond = 1;
  p->FormDisplay.load();
  p->FormDisplay.Tincl(0).setText("incl");
  MAIN(*p);
  EXPECT_EQ(p->omega[1], 0);
  EXPECT_EQ(p->FormDisplay.Tincl(0).text(), "incl");
}

TEST_F(RunEdges, DateBoxPadsOneAndTwoDigitFields) {
  auto p = mercury();
  p->menuend = 0;
  p->menudispcond = 1;
  MAIN(*p);
  // No passage yet: the date of simulated time 0, 1969 June 28, 0 h 0 min, last kind "p".
  EXPECT_EQ(p->FormDisplay.Tdate(0).text(), "p 28  6 1969  0  0");
}

TEST_F(RunEdges, ResultsSurviveInSlotsAboveTheRun) {
  auto p = startedProgram(tk, folder.dir(), 3);
  p->menuend = 0;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0);
  const double earth = p->rr1max[3];
  EXPECT_GT(earth, 0);
  p->test = 1;
  p->menuplanet = 1;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0);
  EXPECT_EQ(p->rr1max[3], earth);
}

// A `wh` run forms the body report's boxes at the refresh: a run that ends before any refresh
// still shows the report of its last aphelion (the one that ended it, in its last step).
TEST_F(RunEdges, WhRunShowsItsLastAphelionWithoutARefresh) {
  auto p = mercury();
  p->menumethod = 1;
  p->menutdelta = 7600543.0 / 48;  // s: 48 steps per revolution of Mercury
  p->menudispcond = 1e9;
  p->menuend = 2;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(p->endc[1], 2);
  EXPECT_EQ(p->FormDisplay.Trij29(0).text(), labelStr("cycle ", p->tcnt));
  EXPECT_EQ(p->FormDisplay.Trij30(0).text(), "t  0");
}

// The parameter document's step groups are the euler step's working values: a wh run asked for
// print lines is refused before anything is written, and with none it runs.
TEST_F(RunEdges, WhRunWithPrintLinesIsRefusedBeforeWritingAnything) {
  for (const double printLines : {3.0, 0.0}) {
    auto p = mercury();
    p->menumethod = 1;
    p->menutdelta = 7600543.0 / 48.3;  // s: 48.3 steps per revolution of Mercury
    p->menuend = 1;
    p->printlines = printLines;
    MAIN(*p);
    if (printLines > 0) {
      EXPECT_EQ(p->runErrorNumber, errInvalidArgument);
      EXPECT_NE(p->runErrorMessage.find("print lines"), std::string::npos) << p->runErrorMessage;
      EXPECT_FALSE(std::filesystem::exists(trimmedPath(p->docpath))) << p->docpath;
      EXPECT_FALSE(std::filesystem::exists(trimmedPath(p->txpath))) << p->txpath;
    } else {
      EXPECT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
      EXPECT_EQ(p->endc[1], 1);
    }
  }
}

// A fault of a `wh` step's arithmetic (its flag set as the step would set it) ends the run in
// that step with the fault's error, in a step without a passage as in the step of a passage,
// whose passage is then not analysed: the run log gets no line from it.
TEST_F(RunEdges, WhStepFaultEndsTheRunBeforeItsPassageIsAnalysed) {
  const auto whMercury = [&] {
    auto p = mercury();
    p->menumethod = 1;
    p->menutdelta = 7600543.0 / 48;  // s: 48 steps per revolution of Mercury
    p->menudispcond = 1e9;
    return p;
  };
  // The step of the first passage line, in a run without a fault.
  double passageStep = 0;
  {
    auto p = whMercury();
    RunState rs;
    ASSERT_TRUE(runStart(*p, rs));
    const std::string header = readFile(p->txpath);
    while (readFile(p->txpath) == header && p->tcnt < 100) ASSERT_TRUE(runStep(*p, rs));
    passageStep = p->tcnt;
  }
  ASSERT_GT(passageStep, 5);
  for (const double faultStep : {passageStep - 3, passageStep}) {
    SCOPED_TRACE(::testing::Message() << "fault in step " << faultStep);
    auto p = whMercury();
    RunState rs;
    ASSERT_TRUE(runStart(*p, rs));
    while (p->tcnt < faultStep - 1) ASSERT_TRUE(runStep(*p, rs));
    const std::string log = readFile(p->txpath);
    volatile double zero = 0;
    volatile double quotient = 1 / zero;  // the division-by-zero flag
    (void)quotient;
    EXPECT_EQ(testing::errorOf([&] { runStep(*p, rs); }), errDivisionByZero);
    EXPECT_EQ(p->tcnt, faultStep);
    EXPECT_EQ(readFile(p->txpath), log);
    clearFloatingPointFaults();
  }
}

}  // namespace
}  // namespace travek5
