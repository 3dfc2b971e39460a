// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/convert.h"
#include "platform/numtext.h"

namespace travek5 {
namespace {

struct DoubleCase {
  double v;
  const char* plainText;
  const char* strText;
};
struct SingleCase {
  float v;
  const char* plainText;
  const char* strText;
};

template <size_t N>
void expectForms(const DoubleCase (&cases)[N]) {
  for (const auto& c : cases) {
    EXPECT_EQ(plain(c.v), c.plainText) << c.plainText;
    EXPECT_EQ(Str(c.v), c.strText) << c.plainText;
  }
}
template <size_t N>
void expectForms(const SingleCase (&cases)[N]) {
  for (const auto& c : cases) {
    EXPECT_EQ(plainSingle(c.v), c.plainText) << c.plainText;
    EXPECT_EQ(StrSingle(c.v), c.strText) << c.plainText;
  }
}

TEST(PlatformNumberText, DoubleForms) {
  const DoubleCase cases[] = {
      {1.0 / 3.0, "0.333333333333333", " .333333333333333"},
      {0.2056317524914, "0.2056317524914", " .2056317524914"},
      {300000, "300000", " 300000"},
      {-1, "-1", "-1"},
      {1000, "1000", " 1000"},
      {962884800, "962884800", " 962884800"},
      {123.456789012345, "123.456789012345", " 123.456789012345"},
      {-123.456789012345, "-123.456789012345", "-123.456789012345"},
      {1e15, "1E+15", " 1E+15"},
      {1.5e15, "1.5E+15", " 1.5E+15"},
      {999999999999999, "999999999999999", " 999999999999999"},
      {999999999999999.9, "1E+15", " 1E+15"},  // judged after rounding to 15 digits
      {123456789012345678.0, "1.23456789012346E+17", " 1.23456789012346E+17"},
      {1e14, "100000000000000", " 100000000000000"},
      {0.0001, "0.0001", " .0001"},
      {0.00009999999999999999, "0.0001", " .0001"},
      {0.00012345, "0.00012345", " .00012345"},
      {1e-5, "1E-05", " 1E-05"},
      {1.2345e-5, "1.2345E-05", " 1.2345E-05"},
      {-2.5e-7, "-2.5E-07", "-2.5E-07"},
      {1e100, "1E+100", " 1E+100"},
      {-1e-300, "-1E-300", "-1E-300"},
      {0, "0", " 0"},
      {-0.0, "0", " 0"},
      {0.5, "0.5", " .5"},
      {-0.5, "-0.5", "-.5"},
      {100, "100", " 100"},
      {2.5, "2.5", " 2.5"},
      {0.1 + 0.2, "0.3", " .3"},
      {1.0 - 1e-16, "1", " 1"},
      {6.28318530717958, "6.28318530717958", " 6.28318530717958"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308", " 1.79769313486232E+308"},
  };
  expectForms(cases);
}

TEST(PlatformNumberText, SingleForms) {
  const SingleCase cases[] = {
      {CSng(0.1), "0.1", " .1"},
      {12345678.0f, "12345680", " 12345680"},
      {1.5e15f, "1.5E+15", " 1.5E+15"},
      {1.5f, "1.5", " 1.5"},
      {1e7f, "10000000", " 10000000"},
      {9999999.0f, "9999999", " 9999999"},
      {3.14159265f, "3.141593", " 3.141593"},
      {1e-5f, "1E-05", " 1E-05"},
      {-0.25f, "-0.25", "-.25"},
      {0.0f, "0", " 0"},
  };
  expectForms(cases);
}

// Integral values take a shorter way than other values; at the edges of that way (the last
// value below 10^digits, the first one at or above it) the texts follow the rounding to the
// significant digits as for any other value.
TEST(PlatformNumberText, IntegralValuesAtTheEdgesOfTheDigits) {
  const DoubleCase doubles[] = {
      {1, "1", " 1"},
      {9, "9", " 9"},
      {10, "10", " 10"},
      {-2026, "-2026", "-2026"},
      {86400, "86400", " 86400"},
      {-999999999999999, "-999999999999999", "-999999999999999"},
      {1e15 + 2, "1E+15", " 1E+15"},
      {9007199254740992.0, "9.00719925474099E+15", " 9.00719925474099E+15"},
      {123456789012345.0, "123456789012345", " 123456789012345"},
      {123456789012345.5, "123456789012346", " 123456789012346"},
  };
  for (const auto& c : doubles) {
    EXPECT_EQ(plain(c.v), c.plainText) << c.plainText;
    EXPECT_EQ(Str(c.v), c.strText) << c.plainText;
  }
  const struct {
    float v;
    const char* plainText;
  } singles[] = {
      {-9999999.0f, "-9999999"},
      {10000001.0f, "10000000"},
      {16777216.0f, "16777220"},
      {1234567.0f, "1234567"},
  };
  for (const auto& c : singles) EXPECT_EQ(plainSingle(c.v), c.plainText) << c.plainText;
}

// Values that are not integral are rounded to their significant digits in whole-number
// arithmetic where that is exact (normal magnitudes from 10^(digits - 20) to below 10^digits)
// and by the library's correctly rounded conversion elsewhere. The edges of that range, exact
// ties (rounded to the even digit), and roundings that carry into the next power of ten.
TEST(PlatformNumberText, RoundingToTheSignificantDigits) {
  const DoubleCase doubles[] = {
      {12345678901234.25, "12345678901234.2", " 12345678901234.2"},  // tie: to even
      {12345678901234.75, "12345678901234.8", " 12345678901234.8"},
      {-12345678901234.25, "-12345678901234.2", "-12345678901234.2"},
      {1.25, "1.25", " 1.25"},
      {0.0000152587890625, "1.52587890625E-05", " 1.52587890625E-05"},  // 2^-16, exact
      {1.00000000000001e-5, "1.00000000000001E-05", " 1.00000000000001E-05"},
      {9.99999999999999e-5, "9.99999999999999E-05", " 9.99999999999999E-05"},
      {9.9999999999999964, "10", " 10"},  // carries into the next power of ten
      {0.099999999999999992, "0.1", " .1"},
      {99999999999999.984, "100000000000000", " 100000000000000"},
      {0.30000000000000004, "0.3", " .3"},
      {1.0 / 7, "0.142857142857143", " .142857142857143"},
      {2.0 / 3, "0.666666666666667", " .666666666666667"},
      {4503599627370495.5, "4.5035996273705E+15", " 4.5035996273705E+15"},
      {4.9406564584124654e-324, "4.94065645841247E-324", " 4.94065645841247E-324"},  // subnormal
      {2.2250738585072014e-308, "2.2250738585072E-308", " 2.2250738585072E-308"},
  };
  expectForms(doubles);
  const SingleCase singles[] = {
      {1234567.5f, "1234568", " 1234568"},  // ties: to even
      {1234568.5f, "1234568", " 1234568"},
      {8388607.5f, "8388608", " 8388608"},
      {9.99999905f, "9.999999", " 9.999999"},
      {0.99999994f, "0.9999999", " .9999999"},
      {999999.9375f, "999999.9", " 999999.9"},
      {0.000123456775f, "0.0001234568", " .0001234568"},
      {1.52587891e-05f, "1.525879E-05", " 1.525879E-05"},
      {9.99999982e-14f, "1E-13", " 1E-13"},
      {4.20389539e-45f, "4.203895E-45", " 4.203895E-45"},  // subnormal
  };
  expectForms(singles);
}

TEST(PlatformNumberText, NonFiniteValuesGiveReadableTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(plain(inf), "1.#INF");
  EXPECT_EQ(Str(inf), " 1.#INF");
  EXPECT_EQ(plain(-inf), "-1.#INF");
  EXPECT_EQ(plain(std::nan("")), "-1.#IND");
}

TEST(PlatformNumberText, BufferAndAppendFormsAgree) {
  char buf[kNumberTextMax];
  std::string text = "x=";
  appendStr(text, -2.5e-7);
  appendPlain(text, 0.5);
  appendStrSingle(text, 1.5f);
  appendPlainSingle(text, 12345678.0f);
  EXPECT_EQ(text, "x=-2.5E-070.5 1.512345680");
  EXPECT_EQ(std::string(buf, StrTo(buf, 0.5)), " .5");
  EXPECT_EQ(std::string(buf, plainTo(buf, -1.23456789012346e-300)), "-1.23456789012346E-300");
}

TEST(PlatformNumberText, PlainTextReadsBackToTheRoundedValue) {
  // 15 significant digits survive a round trip through Val for values of many magnitudes.
  for (double v = 1.2345678901234567e-12; std::fabs(v) < 1e20; v *= -7.3) {
    const double back = Val(plain(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << plain(v);
    EXPECT_EQ(Val(Str(v)), back) << Str(v);
  }
}

}  // namespace
}  // namespace travek5
