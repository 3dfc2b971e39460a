// SPDX-License-Identifier: GPL-3.0-or-later
// The help texts of the display form's and the parameter menu's boxes, the design texts the
// views leave blank, and the one-line status texts of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/toolkit.h"
#include "setup/parameters.h"
#include "state/program.h"
#include "ui/box_help.h"

namespace travek5 {
namespace {

class NoToolkit : public Toolkit {
 public:
  void yield() override {}
  std::string inputBox(const std::string&) override { return {}; }
  void message(const std::string&) override {}
  void endProgram() override {}
  double secondsSinceMidnight() override { return 0; }
};

bool mentions(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

// Every box, button and picture of the display form explains itself in every use.
TEST(BoxHelp, EveryControlOfTheDisplayFormHasHelpInEveryUse) {
  FormDisplayModel d;
  for (DisplayUse use : {DisplayUse::Run, DisplayUse::Results, DisplayUse::Figure})
    for (const Control* c : d.controls()) {
      const bool unused = (use == DisplayUse::Results && c->name() == "Trij1" && c->index() == 9) ||
                          (use != DisplayUse::Run && c->name() == "Trij2" && c->index() == 4) ||
                          (use == DisplayUse::Figure && c->name() == "Trij1" &&
                           (c->index() == 7 || c->index() == 8));
      if (unused) continue;  // the results and figure views leave these boxes empty
      EXPECT_FALSE(displayBoxHelp(d, *c, use).empty())
          << c->name() << "(" << c->index() << ") in use " << static_cast<int>(use);
    }
}

// The units the boxes are written in, by box.
TEST(BoxHelp, DisplayHelpGivesTheUnits) {
  FormDisplayModel d;
  const struct {
    const Control* box;
    DisplayUse use;
    const char* unit;
  } cases[] = {
      {&d.Trr1max[0], DisplayUse::Run, "km"},
      {&d.Tavgd[3], DisplayUse::Run, "AU"},
      {&d.Tomega[1], DisplayUse::Run, "degrees"},
      {&d.Thoek23[0], DisplayUse::Run, "arcsec per century"},
      {&d.Ttt103[0], DisplayUse::Run, "s of simulated"},
      {&d.Trij1[7], DisplayUse::Run, "time step (s)"},
      {&d.Trij1[9], DisplayUse::Run, "years per two minutes"},
      {&d.Trij2[1], DisplayUse::Run, "km/s"},
      {&d.Trij2[3], DisplayUse::Figure, "arcsec per century"},
      {&d.Trij1[0], DisplayUse::Results, "record"},
      {&d.Trij30[27], DisplayUse::Run, "arcsec per century"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(mentions(displayBoxHelp(d, *c.box, c.use), c.unit))
        << c.box->name() << "(" << c.box->index() << "): " << displayBoxHelp(d, *c.box, c.use)
        << " lacks " << c.unit;
}

TEST(BoxHelp, TheUseFollowsTheButtons) {
  FormDisplayModel d;
  d.StartCommand.setVisible(false);
  EXPECT_EQ(displayUse(d), DisplayUse::Run);
  d.StopCommand.setCaption("Stop F");
  EXPECT_EQ(displayUse(d), DisplayUse::Figure);
  d.StopCommand.setCaption("Exit");
  d.StartCommand.setVisible(true);
  d.StartCommand.setCaption("Continue");
  EXPECT_EQ(displayUse(d), DisplayUse::Results);
  EXPECT_TRUE(mentions(displayBoxHelp(d, d.StopCommand, DisplayUse::Results), "main menu"));
}

TEST(BoxHelp, EveryMenuLineAndValueBoxHasHelp) {
  FormMenuModel m;
  for (int i = 0; i <= 15; ++i)
    EXPECT_FALSE(menuBoxHelp(m, m.Text1[i]).empty()) << "Text1(" << i << ")";
  EXPECT_FALSE(menuBoxHelp(m, m.Text2[0]).empty());
  for (int i = 3; i <= 15; ++i)
    EXPECT_FALSE(menuBoxHelp(m, m.Text2[i]).empty()) << "Text2(" << i << ")";
  EXPECT_FALSE(menuBoxHelp(m, m.CommandTest).empty());
  EXPECT_TRUE(mentions(menuBoxHelp(m, m.Text2[4]), "km/s"));     // line 3, speed of gravity
  EXPECT_TRUE(mentions(menuBoxHelp(m, m.Text2[5]), "(s)"));      // line 4, time step
  EXPECT_TRUE(mentions(menuBoxHelp(m, m.Text2[8]), "degrees"));  // line 7, drift direction
  // The value boxes read the run parameter table: its meaning and unit, line by line.
  for (int line = 2; line <= 14; ++line) {
    const RunParameter* row = parameterOfMenuLine(line);
    ASSERT_NE(row, nullptr) << line;
    const std::string help = menuBoxHelp(m, m.Text2[line + 1]);
    EXPECT_TRUE(mentions(help, std::string(row->meaning).substr(1))) << line << ": " << help;
    if (*row->unit) {
      EXPECT_TRUE(mentions(help, std::string("(") + row->unit + ")")) << line << ": " << help;
    }
  }
  // Line 5 says what the eccentricity does with the shipped ephemerides.
  EXPECT_TRUE(mentions(menuBoxHelp(m, m.Text2[6]), "only the scale of the orbit plot"));
}

// Every box and button of the main menu and the figure menu explains itself, through the same
// table as the other forms; the stored command's boxes read the run parameter table.
TEST(BoxHelp, EveryControlOfTheMainMenuAndTheFigureMenuHasHelp) {
  NoToolkit tk;
  const auto p = std::make_unique<Program>(tk);
  for (const Form* form :
       {static_cast<const Form*>(&p->FormControl), static_cast<const Form*>(&p->FormFigure)})
    for (const Control* c : form->controls()) {
      const bool unused = form == &p->FormFigure && c->name() == "Text1" && c->index() == 14;
      if (unused) continue;  // the figure menu's fifteenth line is never written
      EXPECT_FALSE(boxHelp(*p, *form, *c).empty())
          << form->name() << " " << c->name() << "(" << c->index() << ")";
    }
  const FormControlModel& f = p->FormControl;
  EXPECT_TRUE(mentions(boxHelp(*p, f, f.Trij1[5]), "km/s"));  // the command's c
  EXPECT_TRUE(mentions(boxHelp(*p, f, f.Trij1[4]), "(s)"));   // its time step
  EXPECT_TRUE(mentions(boxHelp(*p, f, f.Text1[12]), "snapshot"));
  EXPECT_TRUE(mentions(boxHelp(*p, p->FormFigure, p->FormFigure.Text1[8]), "sub test 7"));
}

// The design text of one control of the form, as designTexts gives it.
std::string designTextOf(const Form& form, const Control& control) {
  const std::vector<std::string> texts = designTexts(form);
  const auto& controls = form.controls();
  const auto at = std::find(controls.begin(), controls.end(), &control);
  if (texts.size() != controls.size() || at == controls.end()) return "(none)";
  return texts[static_cast<size_t>(at - controls.begin())];
}

TEST(BoxHelp, DesignTextsAreThoseOfAFreshForm) {
  NoToolkit tk;
  Program p(tk);
  p.FormControl.Text3.setText("Select sub test");  // written since: the design text stays
  EXPECT_EQ(designTextOf(p.FormControl, p.FormControl.Text3), "Message");
  EXPECT_EQ(designTextOf(p.FormControl, p.FormControl.Tfname[2]), "fname");
  EXPECT_EQ(designTextOf(p.FormDisplay, p.FormDisplay.Trij1[9]), "factor");
  EXPECT_EQ(designTextOf(p.FormDisplay, p.FormDisplay.Trij0[1]), "Trij0");
  EXPECT_EQ(designTextOf(p.FormMenu, p.FormMenu.Text2[0]), "Text2");
  EXPECT_EQ(designTextOf(p.FormDisplay, p.FormDisplay.StopCommand), "");  // not a text box
}

TEST(BoxHelp, StatusTextsNameTheRun) {
  NoToolkit tk;
  Program p(tk);
  p.planetname[1] = " Mercury";
  p.planetname[3] = " Earth";
  p.test = 3;
  p.endc[1] = 20;
  p.tsim = 4.8 * 3.15576E+7;
  EXPECT_EQ(finishedText(p, false), "Run finished: 20 revolutions of Mercury, 4.8 years");
  EXPECT_EQ(finishedText(p, true), "Run stopped: 20 revolutions of Mercury, 4.8 years");
  EXPECT_EQ(runningText(p), "Running: test 3, Mercury revolution 20, 4.8 years");
  // Test 1 puts the chosen planet in the place of body 1.
  p.test = 1;
  p.star2 = 3;
  p.endc[1] = 1;
  EXPECT_EQ(finishedText(p, false), "Run finished: 1 revolution of Earth, 4.8 years");
  // A drifting run: the display form's apsidal boxes are the old origin-node angle's.
  p.v = 10;
  const std::string note =
      "; drifting: the apsidal boxes use the old origin-fixed node, the chart view has the "
      "Sun-frame angle";
  EXPECT_EQ(finishedText(p, false), "Run finished: 1 revolution of Earth, 4.8 years" + note);
  EXPECT_EQ(runningText(p), "Running: test 1, Earth revolution 1, 4.8 years" + note);
  p.v = 0;
  p.runErrorMessage = "Run-time error 53: File not found";
  EXPECT_EQ(failedText(p), "Run failed: Run-time error 53: File not found");
}

}  // namespace
}  // namespace travek5
