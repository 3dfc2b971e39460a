// SPDX-License-Identifier: GPL-3.0-or-later
// The run text log of whole runs: a small log compared byte for byte with a reviewed fixture,
// the line formats, and logs that grow over several runs.
#include <gtest/gtest.h>

#include "sim/run.h"
#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::fields;
using testing::readFile;
using testing::startedProgram;
using testing::TempFolder;

// Test 1 with Mercury until its third full revolution: four aphelia and four perihelia.
std::unique_ptr<Program> mercuryRun(ScriptedToolkit& tk, const TempFolder& folder) {
  auto p = startedProgram(tk, folder.dir(), 1);
  p->menuplanet = 1;
  p->menuend = 3;
  return p;
}

TEST(RunLog, SmallLogMatchesReviewedFixture) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = mercuryRun(tk, folder);
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  const std::string log = readFile(folder.file("TRAVEK5X.TX0"));
  const std::string expected =
      readFile(std::string(TRAVEK5_TEST_DATA_DIR) + "/run_test1_mercury_end3.TX0");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(log, expected);
}

TEST(RunLog, LineFormats) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = mercuryRun(tk, folder);
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;

  const std::string log = readFile(folder.file("TRAVEK5X.TX0"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  const auto lines = crlfLines(log);
  ASSERT_EQ(lines.size(), 9u);  // header, p a p a p a p a
  EXPECT_EQ(lines[0],
            "\"test  1\",\"subtest  0\",\"v  0\",\"phi 0\",\"max cycle  3\",\"save 0\","
            "\"disp  1000\",\"dtime  100\",\"star2  1\",\"# stars  1\",\"c  300000\"");
  for (size_t k = 1; k < lines.size(); ++k) {
    const auto f = fields(lines[k]);
    const bool aphelionLine = k % 2 == 0;
    ASSERT_EQ(f.size(), aphelionLine ? 15u : 13u) << lines[k];
    EXPECT_EQ(f[0], aphelionLine ? "\"a\"" : "\"p\"");
    EXPECT_EQ(f[1], "1");
    // Revolutions: the first aphelion arms the counter, each later one counts.
    static const char* const kRevolutions[] = {"", "0", "0", "0", "1", "1", "2", "2", "3"};
    EXPECT_EQ(f[2], kRevolutions[k]) << lines[k];
    for (const std::string& item : f)
      EXPECT_EQ(item.find(' '), std::string::npos) << "numbers are written without blanks";
    // The year of every passage of the first revolutions: 1969 or 1970.
    const std::string& year = f[aphelionLine ? 11 : 9];
    EXPECT_TRUE(year == "1969" || year == "1970") << lines[k];
  }
}

TEST(RunLog, EachRunAppendsItsHeaderAfterTheLinesOfTheLastOne) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = mercuryRun(tk, folder);
  p->menuend = 0;  // one step: a header and nothing else
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  p->menuend = 3;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  const auto lines = crlfLines(readFile(folder.file("TRAVEK5X.TX0")));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_NE(lines[0].find("\"max cycle  0\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"max cycle  3\""), std::string::npos);
  // The second run starts afresh: its passages are those of a single run.
  TempFolder single;
  ASSERT_TRUE(copyShippedEphemeris(single));
  ScriptedToolkit tk2;
  auto q = mercuryRun(tk2, single);
  MAIN(*q);
  const auto alone = crlfLines(readFile(single.file("TRAVEK5X.TX0")));
  ASSERT_EQ(alone.size(), 9u);
  for (size_t k = 1; k < alone.size(); ++k) EXPECT_EQ(lines[k + 1], alone[k]);
}

TEST(RunLog, StandardHeaderFieldsAndSubtestSuffix) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 3);
  p->subtest = 12;
  FILENAMES(*p);
  p->menuend = 0;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  const auto lines = crlfLines(readFile(folder.file("TRAVEK5X.TXC")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "\"test  3\",\"subtest  12\",\"v  0\",\"phi 0\",\"max cycle  0\",\"save 0\","
            "\"disp  1000\",\"dtime  100\",\"star2  0\",\"# stars  3\",\"c  300000\"");
}

}  // namespace
}  // namespace travek5
