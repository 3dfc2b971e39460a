// SPDX-License-Identifier: GPL-3.0-or-later
// The results database: byte layout, round trip, atomic replacement, damaged files.
#include <sys/resource.h>

#include <cmath>
#include <csignal>

#include "files/files.h"
#include "files/files_support.h"
#include "files/layout.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// The body block slots and the tables they hold, from the snapshot's block table (lastkind,
// slot 51, is checked on its own).
struct Slot {
  int slot;
  // Gives the start of one program's table, indexed by body from 0 to kBodySlots - 1, so the same
  // slot list serves the writer and the reader in one test.
  double* (*table)(Program&);
};
// Leaves out the slots without a table: the three reserved ones and lastkind. The slot number is
// kept beside the table because the position in this list no longer equals the position in the
// file.
std::vector<Slot> blockSlots() {
  std::vector<Slot> slots;
  for (int s = 0; s < kBlockSlots; ++s)
    if (kBlockTable[s].table) slots.push_back({s, kBlockTable[s].table});
  return slots;
}
const std::vector<Slot> kSlots = blockSlots();

// The block table against the layout: every slot by name, in file order.
TEST(Database, BlockTableHoldsTheSlotsInFileOrder) {
  // The order is the file format: slot s lies 8 * s bytes into a body's block. Moving a name here
  // means that snapshots already on disk are read into the wrong tables.
  const char* const names[kBlockSlots] = {
      "gm",       "x",         "xt0",      "xt1",      "xt2",       "vx",        "reserved",
      "minus2vx", "vsumx",     "asumx",    "wsumx",    "asumprevx", "y",         "yt0",
      "yt1",      "yt2",       "vy",       "reserved", "minus2vy",  "vsumy",     "asumy",
      "wsumy",    "asumprevy", "z",        "zt0",      "zt1",       "zt2",       "vz",
      "reserved", "minus2vz",  "vsumz",    "asumz",    "wsumz",     "asumprevz", "rrt0",
      "rrt1",     "rrt2",      "rrt3",     "ecc",      "firstrev",  "tcntlast",  "rr1max",
      "rr1min",   "hoeki",     "hoek03",   "hoekrate", "hoek23",    "tt103i",    "tt103",
      "tlast",    "endc",      "lastkind", "omega",    "phiend",    "incl",      "hoekprev",
      "ttprev",   "nodelong"};
  TempFolder dir;
  TestProgram t(dir.dir());
  for (int s = 0; s < kBlockSlots; ++s) {
    EXPECT_STREQ(kBlockTable[s].name, names[s]) << "slot " << s;
    // lastkind is stored, but its live table holds Integer values, which a double* cannot point
    // to, so its entry has no table either.
    const bool stored = std::string(names[s]) != "reserved" && s != kLastkindSlot;
    EXPECT_EQ(kBlockTable[s].table != nullptr, stored) << "slot " << s;
  }
  EXPECT_EQ(kBlockTable[0].table(t.p), t.p.gm);
  EXPECT_EQ(kBlockTable[57].table(t.p), t.p.nodelong);
  // 58 slots less the three reserved ones and lastkind.
  EXPECT_EQ(kSlots.size(), 54u);
}

// A body's block follows the 166-byte header and takes 816 bytes: 58 slots of 8 bytes, then 11
// pair records of 32 bytes. Eleven blocks end at 166 + 816 * 11 = 9142, the length of a snapshot.
size_t blockAt(int b) { return 166 + 816 * static_cast<size_t>(b); }
// A pair record holds delay, dx, dy and dz as four doubles, after the 464 bytes of slots. For body
// 2 and partner 5 it starts at 1798 + 464 + 160 = 2422.
size_t pairAt(int b, int k) { return blockAt(b) + 464 + 32 * static_cast<size_t>(k); }

// Random finite doubles of every magnitude, a few special values among them.
double patternValue(std::mt19937_64& gen) {
  // Bit patterns with all exponent bits set are infinities or NaN, about one draw in 2048, and are
  // drawn again. Copying the bits rather than converting the number is what reaches every
  // magnitude, denormals included.
  for (;;) {
    const uint64_t bits = gen();
    double v;
    std::memcpy(&v, &bits, 8);
    if (std::isfinite(v)) return v;
  }
}

