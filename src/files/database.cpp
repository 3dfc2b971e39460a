// SPDX-License-Identifier: GPL-3.0-or-later
// The results database: one binary snapshot of a run (9,142 bytes, little-endian).
//
//   offset   0  seven 16-bit integers: star2, savecond, dispcond (each rounded), test, subtest,
//               a reserved 0, nstars
//   offset  14  nineteen reals: tcnt, tdelta, dt, phi, v, c, reserved, xscale, yscale, plotcx,
//               plotcy, gr (the relativistic term, 0 or 1: an older snapshot holds 0 there, a
//               run without the term), 1 when the next real holds the run's eccentricity (an
//               older snapshot holds 0 there and its eccentricity is not known), that
//               eccentricity, four reserved reals, zoom
//   offset 166  eleven body blocks of 816 bytes: 58 reals of the body's tables, then eleven
//               pair groups (delay, dx, dy, dz) towards every body
//
// A snapshot replaces the previous one atomically: the complete new file is written to a fresh
// file with a unique name beside the old one (FileSlots::openReplacement: created exclusively,
// never through a symbolic link), flushed to the disk and renamed over it, so a crash or a full
// disk leaves either the old snapshot or the new one, never a mixture. Before it, the revolution
// records written so far are pushed to the disk (syncRecords): a snapshot on the disk never
// refers to records that are not. Bytes beyond the snapshot that a longer file held are carried
// over into the new file. The body block's slots are the rows of kBlockTable (files/layout.h).
// A snapshot that could not be written is noted in p.storeerr for the run driver, which ends the
// run on it.

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "files/bytes.h"
#include "files/files.h"
#include "files/layout.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"

