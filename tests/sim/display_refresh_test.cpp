// SPDX-License-Identifier: GPL-3.0-or-later
// The live display's refresh keeps what it has formatted and forms a box's text again only when
// its values change (passage dates only when the passage's Julian date changes). Whatever it
// skips must leave the display exactly as a refresh that forms every box afresh leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/convert.h"
#include "platform/numtext.h"
#include "sim/run_loop.h"
#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::startedProgram;
using testing::TempFolder;

// The change counters of the form's text boxes (the orbit plot gets its points at every
// refresh, whatever is kept).
std::vector<uint64_t> changeCounts(const Form& form) {
  std::vector<uint64_t> counts;
  for (const Control* control : form.controls()) {
    if (dynamic_cast<const TextBox*>(control)) counts.push_back(control->changes());
  }
  return counts;
}

// Test 7 (the Sun and seven planets) refreshed every 10 steps for 80000 steps of 100 s, long
// enough for Mercury's first passages (so that dates change) and for the distances of every
// planet to change between refreshes. Every 4000 steps a refresh that forms every box afresh
// must find nothing to change, and the numbers shown must read as the general conversion
// writes them.
TEST(DisplayRefresh, KeptTextsEqualFreshlyFormedTexts) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto program = startedProgram(tk, folder.dir(), 7);
  Program& p = *program;
  p.menudispcond = 10;
  p.menuend = -1;
  RunState rs;
  ASSERT_TRUE(runStart(p, rs));
  int checks = 0;
  for (int step = 1; step <= 80000; ++step) {
    ASSERT_TRUE(runStep(p, rs)) << "step " << step;
    if (step % 4000 != 0) continue;
    SCOPED_TRACE(::testing::Message() << "after step " << step);
    ++checks;
    const FormDisplayModel& d = p.FormDisplay;
    const std::vector<uint64_t> before = changeCounts(d);
    const Integer day = p.day, month = p.month, hour = p.hour, minute = p.minute, sec = p.sec;
    const double year = p.year;
    DisplayCache fresh;
    refreshDisplay(p, fresh);
    EXPECT_EQ(changeCounts(d), before) << "a box showed a text a fresh refresh forms differently";
    EXPECT_EQ(p.day, day);
    EXPECT_EQ(p.month, month);
    EXPECT_EQ(p.year, year);
    EXPECT_EQ(p.hour, hour);
    EXPECT_EQ(p.minute, minute);
    EXPECT_EQ(p.sec, sec);

    // Whole numbers, written by the refresh without the general conversion.
    EXPECT_EQ(d.Trij2(2).text(), "cycle " + Str(p.tcnt));
    EXPECT_EQ(d.Trij2(4).text(), "rr " + Str(Int(p.rrt0[1])));
    for (int i = 1; i <= p.nstars; ++i) {
      SCOPED_TRACE(::testing::Message() << "planet " << i);
      EXPECT_EQ(d.Ti1(i - 1).text(), plain(i));
      EXPECT_EQ(d.Trr1max(i - 1).text(), plain(Int(p.rr1max[i])));
      EXPECT_EQ(d.Trrt0(i - 1).text(), plain(Int(p.rrt0[i])));
      EXPECT_EQ(d.Trr1min(i - 1).text(), plain(Int(p.rr1min[i])));
      EXPECT_EQ(d.Tendc(i - 1).text(), "endc" + Str(p.endc[i]));
    }
  }
  EXPECT_EQ(checks, 20);
  EXPECT_GT(p.tlast[1], 0) << "Mercury should have passed an apsis within 80000 steps";
}

}  // namespace
}  // namespace travek5
