// The results database: one binary snapshot of a run (9,142 bytes, little-endian).
//
//   offset   0  seven 16-bit integers: star2, savecond, dispcond (each rounded), test, subtest,
//               a reserved 0, nstars
//   offset  14  nineteen reals: tcnt, tdelta, dt, phi, v, c, reserved, xscale, yscale, plotcx,
//               plotcy, seven reserved reals, zoom
//   offset 166  eleven body blocks of 816 bytes: 58 reals of the body's tables, then eleven
//               pair groups (delay, dx, dy, dz) towards every body
//
// A snapshot replaces the previous one atomically: the complete new file is written beside the
// old one, flushed to the disk and renamed over it, so a crash or a full disk leaves either the
// old snapshot or the new one, never a mixture. Bytes beyond the snapshot that a longer file
// held are carried over into the new file.

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "files/bytes.h"
#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;

constexpr int kSlot = 2;
constexpr int kHeaderReals = 14;  // offset of the first header real
constexpr int kFirstBlock = 166;  // offset of body block 0
constexpr int kBlockBytes = 816;
constexpr int kBlockSlots = 58;
constexpr int kPairGroups = 464;  // block offset of the first pair group

static_assert(kFirstBlock + kBodySlots * kBlockBytes == kDatabaseBytes);
static_assert(kPairGroups + kBodySlots * 32 == kBlockBytes);

// The table behind slot s of a body block (nullptr for the reserved slots 6, 17, 28 and for
// slot 51, lastkind, which is an integer table).
double* blockTable(Program& p, int s) {
  switch (s) {
    case 0: return p.gm;
    case 1: return p.x;
    case 2: return p.xt0;
    case 3: return p.xt1;
    case 4: return p.xt2;
    case 5: return p.vx;
    case 7: return p.minus2vx;
    case 8: return p.vsumx;
    case 9: return p.asumx;
    case 10: return p.wsumx;
    case 11: return p.asumprevx;
    case 12: return p.y;
    case 13: return p.yt0;
    case 14: return p.yt1;
    case 15: return p.yt2;
    case 16: return p.vy;
    case 18: return p.minus2vy;
    case 19: return p.vsumy;
    case 20: return p.asumy;
    case 21: return p.wsumy;
    case 22: return p.asumprevy;
    case 23: return p.z;
    case 24: return p.zt0;
    case 25: return p.zt1;
    case 26: return p.zt2;
    case 27: return p.vz;
    case 29: return p.minus2vz;
    case 30: return p.vsumz;
    case 31: return p.asumz;
    case 32: return p.wsumz;
    case 33: return p.asumprevz;
    case 34: return p.rrt0;
    case 35: return p.rrt1;
    case 36: return p.rrt2;
    case 37: return p.rrt3;
    case 38: return p.ecc;
    case 39: return p.firstrev;
    case 40: return p.tcntlast;
    case 41: return p.rr1max;
    case 42: return p.rr1min;
    case 43: return p.hoeki;
    case 44: return p.hoek03;
    case 45: return p.hoekrate;
    case 46: return p.hoek23;
    case 47: return p.tt103i;
    case 48: return p.tt103;
    case 49: return p.tlast;
    case 50: return p.endc;
    case 52: return p.omega;
    case 53: return p.phiend;
    case 54: return p.incl;
    case 55: return p.hoekprev;
    case 56: return p.ttprev;
    case 57: return p.nodelong;
    default: return nullptr;
  }
}
constexpr int kLastkindSlot = 51;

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

// The file the snapshot goes to: dbpath without its padding, or the file a symbolic link named
// dbpath points at (so that replacing the snapshot keeps the link).
std::string snapshotTarget(const std::string& dbpath) {
  std::string target = trimmedPath(dbpath);
  std::error_code ec;
  if (!target.empty() && fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  return target;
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

// Forces the file's contents to the disk.
void syncFile(const std::string& path) {
#if !defined(_WIN32)
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) raiseError(errorNumberFromErrno(errno, path, true, true), path);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) raiseError(err == ENOSPC ? errDiskFull : errDeviceIO, path);
#else
  (void)path;
#endif
}

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void syncFolder(const std::string& file) {
#if !defined(_WIN32)
  fs::path folder = fs::path(file).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  (void)file;
#endif
}

// True when the header of a complete snapshot holds values a run can have written.
bool plausibleSnapshot(const uint8_t* image) {
  const int16_t nstars = le::get16(image + 12);
  if (nstars < 0 || nstars > kBodySlots - 1) return false;
  const double tcnt = le::getDouble(image + kHeaderReals);
  const double tdelta = le::getDouble(image + kHeaderReals + 8);
  const double dt = le::getDouble(image + kHeaderReals + 16);
  if (!std::isfinite(tcnt) || tcnt < 0 || tcnt > 9007199254740992.0 || tcnt != std::floor(tcnt))
    return false;
  if (!std::isfinite(tdelta) || !std::isfinite(dt)) return false;
  const double zoom = le::getDouble(image + kHeaderReals + 8 * 18);
  if (!std::isfinite(zoom) || std::fabs(zoom) > std::numeric_limits<float>::max()) return false;
  for (int b = 0; b < kBodySlots; ++b) {
    const double lastkind = le::getDouble(image + blockOffset(b) + 8 * kLastkindSlot);
    if (!std::isfinite(lastkind) || lastkind <= -32768.5 || lastkind >= 32767.5) return false;
  }
  return true;
}