namespace travek5 {

namespace {
// The per-body table a member of the program state is.
template <auto Member>
double* tableOf(Program& p) {
  return p.*Member;
}
}  // namespace

// The 58 slots of a body block in file order.
const BlockSlot kBlockTable[kBlockSlots] = {
    {"gm", &tableOf<&Program::gm>},                // 0
    {"x", &tableOf<&Program::x>},                  // 1
    {"xt0", &tableOf<&Program::xt0>},              // 2
    {"xt1", &tableOf<&Program::xt1>},              // 3
    {"xt2", &tableOf<&Program::xt2>},              // 4
    {"vx", &tableOf<&Program::vx>},                // 5
    {"reserved", nullptr},                         // 6
    {"minus2vx", &tableOf<&Program::minus2vx>},    // 7
    {"vsumx", &tableOf<&Program::vsumx>},          // 8
    {"asumx", &tableOf<&Program::asumx>},          // 9
    {"wsumx", &tableOf<&Program::wsumx>},          // 10
    {"asumprevx", &tableOf<&Program::asumprevx>},  // 11
    {"y", &tableOf<&Program::y>},                  // 12
    {"yt0", &tableOf<&Program::yt0>},              // 13
    {"yt1", &tableOf<&Program::yt1>},              // 14
    {"yt2", &tableOf<&Program::yt2>},              // 15
    {"vy", &tableOf<&Program::vy>},                // 16
    {"reserved", nullptr},                         // 17
    {"minus2vy", &tableOf<&Program::minus2vy>},    // 18
    {"vsumy", &tableOf<&Program::vsumy>},          // 19
    {"asumy", &tableOf<&Program::asumy>},          // 20
    {"wsumy", &tableOf<&Program::wsumy>},          // 21
    {"asumprevy", &tableOf<&Program::asumprevy>},  // 22
    {"z", &tableOf<&Program::z>},                  // 23
    {"zt0", &tableOf<&Program::zt0>},              // 24
    {"zt1", &tableOf<&Program::zt1>},              // 25
    {"zt2", &tableOf<&Program::zt2>},              // 26
    {"vz", &tableOf<&Program::vz>},                // 27
    {"reserved", nullptr},                         // 28
    {"minus2vz", &tableOf<&Program::minus2vz>},    // 29
    {"vsumz", &tableOf<&Program::vsumz>},          // 30
    {"asumz", &tableOf<&Program::asumz>},          // 31
    {"wsumz", &tableOf<&Program::wsumz>},          // 32
    {"asumprevz", &tableOf<&Program::asumprevz>},  // 33
    {"rrt0", &tableOf<&Program::rrt0>},            // 34
    {"rrt1", &tableOf<&Program::rrt1>},            // 35
    {"rrt2", &tableOf<&Program::rrt2>},            // 36
    {"rrt3", &tableOf<&Program::rrt3>},            // 37
    {"ecc", &tableOf<&Program::ecc>},              // 38
    {"firstrev", &tableOf<&Program::firstrev>},    // 39
    {"tcntlast", &tableOf<&Program::tcntlast>},    // 40
    {"rr1max", &tableOf<&Program::rr1max>},        // 41
    {"rr1min", &tableOf<&Program::rr1min>},        // 42
    {"hoeki", &tableOf<&Program::hoeki>},          // 43
    {"hoek03", &tableOf<&Program::hoek03>},        // 44
    {"hoekrate", &tableOf<&Program::hoekrate>},    // 45
    {"hoek23", &tableOf<&Program::hoek23>},        // 46
    {"tt103i", &tableOf<&Program::tt103i>},        // 47
    {"tt103", &tableOf<&Program::tt103>},          // 48
    {"tlast", &tableOf<&Program::tlast>},          // 49
    {"endc", &tableOf<&Program::endc>},            // 50
    {"lastkind", nullptr},                         // 51, an integer table
    {"omega", &tableOf<&Program::omega>},          // 52
    {"phiend", &tableOf<&Program::phiend>},        // 53
    {"incl", &tableOf<&Program::incl>},            // 54
    {"hoekprev", &tableOf<&Program::hoekprev>},    // 55
    {"ttprev", &tableOf<&Program::ttprev>},        // 56
    {"nodelong", &tableOf<&Program::nodelong>},    // 57
};

namespace {

namespace fs = std::filesystem;

constexpr int kSlot = 2;
constexpr int kHeaderReals = 14;     // offset of the first header real
constexpr int kSnapshotGrSlot = 11;  // header real holding the relativistic term (was reserved)
// Header reals saying that the eccentricity is stored (1; 0 in older snapshots), and holding it.
constexpr int kSnapshotHasEccSlot = 12, kSnapshotEccSlot = 13;
constexpr int kFirstBlock = 166;  // offset of body block 0
constexpr int kBlockBytes = 816;
constexpr int kPairGroups = 464;  // block offset of the first pair group
// Bytes of one stored integer, one stored real and one pair group (delay, dx, dy, dz); 64-bit,
// so that offsets are widened before they are multiplied.
constexpr int64_t kIntegerBytes = 2, kRealBytes = 8, kPairGroupBytes = 32;

static_assert(kFirstBlock + kBodySlots * kBlockBytes == kDatabaseBytes);
static_assert(kPairGroups + kBodySlots * kPairGroupBytes == kBlockBytes);
static_assert(kBlockSlots * kRealBytes == kPairGroups);

// The table behind slot s of a body block (nullptr for the reserved slots 6, 17, 28 and for
// slot 51, lastkind, which is an integer table).
double* blockTable(Program& p, int s) {
  const BlockSlot& slot = kBlockTable[s];
  return slot.table ? slot.table(p) : nullptr;
}

int64_t blockOffset(int b) { return kFirstBlock + static_cast<int64_t>(kBlockBytes) * b; }

// Shows the writer's progress in the display form's status boxes and lets the front end run.
void showProgress(Program& p) {
  p.FormDisplay.load();
  for (int k = 0; k < 3; ++k) p.FormDisplay.Trij0[k].setVisible(true);
  p.FormDisplay.Trij0[0].setText("WRITEDB");
  p.FormDisplay.Trij0[1].setText(plain(p.tcnt));
  p.FormDisplay.Trij0[2].setText(plain(p.fileerr));
  p.tk->yield();
  clearFloatingPointFaults();  // whatever the front end did must not look like a fault of the run
}

// Copies the bytes of the old file beyond the snapshot into the new one (slot 2).
void copyTail(Program& p, const std::string& target) {
  std::error_code ec;
  const auto status = fs::status(target, ec);
  if (ec || !fs::is_regular_file(status)) return;  // no old file: nothing to keep
  const auto size = fs::file_size(target, ec);
  if (ec) raiseError(errPathFileAccess, target);
  if (size <= static_cast<uintmax_t>(kDatabaseBytes)) return;
  std::FILE* in = std::fopen(target.c_str(), "rb");
  if (!in) raiseError(errorNumberFromErrno(errno, target, true, true), target);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  if (std::fseek(in, kDatabaseBytes, SEEK_SET) != 0) raiseError(errDeviceIO, target);
  uint8_t chunk[8192];
  int64_t at = kDatabaseBytes;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, in);
    if (got > 0) {
      p.files.putBytes(kSlot, at, chunk, got);
      at += static_cast<int64_t>(got);
    }
    if (got < sizeof chunk) {
      if (std::ferror(in)) raiseError(errDeviceIO, target);
      break;
    }
  }
}

