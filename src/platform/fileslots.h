// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four numbered file slots of the old platform. Every failure is a RuntimeError with the
// platform's error number:
//   52 bad slot number or empty/invalid file name, 53 file not found (input), 54 operation not
//   allowed in the slot's mode or slot not open, 55 slot already open, 57 device I/O error,
//   59 bad record length, 61 disk full, 62 input past end of file, 63 bad record number,
//   75 path or file access error (permission, a directory where a file is expected),
//   76 path not found (the folder does not exist).
// Trailing blanks of a path are not part of the file name.
// Further rules: only plain files are opened (a directory or a device is 75); a file open for
// Output/Append in one slot cannot be opened in another, and no file open in a slot can be
// opened for Output/Append (55), so an open file is never emptied under its reader; an input
// file above 256 MiB is refused (57). Output lines and random records are flushed at once, so
// a full disk (61) fails the call that wrote them; binary bytes are flushed by flush(), length()
// and close(). A write failure is reported once: closing that file afterwards reports nothing.
// Random and binary files opened ReadOnly are never created or written (54 on a write), so a
// reader works on a read-only file or folder.
// A replacement (openReplacement) writes the new contents of a file into a fresh file with a
// unique name beside it (a FileReplacement, see wholefile.h: created with O_CREAT | O_EXCL |
// O_NOFOLLOW, never through a symbolic link, never over another file); commit() flushes it to
// the disk and renames it over the old file, so the old contents stay whole until the new ones
// are complete. Closing a replacement
// without commit removes the fresh file (and only it: a name that no longer refers to the file
// this slot created is left alone).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/textio.h"
#include "platform/wholefile.h"

namespace travek5 {

enum class FileMode { Closed, Input, Output, Append, Random, Binary };
enum class Access { ReadWrite, ReadOnly };

class FileSlots {
 public:
  static constexpr int kSlots = 4;  // slots 1 to 4

  FileSlots() = default;
  FileSlots(const FileSlots&) = delete;
  FileSlots& operator=(const FileSlots&) = delete;
  ~FileSlots();

  // Sequential input: the whole file is read at open; items are then taken with readItem etc.
  void openInput(int slot, std::string_view path);
  // Sequential output: creates the file or empties an existing one.
  void openOutput(int slot, std::string_view path);
  // Sequential append: creates the file when missing.
  void openAppend(int slot, std::string_view path);
  // Random access with fixed-length records; ReadWrite creates a missing file, never empties
  // one; ReadOnly opens an existing file for reading only (53 when it is missing).
  void openRandom(int slot, std::string_view path, int recordLength,
                  Access access = Access::ReadWrite);
  // Byte-addressed read and write (or read only), as openRandom.
  void openBinary(int slot, std::string_view path, Access access = Access::ReadWrite);
  // The new contents of `path`, written as Output (text lines) or Binary (bytes) into a fresh
  // file beside it; see commit(). A symbolic link at `path` owned by this user is replaced
  // through (its target gets the new contents); one owned by another user, or anything but a
  // plain file, is refused (75).
  void openReplacement(int slot, std::string_view path, FileMode mode);
  // Flushes a replacement to the disk, gives it the old file's permissions, renames it over the
  // file it replaces and closes the slot. On failure the slot is closed, the fresh file removed
  // and the old file left as it was.
  void commit(int slot);
  // Test seam: called by commit() with the replaced file's name just before the rename. Null in
  // the programs; only tests set it (to stop a process exactly there).
  static inline void (*beforeReplace)(const std::string& path) = nullptr;

  void close(int slot);  // closing a closed slot does nothing; 52 outside 1 to 4
  // Closes every slot, then reports the first failure (bytes that could not be written).
  void closeAll();
  bool isOpen(int slot) const;
  FileMode mode(int slot) const;
  // Length in bytes of the open file (54 when the slot is closed).
  int64_t length(int slot) const;

  // Sequential text (Output/Append): writes the line followed by CR LF.
  void writeLine(int slot, std::string_view line);
  // Sequential text (Input): item reading and end-of-file test (see ItemReader).
  std::string readItem(int slot);
  double readNumber(int slot);
  int16_t readInteger(int slot);
  bool eof(int slot) const;

  // Random access (record numbers from 1). size must not exceed the record length (59).
  // Reading a record beyond the end of the file gives zero bytes, as the old platform did.
  void putRecord(int slot, double recordNumber, const void* data, size_t size);
  void getRecord(int slot, double recordNumber, void* data, size_t size);

  // Binary access (byte offsets from 0). Reading beyond the end gives zero bytes for the
  // missing part. flush() pushes written bytes to the operating system (errors 57/61).
  void putBytes(int slot, int64_t offset, const void* data, size_t size);
  void getBytes(int slot, int64_t offset, void* data, size_t size);
  void flush(int slot);
  // flush(), then waits until the file's bytes are on the disk (fsync): they survive a power
  // cut from then on (errors 57/61).
  void sync(int slot);
  // Test seam: called by sync() with the file's name once its bytes are on the disk. Null in the
  // programs; only tests set it (to see what reached the disk before what).
  static inline void (*afterSync)(const std::string& path) = nullptr;

  // The file name (trailing blanks removed) an open slot was opened with.
  const std::string& path(int slot) const;

 private:
  struct Slot {
    FileMode mode = FileMode::Closed;
    std::FILE* file = nullptr;
    std::string path;
    int recordLength = 0;
    bool writeFailed = false;     // a write error was reported; closing does not report it again
    bool readOnly = false;        // opened with Access::ReadOnly: writes are refused (54)
    FileReplacement replacement;  // a replacement: the fresh file written in place of `path`
    ItemReader reader;
  };
  template <class Op>
  void writing(Slot& s, Op&& op);
  void openAs(int slot, std::string_view path, FileMode mode, int recordLength, Access access);
  void discard(Slot& s);
  void checkNotOpenElsewhere(const std::string& name, FileMode wanted) const;
  Slot& openSlot(int slot, FileMode expected);
  const Slot& openSlot(int slot, FileMode expected) const;
  Slot& freeSlot(int slot);
  Slot slots_[kSlots];
};

// A text file appended to line by line and kept open between the lines (the run log, which
// gets a line at every passage: opening and closing it for each one cost more than the steps
// of a fast method). Each line with its CR LF goes to the operating system in one write(2) on a
// descriptor opened with O_APPEND, before writeLine returns, so the file holds every line
// written even when the process is killed right after; nothing is buffered in the process.
// The file stays open until close() or a line for another name: a file renamed meanwhile gets
// the lines under its new name (close() at the end of each run, so the next run opens the name
// again). Opening follows FileSlots::openAppend's rules (plain files only, no other user's
// symbolic link); failures are RuntimeErrors with the platform's error numbers (61 disk full,
// 75, 76 ...) naming the file, and close the file.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Appends the line and CR LF to the file `path` (trailing blanks removed), created when
  // missing.
  void writeLine(std::string_view path, std::string_view line);
  void close();

 private:
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
};

// Maps an errno value of a failed open/read/write to the platform's error number.
// `opening` and `forInput` distinguish 53 (missing file to read) from 76 (missing folder).
int errorNumberFromErrno(int err, std::string_view path, bool opening, bool forInput);

// Path without its trailing blanks.
std::string trimmedPath(std::string_view path);

// True when the file exists, holds data and its last byte is not a line end: its last line was
// cut short (a failed write), so the next line must start on a line of its own.
bool endsInsideLine(const std::string& path);

}  // namespace travek5
