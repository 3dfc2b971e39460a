// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One process per sub test: an advisory lock (flock) on a lock file in the working folder, held
// while a run, a command execution or a command creation of that sub test lasts. The lock file
// holds the number of the process that took it last ("pid N"), so that a second process can
// name the one it waits for; the file itself stays in the folder (removing it would let two
// processes lock two different files of one name). Locks of different files never wait for each
// other. Within one process the lock can be taken again while it is held (a command rewritten
// during that sub test's run); it is released when the last holder lets it go.
#include <string>

namespace travek5 {

class SubtestLock {
 public:
  SubtestLock() = default;
  SubtestLock(const SubtestLock&) = delete;
  SubtestLock& operator=(const SubtestLock&) = delete;
  ~SubtestLock() { release(); }

  // Takes the lock on `path` (created when missing, never through a symbolic link). A lock held
  // by another process raises error 70 (permission denied) with `what` (e.g. "sub test 3"), the
  // lock file and the other process's number in the message; a lock file that cannot be created or
  // opened raises the file error (75, 76 ...). Nothing else is touched in either case.
  void acquire(const std::string& path, const std::string& what);
  void release();
  bool held() const { return !path_.empty(); }

 private:
  std::string path_;
};

}  // namespace travek5
