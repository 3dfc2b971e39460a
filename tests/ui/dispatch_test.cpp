// SPDX-License-Identifier: GPL-3.0-or-later
// Test dispatch: the choices 0 and 8 to 12 of the main menu.
#include "files/files.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using Dispatch = ProgramTest;

// No sub test is chosen here, so the four choices that work on a sub test's files must stop at the
// message, before a file is created or the display form opens.
TEST_F(Dispatch, CommandChoicesNeedASubTest) {
  for (int n = 9; n <= 12; ++n) {
    menuLine(n);
    EXPECT_EQ(p().FormControl.Text3.text(), "Select sub test") << n;
  }
  EXPECT_TRUE(fs::is_empty(dir())) << "no file may be touched";
  EXPECT_FALSE(p().FormDisplay.visible());
  EXPECT_EQ(p().test, 0);
}

TEST_F(Dispatch, ChoiceZeroOpensTheParameterMenu) {
  menuLine(0);
  EXPECT_FALSE(p().FormControl.visible());
  EXPECT_TRUE(p().FormMenu.visible());
  EXPECT_EQ(p().FormMenu.Text1[1].text(), "0 Test Selection Menu");
}

TEST_F(Dispatch, ChoiceEightOpensTheFigureMenu) {
  // An old message is planted so that its clearing can be seen.
  p().FormControl.Text3.setText("old");
  menuLine(8);
  EXPECT_FALSE(p().FormControl.visible());
  EXPECT_TRUE(p().FormFigure.visible());
  EXPECT_EQ(p().FormControl.Text3.text(), "");
  EXPECT_EQ(p().FormFigure.Text1[1].text(), "0  Select test");
}

TEST_F(Dispatch, CommandCreationWritesThePreset) {
  chooseSubtest(6);
  menuLine(9);
  EXPECT_EQ(p().FormControl.Text3.text(), " Sub test =  6");
  EXPECT_EQ(p().fileerr, 0);
  // The preset is compared byte for byte, including the CR LF line ends. Its last line, 7, is the
  // planet that star2 holds afterwards.
  EXPECT_EQ(readFile(file("TRAVEK5X.CM6")),
            "6,14\r\n0,0,1500,50,0\r\n-1,2,0.2056317524914,1,0\r\n7\r\n");
  EXPECT_EQ(p().star2, 7);
  EXPECT_EQ(p().menutest, 2);
  // The parameter menu shows the created command: the end condition 1500 in red.
  menuLine(0);
  EXPECT_EQ(p().FormMenu.Text1[11].text(), "10 End condition");
  EXPECT_EQ(p().FormMenu.Text2[11].text(), "1500");
  EXPECT_EQ(p().FormMenu.Text2[11].foreColour(), kRed);
  EXPECT_EQ(p().FormMenu.Text2[5].text(), "50");  // delta time
  EXPECT_EQ(p().FormMenu.Text2[5].foreColour(), kRed);
}

TEST_F(Dispatch, CommandCreationAboveTheTableOnlyClearsThePlanet) {
  // Planet 3 is set beforehand so that its removal shows, both in star2 and in the two menu lines
  // that name the planet.
  p().star2 = 3;
  chooseSubtest(15);
  menuLine(9);
  EXPECT_EQ(p().star2, 0);
  // The extension ends in one hexadecimal digit, so sub test 15 would have given CMF.
  EXPECT_FALSE(fs::exists(file("TRAVEK5X.CMF")));
  EXPECT_EQ(p().FormControl.Text1[2].text(), "1 Sun & ");
  EXPECT_EQ(p().FormControl.Text1[3].text(), "2 Sun, Mercury & ");
}

TEST_F(Dispatch, CommandCreationInAMissingFolderSaysSo) {
  parameterLine(2, dir() + "missing/");
  chooseSubtest(1);
  menuLine(9);
  EXPECT_GT(p().fileerr, 0);
  // The count is asserted, not just expected: with an empty list the next line would read past its
  // end.
  ASSERT_EQ(tk.messages.size(), 1u);
  EXPECT_NE(tk.messages[0].find("was not written"), std::string::npos) << tk.messages[0];
}

