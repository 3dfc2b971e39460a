// SPDX-License-Identifier: GPL-3.0-or-later
// The body report: refinement of an apsidal passage from three positions, the turning rates,
// the least-squares advance, and its three output modes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "figures/figures.h"
#include "files/files.h"
#include "platform/errors.h"
#include "setup/setup.h"
#include "sim/body_report.h"
#include "state/program.h"
#include "support/temp_folder.h"

namespace travek5 {
namespace {

class BodyReport : public ::testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<Program>(tk);
    p->FormDisplay.load();
    p->tdelta = 100;
    p->tsim = 1000;
    p->tcnt = 10;
  }
  // Body i relative to the Sun at the origin: now, one step back, two steps back (km).
  void place(int i, double x0, double y0, double x1, double y1, double x2, double y2) {
    p->xt0[i] = x0;
    p->yt0[i] = y0;
    p->xt1[i] = x1;
    p->yt1[i] = y1;
    p->xt2[i] = x2;
    p->yt2[i] = y2;
  }
  static bool finite(const std::string& text) {
    return text.find("INF") == std::string::npos && text.find("IND") == std::string::npos &&
           text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
  }
  ScriptedToolkit tk;
  std::unique_ptr<Program> p;
};

TEST_F(BodyReport, SamplesFourFiveFourPutTheAphelionOneStepBack) {
  place(1, 2, 0, 1, 2, 0, 2);  // squared distances 4, 5, 4
  p->firstrev[1] = 1;
  PRINTDATA(*p, 1, 2, 0, 1);
  EXPECT_EQ(p->dmaxsq, 5);
  EXPECT_EQ(p->rr1max[1], std::sqrt(5.0));
  EXPECT_EQ(p->tt103[1], 900);
  EXPECT_DOUBLE_EQ(p->hoek03[1], p->hoekt1);
  // First aphelion of the run: it becomes the reference and fixes the node line.
  EXPECT_EQ(p->firstrev[1], 0);
  EXPECT_EQ(p->hoeki[1], p->hoek03[1]);
  EXPECT_EQ(p->tt103i[1], 900);
  EXPECT_EQ(p->hoekrate[1], 0);
  EXPECT_EQ(p->hoek23[1], 0);
  // Mode 2 writes no box.
  EXPECT_EQ(p->FormDisplay.Trij29(0).text(), "Trij29");
  EXPECT_EQ(p->FormDisplay.Trij30(0).text(), "Trij30");
}

TEST_F(BodyReport, EqualSamplesGiveTheCurrentDistance) {
  place(2, 2, 0, 0, 2, -2, 0);  // 4, 4, 4
  PRINTDATA(*p, 2, 2, 0, 0);
  EXPECT_EQ(p->dmaxsq, 4);
  EXPECT_EQ(p->rr1min[2], 2);
  EXPECT_EQ(p->rr1max[2], 0);  // a perihelion changes only the minimum
}

TEST_F(BodyReport, RegressionOfOnePointIsThePointItself) {
  p->endc[3] = 0;
  REGRESS(*p, 99, 3);  // clears the sums
  EXPECT_EQ(p->fitvalue, 0);
  p->endc[3] = 1;
  REGRESS(*p, 2.5, 3);
  EXPECT_EQ(p->fitvalue, 2.5);
  EXPECT_EQ(p->sumxy[0], 2.5);
  // A straight line through (0, 2.5), (1, 3.5), (2, 4.5) is fitted exactly.
  p->endc[3] = 2;
  REGRESS(*p, 3.5, 3);
  EXPECT_DOUBLE_EQ(p->fitvalue, 3.5);
  p->endc[3] = 3;
  REGRESS(*p, 4.5, 3);
  EXPECT_DOUBLE_EQ(p->fitvalue, 4.5);
}

TEST_F(BodyReport, SingularNormalEquationsGiveNoFit) {
  p->degree = 1;
  p->normmat[0][0] = 0;
  p->normmat[0][1] = 1;
  p->normmat[1][0] = 1;
  p->normmat[1][1] = 1;
  p->normrhs[0] = 3;
  p->normrhs[1] = 4;
  SOLVE(*p);
  EXPECT_EQ(p->normrhs[0], 0);
  EXPECT_EQ(p->normrhs[1], 0);
}

