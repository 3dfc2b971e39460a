// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter menu: lines, colours, value entry, the Test button and refused values.
#include "setup/parameters.h"
#include "setup/setup.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using ParameterMenu = ProgramTest;

// Indexed by menu line k, while the form's control for that line is Text1[k + 1], because Text1[0]
// holds the title. Trailing blanks are part of the compared text.
const char* const kLineTexts[15] = {
    "0 Test Selection Menu",
    "1 Set Standard Parameters",
    "2 Directory Name ",
    "3 Speed of gravity",
    "4 Delta time",
    "5 Eccentricity",
    "6 V origin",
    "7 Phi origin",
    "8 Display condition",
    "9 Save condition",
    "10 End condition",
    "11 Test",
    "12 Sub Test",
    "13 # of print lines ",
    "14 Planet # ",
};
const char* const kLabels[15] = {
    "",
    "",
    "Directory Name ",
    "Speed of gravity ",
    "Delta time ",
    "Eccentricity ",
    "V origin ",
    "Phi origin ",
    "Display condition ",
    "Save condition ",
    "End condition ",
    "Test ",
    "Sub Test ",
    "# of print lines ",
    "Planet 2 ",
};

TEST_F(ParameterMenu, StartUpShowsEveryValueInBlack) {
  menuLine(0);
  const FormMenuModel& f = p().FormMenu;
  EXPECT_EQ(f.Text1[0].text(), "Travek5 Demonstration");
  for (int k = 0; k <= 14; ++k) EXPECT_EQ(f.Text1[k + 1].text(), kLineTexts[k]) << k;
  for (int k = 2; k <= 14; ++k) EXPECT_EQ(f.Text2[k + 1].foreColour(), kBlack) << k;
  EXPECT_EQ(f.Text2[3].text(), dir());
  EXPECT_EQ(f.Text2[4].text(), "300000");
  EXPECT_EQ(f.Text2[5].text(), "100");
  EXPECT_EQ(f.Text2[6].text(), "0.2056317524914");
  EXPECT_EQ(f.Text2[9].text(), "1000");
  EXPECT_EQ(f.Text2[11].text(), "-1");
  EXPECT_EQ(f.Text2[12].text(), "0");  // test 0 as menutest 0
  EXPECT_EQ(f.Text2[15].text(), "        ");
  // Values change only through prompts, so their boxes are locked; Text2[0], which holds the
  // selected line number, stays open for typing.
  for (int i = 3; i <= 15; ++i) EXPECT_TRUE(f.Text2[i].locked()) << i;
  EXPECT_FALSE(f.Text2[0].locked());
}

// The parameter table's rows are the menu's lines: caption, prompt and the standard value shown
// (the same text the command-line help gives as the standard).
TEST_F(ParameterMenu, TableRowsAreTheMenuLines) {
  menuLine(0);
  const FormMenuModel& f = p().FormMenu;
  for (int k = 2; k <= 14; ++k) {
    const RunParameter* row = parameterOfMenuLine(k);
    // A fatal check, since the row is dereferenced right below.
    ASSERT_NE(row, nullptr) << k;
    EXPECT_STREQ(row->caption, kLineTexts[k]) << k;
    EXPECT_STREQ(row->prompt, kLabels[k]) << k;
    EXPECT_EQ(f.Text1[k + 1].text(), row->caption) << k;
    // Only a standard shown as a number can be compared with its text form; other rows are checked
    // for caption and prompt alone.
    if (row->standard && row->shows == MenuShows::Number) {
      EXPECT_EQ(f.Text2[k + 1].text(), standardText(*row)) << k;
    }
  }
}

TEST_F(ParameterMenu, PromptsCarryTheirLabels) {
  for (int k = 1; k <= 14; ++k) {
    tk.answers.push_back(k == 2 ? dir() : "");
    MenuText1Click(p(), k + 1);
    ASSERT_FALSE(tk.prompts.empty());
    EXPECT_EQ(tk.prompts.back(), std::string(kLabels[k]) + " Enter Value ") << k;
    EXPECT_EQ(p().FormMenu.Text2[0].text(), std::to_string(k));
  }
  // One prompt per line: an empty answer counts as a cancel and is not asked again.
  EXPECT_EQ(tk.prompts.size(), 14u);
}

