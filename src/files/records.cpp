// SPDX-License-Identifier: GPL-3.0-or-later
// The revolution record file: fixed-length records of 188 bytes, little-endian, no header.
// The fields and their offsets are the rows of kRecordFields (files/layout.h):
//
//   offset  0  int16   body number pl
//           2  double  tcnt
//          10  int32   endc(pl), rounded
//          14  8 zero bytes (reserved)
//          22  single  tdelta      26 single phi      30 int16 v (rounded)      32 single c
//          36  double  tsim
//          44  18 doubles: xt0, xt1, xt2 of body 0, then of body pl; the same for y and z
//
// The file stays open in slot 1 between calls; recno counts the records written or read.
// WRITEOU opens it for reading and writing, READOU for reading only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <iterator>

#include "files/bytes.h"
#include "files/files.h"
#include "files/layout.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"

namespace travek5 {
namespace {

constexpr int kSlot = 1;

void checkBody(int pl) {
  if (pl < 0 || pl > kBodySlots - 1) raiseError(errSubscript);
}

// The eighteen positions of a record in file order: for x, y and z, body 0's value at the last
// three steps, then body pl's; each with the live table it comes from.
struct PositionField {
  double RevolutionRecord::*field;
  double (IntegratorState::*table)[kPadded];
  bool ofBody;  // false: body 0's entry of the table, true: body pl's
};
using R = RevolutionRecord;
using I = IntegratorState;
constexpr PositionField kPositions[18] = {
    {&R::xt0s, &I::xt0, false}, {&R::xt1s, &I::xt1, false}, {&R::xt2s, &I::xt2, false},
    {&R::xt0p, &I::xt0, true},  {&R::xt1p, &I::xt1, true},  {&R::xt2p, &I::xt2, true},
    {&R::yt0s, &I::yt0, false}, {&R::yt1s, &I::yt1, false}, {&R::yt2s, &I::yt2, false},
    {&R::yt0p, &I::yt0, true},  {&R::yt1p, &I::yt1, true},  {&R::yt2p, &I::yt2, true},
    {&R::zt0s, &I::zt0, false}, {&R::zt1s, &I::zt1, false}, {&R::zt2s, &I::zt2, false},
    {&R::zt0p, &I::zt0, true},  {&R::zt1p, &I::zt1, true},  {&R::zt2p, &I::zt2, true},
};

void encode(const RevolutionRecord& r, uint8_t* out) {
  for (int k = 0; k < kRecordBytes; ++k) out[k] = 0;
  for (const RecordField& f : kRecordFields) {
    const double v = f.get(r);
    uint8_t* at = out + f.offset;
    switch (f.type) {
      case FieldType::Int16: le::put16(at, static_cast<int16_t>(v)); break;
      case FieldType::Int32: le::put32(at, static_cast<int32_t>(v)); break;
      case FieldType::Single: le::putSingle(at, static_cast<float>(v)); break;
      case FieldType::Double: le::putDouble(at, v); break;
    }
  }
}

void decode(const uint8_t* in, RevolutionRecord& r) {
  for (const RecordField& f : kRecordFields) {
    const uint8_t* at = in + f.offset;
    switch (f.type) {
      case FieldType::Int16: f.set(r, le::get16(at)); break;
      case FieldType::Int32: f.set(r, le::get32(at)); break;
      case FieldType::Single: f.set(r, le::getSingle(at)); break;
      case FieldType::Double: f.set(r, le::getDouble(at)); break;
    }
  }
}

// Opens the record file in slot 1 and returns the number of whole records it holds; a trailing
// part shorter than a record is not counted.
double openRecords(Program& p, Access access) {
  p.files.openRandom(kSlot, p.oupath, kRecordBytes, access);
  return std::floor(static_cast<double>(p.files.length(kSlot)) / kRecordBytes);
}

// Notes a write that did not reach the record file, for the run driver.
void noteStoreFailure(Program& p, const std::string& what) {
  if (p.storeerr != 0) return;
  p.storeerr = p.fileerr;
  p.storewhat = what;
}

}  // namespace

void WRITEOU(Program& p) {
  p.fileerr = 0;
  if (p.recno == 0) fileStep(p.fileerr, [&] { p.recno = openRecords(p, Access::ReadWrite); });
  if (p.fileerr > 0) {
    noteStoreFailure(
        p, "the revolution record file " + trimmedPath(p.oupath) + " cannot be opened for writing");
    return;
  }
  p.recno = p.recno + 1;

  // A field that cannot be converted keeps the value of the previous record.
  RevolutionRecord& r = p.ourec;
  const int pl = p.pl;
  r.pl = p.pl;
  r.tcnt = p.tcnt;
  fileStep(p.fileerr, [&] {
    checkBody(pl);
    r.endc = CLng(p.endc[pl]);
  });
  fileStep(p.fileerr, [&] { r.tdelta = CSng(p.tdelta); });
  fileStep(p.fileerr, [&] { r.phi = CSng(p.phi); });
  fileStep(p.fileerr, [&] { r.v = CInt(p.v); });
  fileStep(p.fileerr, [&] { r.c = CSng(p.c); });
  r.tsim = p.tsim;
  // Body pl's positions, each with its own check of the body number.
  for (const PositionField& f : kPositions) {
    if (!f.ofBody) {
      r.*f.field = (p.*f.table)[0];
    } else {
      fileStep(p.fileerr, [&] {
        checkBody(pl);
        r.*f.field = (p.*f.table)[pl];
      });
    }
  }

  uint8_t bytes[kRecordBytes];
  encode(r, bytes);
  // Conversion errors above keep a field's previous value, as the record layout stores it; a
  // record that does not reach the file is a failure the run cannot go on from.
  int16_t writeError = 0;
  fileStep(writeError, [&] { p.files.putRecord(kSlot, p.recno, bytes, sizeof bytes); });
  if (writeError != 0) {
    p.fileerr = writeError;
    noteStoreFailure(
        p, "revolution record " + plain(p.recno) + " of " + trimmedPath(p.oupath) + " not written");
  }

  if (p.dbsave == 1) WRITEDB(p);
}

void READOU(Program& p) {
  p.fileerr = 0;
  if (p.recno == 0) fileStep(p.fileerr, [&] { p.nrec = openRecords(p, Access::ReadOnly); });
  // No record left. An error of the open above keeps its own number.
  if (p.fileerr == 0 && p.recno >= p.nrec) p.fileerr = errInputPastEnd;
  if (p.fileerr > 0) return;
  p.recno = p.recno + 1;

  uint8_t bytes[kRecordBytes];
  bool read = false;
  fileStep(p.fileerr, [&] {
    p.files.getRecord(kSlot, p.recno, bytes, sizeof bytes);
    read = true;
  });
  if (!read) return;  // nothing new to store
  decode(bytes, p.ourec);
  storeRecord(p, p.ourec);
}

namespace {

// storeRecord into any tables with the program's names: a Program or RecordTables.
template <class Tables>
void storeInto(Tables& p, const RevolutionRecord& r) {
  // A body number outside 0 to 10 skips the fields of that body.
  const int pl = r.pl;
  p.pl = r.pl;
  p.tcnt = r.tcnt;
  fileStep(p.fileerr, [&] {
    checkBody(pl);
    p.endc[pl] = r.endc;
  });
  p.tdelta = r.tdelta;
  p.phi = r.phi;
  p.v = r.v;
  p.c = r.c;
  p.tsim = r.tsim;
  // The tables in kPositions' order: x, y and z at the last three steps.
  double* const tables[9] = {p.xt0, p.xt1, p.xt2, p.yt0, p.yt1, p.yt2, p.zt0, p.zt1, p.zt2};
  for (size_t k = 0; k < std::size(kPositions); ++k) {
    const PositionField& f = kPositions[k];
    double* const table = tables[k / 6 * 3 + k % 3];
    if (!f.ofBody) {
      table[0] = r.*f.field;
    } else {
      fileStep(p.fileerr, [&] {
        checkBody(pl);
        table[pl] = r.*f.field;
      });
    }
  }
}

}  // namespace

void storeRecord(Program& p, const RevolutionRecord& r) { storeInto(p, r); }
void storeRecord(RecordTables& t, const RevolutionRecord& r) { storeInto(t, r); }

namespace {

// The record file opened for the cut or its check: never through a symbolic link another user
// made (the cut never shortens another user's file), only a regular file. -1 when it is missing.
int openRecordFile(const std::string& path, int flags) {
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != ::geteuid())
    raiseError(errPathFileAccess, path);
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return -1;  // no records yet
    raiseError(errorNumberFromErrno(errno, path, true, false), path);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    raiseError(errPathFileAccess, path);
  }
  return fd;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Record `index` (0 first) of the open file.
RevolutionRecord recordAt(int fd, int64_t index, const std::string& path) {
  uint8_t bytes[kRecordBytes];
  const off_t at = static_cast<off_t>(index * kRecordBytes);
  if (::pread(fd, bytes, sizeof bytes, at) != static_cast<ssize_t>(sizeof bytes))
    raiseError(errDeviceIO, path);
  RevolutionRecord r;
  decode(bytes, r);
  return r;
}

// A record a run writes: a body number of a planet, a step count that is a whole number from 1
// on. The end of a file can hold others after a power cut: the file system may have kept the
// new length of the file but not the records written into it (zeros, on some file systems).
bool writtenByRun(const RevolutionRecord& r) {
  return r.pl >= 1 && r.pl <= kBodySlots - 1 && r.tcnt >= 1 && r.tcnt <= 9007199254740992.0 &&
         r.tcnt == std::floor(r.tcnt);
}

// The number of whole records from the start that the cut back to step `tcnt` keeps: from the
// last whole record back, the records of steps after `tcnt` and records no run writes go. The
// records up to the snapshot's step were on the disk before the snapshot was, so the walk stops
// at the first record a run wrote at or before that step.
int64_t recordsKept(int fd, int64_t whole, double tcnt, const std::string& path) {
  int64_t keep = whole;
  while (keep > 0) {
    const RevolutionRecord r = recordAt(fd, keep - 1, path);
    if (writtenByRun(r) && !(r.tcnt > tcnt)) break;
    --keep;
  }
  return keep;
}

}  // namespace

