// The plot of a study without drawing: a sweep's summary as series, columns by name, titles in
// words.
#include "figures/study_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ui/ui_fixture.h"

namespace travek5 {
namespace {

// Checks how a sweep's summary.csv becomes a plot. summary() writes a small file into the test's
// folder and returns its path; the fixture's tests pass it to readStudyPlot with a request naming
// the x column, the y column and the series column, then look at the series, titles and labels, or
// at the message of a refusal. Run descriptions and series colours are checked on their own,
// without a summary file.
class StudyPlotTest : public testing::ProgramTest {
 protected:
  // A v x phi scan of Mercury at c = 300000 km/s, collected against c = 0 (the c = 0 rows are
  // left out here), with a point that failed and one still running.
  std::string summary() {
    const std::string path = dir() + "summary.csv";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The rows test the reader: v = 20 comes before v = 10 at phi 0, the failed
    // point has a quoted message with a comma in it and empty results, and the running point has
    // numbers in its result columns, so empty cells alone would not tell it apart.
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
  // The empty y name leaves the choice of column to readStudyPlot.
  ASSERT_TRUE(readStudyPlot(p(), summary(), {"v", "", "phi"}, plot, error)) << error;
  EXPECT_EQ(plot.y, "rate_diff_arcsec_per_century") << "with a baseline: its difference";
  EXPECT_EQ(plot.error, "rate_diff_stderr_arcsec_per_century");
  // p005, which failed, and p006, which is still running.
  EXPECT_EQ(plot.leftOut, 2);
  ASSERT_EQ(plot.lines.size(), 2u);
  EXPECT_EQ(plot.lines[0].label, "phi = 0\u00b0");
  EXPECT_EQ(plot.lines[1].label, "phi = 77.4\u00b0");
  ASSERT_EQ(plot.lines[1].points.size(), 2u);
  // Points p003 and p004, at v = 10 and 20 with differences 469 and 938.
  EXPECT_EQ(plot.lines[1].points[0].x, 10);
  EXPECT_EQ(plot.lines[1].points[0].y, 469);
  EXPECT_EQ(plot.lines[1].points[1].x, 20);
  EXPECT_EQ(plot.lines[1].points[1].error, 0.2);
  // The title names options that the plotted points share; v and phi vary between them and appear
  // on the axis and in the labels instead.
  EXPECT_EQ(plot.title, "Mercury, test 1: c = 300000 km/s, dt 100 s, 20 revolutions");
  EXPECT_EQ(plot.xTitle, "drift speed v (km/s)");
  EXPECT_EQ(plot.chartTitle,
            "Difference from the baseline in the Sun-frame apsidal rate against drift speed v, one "
            "line per drift direction phi");

  // The y name may omit its unit suffix. The same plot object is filled again, so the two lines
  // expected below also show that the earlier ones were replaced, not added to.
  ASSERT_TRUE(readStudyPlot(p(), summary(), {"phi", "varpi_rate", "v"}, plot, error)) << error;
  EXPECT_EQ(plot.y, "varpi_rate_arcsec_per_century");
  ASSERT_EQ(plot.lines.size(), 2u);
  // The file's first row has v = 20, yet v = 10 comes first: series are ordered by value, not by
  // appearance.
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

TEST_F(StudyPlotTest, RunsInWords) {
  // NaN marks a value that is not known, and its words are dropped; 0 is a real value with words
  // of its own. So c = 0 reads as instantaneous gravity and v = 0 as no drift, without a
  // direction, while an unknown v with a known phi still gives the direction.
  const double no = std::nan("");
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
  // Starting b at a + 1 compares each of the 28 pairs once and never a colour with itself.
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(studyColour(a), studyColour(b)) << a << " " << b;
}

}  // namespace
}  // namespace travek5
