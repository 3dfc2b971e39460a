// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written whole or not at all: the new contents go to a fresh file of a unique name
// beside the target (created with O_CREAT | O_EXCL | O_NOFOLLOW, so never through a file or
// link someone else put there), which is synced to the disk and then renamed over the target;
// the folder is synced too, so the new file survives a power cut once the call returns. A
// failed write leaves the old file as it was and removes only the fresh file (never a file that
// took its name meanwhile). FileReplacement is that one procedure in steps, for writers that fill
// the fresh file over several calls (the file slots); replaceWholeFile is it at one go (PNG
// pictures, a sweep's manifest and job files).
#include <cstddef>
#include <cstdint>
#include <string>

namespace travek5 {

class FileReplacement {
 public:
  // commit()'s result when the fresh file's name no longer refers to the file created.
  static constexpr int kNotTheFileMade = -1;

  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  // Creates the fresh file beside `target` (permission bits `mode` before the umask), open for
  // reading and writing. 0, or the errno value of the failure.
  int create(const std::string& target, unsigned mode);
  bool active() const { return fd_ >= 0; }
  int fd() const { return fd_; }  // owned by this object: dup() it to hand it to a stream
  const std::string& target() const { return target_; }
  // Syncs the fresh file to the disk, checks that its name still refers to the file created,
  // renames it over the target and syncs the folder. 0, kNotTheFileMade, or an errno value; on
  // failure the fresh file is removed and the target left as it was.
  int commit();
  // Closes and removes the fresh file (when its name still refers to the file created).
  void abandon();

 private:
  int fd_ = -1;
  std::string target_, temporary_;
  uint64_t device_ = 0, inode_ = 0;  // identity of the fresh file
};

// True when path is, or through links resolves to, a character device or a FIFO: a stream that
// replaceWholeFile writes in place (and that needs no file-name ending to say what it holds).
bool isStreamOutput(const std::string& path);

// False, with the reason (naming path) in error, when the file could not be written. mode is the
// new file's permission bits before the umask. An output whose name is, or through links
// resolves to, a character device or a FIFO (/dev/stdout, /dev/null, a named pipe) is written in
// place instead: never renamed over or removed, so a device node stays a device node. A block
// device or a socket is refused. A regular file or a link at the name keeps the rule above (the
// link is replaced, not followed).
bool replaceWholeFile(const std::string& path, const void* data, size_t size, unsigned mode,
                      std::string& error);

}  // namespace travek5
