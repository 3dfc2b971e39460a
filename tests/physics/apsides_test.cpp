// SPDX-License-Identifier: GPL-3.0-or-later
// The apsides analysis of stored revolution records: against the run log of the same run and
// the body report (the figure view's arithmetic), the least-squares slope, the osculating
// longitude of perihelion of a Kepler orbit, and records that are not what a single clean run
// leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "files/files.h"
#include "physics/apsides_runs.h"
#include "platform/numtext.h"
#include "sim/body_report.h"

namespace travek5 {
namespace {

using testing::apsidesOfRun;
using testing::copyShippedEphemeris;
using testing::crlfLines;
using testing::fields;
using testing::readFile;
using testing::RunSpec;
using testing::runWithRecords;
using testing::startedProgram;
using testing::TempFolder;

constexpr double kPi = 3.141592653589793;

// The records of sub test `subtest` in `folder`, through the record reader.
std::vector<RevolutionRecord> storedRecords(const TempFolder& folder, int subtest) {
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 0);
  p->subtest = static_cast<Integer>(subtest);
  FILENAMES(*p);
  std::vector<RevolutionRecord> out;
  p->recno = 0;
  for (;;) {
    READOU(*p);
    if (p->fileerr != 0) break;
    out.push_back(p->ourec);
  }
  p->files.closeAll();
  return out;
}

struct LogCase {
  const char* name;
  RunSpec run;
  int body;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class ApsidesOfARun : public ::testing::TestWithParam<LogCase> {};

// Every aphelion line of the body in the run log ("a", body, endc, ecc, rr1max, rrt0, rr1min,
// hoek03, tt103, date) has its record, with the same revolution count, aphelion distance,
// apsidal angle and aphelion time to the last digit the log writes.
TEST_P(ApsidesOfARun, AgreesWithTheAphelionLinesOfItsRunLog) {
  const LogCase& c = GetParam();
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, c.run);
  ApsidesRunParameters run;
  const ApsidesTable table = apsidesOfRun(folder, c.run.subtest, c.body, &run);
  EXPECT_EQ(run.source, "records");
  EXPECT_EQ(run.test, c.run.test);
  EXPECT_EQ(run.planet, c.run.planet);
  EXPECT_EQ(run.c, c.run.c);
  EXPECT_EQ(run.dt, c.run.dt);

