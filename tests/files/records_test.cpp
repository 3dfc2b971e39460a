// SPDX-License-Identifier: GPL-3.0-or-later
// The revolution record file: byte layout, roundings, appending, reading back, damaged files.
#include <cmath>

#include <set>

#include "files/files.h"
#include "files/files_support.h"
#include "files/layout.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// Positions of body 0 and body `pl` with distinct values.
void placeBodies(Program& p, int pl, double base) {
  // Bodies lie 100 apart and the nine values of a body differ by 1.1, so a swapped body, axis or
  // time level shows up as a wrong number. With base 1e8, xt0 of body 2 is 100000201.1.
  for (int b : {0, pl}) {
    p.xt0[b] = base + b * 100 + 1.1;
    p.xt1[b] = base + b * 100 + 2.2;
    p.xt2[b] = base + b * 100 + 3.3;
    p.yt0[b] = base + b * 100 + 4.4;
    p.yt1[b] = base + b * 100 + 5.5;
    p.yt2[b] = base + b * 100 + 6.6;
    p.zt0[b] = base + b * 100 + 7.7;
    p.zt1[b] = base + b * 100 + 8.8;
    p.zt2[b] = base + b * 100 + 9.9;
  }
}

TEST(Records, RecordFieldsLieAtTheirOffsets) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  p.recno = 0;
  p.dbsave = 0;
  p.pl = 2;
  p.tcnt = 123456;
  p.endc[2] = 2.5;
  p.tdelta = 100;
  p.phi = 0.1;
  p.v = 12.5;
  p.c = 300000;
  p.tsim = 12345600;
  placeBodies(p, 2, 1e8);
  WRITEOU(p);
  ASSERT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.recno, 1);
  p.files.closeAll();
  const std::vector<uint8_t> b = readBytes(trimmed(p.oupath));
  ASSERT_EQ(b.size(), 188u);
  EXPECT_EQ(le16(b, 0), 2);
  EXPECT_EQ(leDouble(b, 2), 123456);
  EXPECT_EQ(le32(b, 10), 2);  // 2.5 to even
  // Bytes 14 to 21 are reserved and must be written as zeros.
  for (size_t at = 14; at < 22; ++at) EXPECT_EQ(b[at], 0) << at;
  EXPECT_EQ(leSingle(b, 22), 100.0f);
  EXPECT_EQ(leSingle(b, 26), 0.1f);
  EXPECT_EQ(le16(b, 30), 12);  // 12.5 to even
  EXPECT_EQ(leSingle(b, 32), 300000.0f);
  EXPECT_EQ(leDouble(b, 36), 12345600);
  // The order in the file is x, y, z. Within an axis, the three values of body 0 come before the
  // three of body pl.
  const double expected[18] = {p.xt0[0], p.xt1[0], p.xt2[0], p.xt0[2], p.xt1[2], p.xt2[2],
                               p.yt0[0], p.yt1[0], p.yt2[0], p.yt0[2], p.yt1[2], p.yt2[2],
                               p.zt0[0], p.zt1[0], p.zt2[0], p.zt0[2], p.zt1[2], p.zt2[2]};
  // The 18 doubles start at byte 44, and the last one, at 44 + 8 * 17 = 180, ends exactly at 188.
  // Comparing bit patterns demands that the positions are stored without any rounding.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(bitsOf(leDouble(b, 44 + 8 * k)), bitsOf(expected[k])) << k;
}

