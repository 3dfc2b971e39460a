// SPDX-License-Identifier: GPL-3.0-or-later
// Command execution goes on only from files that tell one story: the command file of the sub
// test that executes it (sub tests 21 to 29 share their command and record files with 1 to 9),
// a snapshot of that command (its run parameters, bodies, sub test and an end condition not yet
// passed), and counts a run writes that agree with the records kept. Every refusal leaves every
// file as it was; after it, the execution the message points to completes with records equal,
// byte for byte, to those of a run in one go.
#include <cstdio>
#include <cstring>
#include <functional>

#include "files/files.h"
#include "files/files_support.h"
#include "platform/errors.h"
#include "ui/ui.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// Sun and Mercury, `end` revolutions of 500 s steps, a record and a snapshot at every aphelion.
std::string commandText(int subtest, int end, double c = 0, int save = 1) {
  char text[160];
  std::snprintf(text, sizeof text, "%d,14\r\n0,0,%d,500,%g\r\n997,1,0.2056317524914,%d,0\r\n1\r\n",
                subtest, end, c, save);
  return text;
}

struct Files {
  std::string ou, db, cm;
};
Files filesOf(const std::string& dir, int subtest) {
  TestProgram t(dir, subtest);
  return {trimmed(t.p.oupath), trimmed(t.p.dbpath), trimmed(t.p.cmpath)};
}

struct Outcome {
  int runError = 0;
  std::string message;
  double resumedStep = -1;
};

// Main-menu choice 11 and Start for `subtest`; Stop is clicked at the first yield at or after
// step `stopStep` (never with -1).
Outcome execute(const std::string& dir, int subtest, double stopStep = -1) {
  TestProgram t(dir, subtest);
  Program& p = t.p;
  p.snapshotInterval = 0;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  bool clicked = false;
  t.tk.onYield = [&](long) {
    if (stopStep >= 0 && !clicked && p.tcnt >= stopStep) {
      clicked = true;
      DisplayStopCommandClick(p);
    }
  };
  ControlCommandStartClick(p);
  return {p.runErrorNumber, p.runErrorMessage, p.resumedStep};
}

std::vector<uint8_t> oneGoRecords(int subtest, int end) {
  TempFolder dir;
  fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
  const Files f = filesOf(dir.dir(), subtest);
  writeText(f.cm, commandText(subtest, end));
  const Outcome o = execute(dir.dir(), subtest);
  EXPECT_EQ(o.runError, 0) << o.message;
  return readBytes(f.ou);
}

std::vector<uint8_t> doubleAt(std::vector<uint8_t> bytes, size_t at, double v) {
  std::memcpy(bytes.data() + at, &v, 8);  // the test hosts are little-endian, as the file is
  return bytes;
}
std::vector<uint8_t> int16At(std::vector<uint8_t> bytes, size_t at, int16_t v) {
  std::memcpy(bytes.data() + at, &v, 2);
  return bytes;
}

constexpr size_t kStepCount = 14;                       // header real 0
constexpr size_t kRelativisticTerm = 14 + 8 * 11;       // header real 11
constexpr size_t kEccentricity = 14 + 8 * 13;           // header real 13
constexpr size_t kSaveCondition = 2;                    // header integer 1
constexpr size_t kBody1 = 166 + 816;                    // body block 1
constexpr size_t kEndc1 = kBody1 + size_t{8} * 50;      // its revolution count
constexpr size_t kFirstrev1 = kBody1 + size_t{8} * 39;  // its first-revolution flag
constexpr size_t kTcntlast1 = kBody1 + size_t{8} * 40;  // the step of its last passage
constexpr int kSubtest = 7, kPartner = 27, kEnd = 6;

