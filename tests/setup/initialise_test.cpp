// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/errors.h"
#include "platform/toolkit.h"
#include "setup/setup.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;

const char* const kHeader = "1969, 6, 28, 0, 0, 0\r\n";

// Body k of the small test ephemeris.
double fx(int k) { return k * 1.0e7; }
// Each component has its own formula, so a swapped component or body shows up in a comparison.
// Body 3, for example, gets position (3e7, -3e6, 3e5) and velocity (3.5, 13, 0.375).
double fy(int k) { return -k * 1.0e6; }
double fz(int k) { return k * 1.0e5; }
double fvx(int k) { return k + 0.5; }
double fvy(int k) { return 10.0 + k; }
double fvz(int k) { return 0.125 * k; }

// A group holds ten items on two lines, and the body number opens both lines. Error messages count
// items through the whole group, so the x coordinate is item 5.
std::string group(int k) {
  char line[256];
  // Seventeen significant digits bring a double back unchanged from text, which lets the tests
  // compare positions and velocities with EXPECT_EQ.
  std::snprintf(line, sizeof line,
                "%d, %.17g, 0\r\n%d, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g\r\n", k, k * 1.0e8, k,
                fx(k), fy(k), fz(k), fvx(k), fvy(k), fvz(k));
  return line;
}

// Both ends are included: ephemeris(0, 9) writes ten groups, and a last below first leaves the
// header alone.
std::string ephemeris(int first, int last) {
  std::string text = kHeader;
  for (int k = first; k <= last; ++k) text += group(k);
  return text;
}

// Gives each test its own Program and a private temporary directory. A test writes an ephemeris
// there, adjusts menu values and calls run(), which turns a raised RuntimeError into a number that
// can be compared.
class Initialise : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "travek5-setup-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name only after
    // this call. A failed assertion here keeps the test body from running.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The separator is needed because file names are appended to dirname as they are.
    dir = pattern + "/";
    // STARTUP resets dirname to the standard directory, so the temporary one must be set after it.
    // FILENAMES then rebuilds the paths, which would otherwise still point to the standard
    // directory.
    STARTUP(p);
    p.dirname = dir;
    FILENAMES(p);
  }
  void TearDown() override {
    // Files are closed before their directory is removed. The error_code form of remove_all
    // reports a failure without throwing out of the teardown.
    p.files.closeAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void writeEphemeris(const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before INITIALISE opens the file. Binary mode keeps the line ends as given, and an
    // older file is replaced.
    std::ofstream(dir + "EPHEM7.DB", std::ios::binary) << text;
  }
  // Runs INITIALISE for a test with a planet choice and returns the error number (0: none).
  int run(int test, double planet) {
    p.test = static_cast<Integer>(test);
    p.menuplanet = planet;
    try {
      INITIALISE(p);
    } catch (const RuntimeError& e) {
      // lastError is written only on failure, so after a successful run it still holds the text of
      // an earlier error. Exceptions of other types pass through and fail the test.
      lastError = e.detail();
      return e.number();
    }
    return 0;
  }

  // tk must stay declared before p: members are built in this order, and p is constructed from tk.
  ScriptedToolkit tk;
  Program p{tk};
  std::string dir;
  std::string lastError;
};