// The field table covers the 188 bytes exactly once (with the reserved bytes 14 to 21), its
// column names are distinct, and each row reads the bytes WRITEOU wrote at its offset.
TEST(Records, FieldTableCoversTheRecordAndReadsWhatWasWritten) {
  // Counts how many fields claim each byte. A count of 0 is a gap in the table and 2 is an
  // overlap, so every byte must end at 1.
  std::vector<int> owner(kRecordBytes, 0);
  std::set<std::string> columns;
  for (const RecordField& f : kRecordFields) {
    for (int k = 0; k < fieldBytes(f.type); ++k) ++owner[f.offset + k];
    EXPECT_TRUE(columns.insert(columnName(f)).second) << columnName(f);
  }
  for (int k = 0; k < kRecordReservedBytes; ++k) ++owner[kRecordReservedOffset + k];
  for (int k = 0; k < kRecordBytes; ++k) EXPECT_EQ(owner[k], 1) << "byte " << k;

  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  // These values all fit their stored forms exactly, for example -0.75 in single precision, so no
  // rounding enters the comparison below.
  p.pl = 3;
  p.tcnt = 4242;
  p.endc[3] = 17;
  p.tdelta = 250;
  p.phi = -0.75;
  p.v = -30;
  p.c = 12345;
  p.tsim = 1060500;
  placeBodies(p, 3, -2e7);
  WRITEOU(p);
  ASSERT_EQ(p.fileerr, 0);
  p.files.closeAll();
  const std::vector<uint8_t> b = readBytes(trimmed(p.oupath));
  ASSERT_EQ(b.size(), 188u);
  for (const RecordField& f : kRecordFields) {
    double stored = 0;
    switch (f.type) {
      case FieldType::Int16: stored = le16(b, f.offset); break;
      case FieldType::Int32: stored = le32(b, f.offset); break;
      case FieldType::Single: stored = leSingle(b, f.offset); break;
      case FieldType::Double: stored = leDouble(b, f.offset); break;
    }
    // Widening the stored integer or single to double is exact, so its bits must equal those of
    // the value the table's getter takes from ourec.
    EXPECT_EQ(bitsOf(stored), bitsOf(f.get(p.ourec))) << f.name;
  }
}

TEST(Records, RoundingsOfTheCompactFields) {
  struct Case {
    double v, endc;
    int16_t storedV;
    int32_t storedEndc;
  };
  // Halves go to the even neighbour: 12.5 gives 12, but 13.5 gives 14. 32767.4 rounds down to the
  // largest 16-bit value and so still fits without an overflow error.
  const Case cases[] = {{12.5, 2.5, 12, 2},
                        {13.5, 3.5, 14, 4},
                        {-12.5, 1e9, -12, 1000000000},
                        {32767.4, 0.49, 32767, 0}};
  for (const Case& c : cases) {
    // A new folder for each case keeps its record the first in the file, so the offsets below need
    // no record start added.
    TempFolder dir;
    TestProgram t(dir.dir());
    Program& p = t.p;
    p.pl = 1;
    p.v = c.v;
    p.endc[1] = c.endc;
    WRITEOU(p);
    EXPECT_EQ(p.fileerr, 0);
    p.files.closeAll();
    const std::vector<uint8_t> b = readBytes(trimmed(p.oupath));
    EXPECT_EQ(le16(b, 30), c.storedV) << c.v;
    EXPECT_EQ(le32(b, 10), c.storedEndc) << c.endc;
  }
}

// The first record supplies the values that must survive. In the second, three fields overflow and
// keep 7, 5 and 300000, while tcnt still changes to 99. Error 6 is reported, yet recno advances.
TEST(Records, OverflowKeepsThePreviousValueAndStillWritesTheRecord) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  p.pl = 1;
  p.v = 7;
  p.endc[1] = 5;
  p.c = 300000;
  WRITEOU(p);
  ASSERT_EQ(p.fileerr, 0);
  p.v = 40000;      // beyond 16 bits
  p.endc[1] = 3e9;  // beyond 32 bits
  p.c = 1e39;       // beyond single precision
  p.tcnt = 99;
  WRITEOU(p);
  EXPECT_EQ(p.fileerr, 6);
  EXPECT_EQ(p.recno, 2);
  p.files.closeAll();
  const std::vector<uint8_t> b = readBytes(trimmed(p.oupath));
  ASSERT_EQ(b.size(), 376u);
  // The second record starts at byte 188, so each field offset is added to that.
  EXPECT_EQ(le16(b, 188 + 30), 7);
  EXPECT_EQ(le32(b, 188 + 10), 5);
  EXPECT_EQ(leSingle(b, 188 + 32), 300000.0f);
  EXPECT_EQ(leDouble(b, 188 + 2), 99);
}