// The slots of a body block that the integration goes on from (masses, positions, velocities
// and the sums of the step): slots 0 to 33 but the reserved ones.
constexpr int kLastStartSlot = 33;

// The largest step count a snapshot may hold: far beyond any run (2^52 steps), and low enough
// that a run going on from it counts every step exactly (a double counts whole numbers exactly
// up to 2^53, where one more step would no longer change the count).
constexpr double kLargestStepCount = 4503599627370496.0;
// The largest revolution count: what the revolution records' 32-bit field holds.
constexpr double kLargestRevolutionCount = 2147483647.0;

bool wholeIn(double v, double lowest, double highest) {
  return std::isfinite(v) && v >= lowest && v <= highest && v == std::floor(v);
}

// True when the counts of every body in the run are counts a run writes: the revolution count
// a whole number from 0 to the records' limit, the first-revolution flag 0 or 1, the step of the
// last passage a whole number not after the snapshot's step (planets; the Sun has none).
bool plausibleCounts(const uint8_t* image, int nstars, double tcnt) {
  for (int b = 1; b <= nstars; ++b) {
    const uint8_t* block = image + blockOffset(b);
    const double endc = le::getDouble(block + kRealBytes * kEndcSlot);
    const double firstrev = le::getDouble(block + kRealBytes * kFirstrevSlot);
    const double tcntlast = le::getDouble(block + kRealBytes * kTcntlastSlot);
    if (!wholeIn(endc, 0, kLargestRevolutionCount)) return false;
    if (firstrev != 0 && firstrev != 1) return false;
    if (!wholeIn(tcntlast, 0, tcnt)) return false;
  }
  return true;
}

// True when a complete snapshot holds values a run can have written and go on from: a step
// count that is a whole number from 1 (a snapshot follows a step) to kLargestStepCount, a
// positive finite time step whose simulated time stays finite, at least one planet and no more
// bodies than the tables hold (nstars is the index of the last body), counts a run writes
// (plausibleCounts), and finite start values of every body in the run.
bool plausibleSnapshot(const uint8_t* image) {
  const int16_t nstars = le::get16(image + 12);
  if (nstars < 1 || nstars > kBodySlots - 1) return false;
  const double tcnt = le::getDouble(image + kHeaderReals);
  const double tdelta = le::getDouble(image + kHeaderReals + 8);
  const double dt = le::getDouble(image + kHeaderReals + 16);
  if (!wholeIn(tcnt, 1, kLargestStepCount)) return false;
  if (!std::isfinite(tdelta) || !(tdelta > 0) || !std::isfinite(dt)) return false;
  if (!std::isfinite((tcnt + 1) * tdelta)) return false;
  if (!plausibleCounts(image, nstars, tcnt)) return false;
  const double gr = le::getDouble(image + kHeaderReals + kRealBytes * kSnapshotGrSlot);
  if (gr != 0 && gr != 1) return false;
  const double hasEcc = le::getDouble(image + kHeaderReals + kRealBytes * kSnapshotHasEccSlot);
  if (hasEcc != 0 && hasEcc != 1) return false;
  if (hasEcc == 1 &&
      !std::isfinite(le::getDouble(image + kHeaderReals + kRealBytes * kSnapshotEccSlot)))
    return false;
  for (int b = 0; b <= nstars; ++b) {
    const uint8_t* block = image + blockOffset(b);
    for (int s = 0; s <= kLastStartSlot; ++s)
      if (kBlockTable[s].table && !std::isfinite(le::getDouble(block + kRealBytes * s)))
        return false;
    for (int k = 0; k <= nstars; ++k)
      for (int f = 0; f < 4; ++f)
        if (!std::isfinite(
                le::getDouble(block + kPairGroups + kPairGroupBytes * k + kRealBytes * f)))
          return false;
  }
  const double zoom = le::getDouble(image + kHeaderReals + kRealBytes * 18);
  if (!std::isfinite(zoom) || std::fabs(zoom) > std::numeric_limits<float>::max()) return false;
  for (int b = 0; b < kBodySlots; ++b) {
    const double lastkind = le::getDouble(image + blockOffset(b) + kRealBytes * kLastkindSlot);
    if (!std::isfinite(lastkind) || lastkind <= -32768.5 || lastkind >= 32767.5) return false;
  }
  return true;
}

