// SPDX-License-Identifier: GPL-3.0-or-later
// Command execution that resumes exactly: a stored command executed to its end in one go, and
// executed in two parts (stopped, then executed again by a freshly started program), leaves the
// same revolution records and the same results database. Only the plot frame of the snapshot
// may differ, since a resumed run recomputes it.
#include "figures/apsides.h"
#include "files/bytes.h"
#include "files/files.h"
#include "files/files_support.h"
#include "sim/run.h"
#include "ui/ui.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

struct Tweak {
  double end, tdelta, dispcond;
};

// Main-menu choice 9 for the sub test, then the command edited as the parameter menu would.
void createCommand(const std::string& dir, int subtest, const Tweak& tweak, double method = 0,
                   double gr = 0) {
  TestProgram t(dir, subtest);
  Program& p = t.p;
  p.FormControl.Text2.setText("9");
  DISPLAY1(p);
  ASSERT_EQ(p.fileerr, 0);
  p.cmd.end = tweak.end;
  p.cmd.tdelta = tweak.tdelta;
  p.cmd.dispcond = tweak.dispcond;
  p.cmd.method = method;
  p.cmd.gr = gr;
  WRITECOM(p);
  ASSERT_EQ(p.fileerr, 0);
}

struct Outcome {
  double tcnt = 0, endc1 = 0;
  long yields = 0;
  int runError = 0;
};

// The programs' snapshot cadence, at most one a second (a test run this short takes one when it
// ends or stops), unless a test asks for another.
constexpr double kProgramCadence = 1;

// Main-menu choice 11 and Start in a freshly started program. With stopAtStep > 0 the Stop
// button is clicked at the first yield at or after that step. The snapshots follow
// `snapshotInterval` (0: after every step that wrote a record).
Outcome execute(const std::string& dir, int subtest, double stopAtStep = 0,
                double snapshotInterval = kProgramCadence) {
  TestProgram t(dir, subtest);
  Program& p = t.p;
  p.snapshotInterval = snapshotInterval;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  EXPECT_EQ(p.fileerr, 0);
  bool clicked = false;
  t.tk.onYield = [&](long) {
    if (stopAtStep > 0 && !clicked && p.tcnt >= stopAtStep) {
      clicked = true;
      DisplayStopCommandClick(p);
    }
  };
  ControlCommandStartClick(p);
  EXPECT_EQ(p.runErrorNumber, 0) << p.runErrorMessage;
  EXPECT_FALSE(p.dbdamaged);
  return {p.tcnt, p.endc[1], t.tk.yields, p.runErrorNumber};
}

void prepareFolder(const TempFolder& dir) {
  fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
}

std::string pathOf(const std::string& dir, int subtest, bool database) {
  TestProgram t(dir, subtest);
  return trimmed(database ? t.p.dbpath : t.p.oupath);
}

struct Case {
  const char* name;
  int subtest;
  Tweak tweak;
  double stopAtStep;  // where the first part is stopped
  double snapshotInterval = kProgramCadence;
};

class Resume : public ::testing::TestWithParam<Case> {};

