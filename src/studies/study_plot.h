// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the plot of a study shows, without drawing it: the rows of a sweep's summary.csv as one
// series of (x, y, error) per value of a series option, x and y chosen by column name, with
// titles in words. The chart code (qt/study_chart.h) draws it.
#include <string>
#include <vector>

#include "state/program.h"

namespace travek5 {

struct StudyPlotRequest {
  std::string x;       // a run option column (c, dt, v, phi, ...)
  std::string y;       // a rate or difference column; "" for the headline (or its difference)
  std::string series;  // a run option column, one line per value; "" for one line
  bool logx = false, logy = false;
};

struct StudyPoint {
  double x = 0, y = 0;
  double error = 0;  // standard error of y (NaN: none)
  long line = 0;     // the line of summary.csv the point comes from (0: none)
};

struct StudySeries {
  double value = 0;                // the series option's value
  std::string label;               // "phi = 77.4°"; "" for the one line of a plot without series
  std::vector<StudyPoint> points;  // in x order
};

struct StudyPlot {
  std::string x, y, error, series;  // column names (error "" when there is none)
  std::string xTitle, yTitle;       // axis titles in words with units
  std::string title;                // what every plotted point shares, in words
  std::string chartTitle;           // "Finite-c difference against drift direction, ..."
  bool logx = false, logy = false;
  std::vector<StudySeries> lines;  // in the order of the series values
  int leftOut = 0;                 // rows not plotted: not done, or without a number
};

// The run values of a study's title: NaN for a value the points do not share.
struct RunWords {
  double test, planet, c, dt, v, phi, end;
};

// "Mercury, test 1: c = 300000 km/s, drift 10 km/s towards 77.4°, dt 100 s, 20 revolutions":
// the body (test 1: its planet; otherwise Mercury, body 1), the test, and each shared value in
// words; p gives the planets' names.
std::string runInWords(const Program& p, const RunWords& run);

// An option column in words with its unit ("drift direction phi (degrees)"), and a rate
// column ("finite-c difference ... (arcsec/century)" for rate_diff...).
std::string optionInWords(const std::string& option);
std::string rateInWords(const std::string& column);

// Reads summary.csv at path for the request. False with a message when the file cannot be
// read or a column is not there: an unknown x or series lists the run option columns, an
// unknown y lists the rate and difference columns; a logarithmic axis refuses values that are
// not positive, naming the point. A value no axis can draw is refused with its line: a field
// read that holds a number beyond the largest one or none at all (inf, nan, 1e999), an error
// bar that ends beyond the largest number (1e308 with its standard error 1e308), values that
// span more than an axis can (see axisCanSpan). An empty field, or text that is no number,
// leaves its row out.
bool readStudyPlot(const Program& p, const std::string& path, const StudyPlotRequest& request,
                   StudyPlot& plot, std::string& error);

// The ends of a point's error bar as the chart draws it, y - error to y + error; on a
// logarithmic y axis a bar that would reach 0 or below is cut at the point. False when the
// point has none (no error, or not above 0).
bool studyErrorBar(const StudyPlot& plot, const StudyPoint& point, double& lo, double& hi);

// What the chart's axes span: every x, and every y with its error bar; with the lines of the
// summary that hold each end. No points: lo above hi.
struct StudyRanges {
  double xlo, xhi, ylo, yhi;
  long xloLine = 0, xhiLine = 0, yloLine = 0, yhiLine = 0;
};
StudyRanges studyRanges(const StudyPlot& plot);

// Whether the chart can draw an axis over [lo, hi]. A linear axis adds a margin of 2 % and
// rounds its ends to whole ticks: the span and the ends, each twice over, must stay numbers. A
// logarithmic axis runs over whole decades: 10 to the power of the decades round lo and hi
// must be a normal number and a finite one.
bool axisCanSpan(bool logarithmic, double lo, double hi);

// The decades of a logarithmic axis over [lo, hi] (both above 0): from 10^first to 10^last,
// whole decades round the values, at least one.
void logAxisDecades(double lo, double hi, int& first, int& last);

// A colour-blind-safe palette (Okabe and Ito): colour k of it as 0xRRGGBB, repeating after 8.
unsigned studyColour(int k);

}  // namespace travek5
