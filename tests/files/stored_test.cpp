// SPDX-License-Identifier: GPL-3.0-or-later
// Stored results that survive kills, failed writes, full disks and a second process: after
// every fault a later execution of the same command completes with revolution records equal,
// byte for byte, to those of a run in one go.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "files/files.h"
#include "files/files_support.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "support/as_nobody.h"
#include "ui/ui.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

constexpr int kSubtest = 7;  // Sun and Mercury

// The command of sub test 7: Sun and Mercury, `end` revolutions of `tdelta` s steps, a record
// and a snapshot at every aphelion, a display refresh every `dispcond` steps (-1: at every
// aphelion).
struct Command {
  int end = 6;
  double tdelta = 500;
  double dispcond = 997;
};

std::string commandText(const Command& c) {
  char text[160];
  std::snprintf(text, sizeof text, "7,14\r\n0,0,%d,%g,0\r\n%g,1,0.2056317524914,1,0\r\n1\r\n",
                c.end, c.tdelta, c.dispcond);
  return text;
}

struct Paths {
  std::string ou, db, tx, cm, lock;
};

Paths pathsOf(const std::string& dir) {
  TestProgram t(dir, kSubtest);
  return {trimmed(t.p.oupath), trimmed(t.p.dbpath), t.p.txpath, trimmed(t.p.cmpath), t.p.lockpath};
}

void prepareFolder(const TempFolder& dir, const Command& c) {
  fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
  writeText(pathsOf(dir.dir()).cm, commandText(c));
}

struct Outcome {
  int runError = 0;
  std::string message;
  double tcnt = 0, endc1 = 0;
  std::vector<std::string> messages;
};

// Main-menu choice 11 and Start in a freshly started program. `atYield` is called at every
// yield (a Stop click or a kill may come from there). The snapshots follow `snapshotInterval`
// (0: after every step that wrote a record, which the kills at the n-th snapshot count on).
Outcome execute(const std::string& dir, const std::function<void(Program&)>& atYield = {},
                double snapshotInterval = 0) {
  TestProgram t(dir, kSubtest);
  Program& p = t.p;
  p.snapshotInterval = snapshotInterval;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  if (atYield) t.tk.onYield = [&](long) { atYield(p); };
  ControlCommandStartClick(p);
  return {p.runErrorNumber, p.runErrorMessage, p.tcnt, p.endc[1], t.tk.messages};
}

// Stops the execution at the first yield at or after step `step`.
std::function<void(Program&)> stopAt(double step) {
  return [step, clicked = false](Program& p) mutable {
    if (!clicked && p.tcnt >= step) {
      clicked = true;
      DisplayStopCommandClick(p);
    }
  };
}

// What a child process reports: its exit code (or the signal that ended it) and the text it
// wrote to the pipe.
struct Child {
  int code = -1;
  int signal = 0;
  std::string text;
};

// Runs `body` in a child process; its return value becomes the exit code, whatever it writes
// with `say` the text. The child ends with _exit, so nothing of the test's own state is torn
// down there.
Child inChild(const std::function<int(const std::function<void(const std::string&)>& say)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const auto say = [&](const std::string& s) {
      [[maybe_unused]] ssize_t n = ::write(fds[1], s.data(), s.size());
    };
    const int code = body(say);
    ::_exit(code);
  }
  ::close(fds[1]);
  Child c;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    c.text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) c.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) c.signal = WTERMSIG(status);
  return c;
}

// Executes the command in a child process that first applies `setUp` (privileges, limits).
Child executeInChild(const std::string& dir, const std::function<void()>& setUp) {
  return inChild([&](const auto& say) {
    setUp();
    const Outcome o = execute(dir);
    say(o.message);
    return o.runError;
  });
}

std::vector<uint8_t> recordsOf(const std::string& dir) { return readBytes(pathsOf(dir).ou); }

