// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "support/error_of.h"

namespace travek5 {
namespace {

// Checks text-to-number and number-to-number conversion, and the errors the conversions raise.
// Most tests run a table of inputs through one function and print the failing input. Where a
// conversion must fail, errorOf runs it in a lambda and gives back the error number, so refusals
// can be compared like ordinary results. The last two tests cover the error texts and fileStep,
// which turns a raised error into a stored number and lets the caller continue.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using testing::errorOf;

// A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.5000001 is no tie and
// gives 3. The range is judged after rounding: 32767.4 becomes 32767 and -32768.5 becomes -32768,
// and both still fit.
TEST(PlatformConvert, CIntRoundsHalvesToEven) {
  // clang-format off
  const struct { double in; int16_t out; } cases[] = {
      {2.5, 2},   {3.5, 4},       {-2.5, -2},      {-3.5, -4},       {0.5, 0},
      {1.5, 2},   {-0.5, 0},      {2.4999999, 2},  {2.5000001, 3},   {-7.7, -8},
      {32767.4, 32767}, {-32768.5, -32768}, {0, 0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.out) << c.in;
}

TEST(PlatformConvert, CLngRoundsHalvesToEven) {
  EXPECT_EQ(CLng(2.5), 2);
  EXPECT_EQ(CLng(-3.5), -4);
  EXPECT_EQ(CLng(2147483647.4), 2147483647);
  EXPECT_EQ(CLng(-2147483648.5), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(CLng(1e9 + 0.5), 1000000000);
}

TEST(PlatformConvert, IntegerOverflowIsError6) {
  // 32767.5 lies halfway between 32767 and 32768; the even one is 32768, one past the largest
  // int16_t, so it overflows although 32767.4 does not.
  for (double v : {32767.5, -32768.6, 40000.0, kInf, -kInf, kNaN})
    EXPECT_EQ(errorOf([&] { CInt(v); }), errOverflow) << v;
  for (double v : {2147483647.5, -2147483649.0, 1e300, kInf, kNaN})
    EXPECT_EQ(errorOf([&] { CLng(v); }), errOverflow) << v;
}

TEST(PlatformConvert, CSngRangeAndRounding) {
  EXPECT_EQ(CSng(0.1), 0.1f);
  EXPECT_EQ(CSng(-3.4e38), -3.4e38f);
  // The largest float must still pass, so the range check may not exclude its own bound.
  EXPECT_EQ(CSng(static_cast<double>(FLT_MAX)), FLT_MAX);
  for (double v : {1e39, -1e39, kInf, -kInf, kNaN})
    EXPECT_EQ(errorOf([&] { CSng(v); }), errOverflow) << v;
}

TEST(PlatformConvert, IntIsFloor) {
  EXPECT_EQ(Int(2.9), 2.0);
  // Rounds toward minus infinity, not toward zero: -2.5 gives -3, where truncation would give -2.
  EXPECT_EQ(Int(-2.5), -3.0);
  EXPECT_EQ(Int(-3.0), -3.0);
  EXPECT_EQ(Int(1e20), 1e20);
}

// Reading stops at the first character that cannot continue the number, and text without a leading
// number gives 0. D works as an exponent letter like E, and an exponent without digits is dropped,
// so "1E" and "1e+" both give 1.
TEST(PlatformConvert, ValReadsTheLeadingNumber) {
  // clang-format off
  const struct { const char* in; double out; } cases[] = {
      {"  12.5abc", 12.5}, {"abc", 0},      {"-.5", -0.5},     {"1E-05", 1e-05}, {"1E", 1},
      {".", 0},            {"", 0},         {"-", 0},          {"+7", 7},        {"\t-3e2x", -300},
      {"1D3", 1000},       {"2d-1", 0.2},   {"1e+", 1},        {"12,5", 12},     {"1.2.3", 1.2},
      {"0000001", 1},      {" .5", 0.5},    {"5.", 5},         {"E5", 0},        {"1", 1},
      {"0.1", 0.1},        {"123.456789012345", 123.456789012345},
      {"1E-400", 0},       {"-0", 0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Val(c.in), c.out) << '"' << c.in << '"';
  EXPECT_EQ(Val("1E400"), kInf);
  EXPECT_EQ(Val("-1E400"), -kInf);
  EXPECT_EQ(Val(std::string(200, '9')), 1e200);  // longer than any scratch buffer
  // The digits alone mean 1e-401, which is below the smallest double. The exponent must be
  // combined with them before converting: -401 + 350 = -51.
  EXPECT_EQ(Val("0." + std::string(400, '0') + "1E+350"), 1e-51);
}

TEST(PlatformConvert, ValNeverReadsPastTheText) {
  // A view into a larger text: the digits after the view must not be read.
  const std::string text = "12345";
  EXPECT_EQ(Val(std::string_view(text).substr(0, 2)), 12);
  // The view holds only "1E"; a parser that ran on to the 5 would return 100000.
  EXPECT_EQ(Val(std::string_view("1E5", 2)), 1);
  EXPECT_EQ(Val(std::string_view("-5", 1)), 0);
}

TEST(PlatformConvert, StartsWithNumber) {
  // clang-format off
  const struct { const char* in; bool out; } cases[] = {
      {"  .5", true}, {"-1x", true}, {".", false}, {"-x", false}, {"E5", false}, {"", false},
      {"  ", false},  {"7", true},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(startsWithNumber(c.in), c.out) << '"' << c.in << '"';
}

TEST(PlatformErrors, TextsAndMessages) {
  // clang-format off
  const struct { int n; const char* text; } cases[] = {
      {6, "Overflow"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_STREQ(errorText(c.n), c.text) << c.n;
  EXPECT_EQ(runtimeErrorMessage(RuntimeError(11)), "Run-time error 11: Division by zero");
  EXPECT_EQ(runtimeErrorMessage(RuntimeError(53, "/x/EPHEM7.DB")),
            "Run-time error 53: File not found (/x/EPHEM7.DB)");
  EXPECT_STREQ(RuntimeError(6).what(), "Run-time error 6: Overflow");
}

TEST(PlatformErrors, FileStepStoresTheNumberAndGoesOn) {
  int16_t fileerr = 0;
  int steps = 0;
  fileStep(fileerr, [&] {
    ++steps;
    raiseError(errFileNotFound);
  });
  EXPECT_EQ(fileerr, 53);
  fileStep(fileerr, [&] { ++steps; });
  EXPECT_EQ(fileerr, 53);  // a later success leaves the number
  fileStep(fileerr, [&] {
    ++steps;
    // 1e6 does not fit an int16_t, so the conversion itself raises error 6 and fileStep stores it
    // like a file error.
    CInt(1e6);
  });
  EXPECT_EQ(fileerr, 6);  // a later error overwrites it
  EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace travek5
