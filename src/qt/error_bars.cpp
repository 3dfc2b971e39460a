// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/error_bars.h"

#include <QAreaSeries>
#include <QChart>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace travek5::qt {

namespace {

constexpr int kCapHalfWidth = 4;  // pixels either side of the stem

// A rectangle of pixels: columns [c0, c1), rows [r0, r1), row 0 at the bottom.
struct Pixels {
  int c0, c1, r0, r1;
};
// The pixels of the plot area on the axes' straight scales: column c from x0 + c dx, row r
// from y0 + r dy.
struct Grid {
  double x0, y0, dx, dy;
  int columns, rows;
};

bool byColumn(const Pixels& a, const Pixels& b) { return a.c0 != b.c0 ? a.c0 < b.c0 : a.r0 < b.r0; }

// The bars (on the axes' straight scales) as pixel rectangles, merged where they meet: first
// within each column (sorted, touching or overlapping runs of rows joined), then runs of
// columns with the same rows.
std::vector<Pixels> mergedRectangles(const std::vector<ErrorBarSeries::Bar>& bars,
                                     const Grid& grid) {
  const double x0 = grid.x0, y0 = grid.y0, dx = grid.dx, dy = grid.dy;
  const int columns = grid.columns, rows = grid.rows;
  // Rows are kept within a band round the plot, so that every number stays small.
  auto row = [&](double v) {
    const double r = std::floor((v - y0) / dy);
    return static_cast<int>(std::clamp(r, -2.0, rows + 2.0));
  };
  std::vector<Pixels> pieces;  // one column each
  pieces.reserve(bars.size() * 3);
  for (const ErrorBarSeries::Bar& bar : bars) {
    const double px = std::floor((bar.x - x0) / dx);
    if (!(px >= -kCapHalfWidth - 1 && px <= columns + kCapHalfWidth)) continue;
    if (!(bar.lo <= bar.hi)) continue;  // not a number on this scale
    const int c = static_cast<int>(px);
    const int lo = row(bar.lo), hi = std::max(row(bar.hi), lo) + 1;
    if (c >= 0 && c < columns) pieces.push_back({c, c + 1, lo, hi});
    for (int cap : {lo, hi - 1})
      pieces.push_back(
          {std::max(c - kCapHalfWidth, 0), std::min(c + kCapHalfWidth + 1, columns), cap, cap + 1});
  }
  // The caps span columns: one piece per column.
  std::vector<Pixels> cells;
  cells.reserve(pieces.size() * 2);
  for (const Pixels& p : pieces)
    for (int c = p.c0; c < p.c1; ++c) cells.push_back({c, c + 1, p.r0, p.r1});
  pieces.clear();
  pieces.shrink_to_fit();
  std::sort(cells.begin(), cells.end(), byColumn);
  std::vector<Pixels> column;  // the merged runs of one column
  std::vector<Pixels> open;    // runs of the columns before, still growing to the right
  std::vector<Pixels> next, done;
  for (size_t k = 0; k < cells.size();) {
    const int c = cells[k].c0;
    column.clear();
    for (; k < cells.size() && cells[k].c0 == c; ++k) {
      if (!column.empty() && cells[k].r0 <= column.back().r1)
        column.back().r1 = std::max(column.back().r1, cells[k].r1);
      else
        column.push_back(cells[k]);
    }
    // A run of the column before with the same rows grows by this column; the others end.
    next.clear();
    size_t o = 0;
    for (const Pixels& run : column) {
      while (o < open.size() && open[o].r0 < run.r0) done.push_back(open[o++]);
      if (o < open.size() && open[o].r0 == run.r0 && open[o].r1 == run.r1 && open[o].c1 == c) {
        next.push_back(open[o++]);
        next.back().c1 = c + 1;
      } else {
        next.push_back(run);
      }
    }
    while (o < open.size()) done.push_back(open[o++]);
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  // In the order of the columns, so that the lines between rectangles stay short.
  std::sort(done.begin(), done.end(), byColumn);
  return done;
}

}  // namespace

double ErrorBarSeries::Scale::min() const {
  return logarithmic ? static_cast<QLogValueAxis*>(axis)->min()
                     : static_cast<QValueAxis*>(axis)->min();
}

double ErrorBarSeries::Scale::max() const {
  return logarithmic ? static_cast<QLogValueAxis*>(axis)->max()
                     : static_cast<QValueAxis*>(axis)->max();
}

void ErrorBarSeries::Scale::setRange(double lo, double hi) const {
  if (logarithmic)
    static_cast<QLogValueAxis*>(axis)->setRange(lo, hi);
  else
    static_cast<QValueAxis*>(axis)->setRange(lo, hi);
}

double ErrorBarSeries::Scale::toPixels(double v) const {
  return logarithmic ? std::log10(v) : v;  // a value <= 0: NaN or -inf, outside every bar
}

double ErrorBarSeries::Scale::fromPixels(double u) const {
  return logarithmic ? std::pow(10.0, u) : u;
}

ErrorBarSeries::ErrorBarSeries(QChart* chart, QAbstractAxis* x, QAbstractAxis* y,
                               const QColor& colour, std::vector<Bar> bars)
    : QObject(chart), chart_(chart), bars_(std::move(bars)) {
  upper_ = new QLineSeries(this);
  lower_ = new QLineSeries(this);
  area_ = new QAreaSeries(upper_, lower_);
  area_->setPen(Qt::NoPen);
  area_->setBrush(colour);
  chart->addSeries(area_);
  area_->attachAxis(x);
  area_->attachAxis(y);
  // The chart deletes its series before its axes and itself.
  connect(area_, &QObject::destroyed, this, [this] { area_ = nullptr; });
  connect(chart, &QChart::plotAreaChanged, this, [this] { rebuild(); });
  for (auto [axis, scale] : {std::pair{x, &x_}, std::pair{y, &y_}}) {
    scale->axis = axis;
    if (auto* log = qobject_cast<QLogValueAxis*>(axis)) {
      scale->logarithmic = true;
      connect(log, &QLogValueAxis::rangeChanged, this, [this] { rebuild(); });
    } else if (auto* value = qobject_cast<QValueAxis*>(axis)) {
      connect(value, &QValueAxis::rangeChanged, this, [this] { rebuild(); });
    }
  }
  // The bars on the straight scales of the axes' pixels, once.
  for (Bar& bar : bars_) bar = {x_.toPixels(bar.x), y_.toPixels(bar.lo), y_.toPixels(bar.hi)};
}

void ErrorBarSeries::rebuild() {
  if (rebuilding_ || !area_) return;
  rebuilding_ = true;
  const double xmin = x_.min(), xmax = x_.max(), ymin = y_.min(), ymax = y_.max();
  const double x0 = x_.toPixels(xmin), x1 = x_.toPixels(xmax), y0 = y_.toPixels(ymin),
               y1 = y_.toPixels(ymax);
  const QRectF plot = chart_->plotArea();
  QList<QPointF> outline, spine;
  if (plot.width() >= 1 && plot.height() >= 1 && x1 > x0 && y1 > y0) {
    const int columns = static_cast<int>(std::ceil(plot.width()));
    const int rows = static_cast<int>(std::ceil(plot.height()));
    const double dx = (x1 - x0) / plot.width(), dy = (y1 - y0) / plot.height();
    // Column and row boundaries on whole pixels of the picture, so that a stem covers one
    // pixel rather than half of two: fx and fy are where the plot area's left and bottom
    // edges lie within their pixels.
    const double fx = plot.left() - std::floor(plot.left());
    const double fy = std::ceil(plot.bottom()) - plot.bottom();
    const Grid grid{x0 - fx * dx, y0 - fy * dy, dx, dy, columns + 1, rows + 1};
    const std::vector<Pixels> rectangles = mergedRectangles(bars_, grid);
    // Each rectangle from its lower left corner round and back to it, then on to the next
    // one's; the lower line goes back over those corners.
    outline.reserve(static_cast<qsizetype>(rectangles.size()) * 5);
    spine.reserve(static_cast<qsizetype>(rectangles.size()));
    for (const Pixels& r : rectangles) {
      const double left = x_.fromPixels(grid.x0 + r.c0 * dx),
                   right = x_.fromPixels(grid.x0 + r.c1 * dx);
      const double bottom = y_.fromPixels(grid.y0 + r.r0 * dy),
                   top = y_.fromPixels(grid.y0 + r.r1 * dy);
      outline << QPointF(left, bottom) << QPointF(right, bottom) << QPointF(right, top)
              << QPointF(left, top) << QPointF(left, bottom);
      spine << QPointF(left, bottom);
    }
  }
  upper_->replace(outline);
  lower_->replace(spine);
  // The axes keep the range they were given, whatever the new points span.
  if (x_.min() != xmin || x_.max() != xmax) x_.setRange(xmin, xmax);
  if (y_.min() != ymin || y_.max() != ymax) y_.setRange(ymin, ymax);
  rebuilding_ = false;
}

void setRoundMarkers(QLineSeries* series, const QColor& colour, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(130), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
  }
  series->setLightMarker(image);
  series->setMarkerSize(size);
}

}  // namespace travek5::qt
