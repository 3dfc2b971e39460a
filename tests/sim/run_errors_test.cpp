// SPDX-License-Identifier: GPL-3.0-or-later
// Runs that meet bad input end with a run-time error message instead of a crash: the files
// are closed, what was written stays, and the next run works.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "sim/run.h"
#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::readFile;
using testing::shippedEphemeris;
using testing::startedProgram;
using testing::TempFolder;
using testing::writeFile;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The shipped ephemeris with one change, written into the folder.
void damagedEphemeris(const TempFolder& folder,
                      const std::function<std::string(const std::string&)>& edit) {
  writeFile(folder.file("EPHEM7.DB"), edit(readFile(shippedEphemeris())));
}

struct BadRun {
  const char* name;
  int test;
  std::function<void(const TempFolder&, Program&)> prepare;
  int error;
};

const BadRun kBadRuns[] = {
    {"MissingEphemeris", 3, [](const TempFolder&, Program&) {}, 53},
    {"TruncatedGroup", 3,
     [](const TempFolder& f, Program&) {
       damagedEphemeris(f, [](const std::string& t) { return t.substr(0, t.find("-151089859")); });
     },
     62},
    {"BodyNumber11", 3,
     [](const TempFolder& f, Program&) {
       damagedEphemeris(
           f, [](const std::string& t) { return t + "11, 0, 0\r\n11, 1, 2, 3, 4, 5, 6\r\n"; });
     },
     9},
    {"TextInsteadOfNumber", 3,
     [](const TempFolder& f, Program&) {
       damagedEphemeris(
           f, [](const std::string& t) { return replaced(t, "48.453748801367524", "fast"); });
     },
     13},
    {"TwoBodiesAtOnePoint", 3,
     [](const TempFolder& f, Program&) {
       // Venus placed exactly where Mercury is.
       damagedEphemeris(f, [](const std::string& t) {
         return replaced(t, "2, 90992820.05357406, -59555784.1251776, -6063428.983022291",
                         "2, 53445366.16713948, -17681854.632251877, -6353413.211675176");
       });
     },
     11},
    {"MissingDirectory", 3,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.dirname = f.dir() + "nowhere/";
       FILENAMES(p);
     },
     76},
    {"MissingDirectoryAtLogHeader", 1,
     [](const TempFolder& f, Program& p) {
       p.menuplanet = 10;  // the galaxy: no ephemeris is read, the log is the first file
       p.dirname = f.dir() + "nowhere/";
       FILENAMES(p);
     },
     76},
    {"TimeStepZero", 3,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menutdelta = 0;
     },
     11},
    // Values with which a run would never end are refused before the run starts.
    {"NegativeTimeStep", 3,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menutdelta = -100;
     },
     5},
    {"EndConditionBelowMinusOne", 1,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menuplanet = 1;
       p.menuend = -5;
     },
     5},
    {"EndConditionNotWhole", 1,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menuplanet = 1;
       p.menuend = 2.5;
     },
     5},
    {"SaveConditionRoundingToZero", 1,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menuplanet = 1;
       p.menusavecond = 0.3;
     },
     11},
    {"DisplayConditionRoundingToZero", 3,
     [](const TempFolder& f, Program& p) {
       copyShippedEphemeris(f);
       p.menudispcond = 0.5;  // rounds to 0 (halves to even)
     },
     11},
};

class RunErrors : public ::testing::TestWithParam<BadRun> {};

TEST_P(RunErrors, EndTheRunWithAMessageAndLeaveTheProgramUsable) {
  const BadRun& bad = GetParam();
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), bad.test);
  bad.prepare(folder, *p);
  MAIN(*p);

  EXPECT_EQ(p->runErrorNumber, bad.error) << p->runErrorMessage;
  ASSERT_EQ(tk.messages.size(), 1u);
  const std::string prefix = "Run-time error " + std::to_string(bad.error) + ": ";
  EXPECT_EQ(tk.messages[0].compare(0, prefix.size(), prefix), 0) << tk.messages[0];
  EXPECT_EQ(p->runErrorMessage, tk.messages[0]);
  for (int slot = 1; slot <= FileSlots::kSlots; ++slot) EXPECT_FALSE(p->files.isOpen(slot)) << slot;

  // A following run with good input works and clears the outcome.
  SETSTANDARD(*p);
  ASSERT_TRUE(copyShippedEphemeris(folder));
  p->test = 1;
  p->menuplanet = 1;
  p->menuend = 0;
  MAIN(*p);
  EXPECT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  EXPECT_EQ(p->runErrorMessage, "");
  EXPECT_EQ(tk.messages.size(), 1u);
  EXPECT_EQ(p->tcnt, 1);
}