// Replaces the live state by the snapshot (which plausibleSnapshot accepted).
void restoreSnapshot(Program& p, const uint8_t* image) {
  for (int k = 0; k < 7; ++k) p.dbhead[k] = le::get16(image + kIntegerBytes * k);
  p.star2 = p.dbhead[0];
  p.savecond = p.dbhead[1];
  p.dispcond = p.dbhead[2];
  p.test = p.dbhead[3];
  p.subtest = p.dbhead[4];
  p.nstars = p.dbhead[6];

  for (int k = 0; k < 19; ++k) p.dbbuf[k] = le::getDouble(image + kHeaderReals + kRealBytes * k);
  p.tcnt = p.dbbuf[0];
  p.tdelta = p.dbbuf[1];
  p.dt = p.dbbuf[2];
  p.phi = p.dbbuf[3];
  p.v = p.dbbuf[4];
  p.c = p.dbbuf[5];
  p.gr = p.dbbuf[kSnapshotGrSlot];
  // An older snapshot does not know its eccentricity: the command's stays.
  if (p.dbbuf[kSnapshotHasEccSlot] == 1) p.ec = p.dbbuf[kSnapshotEccSlot];
  // The stored plot frame (slots 7 to 10) is not taken over: it is always recomputed from the
  // picture box and the restored positions.
  p.zoom = CSng(p.dbbuf[18]);

  for (int b = 0; b < kBodySlots; ++b) {
    const uint8_t* block = image + blockOffset(b);
    for (int s = 0; s < kBlockSlots; ++s) p.dbbuf[s] = le::getDouble(block + kRealBytes * s);
    for (int s = 0; s < kBlockSlots; ++s) {
      if (double* table = blockTable(p, s)) table[b] = p.dbbuf[s];
    }
    p.lastkind[b] = CInt(p.dbbuf[kLastkindSlot]);
    for (int k = 0; k < kBodySlots; ++k) {
      const uint8_t* group = block + kPairGroups + kPairGroupBytes * k;
      p.delay(b, k) = le::getDouble(group);
      p.dx(b, k) = le::getDouble(group + 8);
      p.dy(b, k) = le::getDouble(group + 16);
      p.dz(b, k) = le::getDouble(group + 24);
    }
  }
}

// Notes, for the run driver, a snapshot that was not stored.
// The image with the body count of a `wh` snapshot back to the count (dbmethod 1), else as it
// is (dbmethod 0).
uint8_t* withoutWhMark(uint8_t* image, double& dbmethod) {
  const int16_t n = le::get16(image + 12);
  dbmethod = n >= kWhSnapshotMark ? 1 : 0;
  if (dbmethod == 1) le::put16(image + 12, static_cast<int16_t>(n - kWhSnapshotMark));
  return image;
}

void noteStoreFailure(Program& p, const std::string& what) {
  if (p.storeerr != 0) return;
  p.storeerr = p.fileerr;
  p.storewhat = what;
}
void noteStoreFailure(Program& p) {
  noteStoreFailure(p, "snapshot at step " + plain(p.tcnt) +
                          " not written to the results database " + trimmedPath(p.dbpath));
}

// True when the file exists and holds at least one byte.
bool holdsData(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

}  // namespace