TEST_F(BodyReport, SolveFindsTheCoefficients) {
  p->degree = 1;
  // 2a + b = 5, a + 3b = 10: a = 1, b = 3.
  p->normmat[0][0] = 2;
  p->normmat[0][1] = 1;
  p->normmat[1][0] = 1;
  p->normmat[1][1] = 3;
  p->normrhs[0] = 5;
  p->normrhs[1] = 10;
  SOLVE(*p);
  EXPECT_DOUBLE_EQ(p->normrhs[0], 1);
  EXPECT_DOUBLE_EQ(p->normrhs[1], 3);
}

// Rates over an empty time span (a second aphelion at the time of the first, a report at
// simulated time 0) cannot be formed: they read 0, and nothing is infinite or undefined.
TEST_F(BodyReport, RatesThatCannotBeFormedAreZero) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  p->tsim = 0;
  p->endc[1] = 0;
  PRINTDATA(*p, 1, 0, 0, 1);
  p->endc[1] = 2;
  PRINTDATA(*p, 1, 0, 0, 1);  // same place, same time
  EXPECT_EQ(p->hoekrate[1], 0);
  EXPECT_EQ(p->hoek23[1], 0);
  EXPECT_EQ(p->fitrate, 0);
  EXPECT_TRUE(std::isfinite(p->fitvalue));
  for (int k = 0; k < 28; ++k) EXPECT_TRUE(finite(p->FormDisplay.Trij30(k).text())) << k;
  EXPECT_EQ(p->FormDisplay.Trij30(18).text(), " 0");  // p03rate, through FORMATNUM
  EXPECT_EQ(p->FormDisplay.Trij30(19).text(), "0");
  EXPECT_EQ(p->FormDisplay.Trij30(26).text(), " 0");  // hoekrate
}

TEST_F(BodyReport, ReportBoxes) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  PRINTDATA(*p, 1, 0, 0, 1);
  FormDisplayModel& d = p->FormDisplay;
  EXPECT_EQ(d.Trij29(0).text(), "cycle  10");
  EXPECT_EQ(d.Trij29(1).text(), "time  1000secs");
  EXPECT_EQ(d.Trij29(2).text(), "Year  3.16880878140289E-05");
  EXPECT_EQ(d.Trij29(3).text(), "dmax  2");
  EXPECT_EQ(d.Trij30(0).text(), "t  0");
  EXPECT_EQ(d.Trij30(1).text(), "1000");
  EXPECT_EQ(d.Trij30(3).text(), "2");
  EXPECT_EQ(d.Trij30(5).text(), "900");
  EXPECT_EQ(d.Trij30(9).text(), "800");
  EXPECT_EQ(d.Trij30(12).text(), "t max");
  EXPECT_EQ(d.Trij30(13).text(), "900");
  EXPECT_EQ(d.Trij30(16).text(), "p03 ");
  EXPECT_EQ(d.Trij30(23).text(), "0");
  // An aphelion of another body changes Trij29 only; a perihelion writes no box at all.
  const std::string grid = d.Trij30(1).text();
  place(2, 3, 0, 3, 0, 3, 0);
  p->tcnt = 11;
  p->firstrev[2] = 1;
  PRINTDATA(*p, 2, 0, 0, 1);
  EXPECT_EQ(d.Trij29(0).text(), "cycle  11");
  EXPECT_EQ(d.Trij29(3).text(), "dmax  3");
  EXPECT_EQ(d.Trij30(1).text(), grid);
  p->tcnt = 12;
  PRINTDATA(*p, 1, 0, 0, 0);
  EXPECT_EQ(d.Trij29(0).text(), "cycle  11");
}

TEST_F(BodyReport, FigureModeDrawsFourPoints) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  p->subtest = 3;
  p->menutdelta = 100;
  p->plotw = 2400;
  p->ploth = 2400;
  p->endc[1] = 0;
  PRINTDATA(*p, 1, 1, 0, 1, plotBodyReport);
  EXPECT_EQ(p->FormDisplay.Picture2.pointsDrawn(), 4u);
  EXPECT_EQ(tk.endProgramCalls, 0);
  EXPECT_EQ(p->FormDisplay.Trij30(27).text(), "0");
}

TEST_F(BodyReport, FigureModeOutsideTheFigureSubTestsDrawsNothing) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  p->plotw = 2400;
  p->ploth = 2400;
  for (int subtest : {0, 15}) {
    p->subtest = static_cast<Integer>(subtest);
    PRINTDATA(*p, 1, 1, 0, 1, plotBodyReport);
  }
  EXPECT_EQ(p->FormDisplay.Picture2.pointsDrawn(), 0u);
  EXPECT_EQ(p->rr1max[1], std::sqrt(5.0));  // the tables are updated all the same
}

