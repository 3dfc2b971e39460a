// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/textio.h"
#include "support/as_nobody.h"
#include "support/error_of.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;

using testing::becomeNobody;
using testing::errorOf;
using testing::giveToNobody;

// Checks numbered file slots: text, record and byte access, replacement files, and the error
// number given for each kind of misuse or system failure. Each test gets its own temporary folder
// and slot set, drives the slots, then reads the files back directly so that the bytes on disk are
// judged and not only what the slots report. Expected failures go through errorOf, usually from
// tables of lambdas. Tests that need a killed process or lower rights do that part in a forked
// child, so the test process itself keeps running unchanged.
class PlatformFileSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "travek5-slots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Closing first also discards replacements that were not committed, before their folder
    // disappears.
    slots_.closeAll();
    std::error_code ec;
    // A test may have taken away write permission on the folder, without which its entries could
    // not be removed. The error code form keeps a cleanup problem from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::string contents(const std::string& name) const {
    // Binary mode keeps line ends as they are stored, so the tests can compare CR and LF exactly.
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void make(const std::string& name, const std::string& data) const {
    std::ofstream(file(name), std::ios::binary) << data;
  }

  fs::path dir_;
  FileSlots slots_;
};

TEST_F(PlatformFileSlotsTest, WrittenLinesEndWithCrLfAndReadBack) {
  slots_.openOutput(1, file("a.CM"));
  EXPECT_EQ(slots_.mode(1), FileMode::Output);
  slots_.writeLine(1, WrittenLine().text("TRAVEK5X").number(3).str());
  slots_.writeLine(1, WrittenLine().number(0.5).number(-2.5e-7).str());
  slots_.close(1);
  // Strings are quoted, numbers are not, and commas separate the items. Each of the two lines is
  // 12 characters plus CR LF, which gives the 28 bytes checked at the end of the test.
  EXPECT_EQ(contents("a.CM"), "\"TRAVEK5X\",3\r\n0.5,-2.5E-07\r\n");

  slots_.openInput(1, file("a.CM"));
  EXPECT_EQ(slots_.readItem(1), "TRAVEK5X");
  EXPECT_EQ(slots_.readInteger(1), 3);
  EXPECT_EQ(slots_.readNumber(1), 0.5);
  EXPECT_FALSE(slots_.eof(1));
  EXPECT_EQ(slots_.readNumber(1), -2.5e-7);
  // Only the closing CR LF is left after the last number, and that already counts as the end of
  // the file.
  EXPECT_TRUE(slots_.eof(1));
  EXPECT_EQ(errorOf([&] { slots_.readNumber(1); }), errInputPastEnd);
  EXPECT_EQ(slots_.length(1), 28);
}

TEST_F(PlatformFileSlotsTest, OutputEmptiesAndAppendExtends) {
  make("log.TX", "old\r\n");
  slots_.openAppend(3, file("log.TX"));
  slots_.writeLine(3, "new");
  slots_.close(3);
  EXPECT_EQ(contents("log.TX"), "old\r\nnew\r\n");

  slots_.openAppend(4, file("stopi.txt"));  // created when missing
  slots_.writeLine(4, "x");
  // One character plus CR LF; the length already includes the line just written, before the slot
  // is closed.
  EXPECT_EQ(slots_.length(4), 3);
  slots_.close(4);

  slots_.openOutput(2, file("log.TX"));
  EXPECT_EQ(slots_.length(2), 0);
  slots_.close(2);
  EXPECT_EQ(contents("log.TX"), "");
}

