// SPDX-License-Identifier: GPL-3.0-or-later
// The control form: start-up, the main menu's texts and colours, its buttons.
#include "files/files.h"
#include "support/main_menu_texts.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using ControlForm = ProgramTest;

// Nothing is clicked before these checks, so they pin the state the fixture hands to a test: menu
// drawn, no test in effect and therefore no Start button.
TEST_F(ControlForm, StartUpShowsTheMainMenuInBlack) {
  const FormControlModel& f = p().FormControl;
  EXPECT_TRUE(f.visible());
  EXPECT_FALSE(f.CommandStart.visible());
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(f.Text1[i].text(), kMenuAtStart[i]) << "Text1(" << i << ")";
    EXPECT_EQ(f.Text1[i].foreColour(), kBlack) << "Text1(" << i << ")";
  }
  EXPECT_EQ(f.Tprogname.text(), "TRAVEK5X");
  EXPECT_EQ(f.TDB.text(), "Ephem7DB");
  EXPECT_EQ(p().test, 0);
  EXPECT_EQ(p().dirname, dir());
  // Sub test 0: the file boxes keep their design text.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.Tfname[i].text(), "fname");
}

// Writing to the box is the only action here. The program name and the file name built from it
// must follow at once, without a redraw being asked for.
TEST_F(ControlForm, ProgramNameBoxRenamesTheFiles) {
  p().FormControl.Tprogname.setText("OTHER");
  EXPECT_EQ(p().progname, "OTHER");
  EXPECT_EQ(p().cmname, "OTHER.CM1");
}

TEST_F(ControlForm, ClickedTestLineTurnsRedAndTheOldOneBlack) {
  menuLine(4);
  EXPECT_EQ(p().FormControl.Text1[5].foreColour(), kRed);
  menuLine(3);
  const FormControlModel& f = p().FormControl;
  EXPECT_EQ(f.Text2.text(), "3");
  EXPECT_EQ(p().test, 3);
  EXPECT_EQ(f.Text1[4].text(), "3 Sun, Mercury, Venus & Earth ");
  EXPECT_EQ(f.Text1[4].foreColour(), kRed);
  // The earlier choice has to lose its colour, or two lines would look selected at once.
  EXPECT_EQ(f.Text1[5].foreColour(), kBlack);
  EXPECT_TRUE(f.CommandStart.visible());
  EXPECT_EQ(f.Text3.text(), "");
}

TEST_F(ControlForm, TitleLineClickChangesNothing) {
  // The change counter is compared as well as the text, since a text altered and then put back
  // would pass a check of the text alone.
  const uint64_t before = p().FormControl.Text2.changes();
  ControlText1Click(p(), 0);
  ControlText1Click(p(), 14);  // no such line
  ControlText1Click(p(), -1);
  EXPECT_EQ(p().FormControl.Text2.changes(), before);
  EXPECT_EQ(p().FormControl.Text2.text(), "Text2");
}

TEST_F(ControlForm, PlanetTestsAskForAPlanetFirst) {
  struct Case {
    int line;
    double star2;
    bool start;
    const char* message;
  };
  const Case cases[] = {
      {1, 0, false, "Select Planet 1 to 7"},
      {1, 3, true, ""},
      {2, 0, false, "Select Planet 2 to 7"},
      {2, 1, false, "Select Planet 2 to 7"},
      {2, 1.5, true, ""},
      {2, 2, true, ""},
      {5, 0, true, ""},
  };
  // The cases share one program, so the Start button and the message must switch both ways: shown
  // for the second row, hidden again for the third.
  for (const Case& c : cases) {
    p().star2 = c.star2;
    menuLine(c.line);
    // The test number is taken over even when the planet is missing; only Start is withheld.
    EXPECT_EQ(p().test, c.line);
    EXPECT_EQ(p().FormControl.CommandStart.visible(), c.start) << c.line << " " << c.star2;
    EXPECT_EQ(p().FormControl.Text3.text(), c.message) << c.line << " " << c.star2;
  }
}

TEST_F(ControlForm, MenuLinesNameTheChosenPlanet) {
  p().star2 = 2;
  DISPLAY(p());
  EXPECT_EQ(p().FormControl.Text1[2].text(), "1 Sun &  Venus");
  EXPECT_EQ(p().FormControl.Text1[3].text(), "2 Sun, Mercury &  Venus");
  // A planet number without a name (from a damaged command file) shows none.
  p().star2 = 11;
  // Both 11 and 1e9 lie outside the named planets. The line then ends after the ampersand and its
  // blank.
  DISPLAY(p());
  EXPECT_EQ(p().FormControl.Text1[2].text(), "1 Sun & ");
  p().star2 = 1e9;
  DISPLAY(p());
  EXPECT_EQ(p().FormControl.Text1[3].text(), "2 Sun, Mercury & ");
}