// The records of the command executed in one go, in a folder of their own.
std::vector<uint8_t> oneGoRecords(const Command& c) {
  TempFolder once;
  prepareFolder(once, c);
  const Outcome o = execute(once.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_EQ(o.endc1, c.end);
  return recordsOf(once.dir());
}

// ---- failed writes ---------------------------------------------------------------------------

// A fault applied after a first part of the execution; the execution after it must end with a
// run-time error naming `names` (the file) and must not report success; once the fault is
// removed, the execution completes with the records of a run in one go.
struct Fault {
  const char* name;
  bool asNobody;                            // the faulted run needs permissions to bind
  std::function<void(const Paths&)> apply;  // in the test process
  std::function<void()> inChild;            // in the faulted process (limits)
  std::function<void(const Paths&)> remove;
  const char* names;  // "ou", "db" or "tx": the file named
  bool atStep;        // the message places the error by its step
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

rlim_t gLimit = RLIM_INFINITY;  // file-size limit of the faulted process
void limitFileSize() {
  std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  r.rlim_cur = gLimit;
  setrlimit(RLIMIT_FSIZE, &r);
}

const std::string& fileNamed(const Paths& paths, const std::string& which) {
  return which == "ou" ? paths.ou : which == "db" ? paths.db : paths.tx;
}

class FailedWrite : public ::testing::TestWithParam<Fault> {};

TEST_P(FailedWrite, EndsTheRunAndALaterExecutionCompletesLikeOneGo) {
  const Fault& f = GetParam();
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);

  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  const Outcome first = execute(dir.dir(), stopAt(20000));
  ASSERT_EQ(first.runError, 0) << first.message;
  ASSERT_LT(first.endc1, c.end);
  ASSERT_GT(recordsOf(dir.dir()).size(), 0u);

  if (f.asNobody) giveToNobody(dir.path());
  f.apply(paths);
  const Child faulted = executeInChild(dir.dir(), [&] {
    if (f.asNobody) becomeNobody();
    if (f.inChild) f.inChild();
  });
  f.remove(paths);

  EXPECT_NE(faulted.code, 0) << "the faulted run must not end as a success";
  EXPECT_EQ(faulted.signal, 0);
  const std::string& named = fileNamed(paths, f.names);
  EXPECT_NE(faulted.text.find(named), std::string::npos)
      << "expected the message to name " << named << ": " << faulted.text;
  if (f.atStep) {
    EXPECT_NE(faulted.text.find(" at step "), std::string::npos) << faulted.text;
  }
  // Records and snapshot agree: what the record file holds never runs past a lost result.
  EXPECT_EQ(readBytes(paths.ou).size() % kRecordBytes, 0u);

  const Outcome last = execute(dir.dir());
  EXPECT_EQ(last.runError, 0) << last.message;
  EXPECT_EQ(last.endc1, c.end);
  EXPECT_TRUE(recordsOf(dir.dir()) == reference) << "the records differ from a run in one go";
}

const auto kNoChange = [](const Paths&) {};

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedWrite,
    ::testing::Values(
        // A record file that cannot be written: refused before the first step.
        Fault{"ReadOnlyRecordFile", true,
              [](const Paths& p) {
                fs::permissions(
                    p.ou, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
              },
              nullptr,
              [](const Paths& p) {
                fs::permissions(p.ou, fs::perms::owner_read | fs::perms::owner_write,
                                fs::perm_options::add);
              },
              "ou", false},
        // A folder made read-only: the next snapshot cannot be created beside the old one.
        Fault{"ReadOnlyFolder", true,
              [](const Paths& p) {
                fs::permissions(fs::path(p.ou).parent_path(),
                                fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
              },
              nullptr,
              [](const Paths& p) {
                fs::permissions(fs::path(p.ou).parent_path(), fs::perms::owner_all);
              },
              "db", true},
        // A file-size limit below the snapshot's length: the snapshot fails part way, as on a
        // full disk, and the old one stays.
        Fault{"FileSizeLimitBelowTheSnapshot", false, [](const Paths&) { gLimit = 9000; },
              limitFileSize, kNoChange, "db", true},
        // A file-size limit just beyond the next run's log header: its first passage line is
        // cut short.
        Fault{"FileSizeLimitBelowTheLog", false,
              [](const Paths& p) {
                const std::string log = readText(p.tx);
                gLimit = log.size() + log.find("\r\n") + 2 + 10;
              },
              limitFileSize, kNoChange, "tx", true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A log line cut short by a failed write is never glued to the next run's header.
TEST(FailedWriteLog, ALaterRunStartsOnANewLine) {
  const Command c;
  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  ASSERT_EQ(execute(dir.dir(), stopAt(20000)).runError, 0);
  writeText(paths.tx, readText(paths.tx) + "\"a\",1,2,3");  // a passage line cut short
  ASSERT_EQ(execute(dir.dir()).runError, 0);
  const std::string log = readText(paths.tx);
  const size_t cut = log.find("\"a\",1,2,3");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(log.substr(cut + 9, 2), "\r\n") << "the next run's header is glued to the cut line";
  EXPECT_EQ(log.substr(cut + 11, 5), "\"test") << log.substr(cut, 60);
}

// A record file that ends in a torn record (a length that is no multiple of 188) is cut back
// to whole records before the execution goes on.
TEST(TornRecord, IsCutBackToWholeRecords) {
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);
  TempFolder dir;
  prepareFolder(dir, c);
  ASSERT_EQ(execute(dir.dir(), stopAt(20000)).runError, 0);
  const Paths paths = pathsOf(dir.dir());
  std::vector<uint8_t> torn = readBytes(paths.ou);
  torn.insert(torn.end(), 100, 0x5A);
  writeBytes(paths.ou, torn);
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == reference);
}

// The records of steps after the snapshot, from any older snapshot on, go: here the snapshot of
// the first record with every later record still in the file.
TEST(RecordsAfterTheSnapshot, AreDroppedForAnyOlderSnapshot) {
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);
  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  std::vector<uint8_t> firstSnapshot;
  const Outcome part = execute(dir.dir(), [&](Program& p) {
    if (firstSnapshot.empty() && p.recno == 1) firstSnapshot = readBytes(paths.db);
  });
  ASSERT_EQ(part.runError, 0);
  ASSERT_EQ(firstSnapshot.size(), 9142u);
  writeBytes(paths.db, firstSnapshot);  // the run went on past it, the snapshot did not
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == reference);
}

// ---- safe temporary files --------------------------------------------------------------------

// Symbolic links at the names of the sub test's files. One planted at the snapshot's former
// temporary name is neither followed nor removed. One at the snapshot's or the record file's
// own name is written through when this user made it (results kept elsewhere), and refused, its
// target untouched, when another user planted it.
struct PlantedLink {
  const char* name;
  const char* file;    // "db" or "ou"
  const char* suffix;  // appended to that file's name
  bool otherUser;
  int runError;          // of the execution
  bool written;          // the link's target receives the file (else it stays as it was)
  const char* contents;  // of the target at first (an empty one reads as no snapshot)
};
void PrintTo(const PlantedLink& l, std::ostream* os) { *os << l.name; }

class SafeTemporary : public ::testing::TestWithParam<PlantedLink> {};

TEST_P(SafeTemporary, LinksAreNeverFollowedIntoAnotherUsersFile) {
  const PlantedLink& l = GetParam();
  if (l.otherUser && !asRoot()) GTEST_SKIP() << "making a link of another user needs root";
  const Command c;
  TempFolder dir, elsewhere;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  const fs::path target = elsewhere.path() / "target";
  const std::string before = l.contents;
  writeText(target, before);
  const std::string& file = fileNamed(paths, l.file);
  const std::string link = file + l.suffix;
  fs::create_symlink(target, link);
  if (l.otherUser) {
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  }
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, l.runError) << o.message;
  if (l.runError != 0) {
    EXPECT_NE(o.message.find(file), std::string::npos) << o.message;
  }
  if (l.written) {
    EXPECT_GT(fs::file_size(target), 0u);
  } else {
    EXPECT_EQ(readText(target), before);
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  // No fresh file is left beside the snapshot.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Links, SafeTemporary,
    ::testing::Values(
        PlantedLink{"AtTheOldTemporaryName", "db", ".tmp", false, 0, false, "someone's"},
        PlantedLink{"AtTheOldTemporaryNameOfAnotherUser", "db", ".tmp", true, 0, false, "x"},
        PlantedLink{"AtTheSnapshotNameOfThisUser", "db", "", false, 0, true, ""},
        PlantedLink{"AtTheSnapshotNameOfAnotherUser", "db", "", true, 75, false, ""},
        PlantedLink{"AtTheRecordFileNameOfThisUser", "ou", "", false, 0, true, ""},
        PlantedLink{"AtTheRecordFileNameOfAnotherUser", "ou", "", true, 75, false, "someone's"}),
    [](const ::testing::TestParamInfo<PlantedLink>& info) { return std::string(info.param.name); });

// A command rewrite that fails part way (a file-size limit) leaves the old command whole.
TEST(SafeCommandFile, FailedRewriteKeepsTheOldCommand) {
  const Command c;
  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  const std::string before = readText(paths.cm);
  const Child child = inChild([&](const auto& say) {
    gLimit = 20;
    limitFileSize();
    TestProgram t(dir.dir(), kSubtest);
    READCOM(t.p);
    t.p.cmd.end = 123456789;
    WRITECOM(t.p);
    say(std::to_string(t.p.fileerr));
    return 0;
  });
  EXPECT_EQ(child.text, "61");
  EXPECT_EQ(readText(paths.cm), before);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// ---- plausible snapshots only ----------------------------------------------------------------

struct BadValue {
  const char* name;
  size_t offset;  // byte offset in the snapshot
  bool int16;     // a 16-bit integer, else a real
  double value;
};

void PrintTo(const BadValue& b, std::ostream* os) { *os << b.name; }

class DamagedSnapshot : public ::testing::TestWithParam<BadValue> {};

TEST_P(DamagedSnapshot, IsRefusedWithTheAdviceAndLeftUntouched) {
  const BadValue& bad = GetParam();
  const Command c;
  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  ASSERT_EQ(execute(dir.dir(), stopAt(20000)).runError, 0);
  std::vector<uint8_t> db = readBytes(paths.db);
  ASSERT_EQ(db.size(), 9142u);
  if (bad.int16) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(bad.value));
    db[bad.offset] = static_cast<uint8_t>(v & 0xFF);
    db[bad.offset + 1] = static_cast<uint8_t>(v >> 8);
  } else {
    std::memcpy(db.data() + bad.offset, &bad.value, 8);  // little-endian hosts only run CI
  }
  writeBytes(paths.db, db);
  const std::vector<uint8_t> records = readBytes(paths.ou);

  const Outcome o = execute(dir.dir());
  EXPECT_NE(o.runError, 0);
  EXPECT_EQ(o.tcnt, 0) << "a damaged snapshot must not be run";
  for (const std::string& part : {paths.db, std::string("move it away"), std::string("afresh")})
    EXPECT_NE(o.message.find(part), std::string::npos)
        << "expected '" << part << "' in: " << o.message;
  ASSERT_EQ(o.messages.size(), 1u);  // shown to the user
  EXPECT_EQ(o.messages[0], o.message);
  EXPECT_EQ(readBytes(paths.db), db);
  EXPECT_EQ(readBytes(paths.ou), records);

  // As the message says: with both files moved away the sub test starts afresh.
  fs::rename(paths.db, paths.db + ".damaged");
  fs::rename(paths.ou, paths.ou + ".old");
  const Outcome fresh = execute(dir.dir());
  EXPECT_EQ(fresh.runError, 0) << fresh.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == oneGoRecords(c));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kBlock0 = 166, kBlockBytes = 816;