INSTANTIATE_TEST_SUITE_P(BadInput, RunErrors, ::testing::ValuesIn(kBadRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused menu value names its line and value, and the run writes nothing at all.
TEST(RunErrorsKeepTheirFiles, ARunThatCouldNeverEndWritesNothing) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 1);
  p->menuplanet = 1;
  p->menutdelta = -100;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 5);
  for (const char* part : {"time step -100 s", "line 4", "never"})
    EXPECT_NE(p->runErrorMessage.find(part), std::string::npos)
        << "expected '" << part << "' in: " << p->runErrorMessage;
  EXPECT_EQ(p->tcnt, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.file("TRAVEK5X.TX0")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("stopi.txt")));
}

// A speed of gravity slower than the run's bodies need has no retarded positions: the run
// would overflow (at the start, or days into it). It is refused before anything is written,
// naming the bound; just above the bound the run goes (test 1 with Mercury: 58.976 km/s, its
// speed at perihelion).
TEST(RunErrorsKeepTheirFiles, SlowGravityIsRefusedBeforeTheRun) {
  const struct {
    double c;
    bool refused;
  } cases[] = {{1, true},   {30, true},  {50, true},      {58.97, true},
               {-50, true}, {59, false}, {300000, false}, {0, false}};
  for (const auto& k : cases) {
    TempFolder folder;
    ASSERT_TRUE(copyShippedEphemeris(folder));
    ScriptedToolkit tk;
    auto p = startedProgram(tk, folder.dir(), 1);
    p->menuplanet = 1;
    p->menuc = k.c;
    p->menuend = 1;
    MAIN(*p);
    if (!k.refused) {
      EXPECT_EQ(p->runErrorNumber, 0) << "c " << k.c << ": " << p->runErrorMessage;
      EXPECT_EQ(p->endc[1], 1) << "c " << k.c;
      continue;
    }
    EXPECT_EQ(p->runErrorNumber, 5) << "c " << k.c << ": " << p->runErrorMessage;
    EXPECT_NE(p->runErrorMessage.find("not above 58.976 km/s"), std::string::npos)
        << p->runErrorMessage;
    EXPECT_EQ(p->tcnt, 0) << "c " << k.c;
    EXPECT_FALSE(std::filesystem::exists(folder.file("TRAVEK5X.TX0"))) << "c " << k.c;
  }
}

// A run-time error during the steps names the step, the simulated time, the body and the run's
// file.
TEST(RunErrorsKeepTheirFiles, AnErrorInTheStepsNamesStepTimeBodyAndFile) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 1);
  p->menuplanet = 1;
  p->menuend = 3;
  p->menudispcond = 100;
  // At the refresh after step 500 planet 1's sums go beyond every number.
  tk.onYield = [&](long) {
    if (p->tcnt >= 500) p->wsumx[1] = std::numeric_limits<double>::infinity();
  };
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 6) << p->runErrorMessage;
  for (const std::string& part :
       {std::string(" at step 501 "), std::string("simulated time 50100 s"),
        std::string("body 1: its position is no longer a finite number"),
        "run log " + folder.file("TRAVEK5X.TX0")})
    EXPECT_NE(p->runErrorMessage.find(part), std::string::npos)
        << "expected '" << part << "' in: " << p->runErrorMessage;
}

TEST(RunErrorsKeepTheirFiles, LinesWrittenBeforeTheErrorStay) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 1);
  p->menuplanet = 1;
  p->menusavecond = 0.3;
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 11);
  // Header, first perihelion and the first aphelion, whose revolution record failed.
  const auto lines = crlfLines(readFile(folder.file("TRAVEK5X.TX0")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 4), "\"p\",");
  EXPECT_EQ(lines[2].substr(0, 4), "\"a\",");
  EXPECT_EQ(p->endc[1], 0);
}

}  // namespace
}  // namespace travek5