// Fills every saved table and header value with distinct values.
void fillState(Program& p, uint64_t seed) {
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 gen(seed);
  p.star2 = 3;
  p.savecond = 2;
  p.dispcond = -1;
  p.test = 11;
  p.subtest = 3;
  p.nstars = 4;
  p.tcnt = 987654;
  p.tdelta = 50;
  p.dt = 50;
  p.phi = patternValue(gen);
  p.v = patternValue(gen);
  p.c = patternValue(gen);
  p.xscale = 1.25e-5;
  p.yscale = 1.5e-5;
  p.plotcx = 1100;
  p.plotcy = 1300;
  p.zoom = 1.75f;
  for (int b = 0; b < kBodySlots; ++b) {
    // Fills whole tables, the bodies beyond nstars too, since the snapshot stores all 11 blocks.
    // The assignments after this loop replace some of these values and must stay behind it.
    for (const Slot& s : kSlots) s.table(p)[b] = patternValue(gen);
    p.lastkind[b] = static_cast<Integer>(b % 3 - 1);
    for (int k = 0; k < kBodySlots; ++k) {
      p.delay(b, k) = patternValue(gen);
      p.dx(b, k) = patternValue(gen);
      p.dy(b, k) = patternValue(gen);
      p.dz(b, k) = patternValue(gen);
    }
  }
  // The counts of the bodies in the run are counts a run writes (a snapshot with others is
  // damaged); distinct whole numbers still.
  for (int b = 1; b <= p.nstars; ++b) {
    // With nstars = 4 this gives endc 107, 114, 121 and 128, and tcntlast from 987643 down to
    // 987610, none of them later than tcnt.
    p.endc[b] = 100 + 7 * b;
    p.firstrev[b] = b % 2;
    p.tcntlast[b] = p.tcnt - 11 * b;
  }
  // Negative zero and the smallest denormal are lost by a careless conversion. Negative zero also
  // compares equal to 0, which is why the tests compare bits and not values.
  p.nodelong[0] = -0.0;
  p.hoekprev[1] = 5e-324;
  p.x[4] = 3e7;  // the outermost body of the run: a sound plot frame
  p.y[4] = 4e7;
}

// Checks the file against literal offsets and not by way of READDB, so an error made alike in
// writing and reading still shows.
TEST(Database, SnapshotFieldsLieAtTheirOffsets) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fillState(p, 1);
  // Three halves show the rounding to 16-bit integers: 2.5 becomes 2, 3.5 becomes 4 and -1000.5
  // becomes -1000.
  p.star2 = 2.5;
  p.savecond = 3.5;
  p.dispcond = -1000.5;
  WRITEDB(p);
  ASSERT_EQ(p.fileerr, 0);
  const std::vector<uint8_t> b = readBytes(trimmed(p.dbpath));
  ASSERT_EQ(b.size(), 9142u);

  EXPECT_EQ(le16(b, 0), 2);  // halves to even
  EXPECT_EQ(le16(b, 2), 4);
  EXPECT_EQ(le16(b, 4), -1000);
  EXPECT_EQ(le16(b, 6), 11);
  EXPECT_EQ(le16(b, 8), 3);
  EXPECT_EQ(le16(b, 10), 0);
  EXPECT_EQ(le16(b, 12), 4);
  // Eleven doubles from offset 14 on, in file order. The seventh, at offset 62, is reserved and
  // must be 0.
  const double header[] = {p.tcnt, p.tdelta, p.dt,     p.phi,    p.v,     p.c,
                           0.0,    p.xscale, p.yscale, p.plotcx, p.plotcy};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(bitsOf(leDouble(b, 14 + 8 * k)), bitsOf(header[k])) << k;
  // Header reals 11 to 13, reserved in older snapshots: the relativistic term, the flag that
  // the eccentricity follows, the eccentricity.
  EXPECT_EQ(bitsOf(leDouble(b, 102)), bitsOf(p.gr));
  EXPECT_EQ(leDouble(b, 110), 1.0);
  EXPECT_EQ(bitsOf(leDouble(b, 118)), bitsOf(p.ec));
  for (size_t at = 126; at < 158; ++at) EXPECT_EQ(b[at], 0) << "reserved byte " << at;
  // zoom is a float in the program but takes a double in the file; 1.75 is exact in both.
  EXPECT_EQ(leDouble(b, 158), 1.75);

  for (int body = 0; body < kBodySlots; ++body) {
    for (const Slot& s : kSlots)
      EXPECT_EQ(bitsOf(leDouble(b, blockAt(body) + 8 * static_cast<size_t>(s.slot))),
                bitsOf(s.table(p)[body]))
          << "body " << body << " slot " << s.slot;
    for (int reserved : {6, 17, 28})
      EXPECT_EQ(leDouble(b, blockAt(body) + 8 * static_cast<size_t>(reserved)), 0.0);
    // lastkind is widened to a double so that it fills a slot like the others.
    EXPECT_EQ(leDouble(b, blockAt(body) + size_t{8} * 51), static_cast<double>(p.lastkind[body]));
    for (int k = 0; k < kBodySlots; ++k) {
      EXPECT_EQ(bitsOf(leDouble(b, pairAt(body, k))), bitsOf(p.delay(body, k)));
      EXPECT_EQ(bitsOf(leDouble(b, pairAt(body, k) + 8)), bitsOf(p.dx(body, k)));
      EXPECT_EQ(bitsOf(leDouble(b, pairAt(body, k) + 16)), bitsOf(p.dy(body, k)));
      EXPECT_EQ(bitsOf(leDouble(b, pairAt(body, k) + 24)), bitsOf(p.dz(body, k)));
    }
  }
}

