// SPDX-License-Identifier: GPL-3.0-or-later
// The run parameter table: its rows, the standard values, the copies between the stored
// command, the menu values and the run values, and the values a run can use.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/toolkit.h"
#include "setup/parameters.h"
#include "setup/setup.h"

namespace travek5 {
namespace {

struct Started {
  ScriptedToolkit tk;
  std::unique_ptr<Program> owned = std::make_unique<Program>(tk);
  Program& p = *owned;
  Started() { STARTUP(p); }
};

TEST(ParameterTable, OneRowPerMenuLineAndOption) {
  std::set<int> lines, viewLines;
  std::set<std::string> options;
  for (const RunParameter& row : runParameters()) {
    // A row without a menu line (the menu's lines are fixed) is one the command keeps in its
    // side file.
    if (row.menuLine == 0) {
      EXPECT_TRUE(row.sideFile && row.commandField && *row.option) << row.name;
    } else {
      EXPECT_TRUE(lines.insert(row.menuLine).second) << row.caption;
      EXPECT_EQ(std::string(row.caption).rfind(std::to_string(row.menuLine) + " ", 0), 0u)
          << row.caption;
      EXPECT_EQ(parameterOfMenuLine(row.menuLine), &row);
    }
    EXPECT_TRUE(row.menuMember) << row.caption;
    EXPECT_TRUE(*row.name && *row.meaning) << row.caption;
    if (*row.option) {
      EXPECT_TRUE(options.insert(row.option).second) << row.option;
      EXPECT_EQ(parameterOfOption(row.option), &row);
    }
    if (row.commandViewLine >= 0) {
      EXPECT_TRUE(viewLines.insert(row.commandViewLine).second) << row.caption;
    }
  }
  // The command view's lines: all but line 9 (the special flag) come from the table.
  EXPECT_EQ(viewLines, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(lines, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(options,
            (std::set<std::string>{"c", "dt", "ecc", "v", "phi", "disp", "save", "end", "test",
                                   "subtest", "print-lines", "planet", "method", "gr"}));
  EXPECT_EQ(parameterOfMenuLine(0), nullptr);
  EXPECT_EQ(parameterOfMenuLine(1), nullptr);
  EXPECT_EQ(parameterOfOption("speed"), nullptr);
}

// The rows whose checks follow rules of their own say so in their columns, and the columns fit
// the row: the stored command's planet is the one stored value without a command field (the
// checks read it from star2), a value left to the run at 0 is one that must let the run end.
TEST(ParameterTable, CheckRulesAreColumnsThatFitTheirRow) {
  std::set<std::string> planet, synthetic, divisors, mustEnd, zeroLeft;
  for (const RunParameter& row : runParameters()) {
    if (row.commandPlanet) {
      planet.insert(row.option);
      EXPECT_EQ(row.commandField, nullptr) << row.option;
      EXPECT_TRUE(row.menuSetsRun) << row.option << ": the planet is stored from the menu value";
    }
    if (row.syntheticOrbitOnly) synthetic.insert(row.option);
    if (row.divisor) divisors.insert(row.option);
    if (row.mustLetRunEnd) mustEnd.insert(row.option);
    if (row.zeroLeftToRun) {
      zeroLeft.insert(row.option);
      EXPECT_TRUE(row.mustLetRunEnd) << row.option;
    }
  }
  EXPECT_EQ(planet, (std::set<std::string>{"planet"}));
  EXPECT_EQ(synthetic, (std::set<std::string>{"ecc"}));
  EXPECT_EQ(divisors, (std::set<std::string>{"disp", "save"}));
  EXPECT_EQ(mustEnd, (std::set<std::string>{"dt", "end"}));
  EXPECT_EQ(zeroLeft, (std::set<std::string>{"dt"}));
}

TEST(ParameterTable, SetStandardGivesEveryStandardAndMenuValueItsRowsStandard) {
  Started s;
  Program& p = s.p;
  for (const RunParameter& row : runParameters()) {
    if (row.menuMember.isText() || !row.standard) continue;
    row.menuMember.setNumber(p, 3);
    row.standardMember.setNumber(p, 3);
  }
  SETSTANDARD(p);
  for (const RunParameter& row : runParameters()) {
    if (row.menuMember.isText()) {
      EXPECT_EQ(row.menuMember.text(p), row.standardMember.text(p));
      continue;
    }
    if (!row.standard) continue;  // the test has none: the main menu chooses it
    EXPECT_EQ(row.standardMember.number(p), *row.standard) << row.caption;
    EXPECT_EQ(row.menuMember.number(p), *row.standard) << row.caption;
    EXPECT_EQ(standardText(row), valueText(row, row.menuMember.number(p))) << row.caption;
  }
}

TEST(ParameterTable, CommandFieldsReachTheMenuAndTheRun) {
  Started s;
  Program& p = s.p;
  double value = 1;
  for (const RunParameter& row : runParameters())
    if (row.commandField) p.cmd.*row.commandField = ++value;
  commandToMenu(p);
  commandToRun(p);
  value = 1;
  for (const RunParameter& row : runParameters()) {
    if (!row.commandField) continue;
    ++value;
    EXPECT_EQ(row.menuMember.number(p), value) << row.caption;
    EXPECT_EQ(row.runMember.number(p), value) << row.caption;
  }
}

TEST(ParameterTable, MenuValuesMakeACommandThatGivesThemBack) {
  Started s;
  Program& p = s.p;
  p.menutest = 3;
  p.menuv = 12.5;
  menuToCommand(p);
  EXPECT_EQ(p.cmd.Test, 3);
  EXPECT_EQ(p.cmd.v, 12.5);
  EXPECT_EQ(p.cmd.tdelta, p.stdtdelta);
  Started other;
  other.p.cmd = p.cmd;
  commandToMenu(other.p);
  for (const RunParameter& row : runParameters()) {
    if (!row.commandField) continue;
    EXPECT_EQ(row.menuMember.number(other.p), row.menuMember.number(p)) << row.caption;
  }
}

TEST(ParameterTable, MenuValuesReachTheRunExceptTheTest) {
  Started s;
  Program& p = s.p;
  p.test = 5;
  p.menutest = 3;
  for (const RunParameter& row : runParameters())
    if (row.runFromMenu && row.runMember && !row.menuMember.isText())
      row.menuMember.setNumber(p, 4);
  menuToRun(p);
  EXPECT_EQ(p.test, 5);  // the main menu's choice
  for (const RunParameter& row : runParameters()) {
    if (row.runFromMenu && row.runMember) {
      EXPECT_EQ(row.runMember.number(p), 4) << row.caption;
    }
  }
  EXPECT_EQ(p.star2, 4);
  EXPECT_EQ(p.endmax, 4);
}

// A 16-bit value that cannot hold its field keeps its value and raises error 6, after every
// other field was copied.
TEST(ParameterTable, AnOverflowingWholeNumberIsRaisedAfterTheOtherCopies) {
  Started s;
  Program& p = s.p;
  p.menutest = 2;
  p.cmd.Test = 40000;
  p.cmd.ec = 0.5;
  p.cmd.tdelta = 60;
  try {
    commandToMenu(p);
    FAIL() << "no error raised";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), errOverflow);
  }
  EXPECT_EQ(p.menutest, 2);
  EXPECT_EQ(p.menuec, 0.5);
  EXPECT_EQ(p.menutdelta, 60);
}

TEST(ParameterTable, StoringAMenuValueSetsTheCommandAndThePlanetsRunValue) {
  Started s;
  Program& p = s.p;
  storeMenuValue(p, *parameterOfOption("dt"), 25);
  EXPECT_EQ(p.menutdelta, 25);
  EXPECT_EQ(p.cmd.tdelta, 25);
  EXPECT_EQ(p.tdelta, 0);  // set by the next run
  storeMenuValue(p, *parameterOfOption("test"), 2.5);
  EXPECT_EQ(p.menutest, 2);  // halves to even
  EXPECT_EQ(p.cmd.Test, 2);
  storeMenuValue(p, *parameterOfOption("planet"), 3);
  EXPECT_EQ(p.menuplanet, 3);
  EXPECT_EQ(p.star2, 3);
}

TEST(ParameterTable, UnusableValues) {
  const struct {
    const char* option;
    double value;
    bool stored;  // for a stored command, whose snapshot holds 16-bit conditions
    bool refused;
  } cases[] = {
      {"dt", 100, false, false},    {"dt", 0, false, true},
      {"dt", -100, false, true},    {"dt", 1e39, false, true},
      {"dt", 1e-300, false, true},  {"c", 0, false, false},
      {"c", -3e5, false, false},    {"c", 4e38, false, true},
      {"ecc", 0.99, false, false},  {"ecc", -0.5, false, false},
      {"ecc", 1, false, true},      {"ecc", -1, false, true},
      {"v", 40000, false, false},   {"v", 1e300, false, false},
      {"phi", 4e38, false, true},   {"disp", 0.5, false, true},
      {"disp", 0.51, false, false}, {"disp", -1e9, false, false},
      {"disp", 0, false, false},    {"disp", 40000, false, false},
      {"disp", 40000, true, true},  {"disp", 3e9, false, true},
      {"save", 0.3, false, true},   {"save", 40000, true, true},
      {"save", -5, true, false},    {"end", -1, false, false},
      {"end", -2, false, true},     {"end", 2.5, false, true},
      {"end", 32767, false, false}, {"end", 32768, false, true},
      {"test", 0, false, true},     {"test", 7, false, false},
      {"test", 8, false, true},     {"subtest", 35, false, false},
      {"subtest", 36, false, true}, {"subtest", 1.5, false, true},
      {"planet", 10, false, false}, {"planet", 11, false, true},
      {"planet", -1, false, true},  {"print-lines", 5, false, false},
  };
  for (const auto& c : cases) {
    const RunParameter* row = parameterOfOption(c.option);
    ASSERT_NE(row, nullptr) << c.option;
    const std::string why = unusableReason(*row, c.value, c.stored);
    EXPECT_EQ(!why.empty(), c.refused)
        << c.option << " " << c.value << (c.stored ? " stored" : "") << ": " << why;
  }
  // The menu's refusals come first, with the menu's own words.
  EXPECT_EQ(unusableReason(*parameterOfOption("disp"), 0.3, false),
            menuRefusal(*parameterOfOption("disp"), 0.3));
  EXPECT_EQ(storageWarning(*parameterOfOption("v"), 10), "");
  EXPECT_NE(storageWarning(*parameterOfOption("v"), 10.5).find("hold 10 for 10.5"),
            std::string::npos);
  EXPECT_EQ(storageWarning(*parameterOfOption("c"), 10.5), "");
}

}  // namespace
}  // namespace travek5