TEST_F(ControlForm, FileBoxesShowTheSubTestPaths) {
  chooseSubtest(3);
  DISPLAY(p());
  const FormControlModel& f = p().FormControl;
  // The box text is the sub test number, a blank and the path. The same number ends the file
  // extension, so sub test 3 gives CM3.
  EXPECT_EQ(f.Tfname[0].text(), "3 " + p().cmpath);
  EXPECT_EQ(f.Tfname[1].text(), "3 " + p().oupath);
  EXPECT_EQ(f.Tfname[2].text(), "3 " + p().dbpath);
  EXPECT_NE(p().cmpath.find("TRAVEK5X.CM3"), std::string::npos);
}

TEST_F(ControlForm, RedrawClosesFilesAndResetsTheRecordCounter) {
  // An open slot and a counter of 7 imitate a view left unfinished, so that the redraw has
  // something to undo.
  p().files.openOutput(2, dir() + "x.txt");
  p().recno = 7;
  DISPLAY(p());
  EXPECT_FALSE(p().files.isOpen(2));
  EXPECT_EQ(p().recno, 0);
}

TEST_F(ControlForm, DatabaseButtonTogglesProgramAndEphemeris) {
  ControlCommandDBClick(p());
  const FormControlModel& f = p().FormControl;
  // The two captions differ in their capitals, "Database 1" and "DataBase 0", and are compared
  // exactly.
  EXPECT_EQ(f.CommandDB.caption(), "Database 1");
  EXPECT_EQ(f.Tprogname.text(), "TRAVEK5Y");
  EXPECT_EQ(f.TDB.text(), "Ephem1DB");
  EXPECT_EQ(p().ephemname, "EPHEM1.DB");
  EXPECT_NE(p().cmpath.find("TRAVEK5Y.CM0"), std::string::npos);
  EXPECT_EQ(f.Text1[0].text(), "Travek5 Demonstration");
  // A second click has to lead back to the starting program name.
  ControlCommandDBClick(p());
  EXPECT_EQ(f.CommandDB.caption(), "DataBase 0");
  EXPECT_EQ(p().progname, "TRAVEK5X");
}

TEST_F(ControlForm, StopEndsTheProgramWithFilesClosed) {
  p().files.openOutput(3, dir() + "log.txt");
  ControlCommandStopClick(p());
  // The fixture's toolkit counts the request to end instead of ending the process, which lets the
  // test go on and look at the files.
  EXPECT_EQ(tk.endProgramCalls, 1);
  EXPECT_FALSE(p().files.isOpen(3));
}

TEST_F(ControlForm, SelectionBoxWithoutAMenuNumberIsRefused) {
  for (const char* text : {"abc", "", "-"}) {
    // Test 3 is set again for each text, so a refused entry that still changed the test would
    // show.
    p().test = 3;
    p().FormControl.Text2.setText(text);
    DISPLAY1(p());
    EXPECT_EQ(p().FormControl.Text3.text(), "Select a menu line number") << text;
    EXPECT_EQ(p().test, 3) << text;
    EXPECT_TRUE(p().FormControl.visible());
  }
  // A number with no menu line, also one far beyond any, does nothing.
  for (const char* text : {"20", "99999999", "-40000", "1e400"}) {
    // The message is cleared first, because the refusal from the loop above would otherwise still
    // stand there. 1e400 is more than a double can hold, so the conversion has to cope with
    // overflow as well.
    p().FormControl.Text3.setText("");
    p().FormControl.Text2.setText(text);
    DISPLAY1(p());
    EXPECT_EQ(p().FormControl.Text3.text(), "") << text;
    EXPECT_EQ(p().test, 3) << text;
  }
}

TEST_F(ControlForm, StartRunsTheTestOnTheDisplayForm) {
  writeFile(file("EPHEM7.DB"), smallEphemeris());
  menuLine(3);
  // A results view still open beside the menu holds slot 1; the run ends it.
  p().files.openRandom(1, dir() + "TRAVEK5X.OU0", 188);
  p().recno = 2;
  // Stop at the first refresh, as a user would click Stop (the run yields once after its set-up
  // and once before its first step, then after every refresh).
  tk.onYield = [this](long) {
    // A count above 0 lets the yields before the first step pass. The caption check keeps the
    // click off a button that already reads "Exit", where the same handler would close the form.
    if (p().tcnt > 0 && p().FormDisplay.StopCommand.caption() == "Stop")
      DisplayStopCommandClick(p());
  };
  // The whole run happens inside this call, so the hook has to be in place before it, and the
  // checks below see the finished state.
  ControlCommandStartClick(p());
  const FormDisplayModel& d = p().FormDisplay;
  EXPECT_FALSE(p().FormControl.visible());
  EXPECT_TRUE(d.visible());
  EXPECT_FALSE(d.StartCommand.visible());
  EXPECT_EQ(d.StopCommand.caption(), "Exit");
  EXPECT_EQ(d.Tstop.text(), "1");
  // Error number 0 tells a run stopped by the user from one that failed.
  EXPECT_EQ(p().runErrorNumber, 0) << p().runErrorMessage;
  // "Exit" returns to the control form.
  DisplayStopCommandClick(p());
  EXPECT_FALSE(d.visible());
  EXPECT_TRUE(p().FormControl.visible());
  EXPECT_EQ(p().FormControl.Text1[4].foreColour(), kRed);
}

}  // namespace
}  // namespace travek5::testing
