// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/study_chart.h"

#include "qt/error_bars.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>
#include <cmath>
#include <memory>

namespace travek5::qt {

namespace {

QColor colourOf(int k) {
  const unsigned rgb = studyColour(k);
  return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// A vertical axis title longer than this many characters is set on two lines, broken at the
// blank nearest its middle, so that it fits beside a chart of a few hundred pixels' height.
constexpr int kLongestAxisLine = 40;

QString twoLines(const QString& title) {
  if (title.size() <= kLongestAxisLine) return title;
  const int middle = static_cast<int>(title.size() / 2);
  const int before = static_cast<int>(title.lastIndexOf(QLatin1Char(' '), middle));
  const int after = static_cast<int>(title.indexOf(QLatin1Char(' '), middle));
  const int at = before < 0                          ? after
                 : after < 0                         ? before
                 : middle - before <= after - middle ? before
                                                     : after;
  if (at < 0) return title.toHtmlEscaped();
  // Axis titles are drawn as rich text.
  return title.left(at).toHtmlEscaped() + QStringLiteral("<br>") +
         title.mid(at + 1).toHtmlEscaped();
}

// A linear axis with round ticks over [lo, hi] (a little margin), or a logarithmic one over
// whole decades (studies/study_plot.h: axisCanSpan says which ranges it can draw).
QAbstractAxis* axisFor(bool logarithmic, const QString& title, double lo, double hi) {
  if (!(lo <= hi)) {
    lo = 1;  // no values: one decade, or 1 to 10
    hi = 10;
  }
  if (logarithmic) {
    auto* axis = new QLogValueAxis;
    axis->setTitleText(title);
    axis->setBase(10);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setMinorTickCount(-1);  // Qt's minor ticks at 2, 3, ... 9 of each decade
    int first = 0, last = 1;
    logAxisDecades(lo, hi, first, last);
    axis->setRange(std::pow(10.0, first), std::pow(10.0, last));
    return axis;
  }
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  const double pad = hi > lo ? (hi - lo) * 0.02 : std::max(std::abs(hi) * 0.01, 1e-9);
  axis->setRange(lo - pad, hi + pad);
  axis->applyNiceNumbers();
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setMinorTickCount(1);
  return axis;
}

// The marker of a point, in pixels.
constexpr int kMarkerSize = 8;

// Per series value one line with round markers at its points and one series of error bars
// (qt/error_bars.h), whatever the number of points.
class StudyPanel : public ChartPanel {
 public:
  StudyPanel(const StudyPlot& plot, QWidget* parent) : ChartPanel(parent) {
    setObjectName(QStringLiteral("StudyChart"));
    setTitle(QString::fromStdString(plot.title));
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(plot.chartTitle));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    const StudyRanges ranges = studyRanges(plot);
    QAbstractAxis* x =
        axisFor(plot.logx, QString::fromStdString(plot.xTitle), ranges.xlo, ranges.xhi);
    QAbstractAxis* y =
        axisFor(plot.logy, twoLines(QString::fromStdString(plot.yTitle)), ranges.ylo, ranges.yhi);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (size_t k = 0; k < plot.lines.size(); ++k) {
      const StudySeries& s = plot.lines[k];
      const QColor colour = colourOf(static_cast<int>(k));
      std::vector<ErrorBarSeries::Bar> bars;
      auto* joined = new QLineSeries;
      joined->setName(QString::fromStdString(s.label.empty() ? plot.yTitle : s.label));
      QPen pen(colour);
      pen.setWidthF(2);
      joined->setPen(pen);
      setRoundMarkers(joined, colour, kMarkerSize);
      QList<QPointF> points;
      points.reserve(static_cast<qsizetype>(s.points.size()));
      for (const StudyPoint& p : s.points) {
        points << QPointF(p.x, p.y);
        double lo = 0, hi = 0;
        if (studyErrorBar(plot, p, lo, hi)) bars.push_back({p.x, lo, hi});
      }
      joined->replace(points);
      // The bars under their line and markers.
      new ErrorBarSeries(chart, x, y, colour, std::move(bars));
      chart->addSeries(joined);
      joined->attachAxis(x);
      joined->attachAxis(y);
    }
    // One legend entry per line: the error bars carry none of their own.
    for (QLegendMarker* marker : chart->legend()->markers())
      if (marker->label().isEmpty()) marker->setVisible(false);
    addChart(chart, 0, 0);
  }
};

// One chart taken out of a whole apsides panel, which gives up its ownership of it.
class SingleApsidesPanel : public ChartPanel {
 public:
  SingleApsidesPanel(const ApsidesChartInput& input, ApsidesChart which, const std::string& title,
                     QWidget* parent)
      : ChartPanel(parent) {
    setObjectName(QStringLiteral("ApsidesChart"));
    setTitle(QString::fromStdString(title));
    const std::unique_ptr<ChartPanel> whole(makeApsidesPanel(input));
    apsidalFit = whole->apsidalFit;
    varpiFit = whole->varpiFit;
    const size_t k = static_cast<size_t>(which);
    ChartView* view = whole->views().at(k);
    QChart* chart = view->chart();
    view->setChart(new QChart);  // the view releases the chart it showed
    addChart(chart, 0, 0);
  }
};

}  // namespace

ChartPanel* makeStudyPanel(const StudyPlot& plot, QWidget* parent) {
  return new StudyPanel(plot, parent);
}

bool apsidesChartNamed(const std::string& name, ApsidesChart& chart) {
  static const std::pair<const char*, ApsidesChart> kNames[] = {
      {"turn", ApsidesChart::Turn},
      {"rates", ApsidesChart::Rates},
      {"elements", ApsidesChart::Elements},
      {"varpi", ApsidesChart::Varpi}};
  for (const auto& [text, value] : kNames)
    if (name == text) {
      chart = value;
      return true;
    }
  return false;
}

ChartPanel* makeApsidesChartPanel(const ApsidesChartInput& input, ApsidesChart chart,
                                  const std::string& title, QWidget* parent) {
  return new SingleApsidesPanel(input, chart, title, parent);
}

}  // namespace travek5::qt