TEST_F(ParameterMenu, ChangedValueTurnsRedAndStandardsRestoreIt) {
  parameterLine(3, "299792.458");
  const FormMenuModel& f = p().FormMenu;
  EXPECT_EQ(f.Text2[4].text(), "299792.458");
  EXPECT_EQ(f.Text2[4].foreColour(), kRed);
  EXPECT_EQ(p().cmd.c, 299792.458);
  parameterLine(1, "12345");  // the answer is ignored
  EXPECT_EQ(tk.prompts.back(), " Enter Value ");
  EXPECT_EQ(f.Text2[4].text(), "300000");
  EXPECT_EQ(f.Text2[4].foreColour(), kBlack);
  EXPECT_EQ(p().menuc, 300000);
}

// Each answer must reach the command as well as the menu's own variable. All values here are
// within range, so no refusal message may appear.
TEST_F(ParameterMenu, EveryLineStoresIntoMenuValueAndCommand) {
  parameterLine(4, "50");
  parameterLine(5, "0.1");
  parameterLine(6, "10");
  parameterLine(7, "90");
  parameterLine(8, "-1");
  parameterLine(9, "2");
  parameterLine(10, "3");
  parameterLine(11, "4");
  parameterLine(13, "5");
  const Command& cmd = p().cmd;
  EXPECT_EQ(p().menutdelta, 50);
  EXPECT_EQ(cmd.tdelta, 50);
  EXPECT_EQ(cmd.ec, 0.1);
  EXPECT_EQ(cmd.v, 10);
  EXPECT_EQ(cmd.phi, 90);
  EXPECT_EQ(cmd.dispcond, -1);
  EXPECT_EQ(cmd.save, 2);
  EXPECT_EQ(cmd.end, 3);
  EXPECT_EQ(cmd.Test, 4);
  EXPECT_EQ(p().menutest, 4);
  EXPECT_EQ(p().printlines, 5);
  // Line 11 is red against the test in effect.
  EXPECT_EQ(p().FormMenu.Text2[12].foreColour(), kRed);
  EXPECT_EQ(tk.messages.size(), 0u);
}

// Text without a number is not refused: it stores 0, just as a cancelled prompt does. For the
// directory line the empty text itself is stored, and it turns red because it differs from the
// standard.
TEST_F(ParameterMenu, AnswersWithoutANumberStoreZero) {
  parameterLine(3, "fast");
  EXPECT_EQ(p().menuc, 0);
  parameterLine(4, "");  // cancelled
  EXPECT_EQ(p().menutdelta, 0);
  parameterLine(2, "");
  EXPECT_EQ(p().dirname, "");
  EXPECT_EQ(p().FormMenu.Text2[3].foreColour(), kRed);
}

TEST_F(ParameterMenu, DirectoryIsStoredAsTyped) {
  parameterLine(2, "D:\\DATA");
  EXPECT_EQ(p().dirname, "D:\\DATA");
  // The file name is joined straight to the directory with no separator added. The 7 characters of
  // the directory and the 12 of the file name make the 19 compared; whatever follows them is
  // ignored.
  EXPECT_EQ(p().cmpath.substr(0, 19), "D:\\DATATRAVEK5X.CM0");
  EXPECT_EQ(p().FormMenu.Text2[3].text(), "D:\\DATA");
}

TEST_F(ParameterMenu, SubTestRoundsHalvesToEvenAndClearsTheTest) {
  // Puts a test into effect first, so that the 0 expected below shows that the sub test change
  // cleared it.
  menuLine(3);
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, where rounding up would give
  // 3 for the first. The rounded number also selects the file suffix, here CM2.
  parameterLine(12, "2.5");
  EXPECT_EQ(p().subtest, 2);
  EXPECT_EQ(p().test, 0);
  EXPECT_NE(p().cmpath.find("TRAVEK5X.CM2"), std::string::npos);
  parameterLine(12, "3.5");
  EXPECT_EQ(p().subtest, 4);
  EXPECT_EQ(p().FormMenu.Text2[13].text(), "4");
  EXPECT_EQ(p().FormMenu.Text2[13].foreColour(), kRed);
}

