#pragma once
// Set-up procedures: standard values, file names, dates, initial state, angles, body report,
// number formatting.
#include <string>

#include "state/program.h"

namespace travek5 {

// Standard values and start-up.
void STARTUP(Program& p);
void SETSTANDARD(Program& p);

// File names.
void FILENAMES(Program& p);
void TprognameChange(Program& p);  // change handler of the program-name box
// Command suffix (command file, revolution records) and log suffix (database, run log) of a sub
// test, as character codes; the caller decides what to do with codes outside 0 to 255.
int commandSuffixCode(int subtest);
int logSuffixCode(int subtest);

// Julian day to calendar date.
void CALDATE(double jd, Integer& day, Integer& month, double& year, Integer& hour, Integer& minute,
             Integer& sec);

// Angles.
double POLARANGLE(Program& p, double x, double y);
double POLAR(Program& p, double x, double y, double z);

// Number formatting for narrow boxes.
void FORMATNUM(const std::string& src, std::string& dst, int width);

// Initial state.
void INITIALISE(Program& p);
void PAIRORBIT(Program& p, double mi, double mj, double a, int i, int j, double e);
void PLOTSCALE(Program& p);

// Body report.
void PRINTDATA(Program& p, Integer i, Integer mode, double spare, Integer kind);
double ORBITANGLE(Program& p, int i, const double* X, const double* Y, const double* Z, double& sq);
void REGRESS(Program& p, double y, int i);
void SOLVE(Program& p);

// The standard working directory of this system (ends with the path separator) and the shipped
// start ephemerides: creates the folder when missing and copies EPHEM7.DB and EPHEM1.DB into it
// when absent (existing files are never overwritten). Returns false, with a message in `error`,
// when the folder cannot be made.
std::string standardDirectory();
bool prepareWorkingDirectory(const std::string& dir, std::string& error);

}  // namespace travek5