TEST(Database, RoundTripRestoresEveryTableBitForBit) {
  TempFolder dir;
  TestProgram writer(dir.dir());
  fillState(writer.p, 2);
  WRITEDB(writer.p);
  ASSERT_EQ(writer.p.fileerr, 0);

  // A second program on the same folder has none of the writer's values in memory, so whatever
  // matches below came through the file.
  TestProgram reader(dir.dir());
  Program& p = reader.p;
  // dbload goes in as 1 and is still 1 after a restore; a missing or a damaged snapshot sets it to
  // 0.
  p.dbload = 1;
  READDB(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.dbload, 1);
  EXPECT_FALSE(p.dbdamaged);
  const Program& w = writer.p;
  EXPECT_EQ(p.star2, 3);
  EXPECT_EQ(p.savecond, 2);
  EXPECT_EQ(p.dispcond, -1);
  EXPECT_EQ(p.test, 11);
  EXPECT_EQ(p.subtest, 3);
  EXPECT_EQ(p.nstars, 4);
  for (auto [mine, theirs] : {std::pair{p.tcnt, w.tcnt},
                              {p.tdelta, w.tdelta},
                              {p.dt, w.dt},
                              {p.phi, w.phi},
                              {p.v, w.v},
                              {p.c, w.c}})
    EXPECT_EQ(bitsOf(mine), bitsOf(theirs));
  EXPECT_EQ(p.zoom, 1.75f);
  for (int b = 0; b < kBodySlots; ++b) {
    // The writer is reached through writer.p here, as the table functions take a Program that is
    // not const.
    for (const Slot& s : kSlots)
      EXPECT_EQ(bitsOf(s.table(p)[b]), bitsOf(s.table(writer.p)[b]))
          << "body " << b << " slot " << s.slot;
    EXPECT_EQ(p.lastkind[b], w.lastkind[b]);
    for (int k = 0; k < kBodySlots; ++k) {
      EXPECT_EQ(bitsOf(p.delay(b, k)), bitsOf(w.delay(b, k)));
      EXPECT_EQ(bitsOf(p.dx(b, k)), bitsOf(w.dx(b, k)));
      EXPECT_EQ(bitsOf(p.dy(b, k)), bitsOf(w.dy(b, k)));
      EXPECT_EQ(bitsOf(p.dz(b, k)), bitsOf(w.dz(b, k)));
    }
  }
  // The plot frame is recomputed from the picture box and body nstars = 4 at r = 5e7 km.
  EXPECT_EQ(p.plotw, 2400);
  // The file holds 1100 and 1300 for the centre and 1.25e-5 for the x scale, so these checks fail
  // if the stored frame is used as it is. The scale comes to 2.28e-5.
  EXPECT_EQ(p.plotcx, 1200);
  EXPECT_EQ(p.plotcy, 1200);
  // Written in this order of operations because the comparison is exact; an equivalent formula
  // could differ in the last bit.
  EXPECT_EQ(p.xscale, 0.95 * (2400 / 5e7) / 2);
  EXPECT_EQ(p.yscale, p.xscale);
}