INSTANTIATE_TEST_SUITE_P(
    BadValues, DamagedSnapshot,
    ::testing::Values(
        BadValue{"TimeStepZero", 22, false, 0.0}, BadValue{"TimeStepNegative", 22, false, -100.0},
        BadValue{"TimeStepNaN", 22, false, kNaN}, BadValue{"TimeStepInfinite", 22, false, kInf},
        BadValue{"NoPlanet", 12, true, 0}, BadValue{"MoreBodiesThanSlots", 12, true, 11},
        BadValue{"PositionNaN", kBlock0 + kBlockBytes + size_t{8} * 1, false, kNaN},
        BadValue{"VelocityInfinite", kBlock0 + size_t{8} * 5, false, kInf},
        BadValue{"MassNaN", kBlock0 + kBlockBytes, false, kNaN},
        BadValue{"RetardedSeparationInfinite", kBlock0 + 464 + size_t{32} * 1 + 8, false, kInf}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// ---- one process per sub test ------------------------------------------------------------------

// A process that holds the sub test (stopped at its first snapshot) while the test tries.
class SecondProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareFolder(dir, c);
    paths = pathsOf(dir.dir());
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    std::fflush(nullptr);
    holder = ::fork();
    if (holder == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      static int release, ready;
      static std::string db;
      release = toChild[0];
      ready = fromChild[1];
      db = paths.db;
      FileSlots::beforeReplace = [](const std::string& path) {
        if (path != db) return;
        char go = 0;
        [[maybe_unused]] ssize_t n = ::write(ready, "x", 1);
        n = ::read(release, &go, 1);  // holds the lock until the test lets go
        FileSlots::beforeReplace = nullptr;
      };
      const Outcome o = execute(dir.dir());
      ::_exit(o.runError);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    release = toChild[1];
    char got = 0;
    ASSERT_EQ(::read(fromChild[0], &got, 1), 1) << "the holding process did not reach its snapshot";
    ::close(fromChild[0]);
  }
  void TearDown() override {
    if (holder > 0) {
      [[maybe_unused]] ssize_t n = ::write(release, "g", 1);
      ::close(release);
      int status = 0;
      ::waitpid(holder, &status, 0);
    }
  }
  const Command c{};
  TempFolder dir;
  Paths paths;
  pid_t holder = -1;
  int release = -1;
};

TEST_F(SecondProcess, StopsAtOnceNamingTheSubtestAndTheOtherProcessAndChangesNothing) {
  const std::vector<uint8_t> records = readBytes(paths.ou);
  const std::string log = readText(paths.tx);
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 70) << o.message;
  EXPECT_EQ(o.tcnt, 0);
  for (const std::string& part :
       {std::string("sub test 7"), "pid " + std::to_string(holder), paths.lock})
    EXPECT_NE(o.message.find(part), std::string::npos)
        << "expected '" << part << "' in: " << o.message;
  EXPECT_EQ(readBytes(paths.ou), records);
  EXPECT_EQ(readText(paths.tx), log);
  EXPECT_FALSE(fs::exists(paths.db));  // the holder's first snapshot is not renamed yet

  // Creating the command is refused the same way; the command file stays.
  const std::string command = readText(paths.cm);
  TestProgram t(dir.dir(), kSubtest);
  t.p.FormControl.Text2.setText("9");
  DISPLAY1(t.p);
  EXPECT_EQ(t.p.fileerr, 70);
  ASSERT_EQ(t.tk.messages.size(), 1u);
  EXPECT_NE(t.tk.messages[0].find("pid " + std::to_string(holder)), std::string::npos);
  EXPECT_EQ(readText(paths.cm), command);

  // Readers take no lock.
  TestProgram reader(dir.dir(), kSubtest);
  READOU(reader.p);
  EXPECT_EQ(reader.p.fileerr, 0);
  EXPECT_EQ(reader.p.recno, 1);
}