TEST(Records, WrittenRecordsReadBack) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& w = t.p;
  for (int k = 1; k <= 3; ++k) {
    w.pl = static_cast<Integer>(k);
    w.tcnt = 1000.0 * k;
    w.endc[k] = k;
    w.tdelta = 100;
    w.phi = 0.1;
    w.v = 30;
    w.c = 299792.458;
    w.tsim = w.tcnt * w.tdelta;
    placeBodies(w, k, 1e6 * k);
    WRITEOU(w);
    ASSERT_EQ(w.fileerr, 0);
  }
  w.files.closeAll();

  // Reading into a separate program shows that the values come from the file and not from what the
  // writer still holds in memory.
  TestProgram reader(dir.dir());
  Program& p = reader.p;
  p.recno = 0;
  for (int k = 1; k <= 3; ++k) {
    READOU(p);
    ASSERT_EQ(p.fileerr, 0);
    EXPECT_EQ(p.recno, k);
    EXPECT_EQ(p.nrec, 3);
    EXPECT_EQ(p.pl, k);
    EXPECT_EQ(p.tcnt, 1000.0 * k);
    EXPECT_EQ(p.endc[k], k);
    EXPECT_EQ(p.tdelta, 100);                     // exact in single precision
    EXPECT_EQ(p.phi, static_cast<double>(0.1f));  // the nearest single
    EXPECT_EQ(p.c, static_cast<double>(299792.458f));
    EXPECT_EQ(p.v, 30);
    EXPECT_EQ(p.tsim, 1000.0 * k * 100);
    EXPECT_EQ(p.xt0[0], 1e6 * k + 1.1);
    EXPECT_EQ(p.zt2[0], 1e6 * k + 9.9);
    EXPECT_EQ(p.yt1[k], 1e6 * k + k * 100 + 5.5);
    EXPECT_EQ(p.zt2[k], 1e6 * k + k * 100 + 9.9);
  }
  // Reading past the last record gives error 62 and leaves recno at 3, so a repeated read gives
  // the same error again.
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
  EXPECT_EQ(p.recno, 3);
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
}

TEST(Records, RunsAppendAfterTheRecordsAlreadyThere) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  p.pl = 1;
  for (int k = 1; k <= 5; ++k) {
    p.tcnt = k;
    WRITEOU(p);
  }
  p.files.closeAll();
  // With recno at 0 the next write opens the file anew and counts the five records in it, so the
  // new one becomes number 6 and nothing is overwritten.
  p.recno = 0;  // a new run
  p.tcnt = 6;
  WRITEOU(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.recno, 6);
  p.files.closeAll();
  p.recno = 0;
  for (int k = 1; k <= 6; ++k) {
    READOU(p);
    ASSERT_EQ(p.fileerr, 0);
    EXPECT_EQ(p.tcnt, k);
  }
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
}

TEST(Records, EmptyFileAndAPartialRecord) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  writeBytes(trimmed(p.oupath), {});
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
  EXPECT_EQ(p.recno, 0);
  p.files.closeAll();

  // 200 bytes: one record and 12 bytes of another.
  std::vector<uint8_t> bytes(200, 0);
  // The body number is stored low byte first, so this makes it 1, a body within the tables. All
  // other fields stay zero.
  bytes[0] = 1;
  writeBytes(trimmed(p.oupath), bytes);
  p.recno = 0;
  READOU(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.nrec, 1);
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
  p.files.closeAll();
  p.recno = 0;
  p.pl = 1;
  p.tcnt = 4242;
  WRITEOU(p);
  // Only the one whole record counts, so the new one is number 2 and starts at byte 188, over the
  // 12 leftover bytes. The file is then 2 * 188 = 376 bytes long, not 388.
  EXPECT_EQ(p.recno, 2);
  p.files.closeAll();
  const std::vector<uint8_t> b = readBytes(trimmed(p.oupath));
  ASSERT_EQ(b.size(), 376u);
  EXPECT_EQ(leDouble(b, 188 + 2), 4242);
}