class ResumeAgreement : public ::testing::Test {
 protected:
  TempFolder dir;
  Files f = filesOf(dir.dir(), kSubtest);
  void SetUp() override {
    fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
  }
  // Sub test 7's command, executed up to the stop at `stopStep` (or to its end).
  void runSeven(double stopStep) {
    writeText(f.cm, commandText(kSubtest, kEnd));
    const Outcome o = execute(dir.dir(), kSubtest, stopStep);
    ASSERT_EQ(o.runError, 0) << o.message;
  }
  struct Snapshot {
    std::vector<uint8_t> records, db, cm;
  };
  Snapshot files() const { return {readBytes(f.ou), readBytes(f.db), readBytes(f.cm)}; }
  void expectUnchanged(const Snapshot& before, const std::string& what) const {
    EXPECT_EQ(readBytes(f.ou), before.records) << what << ": the record file changed";
    EXPECT_EQ(readBytes(f.db), before.db) << what << ": the results database changed";
    EXPECT_EQ(readBytes(f.cm), before.cm) << what << ": the command file changed";
  }
};

TEST_F(ResumeAgreement, ASubTestNeverRunsOnTheCommandAndRecordsOfTheOneItSharesFilesWith) {
  runSeven(-1);
  const std::vector<uint8_t> oneGo = oneGoRecords(kSubtest, kEnd);
  ASSERT_EQ(readBytes(f.ou), oneGo);
  const Snapshot before = files();

  const Outcome partner = execute(dir.dir(), kPartner);
  EXPECT_EQ(partner.runError, errPermissionDenied) << partner.message;
  EXPECT_NE(partner.message.find("holds the command of sub test 7, not of sub test 27"),
            std::string::npos)
      << partner.message;
  expectUnchanged(before, "exec of sub test 27");
  EXPECT_FALSE(fs::exists(filesOf(dir.dir(), kPartner).db));

  // Command creation of sub test 27 over 7's command while the record file holds 7's records.
  {
    TestProgram t(dir.dir(), kPartner);
    t.p.cmd.Test = 1;
    t.p.cmd.end = kEnd;
    const std::string refusal = writeCommandLocked(t.p);
    EXPECT_NE(refusal.find("shares its command file"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("with sub test 7"), std::string::npos) << refusal;
  }
  expectUnchanged(before, "command creation of sub test 27");

  const Outcome again = execute(dir.dir(), kSubtest);
  EXPECT_EQ(again.runError, 0) << again.message;
  EXPECT_EQ(readBytes(f.ou), oneGo);
}

TEST_F(ResumeAgreement, TheSubTestTheCommandFileNamesOwnsTheSharedFiles) {
  // As `run --save S --subtest 27` leaves it: the shared command file names sub test 27.
  const Files partner = filesOf(dir.dir(), kPartner);
  ASSERT_EQ(partner.cm, f.cm);
  writeText(f.cm, commandText(kPartner, kEnd));
  Outcome o = execute(dir.dir(), kPartner, 2000);
  ASSERT_EQ(o.runError, 0) << o.message;
  const Snapshot before = files();
  o = execute(dir.dir(), kSubtest);
  EXPECT_EQ(o.runError, errPermissionDenied) << o.message;
  expectUnchanged(before, "exec of sub test 7");
  o = execute(dir.dir(), kPartner);
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_EQ(readBytes(f.ou), oneGoRecords(kPartner, kEnd));
}

// A snapshot that its command does not describe, or whose counts no run writes.
struct Mismatch {
  const char* name;
  // Makes the stored files disagree (the folder holds a run of sub test 7 stopped half-way).
  std::function<void(const Files&, const std::vector<uint8_t>& db)> spoil;
  int error;
  const char* says;
};

class SpoiltResume : public ResumeAgreement, public ::testing::WithParamInterface<Mismatch> {};

TEST_P(SpoiltResume, IsRefusedLeavingEveryFileAndGoesOnOnceTheFilesAgree) {
  const Mismatch& m = GetParam();
  runSeven(50000);  // after three revolutions
  const Snapshot good = files();
  ASSERT_EQ(good.db.size(), 9142u);
  m.spoil(f, good.db);
  const Snapshot spoilt = files();

  const Outcome refused = execute(dir.dir(), kSubtest);
  EXPECT_EQ(refused.runError, m.error) << refused.message;
  EXPECT_NE(refused.message.find(m.says), std::string::npos) << refused.message;
  expectUnchanged(spoilt, m.name);

  // The command and the snapshot of the stopped run again: the run goes on from it.
  writeBytes(f.db, good.db);
  writeBytes(f.cm, good.cm);
  const Outcome resumed = execute(dir.dir(), kSubtest);
  EXPECT_EQ(resumed.runError, 0) << resumed.message;
  EXPECT_GT(resumed.resumedStep, 0);
  EXPECT_EQ(readBytes(f.ou), oneGoRecords(kSubtest, kEnd)) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Resume, SpoiltResume,
                         ::testing::Values(
                             Mismatch{"NewSpeedOfGravity",
                                      [](const Files& f, const std::vector<uint8_t>&) {
                                        writeText(f.cm, commandText(kSubtest, kEnd, 300000));
                                      },
                                      errInvalidArgument,
                                      "its speed of gravity is 0 km/s, the command's 300000 km/s"},
                             Mismatch{"SnapshotOfAnotherSubTest",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, int16At(db, 8, 5));
                                      },
                                      errInvalidArgument, "it was written by sub test 5"},
                             Mismatch{"SnapshotWithSaveCondition0",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, int16At(db, kSaveCondition, 0));
                                      },
                                      errInvalidArgument,
                                      "its save condition is 0 revolutions, the command's 1"},
                             Mismatch{"EndConditionAlreadyPassed",
                                      [](const Files& f, const std::vector<uint8_t>&) {
                                        writeText(f.cm, commandText(kSubtest, 1));
                                      },
                                      errInvalidArgument,
                                      "past the command's end condition of 1 revolutions"},
                             Mismatch{"SnapshotWithTheRelativisticTerm",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kRelativisticTerm, 1));
                                      },
                                      errInvalidArgument, "its relativistic term is 1"},
                             Mismatch{"RelativisticTermNoRunHas",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kRelativisticTerm, 0.5));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"SnapshotWithAnotherEccentricity",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kEccentricity, 0.5));
                                      },
                                      errInvalidArgument, "its eccentricity is 0.5"},
                             Mismatch{"RevolutionCountHalf",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kEndc1, 2.5));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"RevolutionCountHuge",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kEndc1, 1e300));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"FirstRevolutionFlag",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kFirstrev1, 0.5));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"PassageAfterTheSnapshot",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kTcntlast1, 1e9));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"StepCount2To53",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db,
                                                   doubleAt(db, kStepCount, 9007199254740992.0));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"StepCount0",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kStepCount, 0));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"StepCountBeforeTheRecordsItCounts",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kStepCount, 5));
                                      },
                                      errTypeMismatch, "cannot be restored"},
                             Mismatch{"RevolutionCountBelowTheLastRecordKept",
                                      [](const Files& f, const std::vector<uint8_t>& db) {
                                        writeBytes(f.db, doubleAt(db, kEndc1, 0));
                                      },
                                      errTypeMismatch, "the snapshot at step"}),
                         [](const ::testing::TestParamInfo<Mismatch>& info) {
                           return std::string(info.param.name);
                         });

