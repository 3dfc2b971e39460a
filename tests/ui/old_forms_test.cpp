// SPDX-License-Identifier: GPL-3.0-or-later
// The old forms where they misled a new user: the stored-command row that went stale, prompts
// without unit, range or value, the results view over the main menu, red lines after the
// standard values, the planet line after command creation.
#include "setup/parameters.h"
#include "ui/box_help.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using OldForms = ProgramTest;

std::vector<std::string> commandRow(const FormControlModel& f) {
  std::vector<std::string> row;
  row.reserve(11);
  for (int k = 0; k < 11; ++k) row.push_back(f.Trij1[k].text());
  return row;
}
std::vector<std::string> commandRow(const Program& p) { return commandRow(p.FormControl); }

// The row shows the current sub test's stored command after every change, without "View
// commands": creation, another sub test with a command, one without.
TEST_F(OldForms, CommandRowFollowsTheCurrentSubtest) {
  const std::vector<std::string> empty = commandRow(FormControlModel());
  chooseSubtest(6);
  menuLine(9);  // preset of sub test 6: test 2 with Uranus, end 1500
  const std::vector<std::string> six = commandRow(p());
  EXPECT_EQ(six[0], "test  2");
  EXPECT_EQ(six[3], "end  1500");
  EXPECT_EQ(six[10], "star2  7");

  chooseSubtest(3);  // no command yet
  menuLine(0);
  p().FormMenu.Text2(0).setText("0");
  MenuText1Click(p(), 1);  // back to the main menu, which is redrawn
  EXPECT_EQ(commandRow(p()), empty);
  menuLine(9);
  EXPECT_EQ(commandRow(p())[10], "star2  4");
  EXPECT_EQ(commandRow(p())[3], "end  1000");

  // A new end condition rewrites sub test 3's command; the main menu shows it on return.
  menuLine(0);
  parameterLine(10, "250");
  MenuText1Click(p(), 1);
  EXPECT_EQ(commandRow(p())[3], "end  250");

  chooseSubtest(6);
  MenuText1Click(p(), 1);
  EXPECT_EQ(commandRow(p()), six);
}

// Each parameter line's prompt keeps its label and shows unit, usable values and the value now.
TEST_F(OldForms, PromptsShowUnitRangeAndTheValueNow) {
  const struct {
    int line;
    const char* label;
    std::vector<std::string> shown;
  } cases[] = {
      {3, "Speed of gravity  Enter Value ", {"unit km/s", "now 300000"}},
      {4, "Delta time  Enter Value ", {"unit s", "a positive number", "now 100"}},
      {10, "End condition  Enter Value ", {"a whole number from -1 to 32767", "now -1"}},
      {11, "Test  Enter Value ", {"from 1 to 7", "now 0"}},
  };
  menuLine(0);
  for (const auto& c : cases) {
    parameterLine(c.line, "");
    ASSERT_FALSE(tk.prompts.empty());
    EXPECT_EQ(tk.prompts.back(), c.label);
    for (const std::string& part : c.shown)
      EXPECT_NE(tk.details.back().find(part), std::string::npos)
          << "line " << c.line << ": '" << tk.details.back() << "' lacks '" << part << "'";
  }
  // The planet line names the planet it holds.
  parameterLine(14, "3");
  parameterLine(14, "");
  EXPECT_NE(tk.details.back().find("now 3 (Earth)"), std::string::npos) << tk.details.back();
}

TEST_F(OldForms, ResultsViewOpensBesideTheMainMenu) {
  chooseSubtest(1);
  writeRecords("TRAVEK5X.OU1", {revolutionRecord(1, 0, 1e7), revolutionRecord(1, 1, 2e7)});
  menuLine(12);
  const FormControlModel& f = p().FormControl;
  const FormDisplayModel& d = p().FormDisplay;
  ASSERT_TRUE(d.visible());
  EXPECT_TRUE(f.visible());
  EXPECT_GE(d.left, f.left + f.width) << "the results view covers the main menu";
  EXPECT_EQ(d.top, f.top);
}

// After "Set Standard Parameters" every line holds its standard value in black, also after a
// created command had made its values (the test's among them) red.
TEST_F(OldForms, StandardParametersLeaveNoLineRed) {
  for (int test : {0, 3}) {
    SCOPED_TRACE("test in effect " + std::to_string(test));
    chooseSubtest(6);
    menuLine(9);
    if (test > 0) menuLine(test);
    menuLine(0);
    parameterLine(1, "");
    for (int k = 2; k <= 14; ++k)
      EXPECT_EQ(p().FormMenu.Text2[k + 1].foreColour(), kBlack)
          << "line " << k << " holds '" << p().FormMenu.Text2[k + 1].text() << "'";
    EXPECT_EQ(p().FormMenu.Text2[12].text(), std::to_string(test));
    MenuText1Click(p(), 1);
  }
}

TEST_F(OldForms, CreatedCommandsPlanetIsOnThePlanetLine) {
  chooseSubtest(6);
  menuLine(9);
  menuLine(0);
  EXPECT_EQ(p().FormMenu.Text2[15].text(), " Uranus");
  EXPECT_EQ(p().FormMenu.Text2[15].foreColour(), kRed);  // not the standard planet
  // A run of the menu takes that planet, as the command does.
  EXPECT_EQ(p().menuplanet, 7);
  EXPECT_EQ(p().star2, 7);
}

}  // namespace
}  // namespace travek5::testing