TEST_F(SecondProcess, OtherSubtestsAndFoldersAreNotHeldUp) {
  TempFolder other;
  prepareFolder(other, c);
  Command shorter = c;
  shorter.end = 1;
  writeText(pathsOf(other.dir()).cm, commandText(shorter));
  EXPECT_EQ(execute(other.dir()).runError, 0);
  // Sub test 8 in the same folder.
  TestProgram t(dir.dir(), 8);
  writeText(trimmed(t.p.cmpath), "8,14\r\n0,0,1,500,0\r\n-1,1,0.2056317524914,1,0\r\n1\r\n");
  t.p.FormControl.Text2.setText("11");
  DISPLAY1(t.p);
  ControlCommandStartClick(t.p);
  EXPECT_EQ(t.p.runErrorNumber, 0) << t.p.runErrorMessage;
}

TEST_F(SecondProcess, ExecOfTheCommandLineExitsOne) {
  const std::string command =
      std::string(TRAVEK5_CLI) + " exec --subtest 7 --dir " + dir.dir() + " 2>&1 </dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = pclose(pipe);
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << out;
  EXPECT_NE(out.find("sub test 7 is in use by pid " + std::to_string(holder)), std::string::npos)
      << out;
  EXPECT_EQ(out.find("finished"), std::string::npos) << out;
}