TEST_F(BodyReport, FigureModeWithoutPictureOrTimeStepEndsTheProgram) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  p->subtest = 3;
  p->plotw = 0;
  PRINTDATA(*p, 1, 1, 0, 1, plotBodyReport);
  EXPECT_EQ(tk.endProgramCalls, 1);
  EXPECT_EQ(p->FormDisplay.Picture2.pointsDrawn(), 0u);

  p->plotw = 2400;
  p->ploth = 2400;
  p->menutdelta = 0;
  PRINTDATA(*p, 1, 1, 0, 1, plotBodyReport);
  EXPECT_EQ(tk.endProgramCalls, 2);
  EXPECT_EQ(p->FormDisplay.Picture2.pointsDrawn(), 4u);
}

TEST_F(BodyReport, BodyOutsideTheTablesIsASubscriptError) {
  try {
    PRINTDATA(*p, 11, 0, 0, 1);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
}

TEST_F(BodyReport, OrbitAngleMeasuresInTheOrbitalPlane) {
  // A body 45 degrees above the x axis in the x-z plane, node line along +x.
  p->nodelong[4] = 0;
  double X[kBodySlots] = {}, Y[kBodySlots] = {}, Z[kBodySlots] = {};
  X[0] = 10;
  X[4] = 11;
  Z[4] = 1;
  double sq = 0;
  const double angle = ORBITANGLE(*p, 4, X, Y, Z, sq);
  EXPECT_EQ(sq, 2);
  EXPECT_NEAR(angle, 3.14159265358979 / 4, 1e-12);
}

// The arithmetic alone fills its result from the same values it leaves in the tables, and
// writes no box.
TEST_F(BodyReport, ArithmeticFillsTheResultAndTouchesNoForm) {
  place(1, 2, 0, 1, 2, 0, 2);
  p->firstrev[1] = 1;
  const PassageReport first = computeBodyReport(*p, 1, 1);
  EXPECT_EQ(first.stepsBack, 1);
  EXPECT_EQ(first.distance, std::sqrt(5.0));
  EXPECT_EQ(first.time, 900);
  EXPECT_EQ(first.s1, 5);
  // A later aphelion a little further round: the line of apsides has turned.
  p->tsim = 1000 + 86400;
  p->endc[1] = 1;
  place(1, 2, 0.1, 0.9, 2.05, -0.1, 2);
  const PassageReport r = computeBodyReport(*p, 1, 1);
  EXPECT_EQ(r.longitude, p->hoek03[1]);
  EXPECT_EQ(r.time, p->tt103[1]);
  EXPECT_EQ(r.advance, p->hoek03[1] - p->hoeki[1]);
  EXPECT_NE(r.advance, 0);
  EXPECT_EQ(r.rate, p->hoekrate[1]);
  EXPECT_EQ(r.lastAdvance, r.advance);  // one revolution since the first aphelion
  EXPECT_EQ(r.fitAdvance, p->fitvalue);
  EXPECT_EQ(r.fitRate * 3600, p->fitrate);
  EXPECT_EQ(p->FormDisplay.Trij29(0).text(), "Trij29");
  EXPECT_EQ(p->FormDisplay.Trij30(0).text(), "Trij30");
  EXPECT_EQ(p->FormDisplay.Picture2.pointsDrawn(), 0u);
}

// Revolution records read back give the report the live run gave, bit for bit: what the
// results view, the figures and the command line compute from stored records.
TEST_F(BodyReport, StoredRecordsGiveTheReportOfTheLiveRun) {
  testing::TempFolder folder;
  const double turn[3][6] = {
      {2, 0, 1, 2, 0, 2}, {2, 0.1, 0.9, 2.05, -0.1, 2}, {2, 0.25, 0.8, 2.1, -0.2, 2.01}};
  p->dirname = folder.dir();
  p->subtest = 3;
  FILENAMES(*p);
  p->firstrev[1] = 1;
  std::vector<PassageReport> live;
  for (int k = 0; k < 3; ++k) {
    p->tcnt = 10 + 864 * k;
    p->tsim = p->tcnt * p->tdelta;
    p->endc[1] = k;
    const double* q = turn[k];
    place(1, q[0], q[1], q[2], q[3], q[4], q[5]);
    live.push_back(computeBodyReport(*p, 1, 1));
    p->pl = 1;
    WRITEOU(*p);
    ASSERT_EQ(p->fileerr, 0) << "record " << k;
  }
  p->files.closeAll();

  ScriptedToolkit tk2;
  auto stored = std::make_unique<Program>(tk2);
  Program& s = *stored;
  s.dirname = folder.dir();
  s.subtest = 3;
  FILENAMES(s);
  s.firstrev[1] = 1;
  // The same records in the body report's own tables, without a program (apsides' way).
  PassageTables tables;
  tables.firstrev[1] = 1;
  for (int k = 0; k < 3; ++k) {
    READOU(s);
    ASSERT_EQ(s.fileerr, 0) << "record " << k;
    storeRecord(tables, s.ourec);
    ASSERT_EQ(tables.fileerr, 0) << "record " << k;
    const PassageReport fromProgram = computeBodyReport(s, s.pl, 1);
    const PassageReport fromTables = computeBodyReport(tables, tables.pl, 1);
    const std::pair<const char*, const PassageReport*> ways[] = {{"program", &fromProgram},
                                                                 {"tables", &fromTables}};
    for (const auto& [way, report] : ways) {
      const PassageReport& r = *report;
      EXPECT_EQ(r.distance, live[k].distance) << way << " " << k;
      EXPECT_EQ(r.longitude, live[k].longitude) << way << " " << k;
      EXPECT_EQ(r.time, live[k].time) << way << " " << k;
      EXPECT_EQ(r.rate, live[k].rate) << way << " " << k;
      EXPECT_EQ(r.lastRate, live[k].lastRate) << way << " " << k;
      EXPECT_EQ(r.fitAdvance, live[k].fitAdvance) << way << " " << k;
      EXPECT_EQ(r.fitRate, live[k].fitRate) << way << " " << k;
    }
    EXPECT_EQ(tables.fitrate, s.fitrate) << k;
    EXPECT_EQ(tables.hoek23[1], s.hoek23[1]) << k;
  }
  s.files.closeAll();
}

// Reports kept for the next refresh (PendingBodyReport) leave in the boxes what the same
// reports shown at their passages leave there, whatever the order of the bodies; a refresh
// with no report kept writes no box.
TEST(PendingBodyReport, ShownAtTheRefreshLikeAtEachPassage) {
  const std::vector<std::vector<int>> sequences = {{1},       {2},          {1, 2},   {2, 1},
                                                   {1, 2, 1}, {2, 1, 2, 2}, {1, 1, 1}};
  for (const std::vector<int>& bodies : sequences) {
    ScriptedToolkit tkAtOnce, tkLater;
    Program atOnce(tkAtOnce), later(tkLater);
    PendingBodyReport pending;
    for (Program* q : {&atOnce, &later}) {
      q->FormDisplay.load();
      q->tdelta = 100;
    }
    std::string steps;
    for (size_t k = 0; k < bodies.size(); ++k) {
      const int i = bodies[k];
      steps += std::to_string(i) + " ";
      for (Program* q : {&atOnce, &later}) {
        // Squared distances 4, 5 + k, 4 about the Sun at the origin, a later time each passage.
        q->xt0[i] = 2, q->yt0[i] = 0;
        q->xt1[i] = 1, q->yt1[i] = 2 + 0.1 * k;
        q->xt2[i] = 0, q->yt2[i] = 2;
        q->tcnt = 10 + 7 * k;
        q->tsim = q->tcnt * q->tdelta;
        q->endc[i] = k;
      }
      PRINTDATA(atOnce, i, 0, 0, 1);
      pending.keep(later, computeBodyReport(later, i, 1));
    }
    later.tcnt = 999, later.tsim = 1e6, later.dmaxsq = 1e9;  // values of later steps
    pending.show(later);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(later.FormDisplay.Trij29(k).text(), atOnce.FormDisplay.Trij29(k).text())
          << "bodies " << steps << "Trij29(" << k << ")";
    for (int k = 0; k < 28; ++k)
      EXPECT_EQ(later.FormDisplay.Trij30(k).text(), atOnce.FormDisplay.Trij30(k).text())
          << "bodies " << steps << "Trij30(" << k << ")";
    // Nothing kept: the next refresh leaves the boxes as they are.
    later.FormDisplay.Trij29(0).setText("kept");
    later.FormDisplay.Trij30(1).setText("kept");
    pending.show(later);
    EXPECT_EQ(later.FormDisplay.Trij29(0).text(), "kept") << "bodies " << steps;
    EXPECT_EQ(later.FormDisplay.Trij30(1).text(), "kept") << "bodies " << steps;
  }
}

}  // namespace
}  // namespace travek5
