// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli as a user calls it: help texts, usage errors, a short run, a run-time error and
// Ctrl-C. Every run works in a temporary folder given with --dir.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::readFile;
using testing::TempFolder;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the program with the arguments; standard output and error are caught in files.
Outcome runCli(const std::vector<std::string>& args, const TempFolder& scratch,
               int interruptAfterMs = -1) {
  const std::string outPath = scratch.file("cli.out"), errPath = scratch.file("cli.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv = {TRAVEK5_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  Outcome o;
  if (posix_spawn(&pid, TRAVEK5_CLI, &actions, nullptr, raw.data(), environ) != 0) return o;
  posix_spawn_file_actions_destroy(&actions);
  if (interruptAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
    kill(pid, SIGINT);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = readFile(outPath);
  o.err = readFile(errPath);
  return o;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(work.ok());
    ASSERT_TRUE(copyShippedEphemeris(work));
  }
  TempFolder scratch, work;
};

TEST_F(Cli, HelpOfTheProgramAndOfEverySubcommand) {
  const Outcome general = runCli({"--help"}, scratch);
  EXPECT_EQ(general.status, 0);
  for (const char* sub : {"run", "create", "show", "exec", "records", "figure"}) {
    EXPECT_TRUE(contains(general.out, sub)) << sub;
    const Outcome help = runCli({sub, "--help"}, scratch);
    EXPECT_EQ(help.status, 0) << sub << ": " << help.err;
    EXPECT_FALSE(help.out.empty()) << sub;
  }
  EXPECT_TRUE(contains(runCli({"run", "--help"}, scratch).out, "--print-lines"));
  EXPECT_EQ(runCli({}, scratch).status, 2);
  EXPECT_EQ(runCli({"fly"}, scratch).status, 2);
}

TEST_F(Cli, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"run"},                                   // no test
      {"run", "--test", "8"},                    // not a simulation test
      {"run", "--test", "0"},                    //
      {"run", "--test", "2.5"},                  // not whole
      {"run", "--test", "1", "--planet", "11"},  // no such body
      {"run", "--test", "1", "--planet", "1.5"},
      {"run", "--test", "3", "--c", "fast"},  // not a number
      {"run", "--test", "3", "--subtest", "36"},
      {"run", "--test", "3", "--database", "2"},
      {"run", "--test", "3", "--speed", "1"},  // unknown option
      {"run", "--test"},                       // missing value
  };
  for (const auto& args : bad) {
    const Outcome o = runCli(args, scratch);
    EXPECT_EQ(o.status, 2) << args.back() << ": " << o.err;
    EXPECT_FALSE(o.err.empty());
  }
}

TEST_F(Cli, TestThatNeedsAPlanetDoesNotStart) {
  const Outcome o = runCli({"run", "--test", "1", "--dir", work.dir()}, scratch);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(contains(o.err, "Select Planet 1 to 7")) << o.err;
}

