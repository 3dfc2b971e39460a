// SPDX-License-Identifier: GPL-3.0-or-later
// The command file: exact text, round trip, menu copies, damaged and missing files, slot 1.
#include "files/files.h"
#include "files/files_support.h"
#include "platform/errors.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

void presetOfSubtest3(Program& p) {
  p.subtest = 3;
  p.cmdtag = 14;
  p.cmd = Command{};
  p.cmd.Test = 2;
  p.cmd.end = 1000;
  p.cmd.tdelta = 50;
  p.cmd.dispcond = -1;
  p.cmd.save = 1;
  p.star2 = 4;
}

TEST(Command, CreationOfSubtestThreeWritesTheFourLines) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  presetOfSubtest3(p);
  WRITECOM(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(readText(trimmed(p.cmpath)), "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\n");
  EXPECT_FALSE(p.files.isOpen(1));
}

TEST(Command, RoundTripGivesBackEveryField) {
  TempFolder dir;
  TestProgram t(dir.dir(), 12);
  Program& w = t.p;
  w.cmdtag = -7;
  w.cmd = {2.5,
           0.1,
           -12.75,
           123456789012345,
           1e-05,
           299792.458,
           1.5e15,
           0.000123456789012345,
           0.2056317524914,
           -3.5};
  w.star2 = 7;
  WRITECOM(w);
  ASSERT_EQ(w.fileerr, 0);

  TestProgram reader(dir.dir(), 12);
  Program& p = reader.p;
  p.subtest = 5;  // reading sets the sub test from the file
  READCOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.subtest, 12);
  EXPECT_EQ(p.cmdtag, -7);
  EXPECT_EQ(p.star2, 7);
  const double written[] = {w.cmd.Test, w.cmd.phi,      w.cmd.v,    w.cmd.end, w.cmd.tdelta,
                            w.cmd.c,    w.cmd.dispcond, w.cmd.save, w.cmd.ec,  w.cmd.spec};
  const double read[] = {p.cmd.Test, p.cmd.phi,      p.cmd.v,    p.cmd.end, p.cmd.tdelta,
                         p.cmd.c,    p.cmd.dispcond, p.cmd.save, p.cmd.ec,  p.cmd.spec};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(read[k], written[k]) << k;
  // The menu values follow the command; the test number rounds halves to even.
  EXPECT_EQ(p.menutest, 2);
  EXPECT_EQ(p.menuphi, 0.1);
  EXPECT_EQ(p.menuv, -12.75);
  EXPECT_EQ(p.menuend, 123456789012345);
  EXPECT_EQ(p.menutdelta, 1e-05);
  EXPECT_EQ(p.menuc, 299792.458);
  EXPECT_EQ(p.menudispcond, 1.5e15);
  EXPECT_EQ(p.menusavecond, 0.000123456789012345);
  EXPECT_EQ(p.menuec, 0.2056317524914);
  EXPECT_FALSE(p.files.isOpen(1));
}

TEST(Command, TestNumberRoundsHalvesToEven) {
  for (auto [test, menutest] : {std::pair{2.5, 2}, {3.5, 4}, {-0.5, 0}}) {
    TempFolder dir;
    TestProgram t(dir.dir());
    Program& p = t.p;
    presetOfSubtest3(p);
    p.cmd.Test = test;
    WRITECOM(p);
    p.menutest = 99;
    READCOM(p);
    EXPECT_EQ(p.fileerr, 0);
    EXPECT_EQ(p.menutest, menutest) << test;
  }
}

TEST(Command, MissingFileOrFolderChangesNothing) {
  TempFolder dir;
  {
    TestProgram t(dir.dir());
    Program& p = t.p;
    presetOfSubtest3(p);
    p.menuend = -1;
    READCOM(p);
    EXPECT_EQ(p.fileerr, 53);
    EXPECT_EQ(p.cmd.end, 1000);
    EXPECT_EQ(p.star2, 4);
    EXPECT_EQ(p.menuend, -1);
    EXPECT_FALSE(p.files.isOpen(1));
  }
  {
    TestProgram t(dir.dir() + "missing/");
    Program& p = t.p;
    READCOM(p);
    EXPECT_EQ(p.fileerr, 76);
    WRITECOM(p);
    EXPECT_EQ(p.fileerr, 76);
  }
}

TEST(Command, WordsInsteadOfNumbersKeepTheOldValues) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fs::copy_file(fixture("cm_words.txt"), trimmed(p.cmpath));
  p.cmd = Command{};
  p.cmd.v = 5;
  p.cmd.Test = 9;
  p.menuv = 0;
  READCOM(p);
  EXPECT_EQ(p.fileerr, 13);
  EXPECT_EQ(p.subtest, 3);
  EXPECT_EQ(p.cmd.v, 5);       // "zero": kept
  EXPECT_EQ(p.cmd.Test, 9);    // "two": kept
  EXPECT_EQ(p.cmd.end, 1000);  // the items after a bad one are still read
  EXPECT_EQ(p.cmd.dispcond, -1);
  EXPECT_EQ(p.cmd.save, 1);
  EXPECT_EQ(p.star2, 4);
  EXPECT_EQ(p.menuv, 5);  // the menu copy still happens
  EXPECT_EQ(p.menutest, 9);
  EXPECT_FALSE(p.files.isOpen(1));
}