TEST_F(Initialise, TestOneWithEarthTakesTheFileAndBalancesTheSun) {
  writeEphemeris(ephemeris(0, 9));
  ASSERT_EQ(run(1, 3), 0) << lastError;
  EXPECT_EQ(p.nstars, 2);
  EXPECT_EQ(p.mass[1], 5.9742E+24);
  EXPECT_EQ(p.mass[0], 1.9891E+30);
  // The chosen planet is body 3 in the file but sits in slot 1 of the run; star2 keeps the
  // original number.
  EXPECT_EQ(p.x[1], fx(3));
  EXPECT_EQ(p.y[1], fy(3));
  EXPECT_EQ(p.z[1], fz(3));
  EXPECT_EQ(p.vx[1], fvx(3));
  EXPECT_EQ(p.vy[1], fvy(3));
  EXPECT_EQ(p.vz[1], fvz(3));
  EXPECT_EQ(p.x[0], 0);
  // The Sun gets the opposite of the planet's momentum, so the pair has none in total. Here
  // 5.9742e24 * 3.5 / 1.9891e30 gives a speed of about 1.05e-5 against the planet's 3.5.
  EXPECT_EQ(p.vx[0], 0 - p.mass[1] * fvx(3) / p.mass[0]);
  EXPECT_EQ(p.vy[0], 0 - p.mass[1] * fvy(3) / p.mass[0]);
  EXPECT_EQ(p.vz[0], 0 - p.mass[1] * fvz(3) / p.mass[0]);
  EXPECT_EQ(p.star2, 3);
  EXPECT_EQ(p.endmax, -1);
  EXPECT_EQ(p.tdelta, 100);
  EXPECT_EQ(p.c, 300000);
  EXPECT_EQ(p.ec, 0);  // test 1 runs a circular reference orbit
  // Epoch, marked cycle and the date of the epoch.
  EXPECT_EQ(p.jd0, 2440400.5);
  // This equals the number of time steps from the epoch to Julian date 2451545.0: 11144.5 days *
  // 86400 s / 100 s = 9628848.
  EXPECT_EQ(p.markcycle, 9628848);
  EXPECT_EQ(p.year, 1969);
  EXPECT_EQ(p.month, 6);
  EXPECT_EQ(p.day, 28);
  EXPECT_EQ(p.hour, 0);
  // Plot frame: the reference orbit at 0.4 of the picture width from the centre.
  EXPECT_EQ(p.plotw, 2400);
  EXPECT_EQ(p.ploth, 2400);
  EXPECT_EQ(p.plotcx, 1200);
  EXPECT_EQ(p.plotcy, 1200);
  EXPECT_EQ(p.zoom, 1);
  // The planet's share of the separation, measured from the common centre of mass: about 449 km
  // less than the full 149598023. Scaled, it must come to 0.4 * 2400 = 960.
  const double r = 149598023 * 1.9891E+30 / (1.9891E+30 + 5.9742E+24);  // Earth-Sun pair
  EXPECT_NEAR(p.xscale * r, 0.4 * 2400, 1e-9);
  EXPECT_EQ(p.yscale, p.xscale);
  EXPECT_TRUE(p.FormDisplay.loaded);
  EXPECT_FALSE(p.files.isOpen(1));
}

TEST_F(Initialise, TestOneWithTheGalaxyReadsNoFileAndAddsNoDrift) {
  p.dirname = dir + "missing/";  // would fail if the file were read
  FILENAMES(p);
  // The drift angle is still the standard 0, so a drift of 10 would land entirely in vx. The zero
  // vx values below show that none was added.
  p.menuv = 10;
  ASSERT_EQ(run(1, 10), 0) << lastError;
  const double galaxy = 1.9891E+30 * 1.1E+11;
  const double a = 2.365E+17;
  EXPECT_EQ(p.mass[0], galaxy);
  EXPECT_EQ(p.mass[1], 1.9891E+30);
  const double M = 1.9891E+30 + galaxy;
  // Both bodies lie on opposite sides of the common centre, at distances inverse to their masses.
  // The galaxy is 1.1e11 times heavier, so its offset is only about 2.15e6 of the 2.365e17.
  EXPECT_EQ(p.x[0], -(1.9891E+30 * a / M));
  EXPECT_NEAR(p.x[1], a * galaxy / M, 1e-14 * a);
  EXPECT_LT(p.vy[0], 0);
  EXPECT_GT(p.vy[1], 0);
  // The speed of a circular orbit, sqrt(G * M / a), here about 248 km/s.
  EXPECT_NEAR(p.vy[1], std::sqrt(6.672E-20 * galaxy / a), 1e-9 * p.vy[1]);
  EXPECT_EQ(p.vx[0], 0);
  EXPECT_EQ(p.vx[1], 0);
  // The epoch comes from the file header, so without a file the date and the marked cycle stay 0.
  EXPECT_EQ(p.jd0, 0);
  EXPECT_EQ(p.markcycle, 0);
}

