// SPDX-License-Identifier: GPL-3.0-or-later
// The figure selection menu.
#include "figures/figures.h"
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using FigureMenu = ProgramTest;

// The index of each text is its figure number, and the tests expect figure k in menu box k + 1,
// since box 0 holds the title. Texts are compared exactly, so double and trailing spaces count.
const char* const kFigureLines[13] = {
    "0  Select test",
    "1  Venus as function of t ",
    "2  Earth as function of t ",
    "3  Mars as function of t ",
    "4  Jupiter as function of t ",
    "5  Saturn as function of t ",
    "6  Uranus as function of t ",
    "7  Mercury as function of t  ",
    "8  Venus and Earth as function of t  ",
    "9  Venus Earth and Mars ",
    "10  Venus Earth Mars and Jupiter ",
    "11  Sun and six planets as function of t ",
    "12  Sun and seven planets as function of t ",
};

TEST_F(FigureMenu, FirstOpeningListsTheFiguresInBlack) {
  menuLine(8);
  const FormFigureModel& f = p().FormFigure;
  EXPECT_EQ(p().icom, 0);
  EXPECT_EQ(f.Text3.text(), "1");  // "Star 2" holds no number
  EXPECT_EQ(f.Text1[0].text(), "Travek5 Demonstration");
  for (int k = 0; k <= 12; ++k) {
    EXPECT_EQ(f.Text1[k + 1].text(), kFigureLines[k]) << k;
    if (k > 0) {
      EXPECT_EQ(f.Text1[k + 1].foreColour(), kBlack) << k;
    }
  }
  EXPECT_EQ(f.Text1[14].text(), "Text1");
}

TEST_F(FigureMenu, ClickedLineBecomesTheChosenFigure) {
  menuLine(8);
  FigureText1Click(p(), 8);
  const FormFigureModel& f = p().FormFigure;
  EXPECT_EQ(f.Text2.text(), "7");
  EXPECT_EQ(p().icom, 7);
  EXPECT_EQ(f.Text1[8].foreColour(), kRed);
  FigureText1Click(p(), 3);
  EXPECT_EQ(f.Text1[8].foreColour(), kBlack);
  EXPECT_EQ(f.Text1[3].foreColour(), kRed);
  for (int i : {0, 1, 14, 15, -1}) {
    FigureText1Click(p(), i);
    EXPECT_EQ(f.Text2.text(), "2") << i;
  }
}

TEST_F(FigureMenu, BodyBoxIsResetOnlyWithoutANumber) {
  struct Case {
    const char* body;
    const char* shown;
  };
  // Zero counts as no number and becomes body 1, whereas -2 stays as typed.
  for (const Case& c : {Case{"0", "1"}, Case{"x", "1"}, Case{"3", "3"}, Case{"-2", "-2"}}) {
    p().FormFigure.Text3.setText(c.body);
    FIGURES(p());
    EXPECT_EQ(p().FormFigure.Text3.text(), c.shown) << c.body;
  }
  // A typed figure number too large for a whole number highlights nothing.
  p().FormFigure.Text2.setText("1e12");
  FIGURES(p());
  EXPECT_EQ(p().icom, 0);
}

TEST_F(FigureMenu, ReturnRedrawsTheMainMenu) {
  menuLine(8);
  FigureCommandReturnClick(p());
  EXPECT_FALSE(p().FormFigure.visible());
  EXPECT_TRUE(p().FormControl.visible());
  EXPECT_EQ(p().FormControl.Text1[9].text(), "8 Figure Selection Menu ");
}

}  // namespace
}  // namespace travek5::testing