TEST(Records, BodyNumberOutsideTheTablesSkipsItsFields) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fs::copy_file(fixture("ou_body99.bin"), trimmed(p.oupath));
  // Marks every slot with -1, so that a write to any endc entry while reading body 99 would be
  // seen.
  for (int b = 0; b < kBodySlots; ++b) p.endc[b] = -1;
  READOU(p);
  EXPECT_EQ(p.fileerr, 9);
  EXPECT_EQ(p.recno, 1);
  EXPECT_EQ(p.nrec, 2);  // the cut-off third record is not counted
  EXPECT_EQ(p.pl, 99);
  EXPECT_EQ(p.ourec.pl, 99);
  EXPECT_EQ(p.tcnt, 1000);   // the fields that are not per body are stored
  EXPECT_EQ(p.xt0[0], 100);  // body 0's positions too
  for (int b = 0; b < kBodySlots; ++b) EXPECT_EQ(p.endc[b], -1);
  // Error 9 does not stop the reading: recno had already moved on, so this call gets the next
  // record, whose body number is usable.
  READOU(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.pl, 1);
  EXPECT_EQ(p.endc[1], 2);
  EXPECT_EQ(p.xt0[1], 203);
  READOU(p);
  EXPECT_EQ(p.fileerr, 62);
  // A body number outside the tables in a write: error 9, the record is still written.
  p.pl = 99;
  // Closing the file and zeroing recno makes the write count the records afresh. Two are whole, so
  // this one becomes number 3 in place of the cut-off one.
  p.files.closeAll();
  p.recno = 0;
  WRITEOU(p);
  EXPECT_EQ(p.fileerr, 9);
  EXPECT_EQ(p.recno, 3);
}

// With dbsave at 0 no snapshot file may appear. With 1, WRITEOU also leaves a snapshot of 9142
// bytes and the display shows WRITEDB.
TEST(Records, SnapshotFollowsEveryRecordOnlyWhenSaving) {
  for (double dbsave : {0.0, 1.0}) {
    TempFolder dir;
    TestProgram t(dir.dir());
    Program& p = t.p;
    p.dbsave = dbsave;
    p.pl = 1;
    p.nstars = 1;
    WRITEOU(p);
    EXPECT_EQ(p.fileerr, 0);
    EXPECT_EQ(fs::exists(trimmed(p.dbpath)), dbsave == 1) << dbsave;
    if (dbsave == 1) {
      EXPECT_EQ(fs::file_size(trimmed(p.dbpath)), 9142u);
      EXPECT_EQ(p.FormDisplay.Trij0[0].text(), "WRITEDB");
    }
    EXPECT_TRUE(p.files.isOpen(1));  // the record file stays open between records
  }
}

// The folder does not exist, so neither call can open the file. Since recno stays 0 after the
// failed write, READOU tries to open the file itself and reports 76 as well.
TEST(Records, OpenFailureLeavesRecnoAtZero) {
  TempFolder dir;
  TestProgram t(dir.dir() + "missing/");
  Program& p = t.p;
  p.pl = 1;
  WRITEOU(p);
  EXPECT_EQ(p.fileerr, 76);
  EXPECT_EQ(p.recno, 0);
  READOU(p);
  EXPECT_EQ(p.fileerr, 76);  // the open error, not "no record left"
  EXPECT_EQ(p.recno, 0);
}

}  // namespace
}  // namespace travek5