TEST_F(Initialise, TestTwoWithTheGalaxyPutsItAtRestInSlotTwo) {
  std::string text = kHeader;
  text += "0, 0, 0\r\n0, 0, 0, 0, 3.5, -1.25, 0.5\r\n";  // a Sun that moves, never balanced
  // The file also lists body 2, yet slot 2 must end up holding the galaxy and not this group's
  // values.
  text += group(1) + group(2) + group(3);
  writeEphemeris(text);
  ASSERT_EQ(run(2, 10), 0) << lastError;
  EXPECT_EQ(p.nstars, 3);
  EXPECT_EQ(p.mass[2], 1.9891E+30 * 1.1E+11);
  EXPECT_NEAR(p.x[2], -2.365E+17, 1e-6 * 2.365E+17);
  EXPECT_EQ(p.vx[2], 0);
  EXPECT_EQ(p.vy[2], 0);
  // Subtracting the Sun's own vy from the file leaves the orbital speed around the galaxy. The
  // planet in slot 1 must gain the same amount, so that the system moves as a whole.
  const double circular = p.vy[0] - (-1.25);
  EXPECT_GT(circular, 0);
  EXPECT_NEAR(circular, std::sqrt(6.672E-20 * p.mass[2] / 2.365E+17), 1e-6 * circular);
  EXPECT_EQ(p.vx[0], 3.5);
  EXPECT_EQ(p.vz[0], 0.5);
  EXPECT_EQ(p.vx[1], fvx(1));
  EXPECT_NEAR(p.vy[1] - fvy(1), circular, 1e-12 * circular);
  EXPECT_EQ(p.x[1], fx(1));
  // Compared exactly, so the factors stand in an order that gives the same rounding. A distance of
  // 57909083 maps to 0.3 * 2400 = 720.
  EXPECT_EQ(p.xscale, 2400 * 0.6 / 57909083 * 0.5);
}

TEST_F(Initialise, TestThreePlacesTheOuterBodyOnItsEllipseUnlessTheFileListsIt) {
  // Only the Sun and body 1 are listed, so the outer body in slot 3 has to be placed by
  // calculation.
  writeEphemeris(ephemeris(0, 1));
  ASSERT_EQ(run(3, 0), 0) << lastError;
  EXPECT_EQ(p.nstars, 4);
  EXPECT_EQ(p.ec, 0.2056317524914);
  // Body 2 counts with its mass although it has no position in this file.
  const double inner = 1.9891E+30 + 3.3022E+23 + 4.869E+24;
  const double M = inner + 5.9742E+24;
  // The factor 1 + ec puts the body at the far end of its ellipse, and inner / M measures that
  // distance from the common centre: about 1.8036e8.
  EXPECT_NEAR(p.x[3], (1 + p.ec) * inner * 149598023 / M, 1e-12 * p.x[3]);
  EXPECT_EQ(p.y[3], 0);
  EXPECT_EQ(p.z[3], 0);
  EXPECT_GT(p.vy[3], 0);
  EXPECT_EQ(p.x[2], 0);  // not listed, not placed
  EXPECT_EQ(p.x[1], fx(1));
  EXPECT_NEAR(p.xscale * p.x[3], 0.5 * 2400, 1e-9);

  // The second run uses the same Program with body 3 listed. Its file values must now win over the
  // calculated ellipse.
  writeEphemeris(ephemeris(0, 9));
  ASSERT_EQ(run(3, 0), 0) << lastError;
  EXPECT_EQ(p.x[3], fx(3));
  EXPECT_EQ(p.vy[3], fvy(3));
}