TEST_F(Dispatch, ViewCommandsShowsTheStoredCommand) {
  chooseSubtest(7);
  menuLine(9);
  // The stored command holds test 1. Choosing test 3 in between shows that viewing fills the boxes
  // from the file and leaves the test in effect alone.
  menuLine(3);  // test 3 in effect
  menuLine(10);
  const auto& t = p().FormControl.Trij1;
  // Blanks count in the comparison: "disp -1" has one before the sign where "save  1" has two. The
  // eccentricity is shown without its leading zero.
  const char* const expected[11] = {"test  1",   "phi 0",   "v  0",
                                    "end  1000", "t  50",   "c  0",
                                    "disp -1",   "save  1", "ec  .2056317524914",
                                    "spec  0",   "star2  1"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(t[i].text(), expected[i]) << i;
  EXPECT_EQ(p().test, 3);
}

TEST_F(Dispatch, ViewCommandsWithoutAFileResetsTheTest) {
  chooseSubtest(4);
  // Test 3 is in effect first, so the 0 below comes from the failed view. Error 53 is "File not
  // found".
  menuLine(3);
  menuLine(10);
  EXPECT_EQ(p().fileerr, 53);
  EXPECT_EQ(p().test, 0);
  EXPECT_EQ(p().FormControl.Trij1[0].text(), "Test");
}

TEST_F(Dispatch, CommandExecutionOffersStartEvenWithoutAFile) {
  chooseSubtest(2);
  menuLine(11);
  EXPECT_EQ(p().test, 11);
  EXPECT_EQ(p().fileerr, 53);
  EXPECT_TRUE(p().FormControl.CommandStart.visible());
  EXPECT_EQ(p().FormControl.Text1[12].foreColour(), kRed);
  // The failed attempt must leave no record position and no open slot 1 behind.
  EXPECT_EQ(p().recno, 0);
  EXPECT_FALSE(p().files.isOpen(1));

  // Choice 9 now creates the command for sub test 2, which is still selected, so the second
  // execution finds a file and takes its end condition 1000 and planet 3.
  menuLine(9);
  menuLine(11);
  EXPECT_EQ(p().fileerr, 0);
  EXPECT_EQ(p().cmd.end, 1000);
  EXPECT_EQ(p().star2, 3);
}

// Adds a record file of five revolutions to the fixture. Its extension OU1 has to match the sub
// test chosen in the set-up, or the view would find no records.
class ResultsView : public ProgramTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because choosing a sub test needs the program it prepares.
    ProgramTest::SetUp();
    chooseSubtest(1);
    // Bodies 1 and 2 alternately: records 1, 3, 5 are body 1's.
    writeRecords("TRAVEK5X.OU1", {revolutionRecord(1, 0, 1e7), revolutionRecord(2, 0, 1.1e7),
                                  revolutionRecord(1, 1, 2e7), revolutionRecord(2, 1, 2.1e7),
                                  revolutionRecord(1, 2, 3e7)});
  }
  std::string shownRecord() { return p().FormDisplay.Trij1[0].text(); }
};

TEST_F(ResultsView, PagesThroughTheRecordsOfBodyOne) {
  menuLine(12);
  const FormDisplayModel& d = p().FormDisplay;
  EXPECT_TRUE(d.visible());
  EXPECT_TRUE(p().FormControl.visible());
  EXPECT_EQ(d.StartCommand.caption(), "Continue");
  EXPECT_TRUE(d.StartCommand.visible());
  EXPECT_EQ(d.StopCommand.caption(), "Exit");
  EXPECT_TRUE(d.Picture1.visible());
  EXPECT_FALSE(d.Picture2.visible());
  EXPECT_EQ(p().test, 12);
  EXPECT_EQ(shownRecord(), "rec #  1");
  EXPECT_EQ(d.Trij1[1].text(), "pl #  1");
  EXPECT_EQ(d.Trij1[2].text(), "rev  0");
  EXPECT_EQ(d.Trij1[3].text(), "subtest  1");
  EXPECT_EQ(d.Trij1[7].text(), "dtime  50");
  EXPECT_EQ(d.Trij1[0].width(), 1000);
  // Boxes in a row are placed by the width of the one before plus a gap of 105: with a width of
  // 1000, the second starts 1105 to the right of the first.
  EXPECT_EQ(d.Trij1[1].left(), d.Trij1[0].left() + 1000 + 105);
  EXPECT_EQ(d.Trij2[1].left(), d.Trij2[0].left() + 2000 + 105);
  // The menu is not redrawn after choice 12: the record file stays open.
  EXPECT_TRUE(p().files.isOpen(1));
  // The counter holds the number of the record on show. Continue searches on from there and passes
  // over body 2, giving 1, 3, 5.
  EXPECT_EQ(p().recno, 1);

  DisplayStartCommandClick(p());
  EXPECT_EQ(shownRecord(), "rec #  3");
  EXPECT_EQ(d.Trij1[2].text(), "rev  1");
  DisplayStartCommandClick(p());
  EXPECT_EQ(shownRecord(), "rec #  5");
  // No record left: the file is closed and nothing new is shown.
  DisplayStartCommandClick(p());
  EXPECT_EQ(shownRecord(), "rec #  5");
  EXPECT_EQ(p().recno, 0);
  EXPECT_FALSE(p().files.isOpen(1));
  // Running out of records is a normal end, so no message may appear.
  EXPECT_TRUE(tk.messages.empty());
}

TEST_F(ResultsView, ExitClosesTheViewAndTheNextViewStartsAgain) {
  menuLine(12);
  // Moving on to record 3 first matters: without it, a view that kept its old position could not
  // be told from one that starts again.
  DisplayStartCommandClick(p());
  EXPECT_EQ(shownRecord(), "rec #  3");
  DisplayStopCommandClick(p());  // "Exit"
  EXPECT_FALSE(p().FormDisplay.visible());
  EXPECT_FALSE(p().files.isOpen(1));
  EXPECT_EQ(p().recno, 0);
  menuLine(12);
  EXPECT_EQ(shownRecord(), "rec #  1");
}

TEST_F(ResultsView, MissingRecordFileShowsNothing) {
  // The set-up has written the file, so it is removed here. The display form still opens, but its
  // first box shows no record number and slot 1 stays closed.
  fs::remove(file("TRAVEK5X.OU1"));
  menuLine(12);
  EXPECT_TRUE(p().FormDisplay.visible());
  EXPECT_EQ(shownRecord(), "Testloc");
  EXPECT_EQ(p().recno, 0);
  EXPECT_FALSE(p().files.isOpen(1));
}

}  // namespace
}  // namespace travek5::testing