  std::vector<std::vector<std::string>> aphelia;
  const std::string log = readFile(folder.file("TRAVEK5X.TX" + std::to_string(c.run.subtest)));
  for (const std::string& line : crlfLines(log)) {
    const auto f = fields(line);
    if (f.size() == 15 && f[0] == "\"a\"" && f[1] == std::to_string(c.body)) aphelia.push_back(f);
  }
  ASSERT_GE(aphelia.size(), 2u);
  ASSERT_EQ(table.rows.size(), aphelia.size());
  EXPECT_EQ(table.runs, 1);
  for (size_t k = 0; k < aphelia.size(); ++k) {
    const ApsidesRow& row = table.rows[k];
    const auto& f = aphelia[k];
    SCOPED_TRACE("aphelion " + std::to_string(k));
    EXPECT_EQ(plain(row.revolution), f[2]);
    EXPECT_EQ(plain(row.aphelion), f[4]);
    // The run log writes the old program's angle, whose node line is taken from the absolute
    // positions: the origin-node angle.
    EXPECT_EQ(plain(row.originNodeApsidalAngle), f[7]);
    EXPECT_EQ(plain(row.aphelionTime), f[8]);
    // The turn is the angle's change since the first aphelion.
    EXPECT_EQ(row.originNodeTurn,
              (row.originNodeApsidalAngle - table.rows[0].originNodeApsidalAngle) * 3600);
    // The log's eccentricity comes from the last perihelion distance, the row's from the
    // osculating orbit: alike to the perturbations of one revolution.
    EXPECT_NEAR(row.eccentricity, std::stod(f[3]), 2e-3);
    // The aphelion of the osculating orbit is the refined one, to within a step's motion.
    EXPECT_NEAR(row.semiMajorAxis * (1 + row.eccentricity), row.aphelion, 1e-5 * row.aphelion);
    // varpi points opposite the aphelion, in the plane of the orbit seen from its node.
    const double opposite = std::remainder(row.varpi - row.apsidalAngle - 180, 360);
    EXPECT_NEAR(opposite, 0, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ApsidesOfARun,
    ::testing::Values(
        LogCase{"MercuryAlone", {.test = 1, .planet = 1, .c = 0, .end = 3, .subtest = 3}, 1},
        LogCase{"MercuryDriftingWithFiniteC",
                {.test = 1, .planet = 1, .c = 300000, .v = 10, .phi = 77.4, .end = 3, .subtest = 4},
                1},
        LogCase{"VenusBesideMercury", {.test = 2, .planet = 2, .c = 0, .end = 6, .subtest = 5}, 2},
        LogCase{"MarsAloneAt500s",
                {.test = 1, .planet = 4, .c = 0, .dt = 500, .end = 2, .subtest = 6},
                1},
        LogCase{"VenusInTest3", {.test = 3, .c = 300000, .end = 6, .subtest = 7}, 2}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// The figure view hands each record of the body to the body report; the table holds what the
// report computes from it, bit for bit: angle, time, distance, rates and the fitted rate.
TEST(ApsidesOfRecords, AreWhatTheBodyReportMakesOfEachRecord) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, {.test = 2, .planet = 2, .c = 300000, .v = 30, .end = 6, .subtest = 8});
  const ApsidesTable table = apsidesOfRun(folder, 8, 1);
  ASSERT_EQ(table.rows.size(), 7u);

  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 0);
  p->subtest = 8;
  FILENAMES(*p);
  p->recno = 0;
  size_t k = 0;
  for (;;) {
    READOU(*p);
    if (p->fileerr != 0) break;
    if (p->pl != 1) continue;
    if (p->endc[1] == 0) p->firstrev[1] = 1;
    PRINTDATA(*p, 1, 2, 0, 1);
    ASSERT_LT(k, table.rows.size());
    const ApsidesRow& row = table.rows[k++];
    EXPECT_EQ(row.originNodeApsidalAngle, p->hoek03[1]);
    EXPECT_EQ(row.aphelionTime, p->tt103[1]);
    EXPECT_EQ(row.aphelion, std::sqrt(p->dmaxsq));
    EXPECT_EQ(row.originNodeTurn, (p->hoek03[1] - p->hoeki[1]) * 3600);
    EXPECT_EQ(row.originNodeRateSinceFirst, p->hoek23[1]);
    EXPECT_EQ(row.fitRate, p->fitrate);
  }
  p->files.closeAll();
  EXPECT_EQ(k, table.rows.size());
}

// Least-squares slopes of small point sets worked out by hand.
struct SlopeCase {
  const char* name;
  std::vector<double> t, y;
  double slope, standardError;  // NaN: none can be formed
};

void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class LeastSquaresSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(LeastSquaresSlope, HasTheSlopeAndStandardErrorWorkedOutByHand) {
  const SlopeCase& c = GetParam();
  const SlopeFit f = slopeFit(c.t, c.y);
  EXPECT_EQ(f.points, static_cast<long>(c.t.size()));
  if (std::isnan(c.slope)) {
    EXPECT_TRUE(std::isnan(f.slope)) << f.slope;
  } else {
    EXPECT_NEAR(f.slope, c.slope, 1e-12 * std::fmax(1, std::fabs(c.slope)));
  }
  if (std::isnan(c.standardError)) {
    EXPECT_TRUE(std::isnan(f.standardError)) << f.standardError;
  } else {
    EXPECT_NEAR(f.standardError, c.standardError, 1e-12);
  }
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Points, LeastSquaresSlope,
    ::testing::Values(
        // On a line: no scatter.
        SlopeCase{"OnALine", {0, 1, 2, 3}, {5, 7, 9, 11}, 2, 0},
        // y = 0, 1, 1, 2 at t = 0..3: slope 0.6, residuals -0.1, 0.3, -0.3, 0.1, SSR 0.2,
        // Stt 5: standard error sqrt(0.2 / 2 / 5).
        SlopeCase{"Scattered", {0, 1, 2, 3}, {0, 1, 1, 2}, 0.6, std::sqrt(0.02)},
        // Two points: a slope, but no scatter to estimate its error from.
        SlopeCase{"TwoPoints", {1, 3}, {1, 2}, 0.5, kNone},
        SlopeCase{"OnePoint", {1}, {1}, kNone, kNone},
        // All at one time: no slope.
        SlopeCase{"OneTime", {2, 2, 2}, {1, 2, 3}, kNone, kNone},
        // Far from the origin, as times in centuries after a late first point are.
        SlopeCase{"FarFromTheOrigin",
                  {1e6, 1e6 + 1, 1e6 + 2, 1e6 + 3},
                  {0, 1, 1, 2},
                  0.6,
                  std::sqrt(0.02)}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

// A record of a body on a Kepler orbit about a Sun at rest at the origin, at its aphelion one
// step before the latest position.
struct Elements {
  double a, e, inclination, node, omega;  // km, -, degrees
};
constexpr double kGm = 1.32712e11;  // km^3/s^2
RevolutionRecord keplerRecord(const Elements& el, double tdelta) {
  const double d = kPi / 180;
  const double n = std::sqrt(kGm / (el.a * el.a * el.a));
  RevolutionRecord r;
  r.pl = 1;
  r.tdelta = static_cast<float>(tdelta);
  r.tsim = 1e7;
  r.tcnt = r.tsim / tdelta;
  double pos[3][3];
  for (int k = 0; k < 3; ++k) {
    // Mean anomaly pi (aphelion) at step 1.
    const double M = kPi + n * (1 - k) * tdelta;
    double E = M;
    for (int it = 0; it < 50; ++it) E = E - (E - el.e * std::sin(E) - M) / (1 - el.e * std::cos(E));
    const double xp = el.a * (std::cos(E) - el.e);
    const double yp = el.a * std::sqrt(1 - el.e * el.e) * std::sin(E);
    const double O = el.node * d, w = el.omega * d, i = el.inclination * d;
    const double x1 = xp * std::cos(w) - yp * std::sin(w), y1 = xp * std::sin(w) + yp * std::cos(w);
    pos[k][0] = x1 * std::cos(O) - y1 * std::cos(i) * std::sin(O);
    pos[k][1] = x1 * std::sin(O) + y1 * std::cos(i) * std::cos(O);
    pos[k][2] = y1 * std::sin(i);
  }
  r.xt0p = pos[0][0], r.xt1p = pos[1][0], r.xt2p = pos[2][0];
  r.yt0p = pos[0][1], r.yt1p = pos[1][1], r.yt2p = pos[2][1];
  r.zt0p = pos[0][2], r.zt1p = pos[1][2], r.zt2p = pos[2][2];
  return r;
}

void PrintTo(const Elements& el, std::ostream* os) {
  *os << "a " << el.a << " km, e " << el.e << ", i " << el.inclination << ", node " << el.node
      << ", omega " << el.omega;
}

class OsculatingOrbit : public ::testing::TestWithParam<Elements> {};

TEST_P(OsculatingOrbit, HasTheElementsOfTheKeplerOrbitItWasMadeFrom) {
  const Elements el = GetParam();
  ApsidesInput input;
  input.gm = kGm;
  const ApsidesTable table = apsidesOf({keplerRecord(el, 100)}, input);
  ASSERT_EQ(table.rows.size(), 1u);
  const ApsidesRow& row = table.rows[0];
  EXPECT_NEAR(row.semiMajorAxis, el.a, 1e-6 * el.a);
  EXPECT_NEAR(row.eccentricity, el.e, 1e-7);
  EXPECT_NEAR(row.perihelion, el.a * (1 - el.e), 1e-6 * el.a);
  EXPECT_NEAR(row.inclination, el.inclination, 1e-7);
  const double varpi = std::fmod(el.node + el.omega + 720, 360);
  EXPECT_NEAR(std::remainder(row.varpi - varpi, 360), 0, 1e-6)
      << "varpi " << row.varpi << ", expected " << varpi;
  EXPECT_GE(row.varpi, 0);
  EXPECT_LT(row.varpi, 360);
  EXPECT_NEAR(row.aphelion, el.a * (1 + el.e), 1e-6 * el.a);
  if (el.inclination > 0) {
    EXPECT_NEAR(std::remainder(row.node - el.node, 360), 0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Orbits, OsculatingOrbit,
                         ::testing::Values(Elements{57909083, 0.2056, 7.005, 48.33, 29.12},
                                           Elements{108208601, 0.0068, 3.39, 76.68, 54.88},
                                           Elements{227939186, 0.0934, 1.85, 49.56, 286.5},
                                           Elements{149598023, 0.0167, 0, 0, 102.9},
                                           Elements{57909083, 0.2056, 0, 0, 350}));

// A synthetic orbit whose line of apsides turns by 10 degrees a revolution, 40 revolutions
// from an aphelion at 330 degrees (varpi 150): the apsidal angle passes 360 degrees at 3 and
// 39 revolutions (where the aphelion lies exactly on 0 degrees), varpi after 21. The turns of the
// new outputs go on in a straight line across 360 degrees; the old origin-node turn keeps the body
// report's wrapped value. The same records carried 1e9 km away (Sun and body alike) keep their
// Sun-frame turns, to rounding.
TEST(ApsidesOfRecords, UnwrapTheTurnsAcross360Degrees) {
  constexpr double kPeriod = 7.6e6;  // s between two records
  constexpr double kStep = 36000;    // arcsec a revolution
  // 41 records from an aphelion at `aphelion` degrees, all positions moved by `shift` km.
  auto precessing = [](double aphelion, double shift) {
    std::vector<RevolutionRecord> records;
    for (int n = 0; n <= 40; ++n) {
      RevolutionRecord r = keplerRecord({57909083, 0.2056, 0, 0, aphelion - 180 + 10 * n}, 100);
      r.endc = n;
      r.tsim = 1e7 + n * kPeriod;
      r.tcnt = r.tsim / 100;
      for (double* x : {&r.xt0p, &r.xt1p, &r.xt2p, &r.xt0s, &r.xt1s, &r.xt2s}) *x += shift;
      for (double* y : {&r.yt0p, &r.yt1p, &r.yt2p, &r.yt0s, &r.yt1s, &r.yt2s}) *y -= 0.7 * shift;
      for (double* z : {&r.zt0p, &r.zt1p, &r.zt2p, &r.zt0s, &r.zt1s, &r.zt2s}) *z += 0.3 * shift;
      records.push_back(r);
    }
    return records;
  };
  ApsidesInput input;
  input.gm = kGm;
  const ApsidesTable table = apsidesOf(precessing(330, 0), input);
  ASSERT_EQ(table.rows.size(), 41u);
  EXPECT_EQ(table.runs, 1);
  for (size_t n = 0; n < table.rows.size(); ++n) {
    const ApsidesRow& row = table.rows[n];
    SCOPED_TRACE("revolution " + std::to_string(n));
    EXPECT_NEAR(row.turn, kStep * n, 0.01);
    EXPECT_NEAR(row.varpiTurn, kStep * n, 0.01);
    EXPECT_GE(row.apsidalAngle, 0);
    EXPECT_LT(row.apsidalAngle, 360);
    if (n > 0) {
      const double elapsed = (row.aphelionTime - table.rows[0].aphelionTime) / 3.15576E+9;
      EXPECT_NEAR(row.rateSinceFirst, kStep * n / elapsed, 1e-6 * kStep * n / elapsed);
    }
    // The old turn is the same modulo whole turns: it wraps where the angle passes 360
    // degrees (and is off by a fraction of an arcsecond where an aphelion lies exactly on
    // 0 degrees, which the old interpolation takes across the wrap).
    EXPECT_NEAR(std::remainder(row.originNodeTurn - kStep * n, 1296000), 0, 0.1);
  }
  EXPECT_NEAR(table.rows[40].originNodeTurn, kStep * 40 - 2 * 1296000, 0.1);
  const double rate = kStep / (kPeriod / 3.15576E+9);
  EXPECT_NEAR(table.summary.rate.slope, rate, 1e-6 * rate);
  EXPECT_NEAR(table.summary.varpiRate.slope, rate, 1e-6 * rate);
  EXPECT_NEAR(table.summary.rateSinceFirst, rate, 1e-6 * rate);
  // One least-squares fit: the summary's rates are the last row's running fits, bit for bit.
  EXPECT_EQ(table.summary.rate.slope, table.rows.back().lsqRate);
  EXPECT_EQ(table.summary.rate.olsStandardError, table.rows.back().lsqRateStderr);
  EXPECT_EQ(table.summary.varpiRate.slope, table.rows.back().varpiLsqRate);

  // Sun and body carried 1e9 km away alike: the Sun-frame turns stay, to rounding.
  const ApsidesTable near = apsidesOf(precessing(333, 0), input);
  const ApsidesTable far = apsidesOf(precessing(333, 1e9), input);
  ASSERT_EQ(far.rows.size(), 41u);
  for (size_t n = 0; n < far.rows.size(); ++n) {
    EXPECT_NEAR(far.rows[n].turn, near.rows[n].turn, 0.01) << n;
    EXPECT_NEAR(far.rows[n].varpiTurn, near.rows[n].varpiTurn, 0.01) << n;
  }
}

// Records of two runs in one file (records accumulate) and of other bodies:
// each run's history starts afresh; other bodies are passed over.
TEST(ApsidesOfRecords, StartAfreshAtEachRunAndPassOverOtherBodies) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, {.test = 2, .planet = 2, .c = 0, .end = 3, .subtest = 9});
  runWithRecords(folder, {.test = 2, .planet = 2, .c = 0, .end = 2, .subtest = 9});
  const std::vector<RevolutionRecord> records = storedRecords(folder, 9);
  ApsidesInput input;
  input.gm = 1.32712e11;
  const ApsidesTable table = apsidesOf(records, input);
  ASSERT_EQ(table.rows.size(), 4u + 3u);
  EXPECT_EQ(table.runs, 2);
  EXPECT_EQ(table.rows[3].run, 1);
  EXPECT_EQ(table.rows[4].run, 2);
  EXPECT_EQ(table.rows[4].revolution, 0);
  EXPECT_EQ(table.rows[4].turn, 0);
  EXPECT_EQ(table.rows[4].apsidalAngle, table.rows[0].apsidalAngle);  // the same start
  EXPECT_EQ(table.summary.records, 3);
  EXPECT_EQ(table.summary.revolutions, 2);
  // Records of body 2 only: body 1's rows are not among them.
  input.body = 2;
  const ApsidesTable venus = apsidesOf(records, input);
  for (const ApsidesRow& row : venus.rows) EXPECT_EQ(records[row.record - 1].pl, 2);
  EXPECT_EQ(venus.runs, 2);
}

// A command file, where there is one, gives the run's parameters; without it the records and
// the run log's header give what the analysis needs, and the analysis is the same.
TEST(LoadApsides, TakesTheParametersFromTheCommandFileOrElseFromRecordsAndLog) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  const RunSpec spec{
      .test = 2, .planet = 3, .c = 300000, .dt = 100, .v = 5, .phi = 30, .end = 2, .subtest = 6};
  runWithRecords(folder, spec);
  ApsidesRunParameters fromLog;
  const ApsidesTable withoutCommand = apsidesOfRun(folder, 6, 1, &fromLog);
  EXPECT_EQ(fromLog.source, "records");
  EXPECT_FALSE(fromLog.hasCommand);
  EXPECT_EQ(fromLog.test, 2);
  EXPECT_EQ(fromLog.planet, 3);
  EXPECT_EQ(fromLog.v, 5);
  EXPECT_EQ(fromLog.phi, 30);

  {
    ScriptedToolkit tk;
    auto p = startedProgram(tk, folder.dir(), 0);
    p->subtest = 6;
    FILENAMES(*p);
    p->cmd = Command{.Test = 2,
                     .phi = 30,
                     .v = 5,
                     .end = 2,
                     .tdelta = 100,
                     .c = 300000,
                     .dispcond = 0,
                     .save = 1,
                     .ec = 0.25,
                     .spec = 0};
    p->star2 = 3;
    WRITECOM(*p);
    ASSERT_EQ(p->fileerr, 0);
  }
  ApsidesRunParameters fromCommand;
  const ApsidesTable withCommand = apsidesOfRun(folder, 6, 1, &fromCommand);
  EXPECT_EQ(fromCommand.source, "command");
  EXPECT_TRUE(fromCommand.hasCommand);
  EXPECT_EQ(fromCommand.test, 2);
  EXPECT_EQ(fromCommand.planet, 3);
  EXPECT_EQ(fromCommand.ecc, 0.25);
  EXPECT_EQ(fromCommand.end, 2);
  EXPECT_EQ(fromCommand.save, 1);
  ASSERT_EQ(withCommand.rows.size(), withoutCommand.rows.size());
  for (size_t k = 0; k < withCommand.rows.size(); ++k) {
    EXPECT_EQ(withCommand.rows[k].varpi, withoutCommand.rows[k].varpi);
    EXPECT_EQ(withCommand.rows[k].apsidalAngle, withoutCommand.rows[k].apsidalAngle);
  }
  EXPECT_EQ(withCommand.summary.rate.slope, withoutCommand.summary.rate.slope);

  // A command file of another run (here: c = 0) does not describe these records.
  {
    ScriptedToolkit tk;
    auto p = startedProgram(tk, folder.dir(), 0);
    p->subtest = 6;
    FILENAMES(*p);
    p->cmd = Command{.Test = 1, .phi = 30, .v = 5, .end = 2, .tdelta = 100, .c = 0};
    p->star2 = 1;
    WRITECOM(*p);
    ASSERT_EQ(p->fileerr, 0);
  }
  ApsidesRunParameters otherCommand;
  apsidesOfRun(folder, 6, 1, &otherCommand);
  EXPECT_EQ(otherCommand.source, "records");
  EXPECT_EQ(otherCommand.test, 2);
  EXPECT_NE(otherCommand.note.find("TRAVEK5X.CM6"), std::string::npos) << otherCommand.note;
  // A damaged one neither.
  testing::writeFile(folder.file("TRAVEK5X.CM6"), "garbage\r\n");
  ApsidesRunParameters damaged;
  apsidesOfRun(folder, 6, 1, &damaged);
  EXPECT_EQ(damaged.source, "records");
  EXPECT_NE(damaged.note.find("cannot be read"), std::string::npos) << damaged.note;
}

// A record whose revolution count the fit cannot take ends the analysis with the record named;
// the records before it are analysed.
TEST(LoadApsides, EndsAtADamagedRecordAndNamesIt) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  runWithRecords(folder, {.test = 1, .planet = 1, .c = 0, .end = 3, .subtest = 5});
  std::string bytes = readFile(folder.file("TRAVEK5X.OU5"));
  ASSERT_EQ(bytes.size(), 4u * kRecordBytes);
  const int32_t endc = -40000;  // little-endian int32 at offset 10 of record 3
  for (int k = 0; k < 4; ++k) bytes[2 * kRecordBytes + 10 + k] = static_cast<char>(endc >> (8 * k));
  testing::writeFile(folder.file("TRAVEK5X.OU5"), bytes);

  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 0);
  p->subtest = 5;
  FILENAMES(*p);
  ApsidesTable table;
  ApsidesRunParameters run;
  std::string error;
  EXPECT_FALSE(loadApsides(*p, 1, table, run, error));
  EXPECT_NE(error.find("TRAVEK5X.OU5, record 3: Run-time error 6"), std::string::npos) << error;
  EXPECT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.summary.records, 2);
}

