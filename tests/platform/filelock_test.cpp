// SPDX-License-Identifier: GPL-3.0-or-later
// The sub test lock: one process at a time, taken again within the process, other files free.
#include "platform/filelock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/errors.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;

// Checks a lock file that keeps other processes out while its own process may take it again. Each
// test works in a fresh temporary folder that is removed afterwards. Since a refusal only shows
// between processes, the tests fork children that try the lock and report back through their exit
// status or a pipe. The parent holds its lock while the child tries.
class SubtestLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template must be a writable string
    // and is read back afterwards.
    std::string tmpl = (fs::temp_directory_path() / "travek5-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  // Tries the lock in a child process: 0 when taken, else the error number.
  int tryInChild(const std::string& path) {
    const pid_t pid = ::fork();
    // The child starts with a copy of the parent's memory, including the record of a lock held
    // there. It must still be refused, so that copy may not count as holding the lock.
    if (pid == 0) {
      SubtestLock lock;
      try {
        lock.acquire(path, "sub test 3");
      } catch (const RuntimeError& e) {
        ::_exit(e.number());
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status carries the error number, which fits its 8 bits (70 for a refused lock). -1
    // marks a child that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

TEST_F(SubtestLockTest, HeldAgainstOtherProcessesOnly) {
  SubtestLock lock;
  lock.acquire(file("X.LK3"), "sub test 3");
  EXPECT_TRUE(lock.held());
  std::ifstream in(file("X.LK3"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "pid " + std::to_string(::getpid()) + "\n");

  EXPECT_EQ(tryInChild(file("X.LK3")), errPermissionDenied);
  EXPECT_EQ(tryInChild(file("X.LK4")), 0) << "another sub test must not wait";

  // Taken again in this process (a command rewritten during its own run), released with the
  // last holder.
  {
    SubtestLock again;
    again.acquire(file("X.LK3"), "sub test 3");
  }
  // The inner lock has gone out of scope, but the outer one still holds the file, so a child is
  // still refused.
  EXPECT_EQ(tryInChild(file("X.LK3")), errPermissionDenied);
  lock.release();
  EXPECT_EQ(tryInChild(file("X.LK3")), 0);
}

TEST_F(SubtestLockTest, TheMessageNamesTheSubtestTheProcessAndTheFile) {
  SubtestLock lock;
  lock.acquire(file("X.LK3"), "sub test 3");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SubtestLock mine;
    try {
      mine.acquire(file("X.LK3"), "sub test 3");
    } catch (const RuntimeError& e) {
      const std::string m = runtimeErrorMessage(e);
      [[maybe_unused]] ssize_t n = ::write(fds[1], m.data(), m.size());
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  // read returns 0 only when no write end is open, so the parent closes its own copy first;
  // otherwise this loop would wait forever.
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    message.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(message, "Run-time error 70: Permission denied (sub test 3 is in use by pid " +
                         std::to_string(::getpid()) + " (lock file " + file("X.LK3") +
                         "); try again when that process has ended)");
}

TEST_F(SubtestLockTest, LockFileThatCannotBeMadeIsAFileError) {
  SubtestLock lock;
  int number = 0;
  try {
    lock.acquire(file("missing/X.LK3"), "sub test 3");
  } catch (const RuntimeError& e) {
    number = e.number();
  }
  EXPECT_EQ(number, errPathNotFound);
  // The link's target does not exist, so opening through the link would create it; the check below
  // that it is still absent shows that this did not happen.
  fs::create_symlink(file("elsewhere"), file("X.LK5"));
  number = 0;
  try {
    lock.acquire(file("X.LK5"), "sub test 5");
  } catch (const RuntimeError& e) {
    number = e.number();
  }
  EXPECT_EQ(number, errPathFileAccess) << "a link at the lock file's name is never followed";
  EXPECT_FALSE(fs::exists(file("elsewhere")));
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace travek5