void WRITEDB(Program& p) {
  p.fileerr = 0;

  // Header values. A value that does not fit a 16-bit integer cannot be stored: the snapshot is
  // not written at all (the previous one stays), and the status boxes show error 6.
  fileStep(p.fileerr, [&] { p.dbhead[0] = CInt(p.star2); });
  fileStep(p.fileerr, [&] { p.dbhead[1] = CInt(p.savecond); });
  fileStep(p.fileerr, [&] { p.dbhead[2] = CInt(p.dispcond); });
  if (p.fileerr > 0) {
    noteStoreFailure(p);
    showProgress(p);
    return;
  }
  p.dbhead[3] = p.test;
  p.dbhead[4] = p.subtest;
  p.dbhead[5] = 0;
  p.dbhead[6] = p.nstars;
  p.dbbuf[0] = p.tcnt;
  p.dbbuf[1] = p.tdelta;
  p.dbbuf[2] = p.dt;
  p.dbbuf[3] = p.phi;
  p.dbbuf[4] = p.v;
  p.dbbuf[5] = p.c;
  p.dbbuf[6] = 0;
  p.dbbuf[7] = p.xscale;
  p.dbbuf[8] = p.yscale;
  p.dbbuf[9] = p.plotcx;
  p.dbbuf[10] = p.plotcy;
  p.dbbuf[kSnapshotGrSlot] = p.gr;
  p.dbbuf[kSnapshotHasEccSlot] = 1;
  p.dbbuf[kSnapshotEccSlot] = p.ec;
  for (int k = kSnapshotEccSlot + 1; k <= 17; ++k) p.dbbuf[k] = 0;  // reserved
  p.dbbuf[18] = p.zoom;

  // The whole snapshot is formed in memory first.
  uint8_t image[kDatabaseBytes];
  for (int k = 0; k < 7; ++k) le::put16(image + kIntegerBytes * k, p.dbhead[k]);
  if (p.wh) le::put16(image + 12, static_cast<int16_t>(p.nstars + kWhSnapshotMark));
  for (int k = 0; k < 19; ++k) le::putDouble(image + kHeaderReals + kRealBytes * k, p.dbbuf[k]);
  for (int b = 0; b < kBodySlots; ++b) {
    for (int s = 0; s < kBlockSlots; ++s) {
      const double* table = blockTable(p, s);
      p.dbbuf[s] = table ? table[b] : 0.0;
    }
    p.dbbuf[kLastkindSlot] = p.lastkind[b];
    uint8_t* block = image + blockOffset(b);
    for (int s = 0; s < kBlockSlots; ++s) le::putDouble(block + kRealBytes * s, p.dbbuf[s]);
    for (int k = 0; k < kBodySlots; ++k) {
      uint8_t* group = block + kPairGroups + kPairGroupBytes * k;
      le::putDouble(group, p.delay(b, k));
      le::putDouble(group + 8, p.dx(b, k));
      le::putDouble(group + 16, p.dy(b, k));
      le::putDouble(group + 24, p.dz(b, k));
    }
  }

  // The records written before the snapshot reach the disk before it does: whatever a power cut
  // takes, the snapshot on the disk never refers to records that are not (the records after it
  // are cut off when the run goes on from it).
  fileStep(p.fileerr, [&] { syncRecords(p); });
  if (p.fileerr > 0) {
    noteStoreFailure(p, "the revolution records of " + trimmedPath(p.oupath) +
                            " could not be pushed to the disk, so the snapshot at step " +
                            plain(p.tcnt) + " was not written");
    showProgress(p);
    return;
  }

  // The new snapshot goes to a fresh file beside the old one (slot 2), which commit renames
  // over it once the file is complete on the disk.
  bool opened = false;
  fileStep(p.fileerr, [&] {
    const std::string name = trimmedPath(p.dbpath);
    if (name.empty()) raiseError(errBadFileNameOrNumber);
    // A snapshot that could not be read back is kept for inspection, never replaced.
    if (p.dbdamaged) raiseError(errPathFileAccess, name);
    p.files.openReplacement(kSlot, name, FileMode::Binary);
    opened = true;
  });
  if (!opened) {
    noteStoreFailure(p);
    return;
  }

  fileStep(p.fileerr, [&] { p.files.putBytes(kSlot, 0, image, sizeof image); });
  // A `wh` run's own section follows (files/wh_snapshot.cpp); the old layout keeps any tail.
  if (p.fileerr == 0 && p.wh) fileStep(p.fileerr, [&] { putWhSection(p, kSlot, kDatabaseBytes); });
  if (p.fileerr == 0 && !p.wh) fileStep(p.fileerr, [&] { copyTail(p, p.files.path(kSlot)); });
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { p.files.commit(kSlot); });
  if (p.fileerr > 0) {
    // Nothing replaced the old snapshot; the incomplete new file goes.
    if (p.files.isOpen(kSlot)) p.files.close(kSlot);
    noteStoreFailure(p);
  }

  showProgress(p);
}

