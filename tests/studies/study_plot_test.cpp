// SPDX-License-Identifier: GPL-3.0-or-later
// The plot of a study without drawing: a sweep's summary as series, columns by name, titles in
// words.
#include "studies/study_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ui/ui_fixture.h"

namespace travek5 {
namespace {

// Writes small summary tables to a temporary summary.csv and checks what readStudyPlot makes of
// them. A request names the x column, the y column and the series column, followed by two flags
// for logarithmic axes. Rows that can be drawn become points in x order, grouped into one line per
// series value, and the others are counted in leftOut. A request or value that cannot be drawn
// gives false and an error text. The wording of a run and the series colours are tested on their
// own at the end.
class StudyPlotTest : public testing::ProgramTest {
 protected:
  // A v x phi scan of Mercury at c = 300000 km/s, collected against c = 0 (the c = 0 rows are
  // left out here), with a point that failed and one still running.
  std::string summary() {
    std::string path = dir() + "summary.csv";
    // The rows are chosen to trip a careless reader. Speed 20 comes before 10, so x order needs
    // sorting; the failed row has a comma inside its quoted message; and the running row has a
    // number in every rate column, so only its status can exclude it.
    std::ofstream(path)
        << "point,folder,status,message,test,planet,c,dt,ecc,v,phi,disp,save,end,baseline_point,"
           "revolutions,rate_arcsec_per_century,rate_stderr_arcsec_per_century,"
           "varpi_rate_arcsec_per_century,varpi_rate_stderr_arcsec_per_century,"
           "rate_diff_arcsec_per_century,rate_diff_stderr_arcsec_per_century\n"
           "p001,p001,done,,1,1,300000,100,0.2,20,0,-1,1,20,p101,20,90,0.1,89,0.2,91,0.2\n"
           "p002,p002,done,,1,1,300000,100,0.2,10,0,-1,1,20,p102,20,45,0.1,44,0.2,46,0.2\n"
           "p003,p003,done,,1,1,300000,100,0.2,10,77.4,-1,1,20,p103,20,468,0.1,466,0.2,469,0.2\n"
           "p004,p004,done,,1,1,300000,100,0.2,20,77.4,-1,1,20,p104,20,937,0.1,934,0.2,938,0.2\n"
           "p005,p005,failed,\"Run-time error 61: Disk full, see exec.log\",1,1,300000,100,0.2,5,"
           "77.4,-1,1,20,p105,,,,,,,\n"
           "p006,p006,running,,1,1,300000,100,0.2,5,0,-1,1,20,p106,3,1,1,1,1,1,1\n";
    return path;
  }
};

TEST_F(StudyPlotTest, OneSeriesPerValueInXOrderWithTheDifferenceByDefault) {
  StudyPlot plot;
  std::string error;
  // An empty y asks for the default column, which is the baseline difference when the table has
  // one. An empty series name would mean a single line.
  ASSERT_TRUE(readStudyPlot(p(), summary(), {"v", "", "phi"}, plot, error)) << error;
  EXPECT_EQ(plot.y, "rate_diff_arcsec_per_century") << "with a baseline: its difference";
  EXPECT_EQ(plot.error, "rate_diff_stderr_arcsec_per_century");
  // The two are p005, which failed, and p006, which is still running.
  EXPECT_EQ(plot.leftOut, 2);
  ASSERT_EQ(plot.lines.size(), 2u);
  EXPECT_EQ(plot.lines[0].label, "phi = 0\u00b0");
  EXPECT_EQ(plot.lines[1].label, "phi = 77.4\u00b0");
  ASSERT_EQ(plot.lines[1].points.size(), 2u);
  EXPECT_EQ(plot.lines[1].points[0].x, 10);
  // This is p003, with v = 10 and phi = 77.4. It stands after no other row of its line only
  // because the points are sorted by x.
  EXPECT_EQ(plot.lines[1].points[0].y, 469);
  EXPECT_EQ(plot.lines[1].points[1].x, 20);
  EXPECT_EQ(plot.lines[1].points[1].error, 0.2);
  // The title names only what the drawn rows share, so v and phi are absent. The 3 revolutions of
  // p006 do not disturb the 20, since that row is left out.
  EXPECT_EQ(plot.title, "Mercury, test 1: c = 300000 km/s, dt 100 s, 20 revolutions");
  EXPECT_EQ(plot.xTitle, "drift speed v (km/s)");
  EXPECT_EQ(plot.chartTitle,
            "Difference from the baseline in the Sun-frame apsidal rate against drift speed v, one "
            "line per drift direction phi");

  // The y column may be given without its unit suffix. The plot object is reused, so the reader
  // has to replace the earlier lines: two are expected, not four.
  ASSERT_TRUE(readStudyPlot(p(), summary(), {"phi", "varpi_rate", "v"}, plot, error)) << error;
  EXPECT_EQ(plot.y, "varpi_rate_arcsec_per_century");
  ASSERT_EQ(plot.lines.size(), 2u);
  EXPECT_EQ(plot.lines[0].label, "v = 10 km/s");
  EXPECT_EQ(plot.lines[0].points.size(), 2u);
  EXPECT_EQ(plot.lines[1].points[1].y, 934);

  // Without a series, rows that differ in an option other than x would be drawn at one place.
  EXPECT_FALSE(readStudyPlot(p(), summary(), {"phi", "varpi_rate", ""}, plot, error));
  EXPECT_NE(error.find("lines 2 and 3 would be drawn at one place: they differ in v"),
            std::string::npos)
      << error;
}

TEST_F(StudyPlotTest, UnknownColumnsAreRefusedWithTheValidOnes) {
  // Existing columns can be refused as well: a standard error is no y value, and revolutions is
  // neither a rate nor a run option. The last row asks for a logarithmic x axis, where phi = 0 has
  // no place. Messages are matched as substrings, so some rows give only the beginning.
  const struct {
    StudyPlotRequest request;
    const char* message;
  } cases[] = {
      {{"v", "speed", ""},
       "no rate or difference column named speed for --y; its columns: "
       "rate_arcsec_per_century, varpi_rate_arcsec_per_century, "
       "rate_diff_arcsec_per_century"},
      {{"v", "rate_stderr_arcsec_per_century", ""}, "no rate or difference column"},
      {{"v", "revolutions", ""}, "no rate or difference column"},
      {{"revolutions", "", ""},
       "no run option column named revolutions for --x; its run options: "
       "test, planet, c, dt, ecc, v, phi, disp, save, end"},
      {{"v", "", "colour"}, "no run option column named colour for --series"},
      {{"v", "", "v"}, "--series v is the x axis already"},
      {{"phi", "", "", true, false}, "line 2: phi 0 cannot be shown on a logarithmic axis"},
  };
  for (const auto& c : cases) {
    StudyPlot plot;
    std::string error;
    EXPECT_FALSE(readStudyPlot(p(), summary(), c.request, plot, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A summary read by its header names (in any order, a quoted field with a comma): unfinished
// and failed points and rows without a number are left out, the points in x order.
TEST_F(StudyPlotTest, ReadByHeaderNamesWithFinishedPointsOnly) {
  const std::string path = dir() + "summary.csv";
  std::ofstream(path) << "point,folder,status,dt,c,rate_stderr_arcsec_per_century,"
                         "rate_arcsec_per_century,varpi_rate_arcsec_per_century,message\n"
                         "p001,\"a,b\",done,100,300000,0.001,468.25,465.9,\n"
                         "p002,x,failed,50,300000,,,,\"Run-time error 6: Overflow\"\n"
                         "p003,x,stopped,75,300000,0.5,400,401,\n"
                         "p004,x,done,25,300000,0.002,469.1,,\n"
                         "p005,x,done,60,300000,0.002,,,\n";
  StudyPlot plot;
  std::string error;
  // This table has no difference column, so an empty y falls back to rate_arcsec_per_century.
  ASSERT_TRUE(readStudyPlot(p(), path, {"dt", "", ""}, plot, error)) << error;
  // Left out are p002 (failed), p003 (stopped, although it has a rate) and p005 (done, but with an
  // empty rate).
  EXPECT_EQ(plot.leftOut, 3);
  ASSERT_EQ(plot.lines.size(), 1u);
  const std::vector<StudyPoint>& points = plot.lines[0].points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 25);
  EXPECT_EQ(points[0].y, 469.1);
  EXPECT_EQ(points[0].error, 0.002);
  EXPECT_EQ(points[0].line, 5);
  EXPECT_EQ(points[1].x, 100);
  EXPECT_EQ(points[1].line, 2);
  ASSERT_TRUE(readStudyPlot(p(), path, {"dt", "varpi_rate", ""}, plot, error)) << error;
  ASSERT_EQ(plot.lines.at(0).points.size(), 1u) << "a row without varpi is left out";
  // NaN means that there is no standard error at all, which a 0 could not be told apart from a
  // real error of zero.
  EXPECT_TRUE(std::isnan(plot.lines[0].points[0].error)) << "no such column";
}

// Values no axis can draw are refused with the file, the line and the values: a field that holds
// no finite number, an error bar that ends beyond the largest number, values that span more
// than a number, or decades beyond the numbers on a logarithmic axis.
TEST_F(StudyPlotTest, ValuesNoAxisCanShowAreRefused) {
  const std::string path = dir() + "summary.csv";
  // A double ends near 1.8E+308. A value of 1E+308 plus an error of 1E+308 passes that, and so
  // does the width from -1.5E+308 to 1.5E+308, though both ends are valid numbers. On a
  // logarithmic axis the next whole decade above 1.5E+308 would be 1E+309, which no double holds.
  // The field 1e999 is reported as written in the file, not as infinity.
  const struct {
    const char* rows;
    bool logx, logy;
    const char* error;  // after the path
  } cases[] = {
      {"100,1,0.5,1\n200,1e308,1e308,1\n", false, false,
       " line 3: rate_arcsec_per_century 1E+308 with its standard error 1E+308 cannot be drawn "
       "(its error bar ends beyond the largest number)"},
      {"100,1,0.5,1\n200,-1e308,1e308,1\n", false, false,
       " line 3: rate_arcsec_per_century -1E+308 with its standard error 1E+308 cannot be drawn "
       "(its error bar ends beyond the largest number)"},
      {"-1.5e308,1,0.5,1\n1.5e308,2,0.5,1\n", false, false,
       " lines 2 and 3: c from -1.5E+308 to 1.5E+308 spans more than a chart axis can show"},
      {"1,-1.2e308,1e307,1\n2,1.2e308,1e307,1\n", false, false,
       " lines 2 and 3: rate_arcsec_per_century with its error bars from -1.3E+308 to 1.3E+308 "
       "spans more than a chart axis can show"},
      {"1,1.7e308,,1\n", false, false,
       " line 2: rate_arcsec_per_century with its error bars from 1.7E+308 to 1.7E+308 spans "
       "more than a chart axis can show"},
      {"1,5e307,1,1\n2,1.5e308,1,1\n", false, true,
       " lines 2 and 3: rate_arcsec_per_century with its error bars from 5E+307 to 1.5E+308 "
       "spans more than a chart axis can show"},
      {"2e-308,1,0.5,1\n2,1,0.5,1\n", true, false,
       " lines 2 and 3: c from 2E-308 to 2 spans more than a chart axis can show"},
      {"100,inf,0.5,1\n", false, false,
       " line 2: rate_arcsec_per_century holds inf, not a finite number; the chart cannot draw "
       "it"},
      {"100,1,nan,1\n", false, false,
       " line 2: rate_stderr_arcsec_per_century holds nan, not a finite number; the chart "
       "cannot draw it"},
      {"1e999,1,0.5,1\n", false, false,
       " line 2: c holds 1e999, not a finite number; the chart cannot draw it"},
      {"100,1,0.5,-inf\n", false, false,
       " line 2: v holds -inf, not a finite number; the chart cannot draw it"},
  };
  for (const auto& c : cases) {
    std::ofstream(path) << "c,rate_arcsec_per_century,rate_stderr_arcsec_per_century,v\n" << c.rows;
    StudyPlot plot;
    std::string error;
    // v is the series column here, which is how the row with -inf in v shows that series values
    // must be finite too.
    EXPECT_FALSE(readStudyPlot(p(), path, {"c", "", "v", c.logx, c.logy}, plot, error)) << c.rows;
    // The whole text is compared, so the file path, the line numbers and the number format are all
    // part of what is fixed here.
    EXPECT_EQ(error, path + c.error) << c.rows;
  }
  // The largest values an axis can span are drawn.
  for (const auto& [rows, logy] : {std::pair{"1,-2e307,1e307\n2,2e307,1e307\n", false},
                                   std::pair{"1,1e-300,0\n2,9e307,0\n", true}}) {
    // These are the accepted counterparts: with its error bars the first spans -3E+307 to 3E+307,
    // a width of 6E+307, and the second stays below the decade 1E+308, which a double can still
    // hold.
    std::ofstream(path) << "c,rate_arcsec_per_century,rate_stderr_arcsec_per_century\n" << rows;
    StudyPlot plot;
    std::string error;
    EXPECT_TRUE(readStudyPlot(p(), path, {"c", "", "", false, logy}, plot, error)) << error;
  }
}

TEST_F(StudyPlotTest, RunsInWords) {
  // NaN marks a value that is not given, and its words are dropped. Zero is a value of its own: c
  // = 0 reads as instantaneous gravity and v = 0 as no drift.
  const double no = std::nan("");
  // The numbers are test, planet, c, dt, v, phi and revolutions. Speed and direction of the drift
  // can be missing separately, as the last two rows show.
  const struct {
    RunWords run;
    const char* words;
  } cases[] = {
      {{1, 1, 300000, 100, 10, 77.4, 20},
       "Mercury, test 1: c = 300000 km/s, drift 10 km/s towards 77.4\u00b0, dt 100 s, 20 "
       "revolutions"},
      {{2, 2, 0, 400, 0, 0, 1000},
       "Mercury, test 2 with Venus: instantaneous gravity, no drift, dt 400 s, 1000 revolutions"},
      {{1, 3, no, no, 10, no, no}, "Earth, test 1: drift 10 km/s"},
      {{no, no, 300000, 100, no, 77.4, 20},
       "c = 300000 km/s, drift towards 77.4\u00b0, dt 100 s, 20 revolutions"},
  };
  for (const auto& c : cases) EXPECT_EQ(runInWords(p(), c.run), c.words);
}

TEST(StudyColours, AreDistinctForEightSeries) {
  // Starting b at a + 1 compares each pair once, 8 * 7 / 2 = 28 pairs, and never a colour with
  // itself.
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(studyColour(a), studyColour(b)) << a << " " << b;
}

}  // namespace
}  // namespace travek5
