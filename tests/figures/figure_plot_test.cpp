// SPDX-License-Identifier: GPL-3.0-or-later
// Figure plotting: stored revolution records drawn against the revolution count.
#include "figures/figures.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

// Draws figures from record files written by the tests and checks the display form, the messages
// and the state left behind. SetUp stores the command of sub test 1 and opens the figure menu, a
// test adds its records, and start() then types figure and body and clicks Start. The figure
// number also picks the sub test whose command and record files are read. The fake toolkit counts
// one yield per plotted record, so tk.yields tells how many records of the chosen body were drawn.
class FigurePlot : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    writeFile(file("EPHEM7.DB"), smallEphemeris());
    chooseSubtest(1);
    menuLine(9);  // the preset of sub test 1: test 2 with Venus (star2 = 2)
    ASSERT_EQ(p().fileerr, 0);
    menuLine(8);  // the figure menu
    // Messages from the setup are dropped, so a test can count those of its own start.
    tk.messages.clear();
  }
  // Records of bodies 1 and 2 alternately, body 1 at records 1, 3, 5.
  void writeAlternateRecords() {
    // The position in the list is the record number, from 1, so bodies 1 and 2 share one
    // numbering: body 2 has records 2 and 4.
    writeRecords("TRAVEK5X.OU1", {revolutionRecord(1, 0, 1e7), revolutionRecord(2, 0, 1.1e7),
                                  revolutionRecord(1, 1, 2e7), revolutionRecord(2, 1, 2.1e7),
                                  revolutionRecord(1, 2, 3e7)});
  }
  void start(const std::string& figure, const std::string& body) {
    p().FormFigure.Text2.setText(figure);
    p().FormFigure.Text3.setText(body);
    FigureCommandStartClick(p());
  }
  uint64_t points() { return p().FormDisplay.Picture2.pointsDrawn(); }

  // After every figure: standard values, the record file closed.
  void expectStandardValuesRestored() {
    // Refused starts must end in this state too, not just finished drawings. The exception is
    // figure 0, which leaves menutdelta alone.
    EXPECT_EQ(p().icom, 0);
    EXPECT_EQ(p().subtest, 0);
    EXPECT_EQ(p().menutdelta, 100);
    EXPECT_EQ(p().recno, 0);
    EXPECT_FALSE(p().files.isOpen(1));
    EXPECT_NE(p().cmpath.find("TRAVEK5X.CM0"), std::string::npos);
  }
};

TEST_F(FigurePlot, PlotsTheRecordsOfTheChosenBody) {
  writeAlternateRecords();
  start("1", "1");
  const FormDisplayModel& d = p().FormDisplay;
  EXPECT_TRUE(tk.messages.empty()) << tk.messages.front();
  EXPECT_EQ(tk.yields, 3);  // one per plotted record
  EXPECT_GT(points(), 0u);
  // Three records at four points give 12, checked as an upper bound only.
  EXPECT_LE(points(), 12u);  // four points per record
  // Title from the figure menu line, widened, with the directory.
  EXPECT_EQ(d.Ttitle.text(), "1  Venus as function of t ");
  EXPECT_EQ(d.Ttitle.width(), 3200);
  EXPECT_EQ(d.Tdirname.text(), p().dirname);
  // The figure view.
  EXPECT_TRUE(d.visible());
  EXPECT_FALSE(p().FormFigure.visible());
  EXPECT_FALSE(d.StartCommand.visible());
  EXPECT_TRUE(d.StopCommand.visible());
  EXPECT_EQ(d.StopCommand.caption(), "Stop F");
  EXPECT_FALSE(d.Picture1.visible());
  EXPECT_TRUE(d.Picture2.visible());
  EXPECT_EQ(d.Picture2.left(), 800);
  EXPECT_EQ(d.Picture2.top(), 1300);
  EXPECT_EQ(d.Picture2.width(), 8000);
  EXPECT_EQ(d.Picture2.height(), 5500);
  // The plot scale is 5500 both ways although the picture is 8000 wide. At 15 twips per pixel,
  // nine tenths of the height is 4950 / 15 = row 330, the row of the first point checked below.
  EXPECT_EQ(p().plotw, 5500);
  EXPECT_EQ(p().ploth, 5500);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(d.Trij0[k].visible());
  EXPECT_FALSE(d.Ti1[0].visible());
  // Texts of the last plotted record.
  EXPECT_EQ(d.Trij1[0].text(), "rec #  5");
  EXPECT_EQ(d.Trij1[1].text(), "pl #  1");
  EXPECT_EQ(d.Trij1[2].text(), "rev  2");
  EXPECT_EQ(d.Trij1[6].text(), "dtime  50");
  EXPECT_EQ(d.Trij1[7].text(), "");
  EXPECT_EQ(d.Trij1[9].text(), "TRAVEK5X");
  EXPECT_EQ(d.Trij1[1].left(), d.Trij1[0].left() + 1000 + 105);
  // Afterwards: command execution in effect, everything else standard.
  EXPECT_EQ(p().test, 11);
  expectStandardValuesRestored();
  // The first point of the advance (0 at the first aphelion) lies at nine tenths of the height.
  EXPECT_TRUE(d.Picture2.drawn(0, static_cast<int>(0.9 * 5500 / 15)));
}

