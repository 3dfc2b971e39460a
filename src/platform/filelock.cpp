// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/fileslots.h"

namespace travek5 {

namespace {

// The locks this process holds: lock file name -> descriptor and number of holders.
struct Held {
  int fd = -1;
  int holders = 0;
  pid_t pid = 0;  // the process that took it: a child made by fork holds nothing of it
};
std::mutex gMutex;
std::map<std::string, Held>& heldLocks() {
  static std::map<std::string, Held> locks;
  return locks;
}

// The process number written in a lock file, or empty when there is none.
std::string holderOf(int fd) {
  char text[64] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return std::string();
  std::string s(text, static_cast<size_t>(got));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

void SubtestLock::acquire(const std::string& path, const std::string& what) {
  release();
  std::lock_guard<std::mutex> guard(gMutex);
  Held& held = heldLocks()[path];
  if (held.holders > 0 && held.pid != ::getpid()) {
    ::close(held.fd);  // inherited through fork: the parent's lock stays the parent's
    held = Held();
  }
  if (held.holders > 0) {
    ++held.holders;
    path_ = path;
    return;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int err = errno;
    heldLocks().erase(path);
    raiseError(errorNumberFromErrno(err, path, true, false), path);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    heldLocks().erase(path);
    raiseError(errPathFileAccess, path);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    std::string holder = err == EWOULDBLOCK ? holderOf(fd) : std::string();
    ::close(fd);
    heldLocks().erase(path);
    if (err != EWOULDBLOCK) raiseError(errorNumberFromErrno(err, path, false, false), path);
    if (holder.empty()) holder = "another process";
    raiseError(errPermissionDenied, what + " is in use by " + holder + " (lock file " + path +
                                        "); try again when that process has ended");
  }
  // This process is the holder now; a failed write of its number does not matter.
  const std::string text = "pid " + std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
  }
  held.fd = fd;
  held.holders = 1;
  held.pid = ::getpid();
  path_ = path;
}

void SubtestLock::release() {
  if (path_.empty()) return;
  std::lock_guard<std::mutex> guard(gMutex);
  auto it = heldLocks().find(path_);
  if (it != heldLocks().end() && it->second.pid == ::getpid() && --it->second.holders <= 0) {
    ::close(it->second.fd);  // closing the only descriptor releases the flock
    heldLocks().erase(it);
  }
  path_.clear();
}

}  // namespace travek5
