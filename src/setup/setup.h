// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Set-up procedures: standard values, file names, dates, initial state, angles, number
// formatting.
#include <string>

#include "state/program.h"

namespace travek5 {

// The gravitational constant INITIALISE sets (gconst), km^3 kg^-1 s^-2.
inline constexpr double kGravitationalConstant = 6.672E-20;

// Standard values and start-up.
void STARTUP(Program& p);
void SETSTANDARD(Program& p);

// File names.
void FILENAMES(Program& p);
void TprognameChange(Program& p);  // change handler of the program-name box
// Command suffix (command file, revolution records) and log suffix (database, run log) of a sub
// test, as character codes; the caller decides what to do with codes outside 0 to 255.
// FILENAMES uses the character of a code from 32 to 255 except "/"; any other code (a control
// character, NUL, a negative code, one above 255, the path separator) keeps the placeholder "1".
// The blank-padded paths have at least their fixed lengths (24, 25) and grow for a long
// directory; nothing is cut.
int commandSuffixCode(int subtest);
int logSuffixCode(int subtest);

// Julian day to calendar date.
void CALDATE(double jd, Integer& day, Integer& month, double& year, Integer& hour, Integer& minute,
             Integer& sec);

// Angles. Degrees in one radian, the factor of every conversion between the two.
constexpr double kDegreesPerRadian = 57.29577951308238;
double POLARANGLE(ReportTables& p, double x, double y);
double POLAR(ReportTables& p, double x, double y, double z);

// Number formatting for narrow boxes.
void FORMATNUM(const std::string& src, std::string& dst, int width);

// Initial state. A damaged or missing ephemeris file, a time step of 0 or a planet choice
// outside 0 to 10 raise a RuntimeError whose detail names the file and the item; file slot 1
// is closed first when INITIALISE opened it.
void INITIALISE(Program& p);
void PAIRORBIT(Program& p, double mi, double mj, double a, int i, int j, double e);
void PLOTSCALE(Program& p);

// Steps of p.tdelta per revolution of body 1 (the innermost planet) about body 0: its Kepler
// period 2 pi sqrt(a^3 / (G (m0 + m1))) from its mean distance a, as INITIALISE set it, over the
// step. What the accuracy of either integration method depends on; 0 when it has no meaning (no
// mass, distance or step).
double stepsPerRevolution(const Program& p);

// The slowest speed of gravity, km/s, with which every pull of the run has a retarded position,
// bounded from the state INITIALISE made (p.nstars bodies) by each body's osculating orbit about
// the body it moves about: the pulling body's fastest speed in the frame, and for a pull on
// another body than that one also the curvature of its path over the light time (see
// setup/retardation.cpp). `body` pulls `primary` in the pair that needs the most.
struct FastestBody {
  double speed = 0;
  int body = -1;  // -1 when the run has fewer than two bodies
  int primary = -1;
};
FastestBody fastestBody(const Program& p);
// Why the run's speed of gravity p.c cannot be used with the state INITIALISE made for test
// `test` (0 is instantaneous gravity; any other value must exceed the fastest body's speed, or
// the retarded positions overflow), with the usable values; "" when it can.
std::string speedOfGravityRefusal(const Program& p, int test);

// The standard working directory of this system (ends with the path separator):
// $XDG_DATA_HOME/travek5/ or ~/.local/share/travek5/. prepareWorkingDirectory creates the
// folder (with its parents) when missing and copies EPHEM7.DB and EPHEM1.DB into it when absent
// (existing files are never overwritten), taking them from $TRAVEK5_DATA_DIR when set, else
// from the installed ../share/travek5 beside the executable, else from the source tree's data
// folder known at build time.
// Returns false, with a message in `error`, when the folder cannot be made. When the folder is
// there but a file could not be provided it returns true with a warning in `error` (empty when
// all went well); the run then reports the missing ephemeris by name.
std::string standardDirectory();
// The shipped file `name` (EPHEM7.DB, EPHEM1.DB) from the folders above, "" when none holds it.
std::string shippedDataFile(const std::string& name);
bool prepareWorkingDirectory(const std::string& dir, std::string& error);

}  // namespace travek5