TEST_F(FigurePlot, ThePlanetOfATwoPlanetRunIsNamedByTheCommand) {
  writeAlternateRecords();
  start("1", "2");
  // Body 2 is the planet of the stored command, star2 = 2, so its name replaces the menu line's
  // text and the title does not get the width of 3200.
  EXPECT_EQ(p().FormDisplay.Ttitle.text(), " Venus");
  EXPECT_NE(p().FormDisplay.Ttitle.width(), 3200);
  EXPECT_EQ(tk.yields, 2);
  EXPECT_EQ(p().FormDisplay.Trij1[1].text(), "pl #  2");
}

TEST_F(FigurePlot, AtMost1300RecordsAreRead) {
  std::vector<std::string> records;
  records.reserve(2000);
  // All records are of body 1, so each one read is also plotted and the yields show where reading
  // stopped: at 1300 of 2000.
  for (int n = 0; n < 2000; ++n) records.push_back(revolutionRecord(1, n, 1e7 * (n + 1)));
  writeRecords("TRAVEK5X.OU1", records);
  start("1", "1");
  EXPECT_EQ(tk.yields, 1300);
  EXPECT_EQ(p().FormDisplay.Trij1[0].text(), "rec #  1300");
  expectStandardValuesRestored();
}

TEST_F(FigurePlot, BodyOneBeyond4000RevolutionsEndsTheFigure) {
  // Record 3 ends the reading although the chosen body is 2: its body 1 is at revolution 4001,
  // past the limit of 4000. Record 4, also of body 2, is therefore not drawn.
  writeRecords("TRAVEK5X.OU1", {revolutionRecord(2, 0, 1e7), revolutionRecord(2, 1, 2e7),
                                revolutionRecord(1, 4001, 3e7), revolutionRecord(2, 2, 4e7)});
  start("1", "2");
  EXPECT_EQ(tk.yields, 2);
  EXPECT_EQ(p().FormDisplay.Trij1[0].text(), "rec #  2");
}

TEST_F(FigurePlot, EmptyRecordFileShowsTheViewWithoutPoints) {
  // No record is written before this start; the view must still open and the closing steps must
  // still run.
  start("1", "1");
  EXPECT_TRUE(p().FormDisplay.visible());
  EXPECT_EQ(points(), 0u);
  EXPECT_EQ(tk.yields, 0);
  expectStandardValuesRestored();
}

TEST_F(FigurePlot, FigureZeroOnlyResetsTheSubTest) {
  // 7 differs from the standard 100, so it shows whether the standard values were set. For figure
  // 0 they are not, which is why expectStandardValuesRestored does not fit here.
  p().menutdelta = 7;
  start("0", "1");
  EXPECT_EQ(p().subtest, 0);
  EXPECT_EQ(p().menutdelta, 7);  // no standard values
  EXPECT_TRUE(p().FormFigure.visible());
  EXPECT_FALSE(p().FormDisplay.visible());
  EXPECT_TRUE(tk.messages.empty());
}