TEST_F(ParameterMenu, PlanetShowsItsNameAndSetsTheRunPlanet) {
  parameterLine(14, "3");
  EXPECT_EQ(p().FormMenu.Text2[15].text(), " Earth");
  EXPECT_EQ(p().FormMenu.Text2[15].foreColour(), kRed);
  EXPECT_EQ(p().star2, 3);
  // 9 is accepted but has no name to show, so the box becomes empty, unlike the eight blanks at
  // start-up.
  parameterLine(14, "9");
  EXPECT_EQ(p().FormMenu.Text2[15].text(), "");
  // Going back to the control form redraws its line, which ends after "& " because the planet's
  // name is empty.
  parameterLine(0, "");
  EXPECT_EQ(p().FormControl.Text1[2].text(), "1 Sun & ");
}

TEST_F(ParameterMenu, EndConditionWritesTheCommandOfTheSubTest) {
  // The sub test must be chosen before the end condition, since its number decides which command
  // file is written.
  chooseSubtest(3);
  parameterLine(10, "250");
  EXPECT_EQ(p().fileerr, 0);
  const std::string text = readFile(file("TRAVEK5X.CM3"));
  EXPECT_EQ(text.substr(0, 5), "3,0\r\n");
  // The commas on both sides make 250 match a whole field, not part of a number such as 1250.
  EXPECT_NE(text.find(",250,"), std::string::npos) << text;
}

TEST_F(ParameterMenu, TestButtonAsksUntilAMenuLine) {
  // 15 is past the last line, 14.6 rounds to 15 and 1e9 is far too large, so each is asked again;
  // 14.4 rounds to 14 and is taken. The final "3" answers the planet prompt which that line then
  // opens, giving five prompts in all.
  tk.answers = {"15", "14.6", "1e9", "14.4", "3"};
  MenuCommandTestClick(p());
  ASSERT_EQ(tk.prompts.size(), 5u) << ::testing::PrintToString(tk.prompts);
  EXPECT_EQ(tk.prompts[0], "Enter Menu test ");
  EXPECT_EQ(tk.prompts[3], "Enter Menu test ");
  EXPECT_EQ(tk.prompts[4], "Planet 2  Enter Value ");
  EXPECT_EQ(p().FormMenu.Text2[0].text(), "14");
  EXPECT_EQ(p().star2, 3);
  EXPECT_EQ(p().FormMenu.Text2[15].text(), " Earth");
}

TEST_F(ParameterMenu, TestButtonZeroOrCancelReturnsToTheControlForm) {
  for (const char* answer : {"0", ""}) {
    // Opens the parameter menu again, because the previous pass ended with it hidden.
    menuLine(0);
    tk.answers = {answer};
    MenuCommandTestClick(p());
    EXPECT_FALSE(p().FormMenu.visible()) << answer;
    EXPECT_TRUE(p().FormControl.visible()) << answer;
    EXPECT_EQ(p().FormMenu.Text2[0].text(), "0");
  }
}

TEST_F(ParameterMenu, LineZeroReturnsToTheControlForm) {
  menuLine(0);
  MenuText1Click(p(), 1);
  EXPECT_TRUE(tk.prompts.empty());
  EXPECT_FALSE(p().FormMenu.visible());
  EXPECT_TRUE(p().FormControl.visible());
  // A click on the title must not touch the selection box at all, so its change count is compared
  // across the click.
  const uint64_t before = p().FormMenu.Text2[0].changes();
  MenuText1Click(p(), 0);  // the title line
  EXPECT_EQ(p().FormMenu.Text2[0].changes(), before);
}

