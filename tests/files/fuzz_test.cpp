// SPDX-License-Identifier: GPL-3.0-or-later
// Short seeded fuzzing of the three readers: valid files truncated, overlong, with flipped and
// random bytes. A reader may report any error, but never crashes, never reads or writes out of
// bounds (the sanitizer build checks that), never restores a snapshot half-way and never changes
// the file it reads.
#include <cmath>

#include "files/files.h"
#include "files/files_support.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// One random mutation of a valid file.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& valid, std::mt19937& gen) {
  std::vector<uint8_t> b = valid;
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(gen); };
  switch (std::uniform_int_distribution<int>(0, 4)(gen)) {
    case 0:  // truncation
      b.resize(pick(b.size()));
      break;
    case 1: {  // a few flipped bits
      const int flips = 1 + static_cast<int>(pick(7));
      for (int k = 0; k < flips && !b.empty(); ++k)
        b[pick(b.size() - 1)] ^= static_cast<uint8_t>(1u << pick(7));
      break;
    }
    case 2: {  // random bytes over a stretch
      if (b.empty()) break;
      const size_t at = pick(b.size() - 1);
      const size_t n = std::min(b.size() - at, 1 + pick(31));
      for (size_t k = 0; k < n; ++k) b[at + k] = static_cast<uint8_t>(gen());
      break;
    }
    case 3: {  // random length of random bytes
      b.resize(pick(valid.size() * 2));
      for (uint8_t& x : b) x = static_cast<uint8_t>(gen());
      break;
    }
    default: {  // overlong, with a damaged byte
      const size_t extra = 1 + pick(300);
      for (size_t k = 0; k < extra; ++k) b.push_back(static_cast<uint8_t>(gen()));
      b[pick(b.size() - 1)] = static_cast<uint8_t>(gen());
      break;
    }
  }
  return b;
}

TEST(Fuzz, ResultsDatabaseReader) {
  TempFolder dir;
  const std::vector<uint8_t> valid = readBytes(fixture("db_valid.bin"));
  std::mt19937 gen(1);
  for (int round = 0; round < 300; ++round) {
    TestProgram t(dir.dir());
    Program& p = t.p;
    const std::vector<uint8_t> bytes = mutate(valid, gen);
    writeBytes(trimmed(p.dbpath), bytes);
    p.dbload = 1;
    p.nstars = 1;
    p.tcnt = -5;  // a value no snapshot holds
    READDB(p);
    SCOPED_TRACE(round);
    EXPECT_EQ(readBytes(trimmed(p.dbpath)), bytes);
    EXPECT_FALSE(p.files.isOpen(2));
    EXPECT_GE(p.nstars, 0);
    EXPECT_LE(p.nstars, 10);
    EXPECT_TRUE(std::isfinite(p.xscale));
    if (p.dbdamaged || p.dbload == 0) {
      EXPECT_EQ(p.tcnt, -5) << "nothing restored";
      if (!bytes.empty()) {
        EXPECT_TRUE(p.dbdamaged);
      }
    } else {
      EXPECT_GE(p.tcnt, 0);
      EXPECT_GE(bytes.size(), 9142u);
    }
  }
}

TEST(Fuzz, RevolutionRecordReader) {
  TempFolder dir;
  std::vector<uint8_t> valid = readBytes(fixture("ou_body99.bin"));
  valid.resize(size_t{3} * 188);
  std::mt19937 gen(2);
  for (int round = 0; round < 300; ++round) {
    TestProgram t(dir.dir());
    Program& p = t.p;
    const std::vector<uint8_t> bytes = mutate(valid, gen);
    writeBytes(trimmed(p.oupath), bytes);
    p.recno = 0;
    const double whole = std::floor(static_cast<double>(bytes.size()) / 188);
    int reads = 0;
    for (;;) {
      READOU(p);
      if (p.fileerr == 62) break;
      ASSERT_TRUE(p.fileerr == 0 || p.fileerr == 9) << p.fileerr;
      ASSERT_LE(++reads, whole);
    }
    EXPECT_EQ(reads, whole);
    EXPECT_EQ(p.recno, whole);
    p.files.closeAll();
    EXPECT_EQ(readBytes(trimmed(p.oupath)), bytes);
  }
}

TEST(Fuzz, CommandFileReader) {
  TempFolder dir;
  const std::string text = "3,14\r\n0,0,1000,50,0\r\n-1,2,0,1,0\r\n4\r\n";
  const std::vector<uint8_t> valid(text.begin(), text.end());
  const std::string alphabet = "0123456789,.-+E \r\n\"aZ";
  std::mt19937 gen(3);
  for (int round = 0; round < 400; ++round) {
    TestProgram t(dir.dir());
    Program& p = t.p;
    std::vector<uint8_t> bytes = mutate(valid, gen);
    if (round % 2 == 0) {  // text-like damage: characters a command file may hold
      for (uint8_t& x : bytes) x = static_cast<uint8_t>(alphabet[x % alphabet.size()]);
    }
    writeBytes(trimmed(p.cmpath), bytes);
    READCOM(p);
    SCOPED_TRACE(round);
    EXPECT_TRUE(p.fileerr == 0 || p.fileerr == 6 || p.fileerr == 13 || p.fileerr == 62)
        << p.fileerr;
    EXPECT_TRUE(std::isfinite(p.cmd.end));
    p.files.closeAll();
    EXPECT_EQ(readBytes(trimmed(p.cmpath)), bytes);
  }
}

}  // namespace
}  // namespace travek5
