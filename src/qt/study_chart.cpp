#include "qt/study_chart.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <memory>

namespace travek5::qt {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

QColor colourOf(int k) {
  const unsigned rgb = studyColour(k);
  return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// A linear axis with round ticks over [lo, hi] (a little margin), or a logarithmic one.
QAbstractAxis* axisFor(bool logarithmic, const QString& title, double lo, double hi) {
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (logarithmic) {
    auto* axis = new QLogValueAxis;
    axis->setTitleText(title);
    axis->setBase(10);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setMinorTickCount(-1);  // Qt's minor ticks at 2, 3, ... 9 of each decade
    axis->setRange(std::pow(10.0, std::floor(std::log10(lo))),
                   std::pow(10.0, std::ceil(std::log10(hi))));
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

class StudyPanel : public ChartPanel {
 public:
  StudyPanel(const StudyPlot& plot, QWidget* parent) : ChartPanel(parent) {
    setObjectName(QStringLiteral("StudyChart"));
    setTitle(QString::fromStdString(plot.title));
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(plot.chartTitle));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    double xlo = kInf, xhi = -kInf, ylo = kInf, yhi = -kInf;
    for (const StudySeries& s : plot.lines)
      for (const StudyPoint& p : s.points) {
        const double e = std::isfinite(p.error) && p.error > 0 ? p.error : 0;
        xlo = std::min(xlo, p.x);
        xhi = std::max(xhi, p.x);
        // On a logarithmic axis an error bar that reaches 0 or below is cut at the point.
        ylo = std::min(ylo, plot.logy && p.y - e <= 0 ? p.y : p.y - e);
        yhi = std::max(yhi, p.y + e);
      }
    QAbstractAxis* x = axisFor(plot.logx, QString::fromStdString(plot.xTitle), xlo, xhi);
    QAbstractAxis* y = axisFor(plot.logy, QString::fromStdString(plot.yTitle), ylo, yhi);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    const auto add = [&](QAbstractSeries* series) {
      chart->addSeries(series);
      series->attachAxis(x);
      series->attachAxis(y);
    };
    // The caps of the error bars: 1 % of the x range (of its decades on a log axis).
    const double cap = plot.logx ? 0.01 * std::log10(xhi / xlo > 1 ? xhi / xlo : 10)
                                 : (xhi > xlo ? 0.01 * (xhi - xlo) : 0.01);
    std::vector<QAbstractSeries*> unnamed;
    for (size_t k = 0; k < plot.lines.size(); ++k) {
      const StudySeries& s = plot.lines[k];
      const QColor colour = colourOf(static_cast<int>(k));
      auto* joined = new QLineSeries;
      joined->setName(QString::fromStdString(s.label.empty() ? plot.yTitle : s.label));
      QPen pen(colour);
      pen.setWidthF(2);
      joined->setPen(pen);
      auto* marks = new QScatterSeries;
      marks->setColor(colour);
      marks->setBorderColor(colour.darker(130));
      marks->setMarkerSize(8);
      for (const StudyPoint& p : s.points) {
        joined->append(p.x, p.y);
        marks->append(p.x, p.y);
        if (!(std::isfinite(p.error) && p.error > 0)) continue;
        // An error bar with its caps, drawn as one line: bottom cap, the bar, top cap.
        const double lo = plot.logy && p.y - p.error <= 0 ? p.y : p.y - p.error, hi = p.y + p.error;
        const double left = plot.logx ? p.x / std::pow(10.0, cap) : p.x - cap,
                     right = plot.logx ? p.x * std::pow(10.0, cap) : p.x + cap;
        auto* bar = new QLineSeries;
        QPen barPen(colour);
        barPen.setWidthF(1.2);
        bar->setPen(barPen);
        for (const QPointF& corner : {QPointF(left, lo), QPointF(right, lo), QPointF(p.x, lo),
                                      QPointF(p.x, hi), QPointF(left, hi), QPointF(right, hi)})
          bar->append(corner);
        unnamed.push_back(bar);
      }
      add(joined);
      add(marks);
    }
    for (QAbstractSeries* bar : unnamed) add(bar);
    // One legend entry per line: the markers and error bars carry none of their own.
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