TEST(Database, ConvertedHeaderValuesComeBackWhole) {
  const struct {
    double written, read;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {7.25, 7}, {32767.4, 32767}};
  // 32767.4 lies above the largest 16-bit integer but rounds to it, so the range must be judged
  // after the rounding.
  for (const auto& c : cases) {
    TempFolder dir;
    TestProgram writer(dir.dir());
    fillState(writer.p, 10);
    writer.p.star2 = c.written;
    writer.p.savecond = c.written;
    writer.p.dispcond = c.written;
    WRITEDB(writer.p);
    TestProgram reader(dir.dir());
    reader.p.dbload = 1;
    READDB(reader.p);
    EXPECT_EQ(reader.p.fileerr, 0);
    EXPECT_EQ(reader.p.star2, c.read) << c.written;
    EXPECT_EQ(reader.p.savecond, c.read) << c.written;
    EXPECT_EQ(reader.p.dispcond, c.read) << c.written;
  }
}

TEST(Database, ConversionOverflowWritesNoSnapshot) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fillState(p, 3);
  WRITEDB(p);
  // The reference is a good snapshot; each failed write below must leave exactly these bytes.
  const std::vector<uint8_t> before = readBytes(trimmed(p.dbpath));
  // Both lie outside -32768 to 32767, one on either side.
  for (double bad : {40000.0, -32769.0}) {
    p.dispcond = bad;
    // Without a new tcnt, the comparison would miss a header count that had been written after
    // all.
    p.tcnt += 1;
    WRITEDB(p);
    EXPECT_EQ(p.fileerr, 6);
    EXPECT_EQ(readBytes(trimmed(p.dbpath)), before);
    EXPECT_EQ(p.FormDisplay.Trij0[2].text(), "6");
  }
}

// READDB only reads: a missing snapshot is not created.
TEST(Database, MissingFileStaysMissingAndOnlyThePlotFrameChanges) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  p.dbload = 1;
  p.nstars = 1;
  p.x[1] = 0;
  p.y[1] = 0;
  p.xscale = 0.125;  // as the initial state set it
  p.tcnt = 42;
  READDB(p);
  EXPECT_FALSE(fs::exists(trimmed(p.dbpath)));
  // A missing snapshot is told by dbload alone: dbdamaged stays false, and fileerr speaks of the
  // plot frame.
  EXPECT_EQ(p.dbload, 0);
  EXPECT_FALSE(p.dbdamaged);
  EXPECT_EQ(p.tcnt, 42);
  // No distance to scale by: division by zero is reported, the frame stays as it was.
  EXPECT_EQ(p.fileerr, 11);
  EXPECT_EQ(p.xscale, 0.125);
  EXPECT_FALSE(p.files.isOpen(2));

  // Body 1 is now at r = 1e8 km, so a frame can be formed although there is still no snapshot.
  p.x[1] = 6e7;
  p.y[1] = -8e7;
  p.dbload = 1;
  READDB(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.dbload, 0);
  EXPECT_EQ(p.xscale, 0.95 * (2400 / 1e8) / 2);
}

TEST(Database, SnapshotsKeepOneLengthAndLeaveNoTemporaryFile) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fillState(p, 4);
  for (int k = 0; k < 3; ++k) {
    p.tcnt += 1000;
    WRITEDB(p);
    ASSERT_EQ(p.fileerr, 0);
    EXPECT_EQ(fs::file_size(trimmed(p.dbpath)), 9142u);
  }
  EXPECT_EQ(leDouble(readBytes(trimmed(p.dbpath)), 14), p.tcnt);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().extension().string().find("tmp"), std::string::npos) << entry.path();
    ++files;
  }
  // Counting the files also catches a leftover whose name does not contain tmp.
  EXPECT_EQ(files, 1);
}

TEST(Database, LongerFileKeepsItsBytesBeyondTheSnapshot) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  const std::vector<uint8_t> old = readBytes(fixture("db_overlong.bin"));
  ASSERT_EQ(old.size(), 9142u + 128u);
  fs::copy_file(fixture("db_overlong.bin"), trimmed(p.dbpath));
  fillState(p, 5);
  WRITEDB(p);
  ASSERT_EQ(p.fileerr, 0);
  const std::vector<uint8_t> now = readBytes(trimmed(p.dbpath));
  ASSERT_EQ(now.size(), old.size());
  // The bytes beyond 9142 are not part of the snapshot, yet they must survive each write
  // unchanged.
  EXPECT_TRUE(std::equal(now.begin() + 9142, now.end(), old.begin() + 9142));
  EXPECT_EQ(leDouble(now, 14), p.tcnt);
  // ... and a reader takes the snapshot from the first 9,142 bytes.
  TestProgram reader(dir.dir());
  reader.p.dbload = 1;
  READDB(reader.p);
  EXPECT_EQ(reader.p.fileerr, 0);
  EXPECT_EQ(reader.p.tcnt, p.tcnt);
}

