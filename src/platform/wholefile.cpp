#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
// opened must still be a stream (not a file put there since the look).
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
      break;  // replaced by a file since the look: today's rule for files
    }
    case Target::Replace: break;
  }
  static std::atomic<unsigned> attemptCounter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attemptCounter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, static_cast<const unsigned char*>(data), size);
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    error = path + ": " + std::strerror(failure);
    std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace travek5
