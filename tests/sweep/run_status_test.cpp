// SPDX-License-Identifier: GPL-3.0-or-later
// The status file of a sub test: its text read back, damaged texts refused, and what real
// executions leave in it (done, stopped by Ctrl-C, failed on a record file that cannot be
// written, killed: still running with the lock free, which sweep collect reports as killed).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "sim/run_status.h"
#include "sweep/sweep_support.h"

namespace travek5::testing {
namespace {

// Round trip: runStatusText turns a filled status into text and parseRunStatus must rebuild it in
// a default RunStatus, so a value that comes back can only have travelled through the text.
TEST(RunStatusText, ReadsBackWhatItWrites) {
  RunStatus s;
  s.state = RunStatusState::Failed;
  s.errorNumber = 75;
  // The quotes, the backslash and the newline each need an escape inside a JSON string, so writer
  // and parser must agree on escaping for this message to survive.
  s.errorMessage = "Run-time error 75: Path/File access error \"x\\y\"\n(OU7)";
  s.subtest = 7;
  s.revolutions = 12;
  s.end = 20;
  s.steps = 123456;
  s.simulatedSeconds = 12345600;
  // In doubles this sum is 0.30000000000000004, not 0.3. A writer that rounded to fewer digits
  // would give back 0.3 and fail the exact comparison below.
  s.wallSeconds = 0.1 + 0.2;
  s.pid = 4242;
  s.version = "0.1";
  s.updated = "2026-12-22T11:40:00Z";
  RunStatus back;
  std::string error;
  ASSERT_TRUE(parseRunStatus(runStatusText(s), back, error)) << error;
  EXPECT_EQ(back.state, s.state);
  EXPECT_EQ(back.errorNumber, 75);
  EXPECT_EQ(back.errorMessage, s.errorMessage);
  EXPECT_EQ(back.revolutions, 12);
  EXPECT_EQ(back.end, 20);
  EXPECT_EQ(back.steps, 123456);
  EXPECT_EQ(back.wallSeconds, s.wallSeconds) << "numbers must read back to the same double";
  EXPECT_EQ(back.pid, 4242);
  EXPECT_EQ(back.updated, s.updated);
}

TEST(RunStatusText, RefusesDamagedText) {
  RunStatus s;
  // The cases below edit the text of a default status, so they rely on its exact spelling. If the
  // writer's wording or spacing changes, find returns npos and replace throws std::out_of_range,
  // so the test fails instead of trying undamaged text.
  const std::string good = runStatusText(s);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"unknown state", replaced("\"running\"", "\"finished\"")},
      {"other format", replaced("travek5-status 1", "travek5-status 9")},
      {"number as text", replaced("\"steps\": 0", "\"steps\": \"0\"")},
      {"member missing", replaced("\"pid\": 0,", "")},
      {"text after the object", good + "x"},
      {"member twice", replaced("\"pid\": 0,", "\"pid\": 0, \"pid\": 1,")},
      {"bad escape", replaced("\"error_message\": \"\"", "\"error_message\": \"\\q\"")},
  };
  // Status and error are new for each case, so a message left by an earlier case cannot satisfy
  // the check that the refusal gives a reason.
  for (const auto& c : cases) {
    RunStatus back;
    std::string error;
    EXPECT_FALSE(parseRunStatus(c.text, back, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Drives the command-line program on sub test 7 and reads the status file it leaves. GoogleTest
// builds a new fixture for each test, so no test sees another's files, and both folders are
// removed when it ends.
class RunStatusCli : public ::testing::Test {
 protected:
  TempFolder work, scratch;
  std::string dir() const { return work.path().string() + "/"; }
  std::string statusPath() const { return dir() + "TRAVEK5X.ST7.json"; }
  CliResult run(const std::vector<std::string>& args) { return cli(args, scratch.path()); }
  // ASSERT needs a function returning void, and a failure leaves only this helper: the calling
  // test carries on with the failure recorded.
  void create(const std::string& end) {
    ASSERT_EQ(run({"create", "--subtest", "7", "--dir", dir(), "--end", end}).status, 0);
  }
  // Returns a value, so it can only use EXPECT: a failed read is recorded and the caller still
  // gets a status to compare.
  RunStatus status() const {
    RunStatus s;
    std::string error;
    EXPECT_EQ(readRunStatus(statusPath(), s, error), RunStatusRead::Read) << error;
    return s;
  }
  // Waits until the status file says running after at least one record and one revolution (the
  // first record is the start's aphelion, before body 1 has gone round once; a loaded machine
  // can leave a signal sent then to stop the run at 0 revolutions).
  void waitForRunning() const {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
      RunStatus s;
      std::string error;
      std::error_code ec;
      // The order matters: the size is asked for last, and file_size returns the largest unsigned
      // value on an error, which would pass as greater than 0 without the check of ec after it.
      if (readRunStatus(statusPath(), s, error) == RunStatusRead::Read &&
          s.state == RunStatusState::Running && s.revolutions > 0 &&
          fs::file_size(dir() + "TRAVEK5X.OU7", ec) > 0 && !ec)
        return;
      ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
          << "the run never said it was running";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(RunStatusCli, DoneRunGivesItsCountsAndVersion) {
  create("3");
  const CliResult r = run({"exec", "--subtest", "7", "--dir", dir()});
  ASSERT_EQ(r.status, 0) << r.err;
  const RunStatus s = status();
  EXPECT_EQ(s.state, RunStatusState::Done);
  EXPECT_EQ(s.revolutions, 3);
  EXPECT_EQ(s.end, 3);
  EXPECT_GT(s.steps, 0);
  // Holds exactly because both sides are whole numbers: 1000 steps, for instance, must give 50000
  // s.
  EXPECT_EQ(s.simulatedSeconds, s.steps * 50) << "the preset's time step is 50 s";
  EXPECT_FALSE(s.version.empty());
  EXPECT_EQ(s.errorNumber, 0);
  // Another sub test in the same folder has a status file of its own.
  ASSERT_EQ(run({"create", "--subtest", "13", "--dir", dir(), "--end", "1"}).status, 0);
  ASSERT_EQ(run({"exec", "--subtest", "13", "--dir", dir()}).status, 0);
  // The last letter of the name tells the sub tests apart: 13 gives D, its hexadecimal digit,
  // where sub test 7 gives 7.
  EXPECT_TRUE(fs::exists(dir() + "TRAVEK5X.STD.json"));
  // The second run ends after 1 revolution, so a shared status file would now say 1 instead of 3.
  EXPECT_EQ(status().revolutions, 3) << "sub test 13 wrote into sub test 7's status";
}

TEST_F(RunStatusCli, CtrlCLeavesStopped) {
  // An end this far off keeps the run going until the signal arrives; the bounds on the
  // revolutions below confirm that it was cut short.
  create("30000");
  CliProcess exec({"exec", "--subtest", "7", "--dir", dir()}, scratch.path());
  waitForRunning();
  ::kill(exec.pid(), SIGINT);
  const CliResult r = exec.wait();
  ASSERT_EQ(r.status, 0) << r.err;
  const RunStatus s = status();
  EXPECT_EQ(s.state, RunStatusState::Stopped);
  EXPECT_GT(s.revolutions, 0);
  EXPECT_LT(s.revolutions, 30000);
}

TEST_F(RunStatusCli, RecordFileThatCannotBeWrittenLeavesFailed) {
  create("3");
  const std::string records = dir() + "TRAVEK5X.OU7";
  if (::geteuid() == 0) {
    // Root writes into read-only files: a folder in the record file's place fails the same way.
    fs::create_directory(records);
  } else {
    // The file must exist before its mode can be set to read-only. The folder itself stays
    // writable, so the failed run can still store its status.
    writeText(records, "");
    ::chmod(records.c_str(), 0444);
  }
  const CliResult r = run({"exec", "--subtest", "7", "--dir", dir()});
  EXPECT_EQ(r.status, 1) << r.err;
  const RunStatus s = status();
  EXPECT_EQ(s.state, RunStatusState::Failed);
  EXPECT_NE(s.errorNumber, 0);
  // The number may depend on which obstacle was set up, so only agreement is required: error
  // number 75 needs "Run-time error 75" in the message.
  EXPECT_NE(s.errorMessage.find("Run-time error " + std::to_string(s.errorNumber)),
            std::string::npos)
      << s.errorMessage;
}

TEST_F(RunStatusCli, KilledRunStaysRunningAndCollectSaysKilled) {
  const std::string sweep = work.path().string() + "/sweep";
  // Emitting job lines prepares the point's folder without running it, so the test can start that
  // run itself and knows which process to kill.
  ASSERT_EQ(run({"sweep", "--out", sweep, "--end", "30000", "--emit", "parallel"}).status, 0);
  const std::string point = sweep + "/p001/";
  CliProcess exec({"exec", "--subtest", "7", "--dir", point}, scratch.path());
  const auto started = std::chrono::steady_clock::now();
  RunStatus s;
  std::string error;
  while (readRunStatus(point + "TRAVEK5X.ST7.json", s, error) != RunStatusRead::Read) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(exec.pid(), SIGKILL);
  // Waiting makes sure the process has ended, and its lock with it, before collect looks. A lock
  // still held would make the point count as running.
  exec.wait();
  ASSERT_EQ(readRunStatus(point + "TRAVEK5X.ST7.json", s, error), RunStatusRead::Read) << error;
  // SIGKILL cannot be caught, so the program has no chance to write a final state.
  EXPECT_EQ(s.state, RunStatusState::Running);
  ASSERT_EQ(run({"sweep", "collect", sweep}).status, 0);
  const auto rows = readSummary(sweep + "/summary.csv");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("status"), "killed") << rows[0].at("message");
}

// The progress lines: a resumed run starts from its snapshot's revolutions and years, the speed
// factor and the ETA come from the run's own measurement (never "factor 0"), a line at most
// once a second, none with --quiet.
TEST_F(RunStatusCli, ProgressCountsFromTheSnapshotWithAnEta) {
  create("30000");
  {
    CliProcess first({"exec", "--subtest", "7", "--dir", dir()}, scratch.path());
    waitForRunning();
    // Lets the run get further past its first revolution, so the resumed count is clearly not that
    // of a fresh start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(first.pid(), SIGINT);
    ASSERT_EQ(first.wait().status, 0);
  }
  const RunStatus snapshot = status();
  ASSERT_EQ(snapshot.state, RunStatusState::Stopped);
  ASSERT_GT(snapshot.revolutions, 0);

  CliProcess again({"exec", "--subtest", "7", "--dir", dir()}, scratch.path());
  const auto started = std::chrono::steady_clock::now();
  // Long enough for at least two progress lines at one a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  ::kill(again.pid(), SIGINT);
  const CliResult r = again.wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> progress;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("rev ", 0) == 0) progress.push_back(line);
  ASSERT_GE(progress.size(), 2u) << r.err;
  char first[64];
  std::snprintf(first, sizeof first, "rev %.0f/30000  years ", snapshot.revolutions);
  // rfind with position 0 can match only at the start, so this is a prefix test. A snapshot at 41
  // revolutions must give "rev 41/30000  years " first.
  EXPECT_EQ(progress[0].rfind(first, 0), 0u)
      << progress[0] << "\nexpected it to start with " << first;
  EXPECT_EQ(progress[0].find("years 0.000"), std::string::npos) << progress[0];
  // Lines a second apart number at most the whole seconds plus one; the second extra line is
  // slack. A measured 2.4 s allows 4.
  EXPECT_LE(progress.size(), static_cast<size_t>(seconds) + 2) << "more than a line a second";
  for (const std::string& line : progress) {
    // The blank after the 0 matters: "factor 0.5 " is allowed, a bare 0 is not.
    EXPECT_EQ(line.find("factor 0 "), std::string::npos) << line;
    // The loop variable refers to the vector's own elements, so comparing addresses singles out
    // the first line, which need not show a factor or an ETA yet.
    if (&line != progress.data()) {
      EXPECT_NE(line.find("  factor "), std::string::npos) << line;
      EXPECT_NE(line.find("  ETA "), std::string::npos) << line;  // hours under sanitizers
    }
  }

  CliProcess quiet({"exec", "--subtest", "7", "--dir", dir(), "--quiet"}, scratch.path());
  // Longer than the one-second spacing, so a progress line would have been due.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(quiet.pid(), SIGINT);
  const CliResult q = quiet.wait();
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.err.find("rev "), std::string::npos) << q.err;
  EXPECT_NE(q.out.find("stopped: exec again"), std::string::npos) << q.out;
}

}  // namespace
}  // namespace travek5::testing