TEST(Database, KnownSnapshotIsRestored) {
  TempFolder dir;
  TestProgram t(dir.dir(), 1);
  Program& p = t.p;
  fs::copy_file(fixture("db_valid.bin"), trimmed(p.dbpath));
  p.dbload = 1;
  READDB(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.star2, 3);
  EXPECT_EQ(p.dispcond, -1);
  EXPECT_EQ(p.test, 11);  // the stored test and sub test replace the live ones
  EXPECT_EQ(p.subtest, 7);
  EXPECT_EQ(p.nstars, 1);
  EXPECT_EQ(p.tcnt, 12345);
  EXPECT_EQ(p.c, 300000);
  // The block values in the fixture follow 1000 * (body + 1) + slot + 0.5: rr1max is slot 41, so
  // body 2 holds 3041.5. A wrong body or slot therefore shows in the number itself.
  EXPECT_EQ(p.rr1max[2], 3000 + 41 + 0.5);
  EXPECT_EQ(p.hoekprev[10], 11000 + 55 + 0.5);
  EXPECT_EQ(p.ttprev[0], 1000 + 56 + 0.5);
  EXPECT_EQ(p.lastkind[3], 1);
  EXPECT_EQ(p.lastkind[4], 0);
  EXPECT_EQ(p.delay(2, 5), 205.125);
  EXPECT_EQ(p.dz(2, 5), 205.625);
  // nstars is 1, so body 1 sets the scale: x is slot 1 and y slot 12 of its block, 2001.5 and
  // 2012.5.
  const double r = std::sqrt(2001.5 * 2001.5 + 2012.5 * 2012.5);
  EXPECT_EQ(p.xscale, 0.95 * (2400 / r) / 2);
}

// A snapshot with one header field replaced.
std::vector<uint8_t> patched(size_t at, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> b = readBytes(fixture("db_valid.bin"));
  // Overwrites in place and does not lengthen the vector, so the offset plus the new bytes must
  // fit within the fixture.
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}
// Low byte first, as the snapshot stores its doubles.
std::vector<uint8_t> doubleBytes(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  std::vector<uint8_t> out(8);
  for (int k = 0; k < 8; ++k) out[static_cast<size_t>(k)] = static_cast<uint8_t>(u >> (8 * k));
  return out;
}

TEST(Database, DamagedFileIsNeitherRestoredNorReplaced) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    int fileerr;
  };
  // A file that is too short gives 62, a value that cannot be right gives 13. The patched cases
  // change one field of a sound snapshot, so that field alone is the cause. Body numbers end at
  // 10, hence 11 as the first nstars too large; the bytes FF FF are -1.
  const std::vector<Case> cases = {
      {"truncated", readBytes(fixture("db_truncated.bin")), 62},
      {"garbage", readBytes(fixture("db_garbage.bin")), 13},
      {"one byte", {0x42}, 62},
      {"nstars 11", patched(12, {11, 0}), 13},
      {"nstars -1", patched(12, {0xFF, 0xFF}), 13},
      {"tcnt NaN", patched(14, doubleBytes(std::nan(""))), 13},
      {"tcnt 1.5", patched(14, doubleBytes(1.5)), 13},
      {"tdelta infinite", patched(22, doubleBytes(INFINITY)), 13},
      {"lastkind 1e9", patched(166 + 816 * 2 + 8 * 51, doubleBytes(1e9)), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    TestProgram t(dir.dir());
    Program& p = t.p;
    writeBytes(trimmed(p.dbpath), c.bytes);
    p.dbload = 1;
    // Live values unlike those in the file, from the header and from a body block, show whether
    // anything was restored before the damage was found.
    p.tcnt = 77;
    p.rr1max[1] = 5;
    p.nstars = 1;
    p.x[1] = 0;  // no plot frame can be formed either: the damage is what fileerr tells
    p.xscale = 0.5;
    READDB(p);
    EXPECT_EQ(p.fileerr, c.fileerr);
    EXPECT_EQ(p.xscale, 0.5);
    EXPECT_TRUE(p.dbdamaged);
    EXPECT_EQ(p.dbload, 0);
    EXPECT_EQ(p.tcnt, 77);
    EXPECT_EQ(p.rr1max[1], 5);
    EXPECT_EQ(p.nstars, 1);
    EXPECT_EQ(readBytes(trimmed(p.dbpath)), c.bytes);
    EXPECT_FALSE(p.files.isOpen(2));
    // A run that went on regardless could not write over it.
    WRITEDB(p);
    // The damaged file stays on disk for the user: WRITEDB reports 75 and leaves its bytes alone.
    EXPECT_EQ(p.fileerr, 75);
    EXPECT_EQ(readBytes(trimmed(p.dbpath)), c.bytes);
  }
}