// travek5-cli create of a sub test that another process executes is refused the same way, and
// the command file stays as it was.
TEST_F(SecondProcess, CreateOfTheCommandLineExitsOneAndKeepsTheCommand) {
  const std::string before = readText(paths.cm);
  const std::string command = std::string(TRAVEK5_CLI) + " create --subtest 7 --c 300000 --dir " +
                              dir.dir() + " 2>&1 </dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = pclose(pipe);
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << out;
  EXPECT_NE(out.find("sub test 7 is in use by pid " + std::to_string(holder)), std::string::npos)
      << out;
  EXPECT_EQ(readText(paths.cm), before);
}

// After the holder has ended (killed, here) the sub test is free again and completes like one go.
TEST_F(SecondProcess, IsFreeOnceTheHolderIsGone) {
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  holder = -1;
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == oneGoRecords(c));
}

// ---- kills -----------------------------------------------------------------------------------

// A kill of the executing process: at the n-th snapshot, after its record is written and before
// the snapshot is renamed over the old one, or at the first yield at or after a step. The
// snapshots follow `snapshotInterval` (see execute).
struct Kill {
  const char* name;
  int atSnapshot;  // 0: not at a snapshot
  double atStep;   // 0: not at a step
  double snapshotInterval = 0;
};

void killAt(const Kill& k, const std::string& dir) {
  static int snapshots;
  static int atSnapshot;
  static std::string db;
  snapshots = 0;
  atSnapshot = k.atSnapshot;
  db = pathsOf(dir).db;
  if (k.atSnapshot > 0) {
    FileSlots::beforeReplace = [](const std::string& path) {
      if (path == db && ++snapshots == atSnapshot) ::raise(SIGKILL);
    };
  }
  const double step = k.atStep;
  execute(
      dir,
      [step](Program& p) {
        if (step > 0 && p.tcnt >= step) ::raise(SIGKILL);
      },
      k.snapshotInterval);
}

void PrintTo(const Kill& k, std::ostream* os) { *os << k.name; }

class Killed : public ::testing::TestWithParam<Kill> {};