// The run log's file, kept open between lines: every line is in the file when writeLine
// returns (a process killed right after loses nothing), a file renamed meanwhile gets the lines
// until the file is closed, then the name is opened again, and a name that cannot be written is
// refused with the platform's error.
TEST_F(PlatformFileSlotsTest, KeptAppendFileHoldsEveryLineAtOnce) {
  make("log.TX", "old\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGKILL cannot be caught and runs no destructors or buffer flushes, so only text already
  // handed to the system can appear in the file afterwards.
  if (child == 0) {
    AppendFile log;
    log.writeLine(file("log.TX"), "first");
    // Trailing blanks are dropped from the name, so this line goes to the same file as the one
    // before.
    log.writeLine(file("log.TX") + "  ", "second");
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(contents("log.TX"), "old\r\nfirst\r\nsecond\r\n");

  AppendFile log;
  log.writeLine(file("log.TX"), "third");
  fs::rename(file("log.TX"), file("log.old"));
  log.writeLine(file("log.TX"), "fourth");
  // The open file stays tied to the file itself and not to its name, so "fourth" follows the
  // rename and no new log.TX appears.
  EXPECT_EQ(contents("log.old"), "old\r\nfirst\r\nsecond\r\nthird\r\nfourth\r\n");
  EXPECT_FALSE(fs::exists(file("log.TX")));
  log.close();
  log.writeLine(file("log.TX"), "fifth");
  EXPECT_EQ(contents("log.TX"), "fifth\r\n");
  // A different name makes the object switch files without an explicit close.
  log.writeLine(file("other.TX"), "sixth");  // another name: that file
  EXPECT_EQ(contents("other.TX"), "sixth\r\n");
  EXPECT_EQ(contents("log.TX"), "fifth\r\n");

  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(errorOf([&] { log.writeLine(file("folder"), "x"); }), errPathFileAccess);
  EXPECT_EQ(errorOf([&] { log.writeLine(file("nofolder/x.TX"), "x"); }), errPathNotFound);
  EXPECT_EQ(errorOf([&] { log.writeLine("", "x"); }), errBadFileNameOrNumber);
  log.writeLine(file("log.TX"), "seventh");  // after a failure the next line is written
  EXPECT_EQ(contents("log.TX"), "fifth\r\nseventh\r\n");
}

TEST_F(PlatformFileSlotsTest, TrailingBlanksAreNotPartOfTheName) {
  slots_.openOutput(1, file("name.DOC") + "    ");
  EXPECT_EQ(slots_.path(1), file("name.DOC"));
  slots_.close(1);
  EXPECT_TRUE(fs::exists(file("name.DOC")));
  // Only blanks at the end are cut; leading and inner ones belong to the name.
  EXPECT_EQ(trimmedPath("  a b  "), "  a b");
}

TEST_F(PlatformFileSlotsTest, RandomRecordsRoundTripAndReadZerosBeyondTheEnd) {
  slots_.openRandom(1, file("r.OU"), 8);
  const double a = 1.25, b = -3e300;
  slots_.putRecord(1, 3, &a, sizeof a);
  slots_.putRecord(1, 2, &b, sizeof b);
  // Records count from 1, so record n starts at byte (n - 1) * 8. Record 3 covers bytes 16 to 23
  // and makes the file 24 bytes long, although it was written first.
  EXPECT_EQ(slots_.length(1), 24);
  double got = 99;
  slots_.getRecord(1, 3, &got, sizeof got);
  EXPECT_EQ(got, a);
  slots_.getRecord(1, 1, &got, sizeof got);  // the gap before record 2
  EXPECT_EQ(got, 0.0);
  // A value other than zero is put back first, so the check fails if the read leaves the buffer
  // untouched.
  got = 99;
  slots_.getRecord(1, 10, &got, sizeof got);  // beyond the end
  EXPECT_EQ(got, 0.0);
  slots_.putRecord(1, 4, "abc", 3);  // a short record
  char rec[8];
  // Filling the buffer with x shows that the read itself supplies the zeros after the three stored
  // bytes.
  std::memset(rec, 'x', sizeof rec);
  slots_.getRecord(1, 4, rec, sizeof rec);
  EXPECT_EQ(std::string(rec, 8), std::string("abc\0\0\0\0\0", 8));
  slots_.close(1);

  // Opening again keeps every record.
  slots_.openRandom(2, file("r.OU"), 8);
  // Record 4 starts at byte 24 and only 3 bytes were written, so the file ends at 27; a short
  // record is not padded on disk.
  EXPECT_EQ(slots_.length(2), 27);
  slots_.getRecord(2, 2, &got, sizeof got);
  EXPECT_EQ(got, b);
}

TEST_F(PlatformFileSlotsTest, BinaryBytesRoundTrip) {
  make("s.DB", "0123456789");
  slots_.openBinary(2, file("s.DB"));
  EXPECT_EQ(slots_.length(2), 10);  // not emptied
  slots_.putBytes(2, 0, "ab", 2);
  // Byte offsets count from 0, unlike record numbers. The file had 10 bytes, so writing at 12
  // leaves bytes 10 and 11 as a gap that reads as zeros, and the length becomes 15.
  slots_.putBytes(2, 12, "xyz", 3);
  slots_.flush(2);
  EXPECT_EQ(slots_.length(2), 15);
  char buf[6];
  // Only bytes 13 and 14 exist from here on; the other four of the buffer are filled with zeros,
  // and reading past the end is no error.
  slots_.getBytes(2, 13, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("yz\0\0\0\0", 6));
  slots_.getBytes(2, 0, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "ab23");
  slots_.getBytes(2, 100, buf, 2);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
  slots_.close(2);
  EXPECT_EQ(contents("s.DB"), std::string("ab23456789\0\0xyz", 15));
}

TEST_F(PlatformFileSlotsTest, OpenErrors) {
  make("exists.txt", "1");
  fs::create_directory(dir_ / "folder");
  const std::string missingFolder = file("nofolder/x.txt");
  // 300 characters exceed the 255 that common file systems allow for one name.
  const std::string longName = file(std::string(300, 'n'));
  const struct {
    const char* what;
    int error;
    std::function<void()> open;
  } cases[] = {
      {"missing input file", errFileNotFound, [&] { slots_.openInput(1, file("none.txt")); }},
      {"input in missing folder", errPathNotFound, [&] { slots_.openInput(1, missingFolder); }},
      {"output in missing folder", errPathNotFound, [&] { slots_.openOutput(1, missingFolder); }},
      {"append in missing folder", errPathNotFound, [&] { slots_.openAppend(1, missingFolder); }},
      {"random in missing folder", errPathNotFound,
       [&] { slots_.openRandom(1, missingFolder, 8); }},
      {"file used as folder", errPathNotFound, [&] { slots_.openOutput(1, file("exists.txt/x")); }},
      {"input of a folder", errPathFileAccess, [&] { slots_.openInput(1, file("folder")); }},
      {"output onto a folder", errPathFileAccess, [&] { slots_.openOutput(1, file("folder")); }},
      {"binary onto a folder", errPathFileAccess, [&] { slots_.openBinary(1, file("folder")); }},
      {"input of a device", errPathFileAccess, [&] { slots_.openInput(1, "/dev/null"); }},
      {"slot 0", errBadFileNameOrNumber, [&] { slots_.openInput(0, file("exists.txt")); }},
      {"slot 5", errBadFileNameOrNumber, [&] { slots_.openOutput(5, file("o.txt")); }},
      {"empty name", errBadFileNameOrNumber, [&] { slots_.openOutput(1, ""); }},
      {"blank name", errBadFileNameOrNumber, [&] { slots_.openInput(1, "   "); }},
      {"name too long", errBadFileNameOrNumber, [&] { slots_.openOutput(1, longName); }},
      {"record length 0", errBadRecordLength, [&] { slots_.openRandom(1, file("r"), 0); }},
      {"record length -1", errBadRecordLength, [&] { slots_.openRandom(1, file("r"), -1); }},
  };
  // Each case starts from a closed slot 1 and must leave it closed; otherwise the next one would
  // fail with "already open" in place of its own error.
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.open), c.error) << c.what;
    EXPECT_FALSE(slots_.isOpen(1)) << c.what;
  }
  // A bad record length is refused before the file is touched, so nothing was created.
  EXPECT_FALSE(fs::exists(file("r")));
  EXPECT_EQ(contents("exists.txt"), "1");
}