TEST_P(Resume, TwoPartsEndLikeOneGo) {
  const Case& c = GetParam();
  TempFolder once, twice;
  prepareFolder(once);
  prepareFolder(twice);
  createCommand(once.dir(), c.subtest, c.tweak);
  createCommand(twice.dir(), c.subtest, c.tweak);

  const Outcome whole = execute(once.dir(), c.subtest, 0, c.snapshotInterval);
  ASSERT_EQ(whole.endc1, c.tweak.end);

  const Outcome first = execute(twice.dir(), c.subtest, c.stopAtStep, c.snapshotInterval);
  ASSERT_LT(first.endc1, c.tweak.end) << "the first part must stop before the end";
  ASSERT_GE(first.tcnt, c.stopAtStep);
  const std::vector<uint8_t> partialRecords = readBytes(pathOf(twice.dir(), c.subtest, false));
  ASSERT_GT(partialRecords.size(), 0u) << "the first part must leave a snapshot to resume from";

  const Outcome second = execute(twice.dir(), c.subtest, 0, c.snapshotInterval);
  EXPECT_EQ(second.endc1, c.tweak.end);
  EXPECT_EQ(second.tcnt, whole.tcnt);

  const std::vector<uint8_t> recordsOnce = readBytes(pathOf(once.dir(), c.subtest, false));
  const std::vector<uint8_t> recordsTwice = readBytes(pathOf(twice.dir(), c.subtest, false));
  EXPECT_GT(recordsOnce.size(), partialRecords.size());
  EXPECT_EQ(recordsOnce.size() % 188, 0u);
  EXPECT_TRUE(recordsOnce == recordsTwice) << "revolution records differ";

  std::vector<uint8_t> dbOnce = readBytes(pathOf(once.dir(), c.subtest, true));
  std::vector<uint8_t> dbTwice = readBytes(pathOf(twice.dir(), c.subtest, true));
  ASSERT_EQ(dbOnce.size(), 9142u);
  ASSERT_EQ(dbTwice.size(), 9142u);
  // The plot frame (xscale, yscale, plotcx, plotcy) is recomputed by a resumed run.
  std::fill(dbOnce.begin() + 70, dbOnce.begin() + 102, 0);
  std::fill(dbTwice.begin() + 70, dbTwice.begin() + 102, 0);
  for (size_t k = 0; k < dbOnce.size(); ++k) {
    if (dbOnce[k] != dbTwice[k]) {
      ADD_FAILURE() << "results databases differ first at byte " << k << " (body block "
                    << (k < 166 ? -1 : static_cast<long>((k - 166) / 816)) << ", block offset "
                    << (k < 166 ? static_cast<long>(k) : static_cast<long>((k - 166) % 816)) << ")";
      break;
    }
  }

  // A snapshot that has reached the end condition: the next execution returns at once.
  const Outcome again = execute(twice.dir(), c.subtest, 0, c.snapshotInterval);
  EXPECT_EQ(again.tcnt, whole.tcnt);
  EXPECT_EQ(again.yields, 1);  // only the one after the initial state
  EXPECT_TRUE(readBytes(pathOf(twice.dir(), c.subtest, false)) == recordsTwice);
  std::vector<uint8_t> dbAgain = readBytes(pathOf(twice.dir(), c.subtest, true));
  std::fill(dbAgain.begin() + 70, dbAgain.begin() + 102, 0);
  EXPECT_TRUE(dbAgain == dbTwice);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Resume,
    ::testing::Values(
        // Sun and Mercury, refreshed at every aphelion: stopped right after a record.
        Case{"MercuryStopAtAphelion", 7, {3, 500, -1}, 20000},
        // Refreshed every 997 steps: stopped in the middle of a revolution, so the resumed run
        // goes on from a snapshot of a step that wrote no record.
        Case{"MercuryStopMidRevolution", 7, {3, 500, 997}, 30000},
        // Test 3: Sun, Mercury, Venus and a synthetic Earth.
        Case{"ThreePlanetsStopMidRevolution", 8, {3, 500, 997}, 30000},
        // Many records, some of them at steps where Venus and Earth are sampled too: the
        // snapshot must hold the analysis of every planet in the step of the record.
        Case{"ThreePlanetsManyRecords", 8, {6, 500, 997}, 37500}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same with a snapshot after every step that wrote a record (besides the one at the stop),
// and with one at every look of the cadence (an interval of 1 ns: every 1024 steps and after
// every record, mostly at steps that wrote none).
INSTANTIATE_TEST_SUITE_P(
    Cadences, Resume,
    ::testing::Values(Case{"MercuryEveryRecord", 7, {3, 500, 997}, 30000, 0},
                      Case{"ThreePlanetsEveryRecord", 8, {6, 500, 997}, 37500, 0},
                      Case{"MercuryEveryLook", 7, {3, 500, 997}, 30000, 1e-9},
                      Case{"ThreePlanetsEveryLook", 8, {6, 500, 997}, 37500, 1e-9}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The kick-Kepler-kick method (190 steps per revolution of Mercury) resumes exactly as well:
// its snapshot carries the method's own section after the old layout, and an execution of the
// command in two parts leaves the records and the snapshot of one go.
TEST(WhResume, TwoPartsEndLikeOneGo) {
  struct WhCase {
    const char* name;
    int subtest;
    Tweak tweak;
    double stopAtStep;
  };
  const WhCase cases[] = {
      {"MercuryStopMidRevolution", 7, {4, 40000, 7}, 300},
      {"MercuryStopAtAphelion", 7, {4, 40000, -1}, 250},
      {"ThreePlanetsStopMidRevolution", 8, {3, 40000, 11}, 200},
  };
  for (const WhCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder once, twice;
    prepareFolder(once);
    prepareFolder(twice);
    createCommand(once.dir(), c.subtest, c.tweak, 1);
    createCommand(twice.dir(), c.subtest, c.tweak, 1);
    const Outcome whole = execute(once.dir(), c.subtest);
    ASSERT_EQ(whole.endc1, c.tweak.end);
    const Outcome first = execute(twice.dir(), c.subtest, c.stopAtStep);
    ASSERT_LT(first.endc1, c.tweak.end) << "the first part must stop before the end";
    const Outcome second = execute(twice.dir(), c.subtest);
    EXPECT_EQ(second.tcnt, whole.tcnt);
    EXPECT_EQ(second.endc1, c.tweak.end);
    const std::vector<uint8_t> recordsOnce = readBytes(pathOf(once.dir(), c.subtest, false));
    EXPECT_GT(recordsOnce.size(), 0u);
    EXPECT_TRUE(recordsOnce == readBytes(pathOf(twice.dir(), c.subtest, false)))
        << "revolution records differ";
    std::vector<uint8_t> dbOnce = readBytes(pathOf(once.dir(), c.subtest, true));
    std::vector<uint8_t> dbTwice = readBytes(pathOf(twice.dir(), c.subtest, true));
    ASSERT_EQ(dbOnce.size(), static_cast<size_t>(9142 + whSectionBytes()));
    std::fill(dbOnce.begin() + 70, dbOnce.begin() + 102, 0);  // the plot frame
    std::fill(dbTwice.begin() + 70, dbTwice.begin() + 102, 0);
    EXPECT_TRUE(dbOnce == dbTwice) << "results databases differ";

    // The records read back with the command's parameters: their time step is the spacing of
    // their points, which the command's method and step give.
    TestProgram reader(once.dir(), c.subtest);
    ApsidesTable table;
    ApsidesRunParameters run;
    std::string error;
    ASSERT_TRUE(loadApsides(reader.p, 1, table, run, error)) << error;
    EXPECT_EQ(run.source, "command") << run.note;
    EXPECT_EQ(run.dt, c.tweak.tdelta);
    EXPECT_EQ(table.summary.revolutions, c.tweak.end);
  }
}

// With the post-Newtonian term (kept in the command's side file, not in the snapshot) both
// methods resume exactly: the old step's term comes from its sums, the `wh` kicks carry it.
TEST(GrResume, TwoPartsEndLikeOneGoWithTheTerm) {
  struct GrCase {
    const char* name;
    double method;
    Tweak tweak;
    double stopAtStep;
  };
  const GrCase cases[] = {
      {"Euler", 0, {2, 500, 7}, 20000},
      {"Wh", 1, {4, 40000, 7}, 300},
  };
  for (const GrCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder once, twice;
    prepareFolder(once);
    prepareFolder(twice);
    createCommand(once.dir(), 7, c.tweak, c.method, 1);
    createCommand(twice.dir(), 7, c.tweak, c.method, 1);
    ASSERT_TRUE(std::filesystem::exists(once.dir() + "TRAVEK5X.CX7")) << "the term's side file";
    const Outcome whole = execute(once.dir(), 7);
    ASSERT_EQ(whole.endc1, c.tweak.end);
    const Outcome first = execute(twice.dir(), 7, c.stopAtStep);
    ASSERT_LT(first.endc1, c.tweak.end) << "the first part must stop before the end";
    const Outcome second = execute(twice.dir(), 7);
    EXPECT_EQ(second.tcnt, whole.tcnt);
    const std::vector<uint8_t> recordsOnce = readBytes(pathOf(once.dir(), 7, false));
    EXPECT_GT(recordsOnce.size(), 0u);
    EXPECT_TRUE(recordsOnce == readBytes(pathOf(twice.dir(), 7, false)))
        << "revolution records differ";
    std::vector<uint8_t> dbOnce = readBytes(pathOf(once.dir(), 7, true));
    std::vector<uint8_t> dbTwice = readBytes(pathOf(twice.dir(), 7, true));
    std::fill(dbOnce.begin() + 70, dbOnce.begin() + 102, 0);  // the plot frame
    std::fill(dbTwice.begin() + 70, dbTwice.begin() + 102, 0);
    EXPECT_TRUE(dbOnce == dbTwice) << "results databases differ";
  }
}

// A `wh` snapshot is refused, and left as it is, by a command of the old method (and by a
// reader of the old layout, which finds its body count outside the tables); so is an old one
// by a `wh` command.
TEST(WhResume, SnapshotOfTheOtherMethodIsRefusedAndKept) {
  for (double method : {1.0, 0.0}) {
    SCOPED_TRACE(method);
    TempFolder dir;
    prepareFolder(dir);
    createCommand(dir.dir(), 7, {2, 40000, 7}, method);
    execute(dir.dir(), 7, 100);
    const std::vector<uint8_t> db = readBytes(pathOf(dir.dir(), 7, true));
    ASSERT_GT(db.size(), 0u);
    if (method == 1) {
      EXPECT_GE(le::get16(db.data() + 12), kWhSnapshotMark);
    }
    createCommand(dir.dir(), 7, {2, 40000, 7}, 1 - method);
    TestProgram t(dir.dir(), 7);
    Program& p = t.p;
    p.FormControl.Text2.setText("11");
    DISPLAY1(p);
    ControlCommandStartClick(p);
    EXPECT_NE(p.runErrorNumber, 0);
    EXPECT_NE(p.runErrorMessage.find("left as it is"), std::string::npos) << p.runErrorMessage;
    EXPECT_TRUE(readBytes(pathOf(dir.dir(), 7, true)) == db);
  }
}

// A command without an end condition (-1) runs until stopped; a later execution goes on from
// its latest snapshot instead of returning at once.
TEST(ResumeOpenEnded, CommandWithoutEndConditionGoesOn) {
  TempFolder dir;
  prepareFolder(dir);
  createCommand(dir.dir(), 7, {-1, 500, -1});
  const Outcome first = execute(dir.dir(), 7, 40000);
  ASSERT_GT(first.endc1, 1);
  const Outcome second = execute(dir.dir(), 7, first.tcnt + 40000);
  EXPECT_GT(second.endc1, first.endc1);
  EXPECT_GE(second.tcnt, first.tcnt + 40000);
}

// The snapshot of a step that wrote a revolution record holds that step after the analysis of
// every planet, also of the planets analysed after the one whose record was written.
TEST(ResumeSnapshot, HoldsTheWholeAnalysedStep) {
  TempFolder dir;
  prepareFolder(dir);
  // Sun, Mercury, Venus, Earth; refreshed every 10 steps, when Venus and Earth are sampled.
  createCommand(dir.dir(), 8, {2, 500, 10});
  TestProgram t(dir.dir(), 8);
  Program& p = t.p;
  p.snapshotInterval = 0;  // a snapshot after every step that wrote a record
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  const std::string db = pathOf(dir.dir(), 8, true);
  int compared = 0;
  t.tk.onYield = [&](long) {
    // A refresh yield right after a step that took a snapshot: the live state is the state at
    // the end of that step.
    if (p.FormDisplay.Trij0[0].text() != "WRITEDB" || p.tcnt == 0) return;
    TestProgram stored(dir.dir(), 8);
    stored.p.dbload = 1;
    READDB(stored.p);
    if (stored.p.tcnt != p.tcnt) return;
    ++compared;
    for (int i = 1; i <= p.nstars; ++i) {
      EXPECT_EQ(stored.p.rrt0[i], p.rrt0[i]) << "planet " << i << " at step " << p.tcnt;
      EXPECT_EQ(stored.p.rrt1[i], p.rrt1[i]) << "planet " << i << " at step " << p.tcnt;
      EXPECT_EQ(stored.p.rr1max[i], p.rr1max[i]) << "planet " << i << " at step " << p.tcnt;
      EXPECT_EQ(stored.p.omega[i], p.omega[i]) << "planet " << i << " at step " << p.tcnt;
    }
  };
  ControlCommandStartClick(p);
  EXPECT_EQ(p.runErrorNumber, 0) << p.runErrorMessage;
  EXPECT_GT(compared, 0);
}

// Without its revolution record a snapshot is not taken either: a record file that cannot be
// opened (here a folder of that name) ends the execution before its first step, with a message
// naming the record file, and no snapshot is written.
TEST(ResumeSnapshot, NoSnapshotWithoutItsRecord) {
  TempFolder dir;
  prepareFolder(dir);
  createCommand(dir.dir(), 7, {1, 500, -1});
  const std::string ou = pathOf(dir.dir(), 7, false);
  fs::create_directory(ou);
  TestProgram t(dir.dir(), 7);
  Program& p = t.p;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  ControlCommandStartClick(p);
  EXPECT_EQ(p.runErrorNumber, 75);
  EXPECT_NE(p.runErrorMessage.find(ou), std::string::npos) << p.runErrorMessage;
  EXPECT_EQ(p.tcnt, 0);
  EXPECT_FALSE(fs::exists(pathOf(dir.dir(), 7, true)));
}

// A results database that cannot be restored is never written over by the execution.
TEST(ResumeDamaged, DamagedSnapshotIsLeftAsItIs) {
  TempFolder dir;
  prepareFolder(dir);
  createCommand(dir.dir(), 7, {2, 500, -1});
  const std::string db = pathOf(dir.dir(), 7, true);
  const std::vector<uint8_t> damaged = readBytes(fixture("db_truncated.bin"));
  writeBytes(db, damaged);
  TestProgram t(dir.dir(), 7);
  Program& p = t.p;
  p.FormControl.Text2.setText("11");
  DISPLAY1(p);
  ControlCommandStartClick(p);
  // The run ends before its first step with a message that names the file.
  EXPECT_EQ(p.runErrorNumber, 62);
  EXPECT_NE(p.runErrorMessage.find(db), std::string::npos) << p.runErrorMessage;
  EXPECT_EQ(p.tcnt, 0);
  EXPECT_EQ(readBytes(db), damaged);
  EXPECT_FALSE(fs::exists(db + ".tmp"));
}

}  // namespace
}  // namespace travek5