void READDB(Program& p) {
  p.fileerr = 0;
  p.dbdamaged = false;
  p.dbmethod = 0;

  bool opened = false;
  int64_t length = -1;
  fileStep(p.fileerr, [&] {
    p.files.openBinary(kSlot, p.dbpath, Access::ReadOnly);
    opened = true;
  });
  // No snapshot yet: nothing to restore, and nothing is created.
  if (p.fileerr == errFileNotFound) p.fileerr = 0;
  if (opened) fileStep(p.fileerr, [&] { length = p.files.length(kSlot); });

  if (p.fileerr > 0 || length <= 0) {
    // Nothing to restore. A file that holds data but could not be opened or measured must not
    // be replaced by a fresh run either.
    p.dbload = 0;
    if (p.fileerr > 0 && holdsData(trimmedPath(p.dbpath))) p.dbdamaged = true;
  } else if (length < kDatabaseBytes) {
    // A cut-off snapshot: restoring part of it would mix two states.
    p.fileerr = errInputPastEnd;
    p.dbload = 0;
    p.dbdamaged = true;
  } else {
    uint8_t image[kDatabaseBytes];
    bool read = false;
    fileStep(p.fileerr, [&] {
      p.files.getBytes(kSlot, 0, image, sizeof image);
      read = true;
    });
    if (!read) {
      p.dbload = 0;
      p.dbdamaged = true;
    } else if (!plausibleSnapshot(withoutWhMark(image, p.dbmethod))) {
      p.fileerr = errTypeMismatch;
      p.dbload = 0;
      p.dbdamaged = true;
    } else {
      fileStep(p.fileerr, [&] { restoreSnapshot(p, image); });
      if (p.fileerr == 0 && p.dbmethod == 1)
        fileStep(p.fileerr, [&] {
          if (!readWhSection(p, kSlot, kDatabaseBytes, length)) raiseError(errTypeMismatch);
        });
      if (p.fileerr != 0) {
        p.dbload = 0;
        p.dbdamaged = true;
      }
    }
  }

  // Only the slot this call opened is closed (slot 2 may belong to the parameter document).
  if (opened) fileStep(p.fileerr, [&] { p.files.close(kSlot); });

  // Plot frame of the orbit picture from the outermost body's start position. Without a
  // usable distance the frame stays as it was set before. Every fault here becomes a file
  // error, so the floating-point flags are left as the caller had them; the number of a damaged
  // file is the one the caller must see, so a fault of the frame does not replace it.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  int16_t frameError = 0;
  fileStep(frameError, [&] {
    p.FormDisplay.load();
    p.plotw = p.FormDisplay.Picture1.width();
    p.ploth = p.FormDisplay.Picture1.height();
    p.plotcx = p.plotw / 2;
    p.plotcy = p.ploth / 2;
    if (p.nstars < 0 || p.nstars > kBodySlots - 1) raiseError(errSubscript);
    const int n = p.nstars;
    const double r = std::sqrt(p.x[n] * p.x[n] + p.y[n] * p.y[n]);
    if (r == 0) raiseError(errDivisionByZero);
    double scale = p.plotw / r;
    scale = 0.95 * scale / 2;
    if (!std::isfinite(scale)) raiseError(errOverflow);
    p.xscale = scale;
    p.yscale = scale;
  });
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (frameError != 0 && !p.dbdamaged) p.fileerr = frameError;
}

}  // namespace travek5