TEST_F(FigurePlot, NumbersOutsideTheRangesAreRefused) {
  writeAlternateRecords();
  struct Case {
    const char* figure;
    const char* body;
  };
  // The first three cases have a figure number out of range, the last three a body number; figure
  // 28 is too high and so is body 11.
  for (const Case& c : {Case{"28", "1"}, Case{"-3", "1"}, Case{"1e9", "1"}, Case{"1", "11"},
                        Case{"1", "-1"}, Case{"1", "1e9"}}) {
    tk.messages.clear();
    p().menutdelta = 7;
    // A marker that reading a command file would overwrite; finding it unchanged proves that the
    // refusal came before any file was read.
    p().cmd.end = -99;
    start(c.figure, c.body);
    EXPECT_EQ(tk.messages.size(), 1u) << c.figure << " " << c.body;
    EXPECT_EQ(p().cmd.end, -99) << "nothing read";
    EXPECT_TRUE(p().FormFigure.visible());
    EXPECT_FALSE(p().FormDisplay.visible());
    expectStandardValuesRestored();
  }
}

TEST_F(FigurePlot, MissingCommandFileIsReported) {
  // SetUp made a command for sub test 1 only, so figure 2 finds none.
  start("2", "1");
  ASSERT_EQ(tk.messages.size(), 1u);
  EXPECT_NE(tk.messages[0].find("could not be read"), std::string::npos) << tk.messages[0];
  EXPECT_TRUE(p().FormFigure.visible());
  EXPECT_FALSE(p().FormDisplay.visible());
  EXPECT_EQ(points(), 0u);
  expectStandardValuesRestored();
}

TEST_F(FigurePlot, CommandWithoutATimeStepIsRefused) {
  writeAlternateRecords();
  // Replaces the preset's command file. The fourth number of the second line is the time step,
  // here 0 where figure 13's command below has 50.
  writeFile(file("TRAVEK5X.CM1"), "1,14\r\n0,0,1000,0,0\r\n-1,2,0.2,1,0\r\n2\r\n");
  start("1", "1");
  ASSERT_EQ(tk.messages.size(), 1u);
  EXPECT_NE(tk.messages[0].find("time step of 0"), std::string::npos) << tk.messages[0];
  // The refusal is a message and the program goes on.
  EXPECT_EQ(tk.endProgramCalls, 0);
  EXPECT_EQ(points(), 0u);
  expectStandardValuesRestored();
}

TEST_F(FigurePlot, FiguresWithoutAMenuLineAreNamedByNumber) {
  // Sub test 13 has the file letter D, as 13 is written in hexadecimal, hence CMD and OUD. The
  // menu ends at figure 12, so the title falls back to the number.
  writeFile(file("TRAVEK5X.CMD"), "13,14\r\n0,0,1000,50,0\r\n-1,3,0.2056317524914,1,0\r\n0\r\n");
  writeRecords("TRAVEK5X.OUD", {revolutionRecord(1, 0, 1e7), revolutionRecord(1, 1, 2e7)});
  start("13", "1");
  EXPECT_TRUE(tk.messages.empty()) << tk.messages.front();
  EXPECT_EQ(p().FormDisplay.Ttitle.text(), "Figure 13");
  EXPECT_EQ(p().FormDisplay.Ttitle.width(), 3200);
  EXPECT_EQ(tk.yields, 2);
  EXPECT_GT(points(), 0u);
}

TEST_F(FigurePlot, SecondStartWhileDrawingIsRefused) {
  writeAlternateRecords();
  tk.onYield = [this](long n) {
    // Acts on the first yield only; otherwise each later record would add another refusal and the
    // message count would not be 1.
    if (n != 1) return;
    DisplayStopCommandClick(p());  // "Stop F": back to the figure menu while drawing
    EXPECT_TRUE(p().FormFigure.visible());
    FigureCommandStartClick(p());
  };
  start("1", "1");
  ASSERT_EQ(tk.messages.size(), 1u);
  EXPECT_NE(tk.messages[0].find("still being drawn"), std::string::npos);
  // Neither "Stop F" nor the refused start ends or disturbs the running figure: all three records
  // of body 1 are drawn.
  EXPECT_EQ(tk.yields, 3);  // the first figure went on to its end
  EXPECT_EQ(p().FormDisplay.Trij1[0].text(), "rec #  5");
  expectStandardValuesRestored();
}

}  // namespace
}  // namespace travek5::testing