TEST_F(PlatformFileSlotsTest, AlreadyOpen) {
  make("a.txt", "1");
  slots_.openInput(1, file("a.txt"));
  EXPECT_EQ(errorOf([&] { slots_.openInput(1, file("a.txt")); }), errFileAlreadyOpen);
  EXPECT_EQ(errorOf([&] { slots_.openOutput(1, file("b.txt")); }), errFileAlreadyOpen);
  // The busy slot is noticed before the new file is opened, so no empty b.txt is left behind.
  EXPECT_FALSE(fs::exists(file("b.txt")));
  // Emptying a file that another slot reads is refused, and so is reading one being written.
  EXPECT_EQ(errorOf([&] { slots_.openOutput(2, file("a.txt")); }), errFileAlreadyOpen);
  // The refusal came before the file was emptied, so the reader in slot 1 loses nothing.
  EXPECT_EQ(contents("a.txt"), "1");
  slots_.openInput(2, file("a.txt"));  // two readers are fine
  slots_.openAppend(3, file("c.txt"));
  // The conflict also holds the other way round: a file open for appending in one slot cannot be
  // opened for input in another.
  EXPECT_EQ(errorOf([&] { slots_.openInput(4, file("c.txt")); }), errFileAlreadyOpen);
  EXPECT_EQ(slots_.mode(1), FileMode::Input);
}