// Replaces the live state by the snapshot (which plausibleSnapshot accepted).
void restoreSnapshot(Program& p, const uint8_t* image) {
  for (int k = 0; k < 7; ++k) p.dbhead[k] = le::get16(image + 2 * k);
  p.star2 = p.dbhead[0];
  p.savecond = p.dbhead[1];
  p.dispcond = p.dbhead[2];
  p.test = p.dbhead[3];
  p.subtest = p.dbhead[4];
  p.nstars = p.dbhead[6];

  for (int k = 0; k < 19; ++k) p.dbbuf[k] = le::getDouble(image + kHeaderReals + 8 * k);
  p.tcnt = p.dbbuf[0];
  p.tdelta = p.dbbuf[1];
  p.dt = p.dbbuf[2];
  p.phi = p.dbbuf[3];
  p.v = p.dbbuf[4];
  p.c = p.dbbuf[5];
  // The stored plot frame (slots 7 to 10) is not taken over: it is always recomputed from the
  // picture box and the restored positions.
  p.zoom = CSng(p.dbbuf[18]);

  for (int b = 0; b < kBodySlots; ++b) {
    const uint8_t* block = image + blockOffset(b);
    for (int s = 0; s < kBlockSlots; ++s) p.dbbuf[s] = le::getDouble(block + 8 * s);
    for (int s = 0; s < kBlockSlots; ++s) {
      if (double* table = blockTable(p, s)) table[b] = p.dbbuf[s];
    }
    p.lastkind[b] = CInt(p.dbbuf[kLastkindSlot]);
    for (int k = 0; k < kBodySlots; ++k) {
      const uint8_t* group = block + kPairGroups + 32 * k;
      p.delay(b, k) = le::getDouble(group);
      p.dx(b, k) = le::getDouble(group + 8);
      p.dy(b, k) = le::getDouble(group + 16);
      p.dz(b, k) = le::getDouble(group + 24);
    }
  }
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
  for (int k = 11; k <= 17; ++k) p.dbbuf[k] = 0;  // reserved
  p.dbbuf[18] = p.zoom;

  // The whole snapshot is formed in memory first.
  uint8_t image[kDatabaseBytes];
  for (int k = 0; k < 7; ++k) le::put16(image + 2 * k, p.dbhead[k]);
  for (int k = 0; k < 19; ++k) le::putDouble(image + kHeaderReals + 8 * k, p.dbbuf[k]);
  for (int b = 0; b < kBodySlots; ++b) {
    for (int s = 0; s < kBlockSlots; ++s) {
      const double* table = blockTable(p, s);
      p.dbbuf[s] = table ? table[b] : 0.0;
    }
    p.dbbuf[kLastkindSlot] = p.lastkind[b];
    uint8_t* block = image + blockOffset(b);
    for (int s = 0; s < kBlockSlots; ++s) le::putDouble(block + 8 * s, p.dbbuf[s]);
    for (int k = 0; k < kBodySlots; ++k) {
      uint8_t* group = block + kPairGroups + 32 * k;
      le::putDouble(group, p.delay(b, k));
      le::putDouble(group + 8, p.dx(b, k));
      le::putDouble(group + 16, p.dy(b, k));
      le::putDouble(group + 24, p.dz(b, k));
    }
  }

  // Open the new file beside the old snapshot, in the database's slot.
  std::string target, temporary;
  bool opened = false;
  fileStep(p.fileerr, [&] {
    target = snapshotTarget(p.dbpath);
    if (target.empty()) raiseError(errBadFileNameOrNumber);
    // A snapshot that could not be read back is kept for inspection, never replaced.
    if (p.dbdamaged) raiseError(errPathFileAccess, target);
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
      raiseError(errPathFileAccess, target);
    temporary = target + ".tmp";
    fs::remove(temporary, ec);  // left over from an interrupted snapshot
    p.files.openBinary(kSlot, temporary);
    opened = true;
  });
  if (p.fileerr > 0) return;

  bool closed = false;
  fileStep(p.fileerr, [&] { p.files.putBytes(kSlot, 0, image, sizeof image); });
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { copyTail(p, target); });
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { p.files.flush(kSlot); });
  fileStep(p.fileerr, [&] {
    closed = true;  // a failed close still frees the slot
    p.files.close(kSlot);
  });
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { syncFile(temporary); });
  if (p.fileerr == 0) {
    fileStep(p.fileerr, [&] {
      std::error_code ec;
      const auto oldStatus = fs::status(target, ec);
      if (!ec && fs::is_regular_file(oldStatus))
        fs::permissions(temporary, oldStatus.permissions(), ec);
      fs::rename(temporary, target, ec);
      if (ec) raiseError(errorNumberFromErrno(ec.value(), target, false, false), target);
      syncFolder(target);
    });
  }
  if (p.fileerr > 0) {
    // Nothing replaced the old snapshot; the incomplete new one goes.
    if (opened && !closed) {
      try {
        p.files.close(kSlot);
      } catch (const RuntimeError&) {
      }
    }
    std::error_code ec;
    fs::remove(temporary, ec);
  }

  showProgress(p);
}

void READDB(Program& p) {
  p.fileerr = 0;
  p.dbdamaged = false;

  bool opened = false;
  int64_t length = -1;
  fileStep(p.fileerr, [&] {
    p.files.openBinary(kSlot, p.dbpath);
    opened = true;
  });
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
    } else if (!plausibleSnapshot(image)) {
      p.fileerr = errTypeMismatch;
      p.dbload = 0;
      p.dbdamaged = true;
    } else {
      fileStep(p.fileerr, [&] { restoreSnapshot(p, image); });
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