TEST_F(Cli, ShortRunWritesItsLog) {
  const Outcome o =
      runCli({"run", "--test", "1", "--planet", "1", "--end", "0", "--dir", work.dir()}, scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  const auto lines = crlfLines(readFile(work.file("TRAVEK5X.TX0")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(contains(lines[0], "\"max cycle  0\"")) << lines[0];
  EXPECT_TRUE(contains(o.err, "after 1 steps")) << o.err;
}

TEST_F(Cli, MenuValuesReachTheRun) {
  const Outcome o = runCli({"run",  "--test", "3",   "--end",     "0",     "--c",   "0",
                            "--dt", "50",     "--v", "10",        "--phi", "90",    "--disp",
                            "500",  "--save", "2",   "--subtest", "23",    "--dir", work.dir()},
                           scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  // Sub test 23: the run log suffix is "N".
  const auto lines = crlfLines(readFile(work.file("TRAVEK5X.TXN")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "\"test  3\",\"subtest  23\",\"v  10\",\"phi 90\",\"max cycle  0\",\"save 2\","
            "\"disp  500\",\"dtime  50\",\"star2  0\",\"# stars  3\",\"c  0\"");
}

TEST_F(Cli, SecondDatabaseUsesItsOwnNames) {
  ASSERT_TRUE(copyShippedEphemeris(work, "EPHEM1.DB"));
  const Outcome o =
      runCli({"run", "--test", "3", "--end", "0", "--database", "1", "--dir", work.dir()}, scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(crlfLines(readFile(work.file("TRAVEK5Y.TX0"))).size(), 1u);
}

TEST_F(Cli, RunTimeErrorExitsWithOne) {
  // A working folder that cannot be created (its parent is a file): path not found.
  { std::ofstream(work.file("plain-file")) << "x"; }
  Outcome o = runCli(
      {"run", "--test", "3", "--end", "0", "--dir", work.file("plain-file") + "/sub"}, scratch);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(contains(o.err, "Run-time error 76")) << o.err;
  // A display condition that rounds to 0 divides by zero. Typed as an option it is refused
  // (exit 2); a command file can still hold one.
  { std::ofstream(work.file("TRAVEK5X.CM7")) << "7,14\r\n0,0,1,500,0\r\n0.4,1,0,1,0\r\n1\r\n"; }
  o = runCli({"exec", "--subtest", "7", "--dir", work.dir()}, scratch);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(contains(o.err, "Run-time error 11")) << o.err;
}

TEST_F(Cli, AMissingWorkingFolderIsCreatedWithTheEphemerides) {
  const std::string fresh = work.dir() + "new/experiment";
  const Outcome o = runCli({"run", "--test", "3", "--end", "0", "--dir", fresh}, scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(fresh + "/EPHEM7.DB"));
  EXPECT_TRUE(std::filesystem::exists(fresh + "/EPHEM1.DB"));
  EXPECT_EQ(crlfLines(readFile(fresh + "/TRAVEK5X.TX0")).size(), 1u);
}

TEST_F(Cli, CtrlCStopsTheRunAtTheNextRefresh) {
  const Outcome o = runCli(
      {"run", "--test", "1", "--planet", "1", "--disp", "100", "--dir", work.dir()}, scratch, 700);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(contains(o.err, "stopped after")) << o.err;
  EXPECT_TRUE(contains(o.err, "rev ")) << o.err;  // progress lines
}

// Every value a run cannot use is refused where it is typed: exit 2, a message naming the
// option, and no run (no log written).
TEST_F(Cli, UnusableOptionValuesAreRefusedNamingTheOption) {
  struct Case {
    const char* option;
    const char* value;
    const char* why;  // part of the message
  };
  const Case cases[] = {
      {"dt", "-100", "positive"},
      {"dt", "0", "positive"},
      {"dt", "1e400", "too large"},
      {"dt", "5e38", "4-byte real"},
      {"end", "-5", "-1 to 32767"},
      {"end", "2.5", "-1 to 32767"},
      {"end", "40000", "end condition"},
      {"disp", "0.4", "above 0.5"},
      {"disp", "0.5", "above 0.5"},
      {"disp", "3e9", "display"},
      {"save", "0.2", "above 0.5"},
      {"c", "0x10", "plain decimal"},
      {"c", "inf", "plain decimal"},
      {"c", "-inf", "plain decimal"},
      {"c", "nan", "plain decimal"},
      {"c", "1e39", "4-byte real"},
      // Slower than the bodies of test 3 need (Mercury's pull on Earth): the run would overflow.
      {"c", "50", "not above 225.81 km/s"},
      {"c", "1", "Usable: 0 (instantaneous gravity) or a speed above 225.81 km/s"},
      {"c", "0.001", "not above 225.81 km/s"},
      {"c", "-50", "not above 225.81 km/s"},
      {"dt", "1e-300", "at least 1.17549435E-38"},
      {"c", "1,5", "plain decimal"},
      {"c", "", "plain decimal"},
      {"phi", "1e39", "4-byte real"},
      {"v", "1e999", "too large"},
      {"ecc", "1", "closed orbit"},
      {"ecc", "-1", "closed orbit"},
      {"planet", "0x1", "plain decimal"},
      {"subtest", "1e1", ""},
      {"print-lines", "nan", "plain decimal"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run",   "--test", "3",       std::string("--") + c.option,
                                     c.value, "--dir",  work.dir()};
    if (std::string(c.option) != "end") args.insert(args.end(), {"--end", "0"});
    const Outcome o = runCli(args, scratch);
    const std::string what = std::string("--") + c.option + " " + c.value;
    if (std::string(c.option) == "subtest") {  // 1e1 is plain decimal for 10: accepted
      EXPECT_EQ(o.status, 0) << what << ": " << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 2) << what << ": " << o.err;
    EXPECT_TRUE(contains(o.err, std::string("option --") + c.option + ":"))
        << what << ": " << o.err;
    EXPECT_TRUE(contains(o.err, c.why)) << what << ": " << o.err;
    EXPECT_FALSE(std::filesystem::exists(work.file("TRAVEK5X.TX0"))) << what;
  }
}

// A drift speed that the records' 16-bit field cannot hold exactly is run as given, with a
// warning when records are written.
TEST_F(Cli, DriftSpeedsTheRecordsRoundAreWarnedAbout) {
  Outcome o = runCli({"run", "--test", "3", "--end", "0", "--v", "10.5", "--save", "1", "--subtest",
                      "5", "--dir", work.dir()},
                     scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(contains(o.err, "warning: option --v:")) << o.err;
  EXPECT_TRUE(contains(o.err, "hold 10 for 10.5")) << o.err;
  o = runCli({"run", "--test", "3", "--end", "0", "--v", "40000", "--save", "1", "--subtest", "6",
              "--dir", work.dir()},
             scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(contains(o.err, "40000 does not fit")) << o.err;
  // Without records the field does not matter.
  o = runCli({"run", "--test", "3", "--end", "0", "--v", "10.5", "--dir", work.dir()}, scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(contains(o.err, "warning")) << o.err;
}

// Every subcommand answers --help alike and reports a usage error alike: its name, the
// message, its usage line and the pointer to --help.
TEST_F(Cli, EverySubcommandReportsUsageErrorsTheSameWay) {
  for (const char* sub : {"run", "create", "show", "exec", "records", "figure"}) {
    const Outcome help = runCli({sub, "--help"}, scratch);
    EXPECT_EQ(help.status, 0) << sub;
    EXPECT_EQ(help.out.rfind(std::string("Usage: travek5-cli ") + sub, 0), 0u) << sub;
    const Outcome bad = runCli({sub, "--bogus", "1"}, scratch);
    EXPECT_EQ(bad.status, 2) << sub;
    EXPECT_EQ(bad.err.rfind(std::string("travek5-cli ") + sub + ": unknown option --bogus\n", 0),
              0u)
        << bad.err;
    EXPECT_TRUE(contains(bad.err, std::string("\nUsage: travek5-cli ") + sub)) << bad.err;
    EXPECT_TRUE(contains(bad.err, std::string("Try 'travek5-cli ") + sub + " --help'.")) << bad.err;
  }
}

}  // namespace
}  // namespace travek5