TEST(LoadApsides, NamesWhatIsMissing) {
  TempFolder folder;
  ASSERT_TRUE(copyShippedEphemeris(folder));
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 0);
  p->subtest = 5;
  FILENAMES(*p);
  ApsidesTable table;
  ApsidesRunParameters run;
  std::string error;
  // No record file: reported, and not created by the reading.
  EXPECT_FALSE(loadApsides(*p, 1, table, run, error));
  EXPECT_NE(error.find("TRAVEK5X.OU5"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(folder.file("TRAVEK5X.OU5")));
  // Records but neither a command file nor a run log: the bodies of the run are unknown.
  runWithRecords(folder, {.test = 1, .planet = 1, .c = 0, .end = 1, .subtest = 5});
  std::filesystem::remove(folder.file("TRAVEK5X.TX5"));
  EXPECT_FALSE(loadApsides(*p, 1, table, run, error));
  EXPECT_NE(error.find("TRAVEK5X.TX5"), std::string::npos) << error;
  // A body without records.
  EXPECT_FALSE(loadApsides(*p, 3, table, run, error));
  EXPECT_NE(error.find("body 3"), std::string::npos) << error;
  EXPECT_FALSE(loadApsides(*p, 0, table, run, error));
  EXPECT_FALSE(p->files.isOpen(1));
}

}  // namespace
}  // namespace travek5