TEST_F(Initialise, DriftIsAddedToEveryBodyAfterTheBalance) {
  writeEphemeris(ephemeris(0, 9));
  ASSERT_EQ(run(3, 0), 0);
  double vx0[11], vy0[11], vz0[11];
  // These velocities come from a run without drift and serve as the base for the second run, whose
  // file and other settings are the same.
  for (int k = 0; k < 11; ++k) vx0[k] = p.vx[k], vy0[k] = p.vy[k], vz0[k] = p.vz[k];
  p.menuv = 10;
  p.menuphi = 90;
  ASSERT_EQ(run(3, 0), 0);
  const double phi = 90 / 57.29577951308238;
  for (int k = 0; k <= 3; ++k) {
    // The cosine of 90 degrees comes out near 6e-17 and not as 0, so the expected value goes
    // through the same calculation instead of assuming an unchanged vx.
    EXPECT_EQ(p.vx[k], std::cos(phi) * 10 + vx0[k]) << k;
    EXPECT_EQ(p.vy[k], std::sin(phi) * 10 + vy0[k]) << k;
    EXPECT_EQ(p.vz[k], vz0[k]) << k;
  }
  EXPECT_NEAR(p.vy[0] - vy0[0], 10, 1e-12);
  EXPECT_EQ(p.vy[4], vy0[4]);  // not part of the run
}

TEST_F(Initialise, EndConditionRoundsHalvesToEven) {
  writeEphemeris(ephemeris(0, 9));
  // 2.5 and 3.5 together settle the rounding rule: truncation would turn 3.5 into 3, and rounding
  // halves up would turn 2.5 into 3.
  for (const auto& [menuend, endmax] : {std::pair{2.5, 2}, {3.5, 4}, {-1.0, -1}, {7.4, 7}}) {
    p.menuend = menuend;
    ASSERT_EQ(run(4, 0), 0);
    EXPECT_EQ(p.endmax, endmax) << menuend;
  }
}

TEST_F(Initialise, CommandExecutionTakesTheStoredCommandAndRestoresTest) {
  writeEphemeris(ephemeris(0, 9));
  p.star2 = 0;
  p.cmd.Test = 3;
  p.cmd.phi = 45;
  p.cmd.v = 2;
  p.cmd.end = 2.5;
  p.cmd.tdelta = 50;
  p.cmd.c = 0;
  p.cmd.dispcond = -1;
  p.cmd.save = 1;
  p.cmd.ec = 0.1;
  p.menuplanet = 6;  // not used by a command
  p.test = p.choiceexec;
  // INITIALISE is called directly because run() would overwrite test and menuplanet, which this
  // case sets itself.
  ASSERT_NO_THROW(INITIALISE(p));
  EXPECT_EQ(p.test, 11);
  // Four bodies show that the stored command's test 3 was set up, although test reads 11 again
  // afterwards.
  EXPECT_EQ(p.nstars, 4);
  EXPECT_EQ(p.phi, 45);
  EXPECT_EQ(p.v, 2);
  EXPECT_EQ(p.endmax, 2);
  EXPECT_EQ(p.tdelta, 50);
  EXPECT_EQ(p.c, 0);
  EXPECT_EQ(p.dispcond, -1);
  EXPECT_EQ(p.savecond, 1);
  EXPECT_EQ(p.ec, 0.1);
  EXPECT_EQ(p.star2, 0);
  // Half the time step of test 1 doubles the count: 962884800 s / 50 s.
  EXPECT_EQ(p.markcycle, 19257696);

  // A failing set-up leaves test at 11 as well.
  fs::remove(dir + "EPHEM7.DB");
  EXPECT_THROW(INITIALISE(p), RuntimeError);
  EXPECT_EQ(p.test, 11);
}

