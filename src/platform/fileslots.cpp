// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fileslots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"

namespace travek5 {

namespace {

constexpr int64_t kMaxInputFile = int64_t{256} << 20;  // sequential input is read whole
constexpr double kMaxRecordNumber = 2147483647.0;

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a path names its file in ("." for a bare name).
std::string parentFolder(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

[[noreturn]] void raiseFromErrno(int err, const std::string& path, bool opening, bool forInput) {
  raiseError(errorNumberFromErrno(err, path, opening, forInput), path);
}

// Writes all bytes; false with errno set on failure.
bool writeAll(std::FILE* f, const void* data, size_t size) {
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

bool flushFile(std::FILE* f) {
  errno = 0;
  if (std::fflush(f) != 0) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

std::string trimmedPath(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == ' ') --end;
  return std::string(path.substr(0, end));
}

int errorNumberFromErrno(int err, std::string_view path, bool opening, bool forInput) {
  switch (err) {
    case ENOENT:
      if (opening) {
        if (!isDirectory(parentFolder(path))) return errPathNotFound;
        return forInput ? errFileNotFound : errPathNotFound;
      }
      return errDeviceIO;
    case ENOTDIR: return errPathNotFound;
    case ENXIO:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ELOOP: return errPathFileAccess;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return errDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return errBadFileNameOrNumber;
    case EEXIST: return errFileAlreadyExists;
    case EIO:
    default: return errDeviceIO;
  }
}

bool endsInsideLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  char last = '\n';
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      ::pread(fd, &last, 1, st.st_size - 1) != 1)
    last = '\n';
  ::close(fd);
  return last != '\n';
}

FileSlots::~FileSlots() {
  for (Slot& s : slots_) discard(s);
}

// Closes a slot without reporting anything; a replacement's fresh file is removed.
void FileSlots::discard(Slot& s) {
  if (s.file) std::fclose(s.file);
  s.replacement.abandon();
  s.file = nullptr;
  s.mode = FileMode::Closed;
  s.path.clear();
  s.recordLength = 0;
  s.readOnly = false;
  s.writeFailed = false;
  s.reader = ItemReader();
}

FileSlots::Slot& FileSlots::freeSlot(int slot) {
  if (slot < 1 || slot > kSlots) raiseError(errBadFileNameOrNumber);
  Slot& s = slots_[slot - 1];
  if (s.mode != FileMode::Closed) raiseError(errFileAlreadyOpen, s.path);
  return s;
}

FileSlots::Slot& FileSlots::openSlot(int slot, FileMode expected) {
  return const_cast<Slot&>(static_cast<const FileSlots*>(this)->openSlot(slot, expected));
}

const FileSlots::Slot& FileSlots::openSlot(int slot, FileMode expected) const {
  if (slot < 1 || slot > kSlots) raiseError(errBadFileNameOrNumber);
  const Slot& s = slots_[slot - 1];
  if (s.mode == FileMode::Closed) raiseError(errBadFileMode);
  // Closed as `expected` means "any open mode"; Output also accepts Append.
  if (expected != FileMode::Closed && s.mode != expected &&
      !(expected == FileMode::Output && s.mode == FileMode::Append))
    raiseError(errBadFileMode, s.path);
  return s;
}

namespace {

// Checks a name and opens it with open(2) flags; the descriptor or a raised error. The open
// does not wait (a FIFO without a partner would block it); anything but a plain file is refused.
int openChecked(const std::string& name, int flags, bool forInput) {
  if (name.empty() || name.find('\0') != std::string::npos)
    raiseError(errBadFileNameOrNumber, name);
  // A file written to is never reached through a symbolic link another user made (in a shared
  // folder someone could plant one at a run's file name and make the run write into the file it
  // points at): such a link is refused, one of this user's is followed.
  int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | (forInput ? 0 : O_NOFOLLOW), 0666);
  if (fd < 0 && !forInput && errno == ELOOP) {
    struct stat link;
    if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid())
      raiseError(errPathFileAccess, name);
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  }
  if (fd < 0) raiseFromErrno(errno, name, true, forInput);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    raiseFromErrno(err, name, true, forInput);
  }
  if (!S_ISREG(st.st_mode)) {  // a directory (which open accepts for reading) or a device
    ::close(fd);
    raiseError(errPathFileAccess, name);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// openChecked as a stream.
std::FILE* openStream(const std::string& name, int flags, const char* fmode, bool forInput) {
  const int fd = openChecked(name, flags, forInput);
  std::FILE* f = ::fdopen(fd, fmode);
  if (!f) {
    const int err = errno;
    ::close(fd);
    raiseFromErrno(err, name, true, forInput);
  }
  return f;
}

bool writes(FileMode m) { return m == FileMode::Output || m == FileMode::Append; }

// Reads a whole input file.
std::string readWhole(std::FILE* f, const std::string& name) {
  std::string contents;
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) {
    if (st.st_size > kMaxInputFile) raiseError(errDeviceIO, name);
    contents.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[16384];
  for (;;) {
    errno = 0;
    const size_t got = std::fread(buf, 1, sizeof buf, f);
    contents.append(buf, got);
    if (got < sizeof buf) {
      if (std::ferror(f)) raiseFromErrno(errno ? errno : EIO, name, false, true);
      break;
    }
    if (static_cast<int64_t>(contents.size()) > kMaxInputFile) raiseError(errDeviceIO, name);
  }
  return contents;
}

}  // namespace

// A file open for sequential writing in one slot may not be opened in another, and a file open
// in any slot may not be opened for sequential writing (which would empty it or mix its lines).
void FileSlots::checkNotOpenElsewhere(const std::string& name, FileMode wanted) const {
  struct stat target;
  if (name.empty() || ::stat(name.c_str(), &target) != 0) return;
  for (const Slot& s : slots_) {
    if (s.mode == FileMode::Closed || !s.file || !(writes(wanted) || writes(s.mode))) continue;
    struct stat st;
    if (::fstat(::fileno(s.file), &st) == 0 && st.st_dev == target.st_dev &&
        st.st_ino == target.st_ino)
      raiseError(errFileAlreadyOpen, name);
  }
}

void FileSlots::openAs(int slot, std::string_view path, FileMode mode, int recordLength,
                       Access access) {
  Slot& s = freeSlot(slot);
  if (mode == FileMode::Random && recordLength < 1) raiseError(errBadRecordLength);
  const std::string name = trimmedPath(path);
  checkNotOpenElsewhere(name, mode);
  std::FILE* f = nullptr;
  std::string contents;
  switch (mode) {
    case FileMode::Input:
      f = openStream(name, O_RDONLY, "rb", true);
      try {
        contents = readWhole(f, name);
      } catch (...) {
        std::fclose(f);
        throw;
      }
      break;
    case FileMode::Output: f = openStream(name, O_WRONLY | O_CREAT | O_TRUNC, "wb", false); break;
    case FileMode::Append: f = openStream(name, O_WRONLY | O_CREAT | O_APPEND, "ab", false); break;
    case FileMode::Random:
    case FileMode::Binary:
      f = access == Access::ReadOnly ? openStream(name, O_RDONLY, "rb", true)
                                     : openStream(name, O_RDWR | O_CREAT, "r+b", false);
      break;
    case FileMode::Closed: raiseError(errBadFileMode);
  }
  s.file = f;
  s.path = name;
  s.recordLength = mode == FileMode::Random ? recordLength : 0;
  s.writeFailed = false;
  s.readOnly = access == Access::ReadOnly;
  s.reader = ItemReader(std::move(contents));
  s.mode = mode;
}

void FileSlots::openInput(int slot, std::string_view path) {
  openAs(slot, path, FileMode::Input, 0, Access::ReadOnly);
}
void FileSlots::openOutput(int slot, std::string_view path) {
  openAs(slot, path, FileMode::Output, 0, Access::ReadWrite);
}
void FileSlots::openAppend(int slot, std::string_view path) {
  openAs(slot, path, FileMode::Append, 0, Access::ReadWrite);
}
void FileSlots::openRandom(int slot, std::string_view path, int recordLength, Access access) {
  openAs(slot, path, FileMode::Random, recordLength, access);
}
void FileSlots::openBinary(int slot, std::string_view path, Access access) {
  openAs(slot, path, FileMode::Binary, 0, access);
}

namespace {

// The file a replacement of `name` writes: `name` itself, or the file a symbolic link there
// points at when this user owns the link (a link planted by someone else is refused, so that
// a run never writes into another user's file through it).
std::string replacementTarget(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return name;
    raiseFromErrno(errno, name, true, false);
  }
  if (S_ISREG(st.st_mode)) return name;
  if (!S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) raiseError(errPathFileAccess, name);
  std::error_code ec;
  std::string resolved = std::filesystem::weakly_canonical(name, ec).string();
  if (ec || resolved.empty()) raiseError(errPathFileAccess, name);
  if (::lstat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    raiseError(errPathFileAccess, name);
  return resolved;
}

}  // namespace

void FileSlots::openReplacement(int slot, std::string_view path, FileMode mode) {
  Slot& s = freeSlot(slot);
  if (mode != FileMode::Output && mode != FileMode::Binary) raiseError(errBadFileMode);
  const std::string name = trimmedPath(path);
  if (name.empty() || name.find('\0') != std::string::npos)
    raiseError(errBadFileNameOrNumber, name);
  const std::string target = replacementTarget(name);
  checkNotOpenElsewhere(target, FileMode::Output);
  const int created = s.replacement.create(target, 0666);
  if (created != 0) raiseFromErrno(created, target, true, false);
  // The stream writes through a duplicate of the fresh file's descriptor, which the replacement
  // keeps for the sync and the rename.
  const int fd = ::fcntl(s.replacement.fd(), F_DUPFD_CLOEXEC, 0);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
  if (!f) {
    const int err = errno ? errno : EIO;
    if (fd >= 0) ::close(fd);
    s.replacement.abandon();
    raiseFromErrno(err, target, false, false);
  }
  s.file = f;
  s.path = target;
  s.recordLength = 0;
  s.writeFailed = false;
  s.readOnly = false;
  s.reader = ItemReader();
  s.mode = mode;
}

void FileSlots::commit(int slot) {
  Slot& s = openSlot(slot, FileMode::Closed);
  if (!s.replacement.active()) raiseError(errBadFileMode, s.path);
  try {
    // A write of this file failed already: the new contents are incomplete.
    if (s.writeFailed) raiseError(errDeviceIO, s.path);
    if (!flushFile(s.file)) raiseFromErrno(errno, s.path, false, false);
    struct stat old;
    if (::stat(s.path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      ::fchmod(s.replacement.fd(), old.st_mode & 07777);
    if (beforeReplace) beforeReplace(s.path);
    const int committed = s.replacement.commit();
    if (committed == FileReplacement::kNotTheFileMade) raiseError(errPathFileAccess, s.path);
    if (committed != 0) raiseFromErrno(committed, s.path, false, false);
  } catch (const RuntimeError&) {
    discard(s);
    throw;
  }
  discard(s);
}

void FileSlots::close(int slot) {
  if (slot < 1 || slot > kSlots) raiseError(errBadFileNameOrNumber);
  Slot& s = slots_[slot - 1];
  if (s.mode == FileMode::Closed) return;
  if (s.replacement.active()) {  // a replacement closed without commit: the old file stays
    discard(s);
    return;
  }
  std::FILE* f = s.file;
  const std::string name = s.path;
  // Bytes still buffered are written now; a failure is reported unless an earlier write error
  // of this file has been reported already.
  const bool report = s.mode != FileMode::Input && !s.readOnly && !s.writeFailed;
  s.writeFailed = false;
  s.file = nullptr;
  s.mode = FileMode::Closed;
  s.path.clear();
  s.recordLength = 0;
  s.readOnly = false;
  s.reader = ItemReader();
  if (!f) return;
  int err = 0;
  if (report && !flushFile(f)) err = errno;
  if (std::fclose(f) != 0 && err == 0 && report) err = errno ? errno : EIO;
  if (err != 0) raiseFromErrno(err, name, false, false);
}

void FileSlots::closeAll() {
  // Every slot is closed; the first failure (buffered bytes that could not be written) is
  // reported afterwards.
  int firstError = 0;
  std::string firstDetail;
  for (int i = 1; i <= kSlots; ++i) {
    try {
      close(i);
    } catch (const RuntimeError& e) {
      if (firstError == 0) {
        firstError = e.number();
        firstDetail = e.detail();
      }
    }
  }
  if (firstError != 0) raiseError(firstError, firstDetail);
}

bool FileSlots::isOpen(int slot) const {
  return slot >= 1 && slot <= kSlots && slots_[slot - 1].mode != FileMode::Closed;
}

FileMode FileSlots::mode(int slot) const {
  if (slot < 1 || slot > kSlots) return FileMode::Closed;
  return slots_[slot - 1].mode;
}

int64_t FileSlots::length(int slot) const {
  const Slot& s = openSlot(slot, FileMode::Closed);
  if (s.mode != FileMode::Input && !s.readOnly && !flushFile(s.file))
    raiseFromErrno(errno, s.path, false, false);
  struct stat st;
  if (::fstat(::fileno(s.file), &st) != 0) raiseFromErrno(errno, s.path, false, false);
  return static_cast<int64_t>(st.st_size);
}

const std::string& FileSlots::path(int slot) const { return openSlot(slot, FileMode::Closed).path; }

// ---- sequential text ------------------------------------------------------------------------

template <class Op>
void FileSlots::writing(Slot& s, Op&& op) {
  try {
    op();
  } catch (const RuntimeError&) {
    s.writeFailed = true;
    std::clearerr(s.file);
    throw;
  }
}

void FileSlots::writeLine(int slot, std::string_view line) {
  Slot& s = openSlot(slot, FileMode::Output);
  // Flushed at every line: these files are small, and a full disk must fail at this call.
  writing(s, [&] {
    if (!writeAll(s.file, line.data(), line.size()) || !writeAll(s.file, "\r\n", 2) ||
        !flushFile(s.file))
      raiseFromErrno(errno, s.path, false, false);
  });
}

std::string FileSlots::readItem(int slot) {
  return openSlot(slot, FileMode::Input).reader.nextItem();
}
double FileSlots::readNumber(int slot) {
  return openSlot(slot, FileMode::Input).reader.nextNumber();
}
int16_t FileSlots::readInteger(int slot) {
  return openSlot(slot, FileMode::Input).reader.nextInteger();
}
bool FileSlots::eof(int slot) const { return openSlot(slot, FileMode::Input).reader.atEnd(); }

// ---- random and binary access -------------------------------------------------------------

namespace {

void seekTo(std::FILE* f, int64_t offset, const std::string& name) {
  if (::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
    raiseFromErrno(errno ? errno : EIO, name, false, false);
}

// Reads up to size bytes at offset; the part beyond the end of the file is zero.
void readAt(std::FILE* f, int64_t offset, void* data, size_t size, const std::string& name) {
  if (size == 0) return;
  seekTo(f, offset, name);
  errno = 0;
  const size_t got = std::fread(data, 1, size, f);
  if (got < size) {
    if (std::ferror(f)) {
      const int err = errno ? errno : EIO;
      std::clearerr(f);
      raiseFromErrno(err, name, false, false);
    }
    std::clearerr(f);  // end of file is not an error here
    std::memset(static_cast<unsigned char*>(data) + got, 0, size - got);
  }
}

void writeAt(std::FILE* f, int64_t offset, const void* data, size_t size, const std::string& name) {
  if (size == 0) return;
  seekTo(f, offset, name);
  if (!writeAll(f, data, size)) raiseFromErrno(errno, name, false, false);
}

int64_t recordOffset(double recordNumber, int recordLength) {
  if (!(recordNumber >= 1.0) || recordNumber > kMaxRecordNumber ||
      recordNumber != std::floor(recordNumber))
    raiseError(errBadRecordNumber);
  return (static_cast<int64_t>(recordNumber) - 1) * recordLength;
}

void checkByteRange(int64_t offset, size_t size) {
  if (offset < 0) raiseError(errBadRecordNumber);
  if (size > static_cast<size_t>(std::numeric_limits<int64_t>::max() - offset))
    raiseError(errBadRecordNumber);
}

}  // namespace

void FileSlots::putRecord(int slot, double recordNumber, const void* data, size_t size) {
  Slot& s = openSlot(slot, FileMode::Random);
  if (s.readOnly) raiseError(errBadFileMode, s.path);
  if (size > static_cast<size_t>(s.recordLength)) raiseError(errBadRecordLength, s.path);
  const int64_t offset = recordOffset(recordNumber, s.recordLength);
  // A record is a unit: it reaches the operating system now, so a full disk fails here.
  writing(s, [&] {
    writeAt(s.file, offset, data, size, s.path);
    if (!flushFile(s.file)) raiseFromErrno(errno, s.path, false, false);
  });
}

void FileSlots::getRecord(int slot, double recordNumber, void* data, size_t size) {
  Slot& s = openSlot(slot, FileMode::Random);
  if (size > static_cast<size_t>(s.recordLength)) raiseError(errBadRecordLength, s.path);
  const int64_t offset = recordOffset(recordNumber, s.recordLength);
  readAt(s.file, offset, data, size, s.path);
}

void FileSlots::putBytes(int slot, int64_t offset, const void* data, size_t size) {
  Slot& s = openSlot(slot, FileMode::Binary);
  if (s.readOnly) raiseError(errBadFileMode, s.path);
  checkByteRange(offset, size);
  writing(s, [&] { writeAt(s.file, offset, data, size, s.path); });
}

void FileSlots::getBytes(int slot, int64_t offset, void* data, size_t size) {
  Slot& s = openSlot(slot, FileMode::Binary);
  checkByteRange(offset, size);
  readAt(s.file, offset, data, size, s.path);
}

void FileSlots::flush(int slot) {
  Slot& s = openSlot(slot, FileMode::Closed);
  if (s.mode == FileMode::Input || s.readOnly) return;
  writing(s, [&] {
    if (!flushFile(s.file)) raiseFromErrno(errno, s.path, false, false);
  });
}

void FileSlots::sync(int slot) {
  Slot& s = openSlot(slot, FileMode::Closed);
  if (s.mode == FileMode::Input || s.readOnly) return;
  writing(s, [&] {
    if (!flushFile(s.file)) raiseFromErrno(errno, s.path, false, false);
    if (::fsync(::fileno(s.file)) != 0) raiseFromErrno(errno, s.path, false, false);
  });
  if (afterSync) afterSync(s.path);
}

// ---- a text file kept open for appending ----------------------------------------------------

AppendFile::~AppendFile() { close(); }

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void AppendFile::writeLine(std::string_view path, std::string_view line) {
  // The path without its trailing blanks, compared without a copy (a line of a run is written
  // to the file that is open already).
  std::string_view name = path;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (fd_ >= 0 && name != path_) close();
  if (fd_ < 0) {
    std::string opened(name);
    const int fd = openChecked(opened, O_WRONLY | O_CREAT | O_APPEND, false);
    fd_ = fd;
    path_ = std::move(opened);
  }
  buffer_.assign(line);
  buffer_ += "\r\n";
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t wrote = ::write(fd_, data, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int err = wrote < 0 ? errno : EIO;
      close();
      raiseFromErrno(err, std::string(name), false, false);
    }
    data += wrote;
    left -= static_cast<size_t>(wrote);
  }
}

}  // namespace travek5
