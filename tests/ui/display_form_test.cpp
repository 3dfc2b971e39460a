// SPDX-License-Identifier: GPL-3.0-or-later
// The display form's buttons.
#include "ui/ui_fixture.h"

namespace travek5::testing {
namespace {

using DisplayForm = ProgramTest;

// The caption picks the action of the shared click handler. Under "Stop" the click writes "1" to
// Tstop and relabels the button, and the form stays open; only the next click, now under "Exit",
// hides the form and sets recno back from 4 to 0.
TEST_F(DisplayForm, StopBecomesExitAndExitReturnsToTheMenu) {
  FormDisplayModel& d = p().FormDisplay;
  d.load();
  d.show();
  // Hidden beforehand, so that finding it visible at the end proves the second click showed it.
  p().FormControl.hide();
  d.StopCommand.setCaption("Stop");
  DisplayStopCommandClick(p());
  EXPECT_EQ(d.Tstop.text(), "1");
  EXPECT_EQ(d.StopCommand.caption(), "Exit");
  EXPECT_TRUE(d.visible());
  p().recno = 4;
  DisplayStopCommandClick(p());
  EXPECT_FALSE(d.visible());
  EXPECT_TRUE(p().FormControl.visible());
  EXPECT_EQ(p().recno, 0);
  EXPECT_EQ(p().FormControl.Text1[1].text(), "0 Parameter Selection Menu");
}

TEST_F(DisplayForm, StopFReturnsToTheFigureMenu) {
  FormDisplayModel& d = p().FormDisplay;
  d.load();
  d.show();
  d.StopCommand.setCaption("Stop F");
  DisplayStopCommandClick(p());
  EXPECT_FALSE(d.visible());
  EXPECT_TRUE(p().FormFigure.visible());
  EXPECT_EQ(p().FormFigure.Text1[1].text(), "0  Select test");
  EXPECT_EQ(p().FormFigure.Text3.text(), "1");
}

TEST_F(DisplayForm, TimesTwoDoublesTheOrbitZoomAndStartsOverAfter64) {
  p().zoom = 1;
  DisplayMultiplyCommandClick(p());
  EXPECT_EQ(p().zoom, 2.0f);
  DisplayMultiplyCommandClick(p());
  EXPECT_EQ(p().zoom, 4.0f);
  // 64 is the largest zoom: the next click wraps to 1 instead of going on to 128.
  p().zoom = 64;
  DisplayMultiplyCommandClick(p());
  EXPECT_EQ(p().zoom, 1.0f);
  // Plain doubling would stay at 0 for good; a zoom of 0 counts as 1, so the click gives 2.
  p().zoom = 0;  // before any plot frame was set
  DisplayMultiplyCommandClick(p());
  EXPECT_EQ(p().zoom, 2.0f);
  EXPECT_EQ(p().FormDisplay.MultiplyCommand.caption(), "* 2");
}

}  // namespace
}  // namespace travek5::testing