TEST_F(PlatformFileSlotsTest, WrongModeOrClosedSlotIsError54) {
  make("in.txt", "1,2");
  slots_.openInput(1, file("in.txt"));
  slots_.openOutput(2, file("out.txt"));
  slots_.openRandom(3, file("r.OU"), 4);
  slots_.openBinary(4, file("b.DB"));
  char buf[4] = {};
  // The four slots are open in four different modes, and each case uses an operation that belongs
  // to another mode.
  const struct {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"write to input", [&] { slots_.writeLine(1, "x"); }},
      {"read from output", [&] { slots_.readItem(2); }},
      {"eof of output", [&] { slots_.eof(2); }},
      {"record from binary", [&] { slots_.getRecord(4, 1, buf, 4); }},
      {"bytes to random", [&] { slots_.putBytes(3, 0, buf, 4); }},
      {"write to random", [&] { slots_.writeLine(3, "x"); }},
      {"record to output", [&] { slots_.putRecord(2, 1, buf, 4); }},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.op), errBadFileMode) << c.what;
  slots_.closeAll();
  // The valid slots are 1 to 4. A closed slot gives the same error as one in the wrong mode, while
  // a number outside the range, such as 9 below, gives the bad file number error.
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_FALSE(slots_.isOpen(slot));
    EXPECT_EQ(errorOf([&] { slots_.length(slot); }), errBadFileMode);
    EXPECT_EQ(errorOf([&] { slots_.readItem(slot); }), errBadFileMode);
    EXPECT_EQ(errorOf([&] { slots_.writeLine(slot, "x"); }), errBadFileMode);
  }
  slots_.close(2);  // closing a closed slot does nothing
  EXPECT_EQ(errorOf([&] { slots_.length(9); }), errBadFileNameOrNumber);
  EXPECT_EQ(contents("out.txt"), "");
}

TEST_F(PlatformFileSlotsTest, RecordAndByteLimits) {
  slots_.openRandom(1, file("r.OU"), 4);
  slots_.openBinary(2, file("b.DB"));
  char buf[8] = {};
  // Record numbers arrive as doubles, so fractions, NaN and values too large for a file position
  // have to be refused as well as zero and negatives. The record length is 4: writing 5 bytes or
  // reading 8 is a length error, not a number error.
  const struct {
    const char* what;
    int error;
    std::function<void()> op;
  } cases[] = {
      {"record 0", errBadRecordNumber, [&] { slots_.putRecord(1, 0, buf, 4); }},
      {"record -1", errBadRecordNumber, [&] { slots_.getRecord(1, -1, buf, 4); }},
      {"record 1.5", errBadRecordNumber, [&] { slots_.getRecord(1, 1.5, buf, 4); }},
      {"record NaN", errBadRecordNumber, [&] { slots_.getRecord(1, std::nan(""), buf, 4); }},
      {"record 1e300", errBadRecordNumber, [&] { slots_.putRecord(1, 1e300, buf, 4); }},
      {"record too large", errBadRecordLength, [&] { slots_.putRecord(1, 1, buf, 5); }},
      {"read too large", errBadRecordLength, [&] { slots_.getRecord(1, 1, buf, 8); }},
      {"byte offset -1", errBadRecordNumber, [&] { slots_.putBytes(2, -1, buf, 1); }},
      {"read offset -1", errBadRecordNumber, [&] { slots_.getBytes(2, -1, buf, 1); }},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.op), c.error) << c.what;
  // None of the refused calls may have written anything, so both files are still empty.
  EXPECT_EQ(slots_.length(1), 0);
  EXPECT_EQ(slots_.length(2), 0);
}

