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
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/textio.h"

namespace travek5 {

enum class FileMode { Closed, Input, Output, Append, Random, Binary };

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
  // Random access with fixed-length records; creates a missing file, never empties one.
  void openRandom(int slot, std::string_view path, int recordLength);
  // Byte-addressed read and write; creates a missing file, never empties one.
  void openBinary(int slot, std::string_view path);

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

  // The file name (trailing blanks removed) an open slot was opened with.
  const std::string& path(int slot) const;

 private:
  struct Slot {
    FileMode mode = FileMode::Closed;
    std::FILE* file = nullptr;
    std::string path;
    int recordLength = 0;
    bool writeFailed = false;  // a write error was reported; closing does not report it again
    ItemReader reader;
  };
  template <class Op>
  void writing(Slot& s, Op&& op);
  void openAs(int slot, std::string_view path, FileMode mode, int recordLength);
  void checkNotOpenElsewhere(const std::string& name, FileMode wanted) const;
  Slot& openSlot(int slot, FileMode expected);
  const Slot& openSlot(int slot, FileMode expected) const;
  Slot& freeSlot(int slot);
  Slot slots_[kSlots];
};

// Maps an errno value of a failed open/read/write to the platform's error number.
// `opening` and `forInput` distinguish 53 (missing file to read) from 76 (missing folder).
int errorNumberFromErrno(int err, std::string_view path, bool opening, bool forInput);

// Path without its trailing blanks.
std::string trimmedPath(std::string_view path);

}  // namespace travek5