TEST_F(Initialise, DamagedEphemerisGivesAClearErrorAndFreesTheSlot) {
  const struct {
    const char* name;
    std::string contents;  // empty name: no file at all
    double tdelta;
    int error;
    const char* detail;
  } cases[] = {
      {"missing file", "", 100, errFileNotFound, "not found"},
      {"empty file", "-", 100, errInputPastEnd, "header item 1"},
      {"truncated group", std::string(kHeader) + "0, 0, 0\r\n0, 1, 2\r\n", 100, errInputPastEnd,
       "item 7 of body group 1"},
      {"body 11", std::string(kHeader) + "11, 0, 0\r\n11, 1, 2, 3, 4, 5, 6\r\n", 100, errSubscript,
       "body number 11 outside 0 to 10"},
      {"body -1", std::string(kHeader) + "-1, 0, 0\r\n-1, 1, 2, 3, 4, 5, 6\r\n", 100, errSubscript,
       "body number -1 outside 0 to 10"},
      {"text for a number", std::string(kHeader) + "1, 0, 0\r\n1, abc, 2, 3, 4, 5, 6\r\n", 100,
       errTypeMismatch, "item 5 of body group 1 (body 1) is not a number"},
      {"text after the last group", ephemeris(0, 2) + "end\r\n", 100, errTypeMismatch,
       "body group 4"},
      {"time step 0", ephemeris(0, 9), 0, errDivisionByZero, "time step 0"},
  };
  for (const auto& c : cases) {
    fs::remove(dir + "EPHEM7.DB");
    // Empty contents leave the file missing, while "-" stands for a file of length zero. The
    // removal above keeps the previous case's file from being read.
    if (!c.contents.empty()) writeEphemeris(c.contents == "-" ? std::string() : c.contents);
    p.menutdelta = c.tdelta;
    EXPECT_EQ(run(3, 0), c.error) << c.name;
    EXPECT_NE(lastError.find(c.detail), std::string::npos) << c.name << ": " << lastError;
    // A time step of 0 is no fault of the file, so that message need not name it.
    if (c.error != errDivisionByZero) {
      EXPECT_NE(lastError.find(dir + "EPHEM7.DB"), std::string::npos)
          << c.name << ": " << lastError;
    }
    EXPECT_FALSE(p.files.isOpen(1)) << c.name;
  }
  // The next run with a sound file goes through.
  writeEphemeris(ephemeris(0, 9));
  // The last case left the time step at 0, which would make this run fail too.
  p.menutdelta = 100;
  EXPECT_EQ(run(3, 0), 0) << lastError;
}

// Seeded mutations of the shipped ephemeris (cut short, bytes flipped or replaced, text added):
// reading it either succeeds or raises a run-time error naming the file, never crashes (the
// sanitizer build checks the memory accesses), and always frees its file slot.
TEST_F(Initialise, MutatedEphemerisNeverCrashes) {
  std::ifstream in(std::string(TRAVEK5_DATA_DIR) + "/EPHEM7.DB", std::ios::binary);
  const std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(valid.empty());
  // A fixed seed repeats the same mutations on each run of a build, so a reported round number can
  // be reproduced.
  std::mt19937 gen(20261222);
  // Both ends are included, so an index into n characters needs pick(n - 1).
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(gen); };
  const char kAlphabet[] = "0123456789-+.,E e\r\n\"x";
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = valid;
    switch (round % 4) {
      // The new length may be anything from 0 to the full size, so an empty and an unchanged file
      // are both possible.
      case 0: text.resize(pick(text.size())); break;
      case 1:
        for (int k = 0; k < 4; ++k)
          text[pick(text.size() - 1)] = kAlphabet[pick(sizeof kAlphabet - 2)];
        break;
      case 2:
        for (int k = 0; k < 3; ++k) text[pick(text.size() - 1)] = static_cast<char>(gen());
        break;
      default:
        // Inserts 1 to 21 copies of one character. The position may equal the size, which appends.
        // sizeof counts the closing null, hence the - 2 to reach the last real character.
        text.insert(pick(text.size()),
                    std::string(1 + pick(20), kAlphabet[pick(sizeof kAlphabet - 2)]));
        break;
    }
    writeEphemeris(text);
    p.menutdelta = 100;
    const int error = run(7, 0);
    if (error != 0) {
      ++failures;
      EXPECT_NE(lastError.find(dir + "EPHEM7.DB"), std::string::npos)
          << "round " << round << ": " << lastError;
    }
    // Stops at the first leak, because a slot left open would make the later rounds fail with
    // errFileAlreadyOpen.
    ASSERT_FALSE(p.files.isOpen(1)) << "round " << round;
  }
  // Guards the test itself: if no mutation led to an error, the error path would go unchecked.
  EXPECT_GT(failures, 0);
}

TEST_F(Initialise, SlotInUseByAnotherFileIsLeftOpen) {
  writeEphemeris(ephemeris(0, 9));
  p.files.openOutput(1, dir + "other.txt");
  EXPECT_EQ(run(3, 0), errFileAlreadyOpen);
  // Clean-up after the error must not close a file that INITIALISE did not open.
  EXPECT_TRUE(p.files.isOpen(1));
}

