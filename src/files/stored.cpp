// SPDX-License-Identifier: GPL-3.0-or-later
// What the run driver needs to keep a sub test's files whole: the check that every write of a
// step reached its file, and the sub test's lock.
#include "files/files.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"

namespace travek5 {

void storedOrRaise(Program& p) {
  if (p.storeerr == 0) return;
  const int number = p.storeerr;
  const std::string what = p.storewhat;
  p.storeerr = 0;
  p.storewhat.clear();
  raiseError(number, what);
}

void lockSubtest(Program& p, SubtestLock& lock) {
  lock.acquire(p.lockpath, "sub test " + plain(p.subtest));
}

}  // namespace travek5
