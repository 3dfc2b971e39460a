// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/forms.h"

#include <gtest/gtest.h>

#include <string>

namespace travek5 {
namespace {

// Compares freshly built form models with literal layout numbers and texts, then checks what
// loading changes in them. A Geometry holds the expected left, top, width and height in that
// order, and expectGeometry compares it with one control. Each test constructs its own models, so
// a load or a setter in one test cannot affect another. The two load tests also call load() a
// second time, because a repeated load must leave the form as it is.
struct Geometry {
  int left, top, width, height;
};

void expectGeometry(const Control& c, Geometry g) {
  EXPECT_EQ(c.left(), g.left) << c.name() << "(" << c.index() << ")";
  EXPECT_EQ(c.top(), g.top) << c.name() << "(" << c.index() << ")";
  EXPECT_EQ(c.width(), g.width) << c.name() << "(" << c.index() << ")";
  EXPECT_EQ(c.height(), g.height) << c.name() << "(" << c.index() << ")";
}

TEST(Forms, CaptionsSizesAndPositions) {
  Forms f;
  // The rows hold references into f, so f has to outlive the table. The last number is the exact
  // count of controls, so adding or removing a control on a form means changing it here too.
  const struct {
    const Form& form;
    const char* name;
    const char* caption;
    int width, height;
    size_t controls;
  } cases[] = {
      {f.FormControl, "FormControl", "Control Form", 6240, 6195, 35},
      {f.FormMenu, "FormMenu", "Menu Form", 5565, 6435, 31},
      {f.FormDisplay, "FormDisplay", "Display Form", 10935, 10050, 204},
      {f.FormFigure, "FormFigure", "Figure Form", 5160, 5655, 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.form.name(), c.name);
    EXPECT_EQ(c.form.caption(), c.caption);
    EXPECT_EQ(c.form.left, 60);
    EXPECT_EQ(c.form.top, 345);
    EXPECT_EQ(c.form.width, c.width) << c.name;
    EXPECT_EQ(c.form.height, c.height) << c.name;
    EXPECT_EQ(c.form.controls().size(), c.controls) << c.name;
    // This walks every control the form lists, so a control left without a size is caught even if
    // no layout test below samples it.
    for (const Control* control : c.form.controls()) {
      EXPECT_GT(control->width(), 0) << c.name << " " << control->name() << control->index();
      EXPECT_GT(control->height(), 0) << c.name << " " << control->name() << control->index();
    }
  }
}

TEST(Forms, ControlFormLayout) {
  FormControlModel f;
  expectGeometry(f.Text1[0], {240, 0, 2055, 285});
  expectGeometry(f.Text1[1], {240, 360, 2775, 405});
  // Box 1 has a larger font and is 405 high instead of 285, which is why box 2 starts 480 below it
  // rather than 360.
  EXPECT_EQ(f.Text1[1].fontPoints(), 9.75);
  expectGeometry(f.Text1[2], {240, 840, 3495, 285});
  expectGeometry(f.Text1[8], {240, 3000, 3495, 285});
  expectGeometry(f.Text1[9], {240, 3360, 2055, 285});
  // From box 2 on, the sampled tops fit a step of 360: box 8 is at 840 + 6 * 360 = 3000 and box 13
  // at 840 + 11 * 360 = 4800.
  expectGeometry(f.Text1[13], {240, 4800, 2055, 285});
  EXPECT_EQ(f.Text1[9].foreColour(), kBlack);
  for (auto& box : f.Text1) EXPECT_EQ(box.text(), "Text1");
  expectGeometry(f.Text3, {3960, 600, 2175, 285});
  EXPECT_EQ(f.Text3.text(), "Message");
  expectGeometry(f.CommandDB, {3960, 2760, 1095, 495});
  EXPECT_EQ(f.CommandDB.caption(), "DataBase 0");
  EXPECT_EQ(f.CommandStart.caption(), "Start");
  EXPECT_EQ(f.CommandStop.caption(), "Stop");
  EXPECT_EQ(f.TDB.text(), "DB");
  EXPECT_EQ(f.Tprogname.text(), "Progname");
  expectGeometry(f.Tfname[2], {3000, 4440, 2895, 285});
  EXPECT_EQ(f.Tfname[1].text(), "fname");
  expectGeometry(f.Trij1[3], {2400, 5280, 1575, 285});
  expectGeometry(f.Trij1[10], {5160, 5640, 735, 285});
  EXPECT_EQ(f.Trij1[0].text(), "Test");
  EXPECT_EQ(f.Trij1[10].text(), "star2");
  EXPECT_TRUE(f.CommandStart.visible());  // hidden by the load handler, not by the design
}

TEST(Forms, MenuFormLayoutAndLoadLocksValueBoxes) {
  FormMenuModel f;
  expectGeometry(f.Text1[1], {0, 360, 2295, 405});
  EXPECT_EQ(f.Text1[1].fontPoints(), 9.75);
  expectGeometry(f.Text1[2], {0, 960, 1935, 285});
  expectGeometry(f.Text1[15], {0, 5640, 1935, 285});
  expectGeometry(f.Text2[0], {2400, 0, 1095, 285});
  // Value box n lies level with label box n: the labels start at 960 for box 2, so row 6 is at 960
  // + 4 * 360 = 2400.
  expectGeometry(f.Text2[6], {2400, 2400, 1455, 285});
  expectGeometry(f.Text2[7], {2400, 2760, 1095, 285});
  expectGeometry(f.CommandTest, {4320, 1800, 1095, 375});
  // Value boxes 1 and 2 are not part of the form.
  for (const Control* c : f.controls())
    if (c->name() == "Text2") {
      EXPECT_TRUE(c->index() == 0 || c->index() >= 3) << c->index();
    }
  // Checked before load(), so that the locks found afterwards are known to come from load() and
  // not from the design.
  EXPECT_FALSE(f.Text2[5].locked());
  f.load();
  // The second call would expose a load that toggles the locks instead of setting them.
  f.load();
  for (int i = 3; i <= 15; ++i) EXPECT_TRUE(f.Text2[i].locked()) << i;
  EXPECT_FALSE(f.Text2[0].locked());
}

TEST(Forms, DisplayFormLayout) {
  FormDisplayModel f;
  EXPECT_FALSE(f.loaded);
  expectGeometry(f.Tstop, {9360, 0, 975, 285});
  EXPECT_EQ(f.Tstop.text(), "Stop");
  expectGeometry(f.Trij0[1], {6720, 0, 1215, 285});
  expectGeometry(f.Trij1[9], {9120, 360, 1335, 285});
  EXPECT_EQ(f.Trij1[2].text(), "rbase");
  expectGeometry(f.Trij2[4], {5760, 720, 1575, 285});
  EXPECT_EQ(f.Trij2[4].text(), "rrto(1)");
  EXPECT_EQ(f.Label2.caption(), "rr1min");
  expectGeometry(f.StopCommand, {9960, 2160, 855, 615});
  EXPECT_EQ(f.MultiplyCommand.caption(), "* 2");
  expectGeometry(f.Picture1, {7440, 960, 2400, 2400});
  expectGeometry(f.Picture2, {8400, 7560, 2400, 2400});
  EXPECT_EQ(f.Picture2.backColour(), kWhite);
  expectGeometry(f.Tecc[0], {360, 1440, 1695, 285});
  // The rows of this form are 240 apart, so the offsets are written as row times 240: date box 7
  // is at 1440 + 1680 = 3120, and the 720 added for Tomega[3] is three rows.
  expectGeometry(f.Tdate[7], {5760, 1440 + 240 * 7, 1575, 285});
  expectGeometry(f.Tomega[3], {360, 3480 + 720, 2175, 285});
  expectGeometry(f.Tendc[1], {9480, 3720, 1095, 285});
  expectGeometry(f.Ttt103[5], {7800, 5520 + 1200, 1575, 285});
  EXPECT_EQ(f.Tphiend[2].text(), "Phi end");
  EXPECT_EQ(f.Tavgd[0].text(), "Avg d");
  expectGeometry(f.Trij29[3], {6480, 7560, 1815, 285});
  expectGeometry(f.Trij30[0], {0, 7920, 975, 285});
  // The boxes run row by row, four to a row: 27 = 6 * 4 + 3 is row 6, column 3, and 13 = 3 * 4 + 1
  // is row 3, column 1.
  expectGeometry(f.Trij30[27], {5640, 7920 + 240 * 6, 2415, 285});
  expectGeometry(f.Trij30[13], {1080, 7920 + 240 * 3, 2055, 285});
}

TEST(Forms, DisplayFormLoadSetsUpOnce) {
  FormDisplayModel f;
  // Hidden beforehand, so that a visible button after load() proves that load() showed it.
  f.StartCommand.setVisible(false);
  f.load();
  EXPECT_TRUE(f.loaded);
  EXPECT_EQ(f.Tstop.text(), "0");
  EXPECT_TRUE(f.StartCommand.visible());
  EXPECT_TRUE(f.StopCommand.visible());
  EXPECT_EQ(f.StopCommand.caption(), "Stop");
  for (int r = 0; r < 8; ++r) {
    // Loading shrinks these boxes from their design size, for example Tecc from 285 to 175 high
    // and Tomega from 2175 to 2100 wide. Trij29 below keeps its 285.
    EXPECT_EQ(f.Tecc[r].height(), 175);
    EXPECT_EQ(f.Ttt103i[r].height(), 175);
    EXPECT_EQ(f.Tomega[r].width(), 2100);
    EXPECT_EQ(f.Tavgd[r].width(), 1935);
  }
  for (auto& box : f.Trij30) EXPECT_EQ(box.height(), 175);
  EXPECT_EQ(f.Trij29[0].height(), 285);
  // A second load changes nothing.
  f.Tstop.setText("1");
  // Both the text "1" and the hidden button differ from what the first load left, so a repeated
  // setup would show up as "0" or as a visible button.
  f.StartCommand.setVisible(false);
  f.load();
  EXPECT_EQ(f.Tstop.text(), "1");
  EXPECT_FALSE(f.StartCommand.visible());
}

TEST(Forms, FigureFormLayout) {
  FormFigureModel f;
  expectGeometry(f.Text1[0], {0, 0, 3135, 285});
  expectGeometry(f.Text1[14], {0, 5040, 3135, 285});
  EXPECT_EQ(f.Text1[14].text(), "Text1");
  expectGeometry(f.Text2, {3600, 240, 1095, 375});
  EXPECT_EQ(f.Text3.text(), "Star 2");
  expectGeometry(f.CommandReturn, {3600, 3480, 1095, 495});
  EXPECT_EQ(f.CommandReturn.caption(), "Return");
}

}  // namespace
}  // namespace travek5
