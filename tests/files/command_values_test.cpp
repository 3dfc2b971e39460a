// SPDX-License-Identifier: GPL-3.0-or-later
// Command execution refuses a stored command whose values no run can use (a hand-edited command
// file, or a value the parameter menu took without a refusal) before it writes anything: the
// run-time error names the command file, the field and the value. Values a run does not read
// for the command's test are no reason to refuse it.
#include "files/files_support.h"
#include "sim/run.h"
#include "ui/ui.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

constexpr int kSubtest = 7;

// The fields of a command file, as text.
struct CommandText {
  const char* phi = "0";
  const char* v = "0";
  const char* end = "1";
  const char* tdelta = "500";
  const char* c = "0";
  const char* dispcond = "997";
  const char* test = "1";
  const char* ec = "0.2";
  const char* save = "1";
  const char* star2 = "1";
};

std::string fileText(const CommandText& c) {
  return std::string("7,14\r\n") + c.phi + "," + c.v + "," + c.end + "," + c.tdelta + "," + c.c +
         "\r\n" + c.dispcond + "," + c.test + "," + c.ec + "," + c.save + ",0\r\n" + c.star2 +
         "\r\n";
}

struct Refused {
  const char* name;
  CommandText command;
  int error;          // run-time error number
  const char* field;  // the field's name in the message
  const char* value;  // and its value
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

// Main-menu choice 11 and Start on the command file, in a folder with the start ephemeris.
struct Execution {
  explicit Execution(const CommandText& command) {
    fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir.path() / "EPHEM7.DB");
    writeText(trimmed(t.p.cmpath), fileText(command));
    t.p.FormControl.Text2.setText("11");
    DISPLAY1(t.p);
    ControlCommandStartClick(t.p);
  }
  TempFolder dir;
  TestProgram t{dir.dir(), kSubtest};
};

class CommandValues : public ::testing::TestWithParam<Refused> {};

TEST_P(CommandValues, AreRefusedBeforeAnythingIsWritten) {
  const Refused& r = GetParam();
  Execution e(r.command);
  const Program& p = e.t.p;
  EXPECT_EQ(p.runErrorNumber, r.error) << p.runErrorMessage;
  const std::string expected = "Run-time error " + std::to_string(r.error);
  for (const std::string& part :
       {expected, trimmed(p.cmpath), std::string("the ") + r.field + " " + r.value})
    EXPECT_NE(p.runErrorMessage.find(part), std::string::npos)
        << "expected '" << part << "' in: " << p.runErrorMessage;
  ASSERT_EQ(e.t.tk.messages.size(), 1u);  // shown to the user
  EXPECT_EQ(p.tcnt, 0);
  // Not a file of the sub test is made: no records, snapshot, log or lock.
  for (const std::string& path : {p.oupath, p.dbpath, p.txpath, p.lockpath})
    EXPECT_FALSE(fs::exists(trimmed(path))) << path;
}

CommandText with(CommandText c, const char* CommandText::*field, const char* value) {
  c.*field = value;
  return c;
}
CommandText ofTest(const char* test, const char* planet) {
  CommandText c;
  c.test = test;
  c.star2 = planet;
  return c;
}

using C = CommandText;
INSTANTIATE_TEST_SUITE_P(
    Refusals, CommandValues,
    ::testing::Values(
        Refused{"TimeStepNegative", with({}, &C::tdelta, "-100"), 5, "time step", "-100"},
        Refused{"TimeStepZero", with({}, &C::tdelta, "0"), 5, "time step", "0"},
        Refused{"TimeStepBeyondTheRecords", with({}, &C::tdelta, "1E+39"), 5, "time step", "1E+39"},
        Refused{"EndBelowMinusOne", with({}, &C::end, "-5"), 5, "end condition", "-5"},
        Refused{"EndNotWhole", with({}, &C::end, "2.5"), 5, "end condition", "2.5"},
        Refused{"EndBeyondSixteenBits", with({}, &C::end, "40000"), 5, "end condition", "40000"},
        // A positive display or save condition is a divisor: rounded to 0 it divides by zero.
        Refused{"DisplayRoundsToZero", with({}, &C::dispcond, "0.4"), 11, "display condition",
                "0.4"},
        Refused{"SaveRoundsToZero", with({}, &C::save, "0.3"), 11, "save condition", "0.3"},
        Refused{"DisplayBeyondTheSnapshot", with({}, &C::dispcond, "40000"), 5, "display condition",
                "40000"},
        Refused{"TestZero", with({}, &C::test, "0"), 5, "test", "0"},
        Refused{"TestEight", with({}, &C::test, "8"), 5, "test", "8"},
        Refused{"OpenOrbitOfTest3", with(ofTest("3", "0"), &C::ec, "1.5"), 5, "eccentricity",
                "1.5"},
        Refused{"Test1WithoutPlanet", ofTest("1", "0"), 5, "planet", "0"},
        Refused{"Test2WithMercury", ofTest("2", "1"), 5, "planet", "1"},
        Refused{"PlanetBeyondTheTables", ofTest("1", "11"), 5, "planet", "11"},
        Refused{"PlanetBeyondTheSnapshot", ofTest("3", "40000"), 5, "planet", "40000"},
        Refused{"SpeedOfGravityBeyondTheRecords", with({}, &C::c, "-1E+39"), 5, "speed of gravity",
                "-1E+39"},
        Refused{"DriftDirectionBeyondTheRecords", with({}, &C::phi, "1E+39"), 5, "drift direction",
                "1E+39"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// What the command's test does not read is not checked: the eccentricity of tests 1 and 2 (their
// orbit is the planet's own) and the planet number of tests 3 to 7 (only the galaxy's, 10, has a
// meaning there).
TEST(CommandValuesNotRead, AreNoReasonToRefuse) {
  for (const CommandText& command : {with({}, &C::ec, "1.5"), ofTest("3", "55")}) {
    Execution e(command);
    EXPECT_EQ(e.t.p.runErrorNumber, 0) << e.t.p.runErrorMessage;
    EXPECT_EQ(e.t.p.endc[1], 1);
  }
}

}  // namespace
}  // namespace travek5