// Run by a child process; as root (to whom permissions do not apply) the child becomes nobody,
// the owner of the folder and the file.
TEST_F(PlatformFileSlotsTest, UnreadableFileIsError75) {
  make("locked.txt", "1");
  fs::permissions(file("locked.txt"), fs::perms::none);
  // Without write permission on the folder no file can be created in it, which the third case
  // needs; read and search permission remain so the locked file can still be found.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  giveToNobody(dir_);
  const struct {
    const char* what;
    std::function<void(FileSlots&)> open;
  } cases[] = {
      {"input from an unreadable file", [&](FileSlots& s) { s.openInput(1, file("locked.txt")); }},
      {"random access to an unreadable file",
       [&](FileSlots& s) { s.openRandom(1, file("locked.txt"), 4); }},
      {"output into a read-only folder", [&](FileSlots& s) { s.openOutput(1, file("new.txt")); }},
  };
  for (const auto& c : cases) {
    // Each case gets its own child, because giving up root rights could not be undone in the test
    // process. The child hands back the error number as its exit status.
    const pid_t pid = ::fork();
    if (pid == 0) {
      becomeNobody();
      // The child opens through a slot set of its own and leaves the one copied from the parent
      // alone.
      FileSlots slots;
      ::_exit(errorOf([&] { c.open(slots); }));
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw)) << c.what;
    EXPECT_EQ(WEXITSTATUS(raw), errPathFileAccess) << c.what << " (99: cannot become nobody)";
  }
  EXPECT_FALSE(fs::exists(file("new.txt")));
}

// A file-size limit makes writes fail as on a full disk (EFBIG), portably and harmlessly.
class FileSizeLimit {
 public:
  // Exceeding the limit normally sends SIGXFSZ, which ends the process. With the signal ignored,
  // the write fails with EFBIG instead and the slots can report it.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit is restored before the signal handler, so there is no moment when a long write could
  // end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(PlatformFileSlotsTest, FullDiskIsError61AtTheFailingCall) {
  slots_.openOutput(3, file("log.TX"));
  slots_.openRandom(1, file("r.OU"), 188);
  char record[188] = {};
  {
    // The limit applies to the whole process, so the block ends it before the files are read back
    // and the test goes on.
    FileSizeLimit limit(1000);
    const std::string line(300, 'x');
    EXPECT_EQ(errorOf([&] { slots_.writeLine(3, line); }), 0);
    EXPECT_EQ(errorOf([&] { slots_.writeLine(3, line); }), 0);
    EXPECT_EQ(errorOf([&] { slots_.writeLine(3, line); }), 0);
    // Each line takes 302 bytes with its CR LF. Three lines make 906 and fit under 1000; the
    // fourth would reach 1208. The error has to come from this call and not from a later flush or
    // close.
    EXPECT_EQ(errorOf([&] { slots_.writeLine(3, line); }), errDiskFull);
    // Record 5 ends at byte 5 * 188 = 940, still under the limit; record 6 would end at 1128.
    EXPECT_EQ(errorOf([&] { slots_.putRecord(1, 5, record, sizeof record); }), 0);
    EXPECT_EQ(errorOf([&] { slots_.putRecord(1, 6, record, sizeof record); }), errDiskFull);
    // The failure was reported once; closing does not report it again.
    EXPECT_EQ(errorOf([&] { slots_.closeAll(); }), 0);
  }
  EXPECT_FALSE(slots_.isOpen(1));
  // Only the first line is compared, since the failing write may have left part of its line at the
  // end.
  EXPECT_EQ(contents("log.TX").substr(0, 302), std::string(300, 'x') + "\r\n");
}