// A snapshot written before the relativistic term and the eccentricity were stored holds 0 in
// their header reals: it resumes as a run without the term, with the command's eccentricity.
TEST_F(ResumeAgreement, AnOlderSnapshotWithoutTermAndEccentricityResumes) {
  runSeven(50000);
  std::vector<uint8_t> older = readBytes(f.db);
  for (size_t at : {kRelativisticTerm, kRelativisticTerm + 8, kEccentricity})
    older = doubleAt(older, at, 0);
  writeBytes(f.db, older);
  const Outcome resumed = execute(dir.dir(), kSubtest);
  EXPECT_EQ(resumed.runError, 0) << resumed.message;
  EXPECT_GT(resumed.resumedStep, 0);
  EXPECT_EQ(readBytes(f.ou), oneGoRecords(kSubtest, kEnd));
}

TEST_F(ResumeAgreement, ALargerEndConditionExtendsTheRun) {
  writeText(f.cm, commandText(kSubtest, 3));
  Outcome o = execute(dir.dir(), kSubtest);
  ASSERT_EQ(o.runError, 0) << o.message;
  writeText(f.cm, commandText(kSubtest, kEnd));
  o = execute(dir.dir(), kSubtest);
  EXPECT_EQ(o.runError, 0) << o.message;
  EXPECT_GT(o.resumedStep, 0);
  EXPECT_EQ(readBytes(f.ou), oneGoRecords(kSubtest, kEnd));
}

}  // namespace
}  // namespace travek5