TEST(Database, SnapshotCannotBeWrittenWhileTheDocumentHoldsSlotTwo) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  p.printlines = 3;
  p.printcount = 0;
  WRITEDOC(p);
  ASSERT_EQ(p.fileerr, 0);
  ASSERT_TRUE(p.files.isOpen(2));
  fillState(p, 6);
  // Taken after WRITEDOC, so that only yields made by WRITEDB count.
  const long yields = t.tk.yields;
  WRITEDB(p);
  EXPECT_EQ(p.fileerr, 55);
  EXPECT_FALSE(fs::exists(trimmed(p.dbpath)));
  EXPECT_FALSE(fs::exists(trimmed(p.dbpath) + ".tmp"));
  EXPECT_EQ(t.tk.yields, yields);  // an early return shows nothing
  EXPECT_TRUE(p.files.isOpen(2));  // the document stays open
}

TEST(Database, WriteFailureKeepsThePreviousSnapshot) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fillState(p, 7);
  WRITEDB(p);
  ASSERT_EQ(p.fileerr, 0);
  const std::vector<uint8_t> before = readBytes(trimmed(p.dbpath));

  // A file-size limit below the snapshot's length makes the new file's writes fail part way,
  // as a full disk would.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return an error that WRITEDB can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so the old one can be set again without privileges. 4096 bytes
  // is less than half a snapshot.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  p.tcnt += 1;
  WRITEDB(p);
  const int fileerr = p.fileerr;
  // The limit holds for the whole process, test output sent to a file included, so it is lifted
  // before the checks.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  // The exact number is left open; it only has to be an error and the same one that the display
  // shows.
  EXPECT_NE(fileerr, 0);
  EXPECT_EQ(p.FormDisplay.Trij0[2].text(), std::to_string(fileerr));
  EXPECT_EQ(readBytes(trimmed(p.dbpath)), before);
  EXPECT_FALSE(fs::exists(trimmed(p.dbpath) + ".tmp"));
  EXPECT_FALSE(p.files.isOpen(2));
  // The next snapshot succeeds again.
  WRITEDB(p);
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(leDouble(readBytes(trimmed(p.dbpath)), 14), p.tcnt);
}

TEST(Database, ProgressIsShownAndTheFrontEndRunsOnce) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  fillState(p, 8);
  p.tcnt = 1234567;
  p.FormDisplay.load();
  // Hidden first, so that finding the labels visible proves WRITEDB showed them.
  for (int k = 0; k < 3; ++k) p.FormDisplay.Trij0[k].setVisible(false);
  const long yields = t.tk.yields;
  WRITEDB(p);
  EXPECT_EQ(t.tk.yields, yields + 1);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(p.FormDisplay.Trij0[k].visible());
  EXPECT_EQ(p.FormDisplay.Trij0[0].text(), "WRITEDB");
  // The count appears as a plain whole number, without an exponent or separators.
  EXPECT_EQ(p.FormDisplay.Trij0[1].text(), "1234567");
  EXPECT_EQ(p.FormDisplay.Trij0[2].text(), "0");
}

TEST(Database, MissingFolderIsReported) {
  TempFolder dir;
  TestProgram t(dir.dir() + "nowhere/");
  Program& p = t.p;
  fillState(p, 9);
  WRITEDB(p);
  EXPECT_EQ(p.fileerr, 76);
  p.dbload = 1;
  READDB(p);
  // For READDB a missing folder is like a missing file: nothing is loaded and nothing counts as
  // damaged.
  EXPECT_EQ(p.dbload, 0);
  EXPECT_FALSE(p.dbdamaged);
  // Neither call may create the folder.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

}  // namespace
}  // namespace travek5