double cutRecordsAfter(Program& p, double tcnt) {
  const std::string path = trimmedPath(p.oupath);
  if (p.files.isOpen(kSlot)) raiseError(errFileAlreadyOpen, path);
  const int fd = openRecordFile(path, O_RDWR);
  if (fd < 0) return 0;  // no records yet: nothing to cut
  FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) raiseError(errorNumberFromErrno(errno, path, false, false), path);
  const int64_t whole = static_cast<int64_t>(st.st_size) / kRecordBytes;
  const int64_t keep = recordsKept(fd, whole, tcnt, path);
  const int64_t length = keep * kRecordBytes;
  if (length != static_cast<int64_t>(st.st_size) &&
      ::ftruncate(fd, static_cast<off_t>(length)) != 0)
    raiseError(errorNumberFromErrno(errno, path, false, false), path);
  // The records kept are on the disk from here on, also those of a run that ended before it
  // could push them there: every snapshot of this run follows records that are on the disk.
  if (::fsync(fd) != 0) raiseError(errorNumberFromErrno(errno, path, false, false), path);
  return static_cast<double>(whole - keep);
}

std::string snapshotRecordConflict(Program& p) {
  const std::string path = trimmedPath(p.oupath);
  const int fd = openRecordFile(path, O_RDONLY);
  if (fd < 0) return "";
  FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) raiseError(errorNumberFromErrno(errno, path, false, false), path);
  const int64_t whole = static_cast<int64_t>(st.st_size) / kRecordBytes;
  const int64_t keep = recordsKept(fd, whole, p.tcnt, path);
  // A body's revolution count only grows, and a record is written as its count reaches the
  // record's: the last record kept cannot count more revolutions than the snapshot, the first one
  // after it (which the run writes again) not fewer.
  if (keep > 0) {
    const RevolutionRecord r = recordAt(fd, keep - 1, path);
    if (r.pl <= p.nstars && r.endc > p.endc[r.pl])
      return "record " + plain(static_cast<double>(keep)) + " of " + path + " counts " +
             plain(r.endc) + " revolutions of body " + plain(r.pl) + ", the snapshot at step " +
             plain(p.tcnt) + " only " + plain(p.endc[r.pl]);
  }
  for (int64_t k = keep; k < whole; ++k) {
    const RevolutionRecord r = recordAt(fd, k, path);
    if (!writtenByRun(r)) continue;
    if (r.pl > p.nstars || r.endc < p.endc[r.pl])
      return "record " + plain(static_cast<double>(k + 1)) + " of " + path + " at step " +
             plain(r.tcnt) + " counts " + plain(r.endc) + " revolutions of body " + plain(r.pl) +
             ", fewer than the snapshot at the earlier step " + plain(p.tcnt);
    break;
  }
  return "";
}

std::string nonFiniteRecordField(const RevolutionRecord& r) {
  for (const RecordField& f : kRecordFields)
    if (!std::isfinite(f.get(r))) return f.name;
  return "";
}

void syncRecords(Program& p) {
  if (p.recno == 0 || !p.files.isOpen(kSlot) || p.files.mode(kSlot) != FileMode::Random) return;
  p.files.sync(kSlot);
}

}  // namespace travek5
