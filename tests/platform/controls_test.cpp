// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/toolkit.h"

namespace travek5 {
namespace {

// The box starts empty, at left 0, visible and black, so setting those same values again must
// neither raise the change count nor fire onChange.
TEST(PlatformControls, SettersCountOnlyRealChanges) {
  TextBox box("Tstop");
  int changes = 0;
  box.onChange = [&] { ++changes; };
  box.setText("");
  box.setLeft(0);
  box.setVisible(true);
  box.setForeColour(kBlack);
  EXPECT_EQ(box.changes(), 0u);
  EXPECT_EQ(changes, 0);

  box.setText("1");
  EXPECT_EQ(changes, 1);
  box.setText("1");
  EXPECT_EQ(changes, 1);
  box.setForeColour(kRed);
  box.setLocked(true);
  box.setGeometry(10, 20, 300, 40);
  box.setGeometry(10, 20, 300, 40);
  box.setVisible(false);
  box.setFontPoints(8.25);
  // The six are the text, the colour, the lock, one setGeometry call (its four values count once),
  // the visibility and the font; the repeated setText and setGeometry add nothing.
  EXPECT_EQ(box.changes(), 6u);
  EXPECT_EQ(box.text(), "1");
  EXPECT_EQ(box.width(), 300);

  CommandButton button("CommandStart");
  button.setCaption("Start");
  button.setCaption("Start");
  Label label("Label1");
  label.setCaption("x");
  EXPECT_EQ(button.changes(), 1u);
  EXPECT_EQ(label.changes(), 1u);
}

TEST(PlatformControls, ChangeHandlerSeesTheNewText) {
  TextBox box("Tsel");
  std::string seen;
  // The handler reads the box itself, so setText has to store the new text before it calls
  // onChange.
  box.onChange = [&] { seen = box.text(); };
  box.setText("12");
  EXPECT_EQ(seen, "12");
}

TEST(PlatformPictureBox, RasterAndPoints) {
  PictureBox pic("Picture1");
  EXPECT_EQ(pic.rasterWidth(), 0);
  pic.pset(0, 0);  // no raster yet: dropped
  EXPECT_EQ(pic.pointsDrawn(), 0u);

  pic.setGeometry(0, 0, 159, 100);
  // A pixel covers 15 units and a part pixel is cut off: 159 / 15 = 10.6 gives 10 columns, 100 /
  // 15 = 6.7 gives 6 rows.
  EXPECT_EQ(pic.rasterWidth(), 10);
  EXPECT_EQ(pic.rasterHeight(), 6);
  const uint64_t before = pic.changes();
  pic.pset(14.9f, 0, kRed);
  pic.pset(15, 89.9f, 0x00FF00);
  pic.pset(149.9f, 30);  // fore colour
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each point lies just or far outside columns 0 to 9 and rows 0 to 5: -0.1 must not be cut to
  // column 0, and 150 / 15 = 10 is one past the last column. NaN and 1e30 have to be rejected
  // before the conversion to an integer, which C++ leaves undefined for them. Dropped points raise
  // neither count.
  for (auto [x, y] : {std::pair{-0.1f, 0.f},
                      {0.f, -1.f},
                      {150.f, 0.f},
                      {0.f, 90.f},
                      {nan, 0.f},
                      {0.f, nan},
                      {1e30f, 0.f},
                      {-1e30f, -1e30f}})
    pic.pset(x, y, kRed);
  EXPECT_EQ(pic.pointsDrawn(), 3u);
  EXPECT_EQ(pic.changes(), before + 3);
  EXPECT_EQ(pic.pixel(0, 0), kRed);
  EXPECT_EQ(pic.pixel(1, 5), 0x00FF00u);
  EXPECT_EQ(pic.pixel(9, 2), kBlack);
  // A black point drawn in the fore colour differs from an empty pixel by drawn(), not by its
  // colour alone.
  EXPECT_TRUE(pic.drawn(9, 2));
  EXPECT_FALSE(pic.drawn(1, 1));
  EXPECT_EQ(pic.pixel(1, 1), kWhite);  // background
  // Outside the raster, pixel() gives the background colour instead of failing.
  EXPECT_EQ(pic.pixel(-1, 0), kWhite);
  EXPECT_EQ(pic.pixel(10, 0), kWhite);
  pic.setBackColour(kBlack);
  EXPECT_EQ(pic.pixel(1, 1), kBlack);

  // Shrinking keeps the points that still fit; growing adds empty pixels.
  pic.setGeometry(0, 0, 75, 90);
  EXPECT_EQ(pic.rasterWidth(), 5);
  EXPECT_EQ(pic.rasterHeight(), 6);
  EXPECT_EQ(pic.pixel(0, 0), kRed);
  EXPECT_EQ(pic.pixel(1, 5), 0x00FF00u);
  pic.setWidth(300);
  EXPECT_TRUE(pic.drawn(0, 0));
  // The width of 75 left 5 columns and cut off column 9; growing to 300 / 15 = 20 columns does not
  // bring its point back.
  EXPECT_FALSE(pic.drawn(9, 2));
  pic.setLeft(500);  // moving does not touch the points
  EXPECT_TRUE(pic.drawn(1, 5));

  pic.clear();
  EXPECT_FALSE(pic.drawn(0, 0));
  pic.setGeometry(0, 0, -30, -30);
  EXPECT_EQ(pic.rasterWidth(), 0);
  EXPECT_EQ(pic.rasterHeight(), 0);
}

TEST(PlatformPalette, ClassicSixteenColours) {
  const Colour expected[16] = {
      rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
  };
  for (int i = 0; i < 16; ++i) EXPECT_EQ(paletteColour(i), expected[i]) << i;
  // Indices just outside 0 to 15 fall back to black.
  EXPECT_EQ(paletteColour(-1), kBlack);
  EXPECT_EQ(paletteColour(16), kBlack);
}

// The form holds the addresses of its controls, in the order of the add calls: the three rows take
// places 0 to 2 and the button place 3. Both members are constructed before the constructor's body
// runs, although they are declared below it.
struct TestForm : Form {
  TestForm() : Form("FormTest", "Test") {
    for (auto& box : rows) add(box);
    add(start);
  }
  ControlArray<TextBox, 3> rows{"Trij1"};
  CommandButton start{"CommandStart"};
};

TEST(PlatformForm, ShowHideAndControls) {
  TestForm form;
  EXPECT_FALSE(form.visible());
  form.show();
  EXPECT_TRUE(form.visible());
  form.hide();
  EXPECT_FALSE(form.visible());
  // Showing and hiding count one change each; adding the four controls counted none.
  EXPECT_EQ(form.changes(), 2u);
  ASSERT_EQ(form.controls().size(), 4u);
  EXPECT_EQ(form.controls()[3], &form.start);
}

TEST(PlatformControlArray, IndicesAndSubscriptCheck) {
  ControlArray<TextBox, 16> text("Text1");
  EXPECT_EQ(text.size(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(text(i).index(), i);
    EXPECT_EQ(text[i].name(), "Text1");
  }
  // These are the nearest subscripts outside 0 to 15; the call operator has to throw, and
  // returning normally is recorded as a failure.
  for (int bad : {-1, 16}) {
    try {
      text(bad);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), errSubscript);
    }
  }
}

TEST(PlatformScriptedToolkit, YieldsPromptsAndMessages) {
  ScriptedToolkit kit;
  kit.clock = 100;
  kit.clockStepPerYield = 0.5;
  std::vector<long> seen;
  kit.onYield = [&](long n) { seen.push_back(n); };
  kit.yield();
  kit.yield();
  EXPECT_EQ(kit.yields, 2);
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
  // 100 + 2 * 0.5 is exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(kit.secondsSinceMidnight(), 101.0);

  kit.answers = {"3", "x"};
  EXPECT_EQ(kit.inputBox("Value?"), "3");
  EXPECT_EQ(kit.inputBox("Again?"), "x");
  // Both scripted answers are used up, so the prompt gets an empty string, yet it is still
  // recorded.
  EXPECT_EQ(kit.inputBox("Empty?"), "");
  EXPECT_EQ(kit.prompts, (std::vector<std::string>{"Value?", "Again?", "Empty?"}));
  kit.message("Run-time error 6: Overflow");
  kit.endProgram();
  EXPECT_EQ(kit.messages.size(), 1u);
  EXPECT_EQ(kit.endProgramCalls, 1);
}

}  // namespace
}  // namespace travek5

