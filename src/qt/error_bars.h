// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Error bars and markers for charts of many points (Qt Charts): the error bars of one colour
// as one series, and round markers drawn as one image per point, so that a chart's cost grows
// with its points in a straight line (a series per bar, or a scatter series with an item per
// point, does not scale to the points of a large sweep).
#include <QColor>
#include <QObject>
#include <vector>

class QAbstractAxis;
class QAreaSeries;
class QChart;
class QLineSeries;

namespace travek5::qt {

// Error bars of one colour as one series: a QAreaSeries filled without an outline. Its upper
// line runs round each rectangle of the bars from the rectangle's lower left corner back to it
// and then on to the next rectangle's; its lower line joins those corners alone. A way back
// over a line encloses nothing, so only the rectangles are filled. The rectangles lie on the
// pixels of the plot area: a stem 1 pixel wide, caps 9 pixels wide and 1 high. Where bars
// meet, their rectangles are merged first, since the filling counts overlaps in pairs (two
// bars over one another would cancel). The outline is built again whenever the plot area or
// an axis range changes; its cost and size grow linearly with the bars, and the rectangles
// are at most as many as the plot area's pixels.
//
// The axes are the chart's, each a QValueAxis or a QLogValueAxis; on a logarithmic axis the
// pixels are laid out in the logarithm of the values, and every value must be positive (a bar
// that would reach 0 or below is cut by the caller). The object belongs to the chart.
class ErrorBarSeries : public QObject {
 public:
  struct Bar {
    double x, lo, hi;
  };

  ErrorBarSeries(QChart* chart, QAbstractAxis* x, QAbstractAxis* y, const QColor& colour,
                 std::vector<Bar> bars);

  // The area series that draws the bars (null once the chart has deleted it).
  QAreaSeries* series() const { return area_; }

 private:
  // One axis as the bars see it: its range, and values to the straight scale of its pixels
  // (the logarithm on a logarithmic axis) and back.
  struct Scale {
    QAbstractAxis* axis = nullptr;
    bool logarithmic = false;
    double min() const;
    double max() const;
    void setRange(double lo, double hi) const;
    double toPixels(double v) const;
    double fromPixels(double u) const;
  };

  void rebuild();

  QChart* chart_;
  Scale x_, y_;
  std::vector<Bar> bars_;
  QLineSeries *upper_ = nullptr, *lower_ = nullptr;
  QAreaSeries* area_ = nullptr;
  bool rebuilding_ = false;
};

// Round markers at every point of a line series: an image of `size` pixels (a filled circle
// of the colour, its outline a little darker) that the series draws at each of its points.
// The series keeps its pen; give it Qt::NoPen for markers alone.
void setRoundMarkers(QLineSeries* series, const QColor& colour, int size);

}  // namespace travek5::qt