TEST(Command, TooFewItemsGiveInputPastEnd) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fs::copy_file(fixture("cm_short.txt"), trimmed(p.cmpath));
  p.cmd = Command{};
  p.cmd.tdelta = 77;
  p.star2 = 6;
  READCOM(p);
  EXPECT_EQ(p.fileerr, 62);
  EXPECT_EQ(p.cmd.end, 1000);
  EXPECT_EQ(p.cmd.tdelta, 77);
  EXPECT_EQ(p.star2, 6);
  EXPECT_EQ(p.menutdelta, 77);
}

TEST(Command, BadFirstLineEndsTheReadAndKeepsTheFileOpen) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  writeText(trimmed(p.cmpath), "three,14\r\n1,2,3,4,5\r\n6,7,8,9,10\r\n11\r\n");
  p.cmd = Command{};
  p.menuphi = -5;
  READCOM(p);
  EXPECT_EQ(p.fileerr, 13);
  EXPECT_EQ(p.cmd.phi, 0);
  EXPECT_EQ(p.menuphi, -5);
  EXPECT_TRUE(p.files.isOpen(1));
  READCOM(p);  // slot 1 is still taken until a close-all
  EXPECT_EQ(p.fileerr, 55);
}

TEST(Command, LinesAfterTheFourthAreNeverRead) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  writeText(trimmed(p.cmpath),
            "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\nnot a number,\"x\r\n\x01\x02");
  READCOM(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.star2, 4);
}

TEST(Command, ResultsViewHoldingSlotOneBlocksTheCommandFile) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  presetOfSubtest3(p);
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
  p.pl = 1;
  WRITEOU(p);  // a record to view
  p.files.closeAll();
  p.recno = 0;
  READOU(p);  // the results view now keeps the record file in slot 1
  ASSERT_EQ(p.fileerr, 0);
  p.cmd.end = 5;
  READCOM(p);
  EXPECT_EQ(p.fileerr, 55);
  EXPECT_EQ(p.cmd.end, 5);
  WRITECOM(p);
  EXPECT_EQ(p.fileerr, 55);
  EXPECT_EQ(readText(trimmed(p.cmpath)), "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\n");
}

TEST(Command, SuccessClosesEveryOpenFile) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  presetOfSubtest3(p);
  p.printlines = 5;
  p.printcount = 0;
  WRITEDOC(p);
  ASSERT_TRUE(p.files.isOpen(2));
  WRITECOM(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_FALSE(p.files.isOpen(2));
  p.printcount = 0;
  WRITEDOC(p);
  ASSERT_TRUE(p.files.isOpen(2));
  READCOM(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_FALSE(p.files.isOpen(2));
}

TEST(Command, SpecChangesOnlyTheFile) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  presetOfSubtest3(p);
  p.cmd.spec = 2.25;
  WRITECOM(p);
  EXPECT_EQ(readText(trimmed(p.cmpath)), "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,2.25\r\n4\r\n");
  p.cmd.spec = 0;
  READCOM(p);
  EXPECT_EQ(p.cmd.spec, 2.25);
}

// The side file: written only for a value other than the standard, read back into the command,
// removed when the command goes back to the standard; a command without one (every older
// command) reads the standard, whatever the command read before it held.
TEST(CommandSide, HoldsOnlyValuesOtherThanTheStandard) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  presetOfSubtest3(p);
  p.cmd.method = 1;
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(readText(trimmed(p.cmpath)), "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\n");
  EXPECT_EQ(readText(p.cxpath), "\"method\",\"wh\"\r\n");
  p.cmd.method = 0;
  READCOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.cmd.method, 1);
  EXPECT_EQ(p.menumethod, 1);

  // The relativistic term: a line of its own, after the method's, or alone.
  p.cmd.gr = 1;
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(readText(p.cxpath), "\"method\",\"wh\"\r\n\"gr\",\"1\"\r\n");
  p.cmd.method = 0;
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(readText(p.cxpath), "\"gr\",\"1\"\r\n");
  p.cmd.gr = 0;
  READCOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.cmd.gr, 1);
  EXPECT_EQ(p.menugr, 1);
  EXPECT_EQ(p.cmd.method, 0);
  EXPECT_EQ(readText(trimmed(p.cmpath)), "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\n");

  p.cmd.method = 0;
  p.cmd.gr = 0;
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_FALSE(std::filesystem::exists(p.cxpath));
  p.cmd.method = 1;  // left by an earlier command
  p.cmd.gr = 1;
  READCOM(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.cmd.method, 0);
  EXPECT_EQ(p.cmd.gr, 0);
  EXPECT_FALSE(p.files.isOpen(1));
}

TEST(CommandSide, ADamagedSideFileMakesTheCommandUnreadable) {
  struct Case {
    const char* contents;
    int fileerr;
  };
  const Case cases[] = {
      {"\"method\",\"rk4\"\r\n", errTypeMismatch},  // a method this program does not know
      {"\"spin\",\"1\"\r\n", errTypeMismatch},      // a parameter it does not know
      {"\"gr\",\"0.5\"\r\n", errTypeMismatch},      // a value the row cannot use
      {"\"test\",\"3\"\r\n", errTypeMismatch},      // one the command file holds itself
      {"\"method\"\r\n", errInputPastEnd},          // no value
      {"\x01\xff\xfe garbage", errInputPastEnd},    // one item, no value
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.contents);
    TempFolder dir;
    TestProgram t(dir.dir());
    Program& p = t.p;
    presetOfSubtest3(p);
    WRITECOM(p);
    ASSERT_EQ(p.fileerr, 0);
    writeText(p.cxpath, k.contents);
    READCOM(p);
    EXPECT_EQ(p.fileerr, k.fileerr);
    EXPECT_FALSE(p.files.isOpen(1));
  }
}

}  // namespace
}  // namespace travek5