#include <cfenv>

#include "platform/convert.h"
#include "platform/numtext.h"
#include "platform/textio.h"

namespace travek5 {
namespace {

// The run turns the processor's sticky overflow, division and invalid flags into run-time
// errors, so the platform must not raise them on its own for odd but legal inputs.
TEST(PlatformFloatingPointFlags, OddInputsLeaveTheFaultFlagsClear) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The flags are sticky: cleared once here, they gather whatever any call below raises until the
  // single check at the end.
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double sink = 0;
  for (const char* text : {"1E400", "-1E400", "1E-400", "1D99999", "abc", "."}) sink = Val(text);
  (void)sink;
  for (double v : {inf, -inf, nan, 1e308, 5e-324}) {
    (void)plain(v);
    (void)Str(v);
    (void)StrSingle(static_cast<float>(1e-45));
    // The unary plus turns each lambda into a plain function pointer, giving the list one common
    // element type.
    for (auto conversion :
         {+[](double x) { CInt(x); }, +[](double x) { CLng(x); }, +[](double x) { CSng(x); }}) {
      // A run-time error is an accepted outcome for values out of range; only the processor flags
      // matter here.
      try {
        conversion(v);
      } catch (const RuntimeError&) {
      }
    }
  }
  ItemReader reader{std::string("1E400,abc")};
  // Each read has its own try, so an error on the first item does not keep the second from being
  // read.
  for (int i = 0; i < 2; ++i) {
    try {
      reader.nextNumber();
    } catch (const RuntimeError&) {
    }
  }
  PictureBox pic("Picture1");
  // The picture needs a raster, here 10 by 10, or the points would be dropped before their
  // coordinates matter. Ordering comparisons with NaN raise the invalid flag, so pset has to
  // screen such values without them.
  pic.setGeometry(0, 0, 150, 150);
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float finf = std::numeric_limits<float>::infinity();
  pic.pset(fnan, 10);
  pic.pset(10, fnan);
  pic.pset(finf, -finf);
  // Underflow and inexact are left out of the mask, as tiny inputs such as 1E-400 may raise them.
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
}

}  // namespace
}  // namespace travek5