TEST_P(Killed, ExecutingToTheEndGivesTheRecordsOfOneGo) {
  const Kill& k = GetParam();
  const Command c;
  static const std::vector<uint8_t> reference = oneGoRecords(c);
  TempFolder dir;
  prepareFolder(dir, c);
  const Child child = inChild([&](const auto&) {
    killAt(k, dir.dir());
    return 0;
  });
  ASSERT_EQ(child.signal, SIGKILL) << "the run ended before the moment of the kill";
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_EQ(o.endc1, c.end);
  EXPECT_TRUE(recordsOf(dir.dir()) == reference) << "the records differ from a run in one go";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Killed,
    ::testing::Values(Kill{"BeforeTheFirstSnapshotIsRenamed", 1, 0},
                      Kill{"BeforeTheSecondSnapshotIsRenamed", 2, 0},
                      Kill{"BeforeTheThirdSnapshotIsRenamed", 3, 0},
                      Kill{"BeforeTheFifthSnapshotIsRenamed", 5, 0},
                      Kill{"BeforeTheLastSnapshotIsRenamed", 6, 0}, Kill{"AtTheFirstYield", 0, 0.5},
                      Kill{"MidFirstRevolution", 0, 5000}, Kill{"MidSecondRevolution", 0, 20000},
                      Kill{"MidThirdRevolution", 0, 35000}, Kill{"MidFifthRevolution", 0, 63000},
                      Kill{"MidLastRevolution", 0, 80000}),
    [](const ::testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

// The same kills with the snapshots of the programs' cadence. A snapshot at every look of the
// cadence (an interval of 1 ns) is one every 1024 steps and after every record, mostly at steps
// that wrote none; with one an hour apart the run takes none before its end, so a kill leaves
// only records, which all go.
constexpr double kEveryLook = 1e-9, kAnHour = 3600;
INSTANTIATE_TEST_SUITE_P(
    Cadences, Killed,
    ::testing::Values(Kill{"EveryLookBeforeTheFirstSnapshotIsRenamed", 1, 0, kEveryLook},
                      Kill{"EveryLookBeforeTheFortiethSnapshotIsRenamed", 40, 0, kEveryLook},
                      Kill{"EveryLookMidSecondRevolution", 0, 20000, kEveryLook},
                      Kill{"EveryLookMidLastRevolution", 0, 80000, kEveryLook},
                      Kill{"HourlyMidSecondRevolution", 0, 20000, kAnHour},
                      Kill{"HourlyMidLastRevolution", 0, 80000, kAnHour},
                      Kill{"HourlyBeforeTheOnlySnapshotIsRenamed", 1, 0, kAnHour}),
    [](const ::testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

// Killed again and again, each time before the first snapshot of the resumed run is renamed:
// every part repeats the record of the snapshot it lost, and the end is still the one-go file.
TEST(KilledRepeatedly, EveryPartBeforeItsFirstSnapshotEndsLikeOneGo) {
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);
  TempFolder dir;
  prepareFolder(dir, c);
  for (int part = 1; part <= 4; ++part) {
    const Kill k{"", part % 2 == 1 ? 1 : 2, 0};
    const Child child = inChild([&](const auto&) {
      killAt(k, dir.dir());
      return 0;
    });
    ASSERT_EQ(child.signal, SIGKILL) << "part " << part;
  }
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == reference);
}

// ---- snapshot cadence ------------------------------------------------------------------------

// What an execution stored, snapshot by snapshot: the step of each, the length of the record
// file at its rename and the length the record file had when last pushed to the disk.
struct Taken {
  double tcnt;
  uintmax_t records, recordsOnDisk;
};
struct Watched {
  Outcome outcome;
  std::vector<Taken> taken;
};

Program* gWatchedProgram = nullptr;
Paths gWatchedPaths;
uintmax_t gRecordsOnDisk = 0;
std::vector<Taken> gTaken;

uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

Watched executeWatched(const std::string& dir, double snapshotInterval,
                       const std::function<void(Program&)>& atYield = {}) {
  gWatchedProgram = nullptr;
  gWatchedPaths = pathsOf(dir);
  gRecordsOnDisk = 0;
  gTaken.clear();
  FileSlots::afterSync = [](const std::string& path) {
    if (path == gWatchedPaths.ou) gRecordsOnDisk = sizeOf(path);
  };
  FileSlots::beforeReplace = [](const std::string& path) {
    if (path == gWatchedPaths.db && gWatchedProgram)
      gTaken.push_back({gWatchedProgram->tcnt, sizeOf(gWatchedPaths.ou), gRecordsOnDisk});
  };
  Watched w;
  w.outcome = execute(
      dir,
      [&](Program& p) {
        gWatchedProgram = &p;  // the first yield comes before the first step
        if (atYield) atYield(p);
      },
      snapshotInterval);
  FileSlots::afterSync = nullptr;
  FileSlots::beforeReplace = nullptr;
  w.taken = gTaken;
  return w;
}

// The step counts of the records in a record file.
std::vector<double> recordSteps(const std::vector<uint8_t>& records) {
  std::vector<double> steps;
  for (size_t at = 0; at + kRecordBytes <= records.size(); at += kRecordBytes)
    steps.push_back(leDouble(records, at + 2));
  return steps;
}

struct Cadence {
  const char* name;
  double interval;
};
void PrintTo(const Cadence& c, std::ostream* os) { *os << c.name; }

class SnapshotCadence : public ::testing::TestWithParam<Cadence> {};

// Whatever the cadence, every snapshot follows records that are on the disk, the last one holds
// the run's last step, and the records are those of any other cadence.
TEST_P(SnapshotCadence, SnapshotsFollowTheIntervalAndRecordsOnTheDisk) {
  const Cadence& cadence = GetParam();
  const Command c;
  TempFolder dir;
  prepareFolder(dir, c);
  const Watched w = executeWatched(dir.dir(), cadence.interval);
  ASSERT_EQ(w.outcome.runError, 0) << w.outcome.message;
  ASSERT_FALSE(w.taken.empty());
  for (const Taken& t : w.taken)
    EXPECT_EQ(t.recordsOnDisk, t.records)
        << "the snapshot at step " << t.tcnt << " was renamed before its records were on the disk";
  EXPECT_EQ(w.taken.back().tcnt, w.outcome.tcnt) << "the last snapshot must hold the last step";
  const std::vector<uint8_t> records = recordsOf(dir.dir());
  EXPECT_TRUE(records == oneGoRecords(c));
  const std::vector<double> recorded = recordSteps(records);
  std::vector<double> snapshots;
  for (const Taken& t : w.taken) snapshots.push_back(t.tcnt);
  if (cadence.interval == 0) {
    // One snapshot after each step that wrote a record; the last record is the last step.
    EXPECT_EQ(snapshots, recorded);
  } else if (cadence.interval > 60) {
    // A run far shorter than the interval: the one snapshot at its end.
    EXPECT_EQ(snapshots.size(), 1u);
  } else {
    // At every look: after each record and at most 1024 steps apart.
    for (double step : recorded)
      EXPECT_NE(std::find(snapshots.begin(), snapshots.end(), step), snapshots.end())
          << "no snapshot after the record of step " << step;
    for (size_t k = 1; k < snapshots.size(); ++k)
      EXPECT_LE(snapshots[k] - snapshots[k - 1], 1024) << "at snapshot " << k;
    EXPECT_GT(snapshots.size(), recorded.size() * 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Intervals, SnapshotCadence,
                         ::testing::Values(Cadence{"AfterEveryRecord", 0},
                                           Cadence{"AtEveryLook", 1e-9},
                                           Cadence{"AnHourApart", 3600}),
                         [](const ::testing::TestParamInfo<Cadence>& info) {
                           return std::string(info.param.name);
                         });

// A stop stores the step the run stopped at, also long before the interval is over; so does a
// run-time error at the end of a complete step (here one the front end raises at a refresh).
// The execution after either goes on from there and ends with the records of one go.
TEST(SnapshotAtTheEnd, AStopOrAnErrorAfterACompleteStepStoresThatStep) {
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);
  for (const bool byError : {false, true}) {
    TempFolder dir;
    prepareFolder(dir, c);
    const std::function<void(Program&)> fail = [raised = false](Program& p) mutable {
      if (!raised && p.tcnt >= 30000) {
        raised = true;
        raiseError(errDeviceIO, "the front end at a refresh");
      }
    };
    const Watched w = executeWatched(dir.dir(), 3600, byError ? fail : stopAt(30000));
    EXPECT_EQ(w.outcome.runError, byError ? errDeviceIO : 0) << w.outcome.message;
    ASSERT_EQ(w.taken.size(), 1u) << (byError ? "error" : "stop");
    EXPECT_EQ(w.taken[0].tcnt, w.outcome.tcnt);
    EXPECT_EQ(leDouble(readBytes(pathsOf(dir.dir()).db), 14), w.outcome.tcnt);
    const Outcome last = execute(dir.dir());
    EXPECT_EQ(last.runError, 0) << last.message;
    EXPECT_TRUE(recordsOf(dir.dir()) == reference) << (byError ? "error" : "stop");
  }
}

// A parameter document still being written (its slot is the snapshot's) holds up the snapshots
// of the records until it is complete, and a stop ends it early: the execution neither fails
// nor loses its state.
TEST(SnapshotAtTheEnd, ADocumentBeingWrittenHoldsUpNoSnapshot) {
  const Command c;
  TempFolder dir;
  prepareFolder(dir, c);
  TestProgram t(dir.dir(), kSubtest);
  Program& p = t.p;
  p.snapshotInterval = 0;
  p.printlines = 30000;  // steps: beyond the first record and the stop
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  t.tk.onYield = [&, stop = stopAt(20000)](long) mutable { stop(p); };
  ControlCommandStartClick(p);
  ASSERT_EQ(p.runErrorNumber, 0) << p.runErrorMessage;
  ASSERT_GT(recordsOf(dir.dir()).size(), 0u);
  EXPECT_EQ(leDouble(readBytes(pathsOf(dir.dir()).db), 14), p.tcnt);
  const Outcome last = execute(dir.dir());
  EXPECT_EQ(last.runError, 0) << last.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == oneGoRecords(c));
}

// After a power cut the record file may have kept its new length but not the records written
// into it (zeros, on some file systems); everything after the snapshot's step goes, the zeros
// too. Here the second part of an execution is killed long after its last snapshot (the one of
// the first part's stop) and its last records then read as zeros.
TEST(PowerCut, ZerosInPlaceOfTheRecordsAfterTheSnapshotAreDropped) {
  const Command c;
  const std::vector<uint8_t> reference = oneGoRecords(c);
  TempFolder dir;
  prepareFolder(dir, c);
  const Paths paths = pathsOf(dir.dir());
  ASSERT_EQ(execute(dir.dir(), stopAt(20000), 3600).runError, 0);
  const size_t stored = readBytes(paths.ou).size();
  const Child child = inChild([&](const auto&) {
    execute(
        dir.dir(),
        [](Program& p) {
          if (p.tcnt >= 70000) ::raise(SIGKILL);
        },
        3600);
    return 0;
  });
  ASSERT_EQ(child.signal, SIGKILL);
  std::vector<uint8_t> records = readBytes(paths.ou);
  ASSERT_GE(records.size(), stored + 2 * static_cast<size_t>(kRecordBytes))
      << "the second part wrote no records";
  std::fill(records.end() - 2 * static_cast<std::ptrdiff_t>(kRecordBytes), records.end(), 0);
  records.insert(records.end(), kRecordBytes, 0);  // and one more, beyond them
  writeBytes(paths.ou, records);
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(recordsOf(dir.dir()) == reference);
}

// ---- readers read
// --------------------------------------------------------------------------------

// A finished sub test in a folder nobody may write to (another user's results, an archive):
// the command line's records and figure and the results view read it all.
class ReadOnlyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Command shorter = c;
    shorter.end = 3;
    prepareFolder(dir, shorter);
    ASSERT_EQ(execute(dir.dir()).runError, 0);
    giveToNobody(scratch.path());
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::permissions(entry.path(),
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override { fs::permissions(dir.path(), fs::perms::owner_all); }

  // The command line tool as a user who may not write into the folder (as root: a copy that
  // nobody can reach, see ProgramForNobody).
  Child cli(const std::string& args) {
    static const ProgramForNobody program(TRAVEK5_CLI, TRAVEK5_DATA_DIR);
    if (program.path().empty()) {
      ADD_FAILURE() << program.why();
      return {};
    }
    return inChild([&](const auto& say) {
      becomeNobody();
      const std::string command = program.path() + " " + args + " 2>&1 </dev/null";
      std::FILE* pipe = popen(command.c_str(), "r");
      if (!pipe) return 98;
      char buffer[4096];
      size_t n;
      std::string out;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      const int raw = pclose(pipe);
      say(out);
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : 97;
    });
  }
  const Command c{};
  TempFolder dir, scratch;
};

TEST_F(ReadOnlyFolder, RecordsListsEveryRecord) {
  const Child r = cli("records --subtest 7 --csv --dir " + dir.dir());
  EXPECT_EQ(r.code, 0) << r.text;
  const auto records = static_cast<long>(fs::file_size(pathsOf(dir.dir()).ou) / kRecordBytes);
  EXPECT_GT(records, 3);
  long lines = 0;  // record lines start with the record number
  for (size_t at = 0; at < r.text.size(); at = r.text.find('\n', at) + 1) {
    if (std::isdigit(static_cast<unsigned char>(r.text[at]))) ++lines;
    if (r.text.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(lines, records) << r.text;
  // The shipped ephemeris that the folder lacks cannot be copied into it: said at once.
  EXPECT_NE(r.text.find("travek5-cli: warning: Cannot copy"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("EPHEM1.DB"), std::string::npos) << r.text;
}

TEST_F(ReadOnlyFolder, FigureDrawsTheSamePictureAsFromAWritableFolder) {
  const std::string png = (scratch.path() / "readonly.png").string();
  const Child r = cli("figure --subtest 7 --png " + png + " --dir " + dir.dir());
  EXPECT_EQ(r.code, 0) << r.text;
  TempFolder writable;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    fs::copy_file(entry.path(), writable.path() / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(writable.path()))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  const std::string reference = (scratch.path() / "writable.png").string();
  const Child w = inChild([&](const auto&) {
    const std::string command = std::string(TRAVEK5_CLI) + " figure --subtest 7 --png " +
                                reference + " --dir " + writable.dir() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? 0 : 1;
  });
  ASSERT_EQ(w.code, 0);
  EXPECT_TRUE(readBytes(png) == readBytes(reference))
      << "the picture from the read-only folder differs";
}

TEST_F(ReadOnlyFolder, ResultsViewShowsTheFirstRecord) {
  const Child r = inChild([&](const auto& say) {
    becomeNobody();
    TestProgram t(dir.dir(), kSubtest);
    t.p.FormControl.Text2.setText("12");
    DISPLAY1(t.p);
    say(t.p.FormDisplay.Trij1(0).text());
    return t.p.fileerr;
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "rec #  1");
}

}  // namespace
}  // namespace travek5
