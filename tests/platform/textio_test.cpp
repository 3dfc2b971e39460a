// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/textio.h"
#include "support/error_of.h"

namespace travek5 {
namespace {

using testing::errorOf;

// Checks the text forms that numbers and strings take when written, printed and read back. The two
// line builders chain calls and are compared through str(), while an ItemReader consumes its data
// front to back, so the order of reads in each test matters. Failing reads go through errorOf,
// which gives the error code to compare.
TEST(PlatformWrittenLine, CommasQuotesAndPlainNumbers) {
  WrittenLine line;
  line.text("TRAVEK5X").number(0.5).number(-1).numberSingle(0.1f).text("").number(1e-5);
  EXPECT_EQ(line.str(), "\"TRAVEK5X\",0.5,-1,0.1,\"\",1E-05");
  EXPECT_EQ(WrittenLine().number(3).str(), "3");
  EXPECT_EQ(WrittenLine().str(), "");
}

TEST(PlatformPrintedLine, StrNumbersWithBlankAndDirectJoins) {
  PrintedLine line;
  // A number takes a sign column and a trailing blank, so 1 followed by " ecc" leaves two blanks,
  // while -2.5e-7 puts its minus directly against "max".
  line.text("i").number(1).text(" ecc").number(0.5).text(" max").number(-2.5e-7);
  EXPECT_EQ(line.str(), "i 1  ecc .5  max-2.5E-07 ");
  EXPECT_EQ(PrintedLine().numberSingle(1.5f).str(), " 1.5 ");
}

TEST(PlatformPrintedLine, NextZoneAlwaysMovesToTheFollowingZone) {
  // Zones are 14 columns wide. A line already at a boundary still advances a full zone: 14 goes to
  // 28.
  const struct {
    size_t before, after;
  } cases[] = {
      {0, 14}, {1, 14}, {13, 14}, {14, 28}, {15, 28}, {27, 28}, {28, 42},
  };
  for (const auto& c : cases) {
    PrintedLine line;
    line.text(std::string(c.before, 'x')).nextZone().text("a");
    EXPECT_EQ(line.str(), std::string(c.before, 'x') + std::string(c.after - c.before, ' ') + "a")
        << c.before;
  }
}

std::vector<std::string> allItems(ItemReader& r) {
  std::vector<std::string> items;
  while (!r.atEnd()) items.push_back(r.nextItem());
  return items;
}

TEST(PlatformItemReader, SeparatorsQuotesAndLineEnds) {
  // Two adjacent commas enclose an empty item, but a comma before a line end adds none: "1,\r\n2"
  // gives 1 and 2. Blanks survive only inside quotes.
  const struct {
    const char* data;
    std::vector<std::string> items;
  } cases[] = {
      {"1, 2.5 ,\"a,b\", x \r\n-3\n4\r5", {"1", "2.5", "a,b", "x", "-3", "4", "5"}},
      {"\"TRAVEK5X\",3,\"tag\"\r\n", {"TRAVEK5X", "3", "tag"}},
      {"a,,b", {"a", "", "b"}},
      {"1,\r\n2\r\n\r\n3", {"1", "2", "3"}},
      {"\t \"  padded \"  ,x", {"  padded ", "x"}},
      {"\"unterminated", {"unterminated"}},
      {"\"q\"junk,next", {"q", "next"}},
      {"", {}},
      {" \r\n\t\n", {}},
  };
  for (const auto& c : cases) {
    ItemReader r{std::string(c.data)};
    EXPECT_EQ(allItems(r), c.items) << c.data;
    EXPECT_EQ(errorOf([&] { r.nextItem(); }), errInputPastEnd) << c.data;
  }
}

TEST(PlatformItemReader, NumbersInEitherForm) {
  // The empty item between the commas reads as 0, "12abc" stops at 12, and D works as an exponent
  // letter, making 1D2 100.
  ItemReader r{std::string(" .5,-.5, 1E-05 ,0.25,\"7\",,12abc, 1D2\r\n")};
  const double expected[] = {0.5, -0.5, 1e-05, 0.25, 7, 0, 12, 100};
  for (double e : expected) EXPECT_EQ(r.nextNumber(), e);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(errorOf([&] { r.nextNumber(); }), errInputPastEnd);
}

TEST(PlatformItemReader, NumberErrors) {
  const struct {
    const char* data;
    int error;
  } cases[] = {
      {"abc", errTypeMismatch}, {"\"x\"", errTypeMismatch}, {"-", errTypeMismatch},
      {".", errTypeMismatch},   {"1E400", errOverflow},     {"", errInputPastEnd},
  };
  for (const auto& c : cases) {
    ItemReader r{std::string(c.data)};
    EXPECT_EQ(errorOf([&] { r.nextNumber(); }), c.error) << c.data;
  }
}

TEST(PlatformItemReader, Integers) {
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A failed read still
  // consumes its item: after 40000 overflows, the next call meets x.
  ItemReader r{std::string("2.5,3.5,-32768,40000,x")};
  EXPECT_EQ(r.nextInteger(), 2);
  EXPECT_EQ(r.nextInteger(), 4);
  EXPECT_EQ(r.nextInteger(), -32768);
  EXPECT_EQ(errorOf([&] { r.nextInteger(); }), errOverflow);
  EXPECT_EQ(errorOf([&] { r.nextInteger(); }), errTypeMismatch);
  EXPECT_TRUE(r.atEnd());
}

TEST(PlatformItemReader, DefaultReaderIsAtEnd) {
  ItemReader r;
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(errorOf([&] { r.nextItem(); }), errInputPastEnd);
}

}  // namespace
}  // namespace travek5