// Values the program cannot use are refused with a message and asked for again.
TEST_F(ParameterMenu, UnusableValuesAreAskedForAgain) {
  struct Case {
    int line;
    std::vector<std::string> answers;  // refused ones first, the accepted one last
    // A pointer to member lets one loop check a different Program variable for each case.
    double Program::*field;
    double stored;
  };
  // Range checks follow the rounded value, but the number is stored as typed: for the save
  // condition 0.5 rounds to 0 and is refused, while 0.51 passes and stays 0.51. End conditions
  // must fit 16 bits, so 32767 is the largest, and 1e400 overflows a double.
  const Case cases[] = {
      {14, {"11", "-0.6", "1e400", "10.5"}, &Program::star2, 10.5},
      {9, {"0.3", "0.5", "0.51"}, &Program::menusavecond, 0.51},
      {8, {"0.2", "-5"}, &Program::menudispcond, -5},
      {10, {"40000", "-32769", "32767"}, &Program::menuend, 32767},
      {3, {"1e400", "-1e999", "5"}, &Program::menuc, 5},
  };
  for (const Case& c : cases) {
    tk.prompts.clear();
    tk.messages.clear();
    tk.answers.assign(c.answers.begin(), c.answers.end());
    MenuText1Click(p(), c.line + 1);
    EXPECT_EQ(tk.prompts.size(), c.answers.size()) << c.line;
    // Every answer but the last is refused, with one message each.
    EXPECT_EQ(tk.messages.size(), c.answers.size() - 1) << c.line;
    EXPECT_EQ(p().*c.field, c.stored) << c.line;
    for (const std::string& prompt : tk.prompts) EXPECT_EQ(prompt, tk.prompts[0]);
  }
}

TEST_F(ParameterMenu, SubTestsMustGiveFileNameSuffixes) {
  struct Case {
    const char* answer;
    bool accepted;
  };
  // Suffix characters count down from "0" for negative sub tests: -1 gives "/", -15 gives "!" and
  // -16 would give a blank. "/" and "\" are refused because they separate directories in a path.
  const Case cases[] = {
      {"40000", false}, {"-40000", false}, {"-1", false},  // "/"
      {"37", false},                                       // log suffix "\"
      {"-16", false},                                      // below "!"
      {"30", true},     {"35", true},      {"36", true},   // "@" and "["
      {"-15", true},                                       // "!"
      {"0", true},
  };
  for (const Case& c : cases) {
    // Starts each case from a known sub test, so a value left by the previous case cannot pass for
    // a stored one.
    chooseSubtest(7);
    tk.messages.clear();
    // The "9" is used only if the first answer is refused; finding it stored shows that the prompt
    // was repeated.
    tk.answers = {c.answer, "9"};
    MenuText1Click(p(), 13);
    if (c.accepted) {
      EXPECT_EQ(p().subtest, static_cast<int>(std::stod(c.answer))) << c.answer;
      EXPECT_TRUE(tk.messages.empty()) << c.answer;
      // Removes the unused "9", which would otherwise answer the next case's chooseSubtest prompt
      // ahead of its 7.
      tk.answers.clear();
    } else {
      EXPECT_EQ(p().subtest, 9) << c.answer;
      ASSERT_EQ(tk.messages.size(), 1u) << c.answer;
      EXPECT_NE(tk.messages[0].find("0 to 35"), std::string::npos);
    }
  }
}

TEST_F(ParameterMenu, TestNumberMustFitAWholeNumber) {
  // 40000 exceeds the 16-bit maximum of 32767, while -32768 is the minimum and is still accepted.
  tk.answers = {"40000", "-32768"};
  MenuText1Click(p(), 12);
  EXPECT_EQ(tk.messages.size(), 1u);
  EXPECT_EQ(p().menutest, -32768);
}

TEST_F(ParameterMenu, CancelAfterARefusalStoresZero) {
  // A nonzero planet first, so that the zeros below must come from the cancel and not from the
  // start-up state.
  parameterLine(14, "4");
  tk.answers = {"12"};  // then the queue runs dry: a cancelled prompt
  MenuText1Click(p(), 15);
  EXPECT_EQ(tk.messages.size(), 1u);
  EXPECT_EQ(p().star2, 0);
  EXPECT_EQ(p().menuplanet, 0);
}

TEST_F(ParameterMenu, SelectionBoxWithoutALineAsksAndStoresNothing) {
  const double c = p().menuc;
  // None of these texts names a line from 0 to 14. MENU1 still prompts, with no label, and drops
  // the answer; if the 5 were stored as the speed of gravity, menuc would differ from the saved
  // value.
  for (const char* text : {"abc", "99", "1e30", "-7"}) {
    p().FormMenu.Text2(0).setText(text);
    tk.answers = {"5"};
    MENU1(p());
    EXPECT_EQ(tk.prompts.back(), " Enter Value ");
  }
  EXPECT_EQ(p().menuc, c);
  EXPECT_TRUE(tk.messages.empty());
}

}  // namespace
}  // namespace travek5::testing
