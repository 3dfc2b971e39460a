// SPDX-License-Identifier: GPL-3.0-or-later
// A working folder that other users and other runs share: a run never writes through a symbolic
// link another user planted at one of its file names (the run log, the record file, the
// parameter document), and the files every sub test of the folder writes (the parameter
// document) are written by one run at a time. After each refusal the same command completes
// with records equal, byte for byte, to those of a run in one go.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "files/files.h"
#include "files/files_support.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "sim/run.h"
#include "ui/ui.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

constexpr uid_t kNobody = 65534;

struct Outcome {
  int runError = 0;
  std::string message;
};

// Sub test 7's command (Sun and Mercury, 500 s steps, three revolutions, a record at each) run
// by main-menu choice 11 and Start, with `printLines` steps in the parameter document.
Outcome execute(const std::string& dir, double printLines = 0) {
  TestProgram t(dir, 7);
  Program& p = t.p;
  p.printlines = printLines;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  ControlCommandStartClick(p);
  return {p.runErrorNumber, p.runErrorMessage};
}

const char kCommand[] = "7,14\r\n0,0,3,500,0\r\n997,1,0,1,0\r\n1\r\n";

std::vector<uint8_t> oneGoRecords() {
  TempFolder once;
  fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", once.path() / "EPHEM7.DB");
  writeText(once.path() / "TRAVEK5X.CM7", kCommand);
  const Outcome o = execute(once.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  return readBytes(once.path() / "TRAVEK5X.OU7");
}

class SharedFolder : public ::testing::Test {
 protected:
  TempFolder dir;
  void SetUp() override {
    fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
    writeText(dir.path() / "TRAVEK5X.CM7", kCommand);
  }
};

// A link at one of the run's file names, made by another user (nobody), pointing at a file of
// someone else's: the run is refused naming the name, the file behind the link is untouched.
TEST_F(SharedFolder, LinksOtherUsersPlantedAtARunsFilesAreNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link owned by another user needs root to make";
  const std::vector<uint8_t> oneGo = oneGoRecords();
  for (const char* name : {"TRAVEK5X.TX7", "TRAVEK5X.OU7", "TRAVEK5X.DOC"}) {
    const fs::path victim = dir.path() / "victims-file";
    writeText(victim, "keep me\n");
    const fs::path link = dir.path() / name;
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    const Outcome refused = execute(dir.dir(), 3);
    EXPECT_EQ(refused.runError, errPathFileAccess) << name << ": " << refused.message;
    EXPECT_NE(refused.message.find(name), std::string::npos) << refused.message;
    EXPECT_EQ(readText(victim), "keep me\n") << name << ": written through the link";
    EXPECT_TRUE(fs::is_symlink(link)) << name;
    fs::remove(link);
  }
  // A link of this user's own is followed, as before.
  const fs::path own = dir.path() / "my-log";
  fs::remove(dir.path() / "TRAVEK5X.TX7");
  fs::create_symlink(own, dir.path() / "TRAVEK5X.TX7");
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(fs::exists(own));
  EXPECT_EQ(readBytes(dir.path() / "TRAVEK5X.OU7"), oneGo);
}

// The program's own files are plain files: a FIFO (or a device) at the name of the record file,
// the snapshot, the command file or the run log is refused, never waited on, written into or
// replaced; once it is gone the execution completes like a run in one go.
TEST_F(SharedFolder, AFifoAtAFileOfTheRunIsRefusedAndLeftAsItIs) {
  const std::vector<uint8_t> oneGo = oneGoRecords();
  for (const char* name : {"TRAVEK5X.OU7", "TRAVEK5X.DB7", "TRAVEK5X.CM7", "TRAVEK5X.TX7"}) {
    const fs::path fifo = dir.path() / name;
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Outcome refused = execute(dir.dir());
    EXPECT_NE(refused.runError, 0) << name;
    EXPECT_NE(refused.message.find(name), std::string::npos) << name << ": " << refused.message;
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name << " was replaced";
    fs::remove(fifo);
    if (std::string(name) == "TRAVEK5X.CM7") writeText(fifo, kCommand);
    for (const char* file : {"TRAVEK5X.OU7", "TRAVEK5X.DB7"}) fs::remove(dir.path() / file);
  }
  const Outcome o = execute(dir.dir());
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_EQ(readBytes(dir.path() / "TRAVEK5X.OU7"), oneGo);
}

// The parameter document has no sub-test suffix: a run that writes it while another process's
// run of the folder does is refused at once, naming the document and the other process, and
// writes nothing; once the other run is done it goes.
TEST_F(SharedFolder, TheParameterDocumentIsWrittenByOneRunAtATime) {
  const std::string lockPath = dir.dir() + "TRAVEK5X.LKDOC";
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Another run's hold on the document (the lock a run with print lines takes).
    SubtestLock held;
    held.acquire(lockPath, "the parameter document");
    char c = 'x';
    [[maybe_unused]] ssize_t n = ::write(fromChild[1], &c, 1);
    n = ::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
  const Outcome refused = execute(dir.dir(), 5);
  EXPECT_EQ(refused.runError, errPermissionDenied) << refused.message;
  EXPECT_NE(refused.message.find("parameter document"), std::string::npos) << refused.message;
  EXPECT_NE(refused.message.find("pid " + std::to_string(pid)), std::string::npos)
      << refused.message;
  EXPECT_FALSE(fs::exists(dir.path() / "TRAVEK5X.DOC"));
  EXPECT_FALSE(fs::exists(dir.path() / "TRAVEK5X.OU7"));
  // A run without print lines does not touch the document and is not held up.
  const std::vector<uint8_t> oneGo = oneGoRecords();
  Outcome o = execute(dir.dir(), 0);
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_EQ(readBytes(dir.path() / "TRAVEK5X.OU7"), oneGo);
  [[maybe_unused]] ssize_t n = ::write(toChild[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The other run done, the run with print lines goes (afresh: its earlier files moved away).
  fs::remove(dir.path() / "TRAVEK5X.OU7");
  fs::remove(dir.path() / "TRAVEK5X.DB7");
  o = execute(dir.dir(), 5);
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_TRUE(fs::exists(dir.path() / "TRAVEK5X.DOC"));
  EXPECT_EQ(readBytes(dir.path() / "TRAVEK5X.OU7"), oneGo);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

}  // namespace
}  // namespace travek5