TEST_F(Initialise, PlanetChoiceOutsideTheTablesIsRefused) {
  writeEphemeris(ephemeris(0, 9));
  EXPECT_EQ(run(1, 11), errSubscript);
  EXPECT_EQ(run(2, -3), errSubscript);
  EXPECT_EQ(run(1, 0), errDivisionByZero);  // no orbit of semi-major axis 0
}

// The shipped start ephemerides: every planet's orbit has the semi-major axis of the mean
// elements, and the two files agree on where the inner planets are.
TEST(ShippedEphemerides, OrbitsMatchTheMeanElements) {
  // Semi-major axes in astronomical units and, below, their change per century. Index k matches
  // the body number, and entry 0 is a filler for the Sun.
  const double aAu[10] = {0,          0.38709927, 0.72333566,  1.00000261,  1.52371034,
                          5.20288700, 9.53667594, 19.18916464, 30.06992276, 39.48211675};
  const double aRate[10] = {0,           0.00000037,  0.00000390,  0.00000562, 0.00001847,
                            -0.00011607, -0.00125060, -0.00196176, 0.00026291, -0.00031596};
  // Julian centuries from 2451545.0 to the epoch: -11144.5 / 36525, about -0.305.
  const double T = (2440400.5 - 2451545.0) / 36525;
  const double muSun = 1.32712440018e11;
  double longitude[2][10];
  const char* files[2] = {"EPHEM7.DB", "EPHEM1.DB"};
  for (int f = 0; f < 2; ++f) {
    ScriptedToolkit tk;
    Program p(tk);
    STARTUP(p);
    p.dirname = std::string(TRAVEK5_DATA_DIR) + "/";
    // The name is set after STARTUP, which would reset it, and before FILENAMES, which builds the
    // path from it.
    p.ephemname = files[f];
    FILENAMES(p);
    p.test = 7;
    ASSERT_NO_THROW(INITIALISE(p)) << files[f];
    for (int k = 1; k <= 9; ++k) {
      const double r = std::sqrt(p.x[k] * p.x[k] + p.y[k] * p.y[k] + p.z[k] * p.z[k]);
      const double v2 = p.vx[k] * p.vx[k] + p.vy[k] * p.vy[k] + p.vz[k] * p.vz[k];
      // The numerical ephemeris moves under the pull of the planet itself and of the others.
      const double mu = f == 0 ? muSun + 6.672E-20 * p.mass[k] : muSun;
      // The vis-viva equation solved for the semi-major axis. On a circular orbit v2 = mu / r, so
      // the result is r.
      const double a = 1 / (2 / r - v2 / mu);
      const double expected = (aAu[k] + aRate[k] * T) * 149597870.691;
      // EPHEM1.DB must match almost exactly. EPHEM7.DB holds disturbed motion, so it gets 1e-4 up
      // to body 5 and 1e-2 for the slower outer planets.
      const double tolerance = f == 1 ? 1e-9 : k <= 5 ? 1e-4 : 1e-2;
      EXPECT_NEAR(a / expected, 1, tolerance) << files[f] << " body " << k;
      longitude[f][k] = std::atan2(p.y[k], p.x[k]);
    }
    EXPECT_LT(std::fabs(p.z[3]), 1e-4 * 1.5e8) << files[f];  // the Earth in the ecliptic
    // The run has eight bodies, yet the loop above reads up to body 9: groups beyond the run are
    // loaded as well.
    EXPECT_EQ(p.nstars, 8);
  }
  for (int k = 1; k <= 4; ++k) {
    double d = longitude[0][k] - longitude[1][k];
    // Brings the difference into -pi to pi, so longitudes of 179.99 and -179.99 degrees count as
    // 0.02 degrees apart and not as 359.98.
    d = std::remainder(d, 2 * 3.14159265358979323846);
    // The factors convert radians to arc minutes, so the files must agree within one arc minute.
    EXPECT_LT(std::fabs(d) * 57.29577951308238 * 60, 1.0) << "body " << k;
  }
}

}  // namespace
}  // namespace travek5
