// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace travek5 {

namespace {

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A name for a fresh file beside `target` that no one else is likely to choose.
std::string temporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  static const uint64_t salt = std::random_device{}();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%04llx", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>((salt >> 7) & 0xFFFF));
  return target + suffix;
}

// The folder a path names its file in ("." for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// What the output's name is, through any links: a stream (a character device such as
// /dev/stdout or /dev/null, or a FIFO) is written in place, a node that holds no stream of bytes
// (a block device, a socket) is refused; anything else (a regular file, a link to one, a new
// name) is replaced.
enum class Target { Replace, Stream, Refuse };

Target targetOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Target::Replace;
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return Target::Stream;
  if (S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) return Target::Refuse;
  return Target::Replace;
}

// Writes into the device or FIFO at path itself (a FIFO's open waits for its reader, as a
// shell's redirection does). Never creates, truncates, renames or removes anything; the node
// opened must still be a stream (not a file put there since the look: wasStream false then).
bool writeInPlace(const std::string& path, const void* data, size_t size, std::string& error,
                  bool& wasStream) {
  wasStream = true;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    wasStream = false;
    return false;
  }
  bool ok = writeAll(fd, static_cast<const unsigned char*>(data), size);
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) error = path + ": " + std::strerror(failure);
  return ok;
}

}  // namespace

bool isStreamOutput(const std::string& path) { return targetOf(path) == Target::Stream; }

int FileReplacement::create(const std::string& target, unsigned mode) {
  abandon();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(target);
    fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return err;
  }
  fd_ = fd;
  target_ = target;
  temporary_ = temporary;
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  return 0;
}

int FileReplacement::commit() {
  if (fd_ < 0) return EBADF;
  int result = 0;
  if (::fsync(fd_) != 0) result = errno;
  if (result == 0) {
    struct stat now;
    if (::lstat(temporary_.c_str(), &now) != 0 || static_cast<uint64_t>(now.st_dev) != device_ ||
        static_cast<uint64_t>(now.st_ino) != inode_)
      result = kNotTheFileMade;
  }
  if (result == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) result = errno;
  if (result != 0) {
    abandon();
    return result;
  }
  ::close(fd_);
  fd_ = -1;
  // The rename itself is made durable; a folder that cannot be synced is not an error (the
  // new contents are in place either way).
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  temporary_.clear();
  return 0;
}

void FileReplacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    struct stat st;
    if (::lstat(temporary_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == device_ &&
        static_cast<uint64_t>(st.st_ino) == inode_)
      ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  device_ = inode_ = 0;
}

bool replaceWholeFile(const std::string& path, const void* data, size_t size, unsigned mode,
                      std::string& error) {
  switch (targetOf(path)) {
    case Target::Refuse:
      error = path + ": a block device or socket, not a file; choose a file name";
      return false;
    case Target::Stream: {
      bool wasStream = true;
      const bool ok = writeInPlace(path, data, size, error, wasStream);
      if (wasStream) return ok;
      break;  // a file stands there since the look: the rule for files
    }
    case Target::Replace: break;
  }
  FileReplacement replacement;
  int failure = replacement.create(path, mode);
  if (failure == 0 && !writeAll(replacement.fd(), static_cast<const unsigned char*>(data), size))
    failure = errno;
  if (failure == 0) failure = replacement.commit();
  if (failure == FileReplacement::kNotTheFileMade) {
    error = path +
            ": its new contents were moved away by another program before they were "
            "complete";
    return false;
  }
  if (failure != 0) {
    error = path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

}  // namespace travek5
