// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Charts of a sub test's apsides (Qt Charts), shared by the desktop program's chart window and
// the command line's plot subcommand:
//
//  - the apsidal turn since the first aphelion against time, in years, with its least-squares
//    line, whose slope and standard error stand in the legend (arcsec per century);
//  - the turning rates against the revolution count;
//  - eccentricity and apsidal distances against the revolution count;
//  - the turn of the longitude of perihelion (varpi) against time, with its least-squares line.
//
// The plot of a sweep's summary is a chart of its own (qt/study_chart.h).
//
// Every chart has axes with ticks, labels and units and scales itself to its data; the
// interactive view zooms (mouse wheel, a rectangle dragged with the left button, + and -) and
// pans (right or middle button dragged, Shift with the left button, arrow keys); a double
// click or Home shows everything again. exportChart() writes a panel as PNG (Qt's image
// writer) or SVG (Qt SVG) at a given size.
#include <QChartView>
#include <QValueAxis>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "figures/apsides.h"

class QLabel;

namespace travek5::qt {

// What one apsides panel shows.
struct ApsidesChartInput {
  int subtest = 0;
  int body = 1;
  std::string bodyName;  // " Mercury" or empty
  ApsidesTable table;
  ApsidesRunParameters run;
};

// Loads the apsides of the body of p's current sub test (the paths FILENAMES made; p's
// command and file state change as loadApsides changes them) and names the body.
bool loadApsidesChart(Program& p, int body, ApsidesChartInput& input, std::string& error);

// Least-squares line of the last run's turn: slope (arcsec/cy) and standard error as in the
// summary, the intercept through the mean of the points (arcsec at time 0).
struct FittedLine {
  double slope = 0, standardError = 0, intercept = 0;
  bool valid = false;
};

// A chart view that zooms and pans with the mouse and the keyboard (see above).
class ChartView : public QChartView {
 public:
  // The chart's axes are set: their ranges are what reset() goes back to.
  explicit ChartView(QChart* chart, QWidget* parent = nullptr);
  // Undoes every zoom and pan.
  void reset();
  // The axes' present ranges become those reset() goes back to (a chart that has grown).
  void keepRanges();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool panning_ = false;
  QPointF last_;
  std::vector<std::pair<QValueAxis*, std::pair<qreal, qreal>>> ranges_;  // axis: min, max
};

// A title line above a grid of charts.
class ChartPanel : public QWidget {
 public:
  explicit ChartPanel(QWidget* parent = nullptr);
  const std::vector<ChartView*>& views() const { return views_; }
  QString title() const;
  // The least-squares lines of the apsidal turn and of varpi (invalid for a study panel).
  FittedLine apsidalFit, varpiFit;
  // Shows every chart whole again.
  void resetZoom();

 protected:
  void setTitle(const QString& title);
  void addChart(QChart* chart, int row, int column);

 private:
  QLabel* title_;
  std::vector<ChartView*> views_;
};

// The four charts of a sub test's apsides.
ChartPanel* makeApsidesPanel(const ApsidesChartInput& input, QWidget* parent = nullptr);
// Appends to a panel of makeApsidesPanel the records of `input` it does not show yet (the same
// run, grown), without drawing the panel anew. False, and the panel unchanged, when `input` is
// another run or fewer records of it, or the panel is not an apsides panel.
bool growApsidesPanel(ChartPanel& panel, const ApsidesChartInput& input);

// The title line: "Sub test 7, Mercury: test 1, c 100 km/s, dt 500 s, ...".
QString apsidesTitle(const ApsidesChartInput& input);

// Writes the panel, laid out at `size` pixels, as a PNG or an SVG file (by the file's ending,
// .png or .svg). An existing file is replaced only when the new one was written whole. False
// with a message naming the file when it cannot be written.
bool exportChart(ChartPanel& panel, const std::string& path, QSize size, std::string& error);

}  // namespace travek5::qt