TEST_F(PlatformFileSlotsTest, DestructorClosesAndKeepsTheData) {
  {
    // The slot is not closed by hand; leaving the block must do it and keep the bytes.
    FileSlots local;
    local.openBinary(1, file("b.DB"));
    local.putBytes(1, 0, "data", 4);
  }
  EXPECT_EQ(contents("b.DB"), "data");
}

TEST_F(PlatformFileSlotsTest, TwoSlotSetsAreIndependent) {
  // Both sets use slot number 1 at the same time, so the state of a slot belongs to its object and
  // is not shared.
  FileSlots other;
  slots_.openOutput(1, file("one.txt"));
  other.openOutput(1, file("two.txt"));
  EXPECT_TRUE(slots_.isOpen(1));
  other.closeAll();
  EXPECT_TRUE(slots_.isOpen(1));
}

// The fresh files of replacements beside `name` that are still there.
int freshFilesBeside(const fs::path& folder) {
  // Fresh files are recognised by ".tmp-" in their names. The count shows whether one exists
  // during a replacement and whether it is gone afterwards.
  int n = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++n;
  return n;
}

TEST_F(PlatformFileSlotsTest, ReplacementReplacesOnlyAtCommit) {
  make("a.txt", "old\r\n");
  ::chmod(file("a.txt").c_str(), 0640);
  // The new contents go to a separate file in the same folder, while path() still reports the name
  // asked for, without its trailing blanks.
  slots_.openReplacement(1, file("a.txt") + "   ", FileMode::Output);
  slots_.writeLine(1, "new");
  EXPECT_EQ(slots_.path(1), file("a.txt"));
  EXPECT_EQ(contents("a.txt"), "old\r\n");  // untouched until the commit
  EXPECT_EQ(freshFilesBeside(dir_), 1);
  slots_.commit(1);
  EXPECT_FALSE(slots_.isOpen(1));
  EXPECT_EQ(contents("a.txt"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(file("a.txt").c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type. 0640 was set on the old file
  // before the replacement was opened, so a fresh file with default permissions would fail here.
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's permissions carry over";
  EXPECT_EQ(freshFilesBeside(dir_), 0);

  // Closed without commit (a failed write, the end of a run): the old file stays, the fresh
  // one goes.
  slots_.openReplacement(2, file("a.txt"), FileMode::Binary);
  slots_.putBytes(2, 0, "xyz", 3);
  // Closing counts as giving up: only commit puts the new contents under the real name.
  slots_.closeAll();
  EXPECT_EQ(contents("a.txt"), "new\r\n");
  EXPECT_EQ(freshFilesBeside(dir_), 0);
}

TEST_F(PlatformFileSlotsTest, ReplacementNeverRemovesAFileItDidNotCreate) {
  make("a.txt", "old");
  slots_.openReplacement(1, file("a.txt"), FileMode::Binary);
  std::string fresh;
  // The fresh file's name is not known in advance, so it is looked up in the folder.
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) fresh = entry.path();
  ASSERT_FALSE(fresh.empty());
  // Someone puts another file in the fresh file's place.
  fs::remove(fresh);
  // The name is the same but the file is a different one, so commit must recognise its own file by
  // more than the name. It fails with 75, and both the foreign file and the old a.txt keep their
  // contents.
  make(fs::path(fresh).filename().string(), "theirs");
  EXPECT_EQ(errorOf([&] { slots_.commit(1); }), 75);
  EXPECT_EQ(contents(fs::path(fresh).filename().string()), "theirs");
  EXPECT_EQ(contents("a.txt"), "old");
}

TEST_F(PlatformFileSlotsTest, ReplacementRefusesWhatIsNoPlainFile) {
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(errorOf([&] { slots_.openReplacement(1, file("folder"), FileMode::Output); }), 75);
  EXPECT_EQ(errorOf([&] { slots_.openReplacement(1, file("no/such"), FileMode::Output); }), 76);
  // Random mode is not accepted for a replacement; the call fails with the bad file mode error,
  // 54.
  EXPECT_EQ(errorOf([&] { slots_.openReplacement(1, file("a"), FileMode::Random); }), 54);
  EXPECT_FALSE(slots_.isOpen(1));
  // A link of this user is written through: its target gets the new contents.
  make("target.txt", "old");
  fs::create_symlink(file("target.txt"), file("link.txt"));
  slots_.openReplacement(1, file("link.txt"), FileMode::Output);
  slots_.writeLine(1, "new");
  slots_.commit(1);
  // The link itself must survive. Renaming the fresh file onto the link's name would have turned
  // it into a plain file and left target.txt with its old text.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file("link.txt"))));
  EXPECT_EQ(contents("target.txt"), "new\r\n");
}

TEST_F(PlatformFileSlotsTest, ReadOnlyAccessNeverCreatesOrWrites) {
  // An ordinary random or binary open creates a missing file; with read-only access it is error 53
  // instead, and the name stays unused.
  EXPECT_EQ(errorOf([&] { slots_.openRandom(1, file("r.bin"), 4, Access::ReadOnly); }), 53);
  EXPECT_EQ(errorOf([&] { slots_.openBinary(1, file("r.bin"), Access::ReadOnly); }), 53);
  EXPECT_FALSE(fs::exists(file("r.bin")));
  make("r.bin", "abcdefgh");
  slots_.openRandom(1, file("r.bin"), 4, Access::ReadOnly);
  char got[4];
  // With records of 4 bytes, record 2 is bytes 4 to 7, "efgh".
  slots_.getRecord(1, 2, got, 4);
  EXPECT_EQ(std::string(got, 4), "efgh");
  EXPECT_EQ(slots_.length(1), 8);
  // Writing to a slot opened read-only is reported as a wrong mode, 54, and not as an access
  // error.
  EXPECT_EQ(errorOf([&] { slots_.putRecord(1, 1, "wxyz", 4); }), 54);
  slots_.openBinary(2, file("r.bin"), Access::ReadOnly);
  EXPECT_EQ(errorOf([&] { slots_.putBytes(2, 0, "w", 1); }), 54);
  slots_.closeAll();
  EXPECT_EQ(contents("r.bin"), "abcdefgh");
}

TEST_F(PlatformFileSlotsTest, LineCutShortIsSeen) {
  // A missing file and an empty one both count as ending cleanly, so a caller need not check for
  // them first.
  EXPECT_FALSE(endsInsideLine(file("none.txt")));
  make("empty.txt", "");
  EXPECT_FALSE(endsInsideLine(file("empty.txt")));
  make("whole.txt", "a\r\n");
  EXPECT_FALSE(endsInsideLine(file("whole.txt")));
  // The last line has text but no line end, as when a write was interrupted.
  make("cut.txt", "a\r\nb");
  EXPECT_TRUE(endsInsideLine(file("cut.txt")));
}

TEST(PlatformFileErrors, ErrnoMapping) {
  // The temporary folder exists, so the ENOENT cases can differ in whether the parent folder is
  // there, which the mapping has to find out from the path.
  const std::string tmp = fs::temp_directory_path().string();
  // ENOENT alone does not settle the number. With the folder missing it is 76; with the folder
  // present it is 53 when opening for input and 76 otherwise.
  const struct {
    int err;
    std::string path;
    bool opening, forInput;
    int number;
  } cases[] = {
      {ENOSPC, "x", false, false, errDiskFull},
      {EDQUOT, "x", false, false, errDiskFull},
      {EIO, "x", false, false, errDeviceIO},
      {EACCES, "x", true, true, errPathFileAccess},
      {EPERM, "x", true, false, errPathFileAccess},
      {EISDIR, "x", true, false, errPathFileAccess},
      {EROFS, "x", true, false, errPathFileAccess},
      {ENAMETOOLONG, "x", true, true, errBadFileNameOrNumber},
      {ENOTDIR, "x", true, true, errPathNotFound},
      {ENOENT, tmp + "/travek5-no-such-folder/x", true, true, errPathNotFound},
      {ENOENT, tmp + "/travek5-no-such-file", true, true, errFileNotFound},
      {ENOENT, tmp + "/travek5-no-such-file", true, false, errPathNotFound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorNumberFromErrno(c.err, c.path, c.opening, c.forInput), c.number)
        << std::strerror(c.err) << " " << c.path;
}

}  // namespace
}  // namespace travek5
