#include "qt/chart_view.h"

#include "platform/wholefile.h"
#include "qt/png_image.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace travek5::qt {

namespace {

constexpr double kSecondsPerYear = 3.15576E+7;  // Julian year
constexpr double kYearsPerCentury = 100;
constexpr double kKmPerMillionKm = 1e6;

QString number(double v, int digits = 6) {
  if (!std::isfinite(v)) return QStringLiteral("-");
  return QString::number(v, 'g', digits);
}

QString trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The rows of the run the summary covers (each run in the file restarts the history).
std::vector<const ApsidesRow*> lastRun(const ApsidesTable& table) {
  std::vector<const ApsidesRow*> rows;
  for (const ApsidesRow& r : table.rows)
    if (r.run == table.runs) rows.push_back(&r);
  return rows;
}

// A least-squares line through the mean of the points with the given slope (per second).
FittedLine lineThrough(const std::vector<double>& t, const std::vector<double>& y,
                       const RateEstimate& fit) {
  FittedLine line;
  line.slope = fit.slope;
  line.standardError = fit.standardError;
  if (t.empty() || !std::isfinite(fit.slope)) return line;
  double meanT = 0, meanY = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    meanT += t[k];
    meanY += y[k];
  }
  meanT /= static_cast<double>(t.size());
  meanY /= static_cast<double>(t.size());
  // slope in arcsec per century, t in seconds
  line.intercept = meanY - fit.slope / (kYearsPerCentury * kSecondsPerYear) * meanT;
  line.valid = true;
  return line;
}

QString rateText(const FittedLine& line) {
  if (!line.valid) return QStringLiteral("least squares: too few points");
  QString text = QStringLiteral("least squares: %1").arg(number(line.slope, 6));
  if (std::isfinite(line.standardError))
    text += QStringLiteral(" \u00b1 %1").arg(number(line.standardError, 2));
  // The error is the batch-means one, as in the summary of 'apsides'.
  return text + QStringLiteral(" arcsec/century (batch means)");
}

// Axis range over the values, from a whole multiple of a 1, 2, 2.5 or 5 step to another,
// with at most six steps, and labels with as many decimals as the step needs (a small span
// around a single value). margin: a share of the span kept free at both ends, so that markers
// do not sit on the frame.
void fitAxis(QValueAxis* axis, double lo, double hi, double margin = 0) {
  if (!(lo <= hi)) {
    lo = 0;
    hi = 1;
  }
  if (hi - lo <= std::abs(hi) * 1e-12) {
    const double half = std::max(std::abs(hi) * 0.01, 1e-9);
    lo -= half;
    hi += half;
  }
  // The margin never takes the axis across 0 (a time axis starts at 0, not below).
  const double pad = (hi - lo) * margin;
  lo = lo >= 0 && lo - pad < 0 ? 0 : lo - pad;
  hi = hi <= 0 && hi + pad > 0 ? 0 : hi + pad;
  constexpr int kMostSteps = 6;
  double magnitude = std::pow(10.0, std::floor(std::log10((hi - lo) / kMostSteps)));
  double step = magnitude, first = lo, last = hi;
  for (bool found = false; !found; magnitude *= 10)
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      step = m * magnitude;
      first = std::floor(lo / step) * step;
      last = std::ceil(hi / step) * step;
      if (std::lround((last - first) / step) <= kMostSteps) {
        found = true;
        break;
      }
    }
  axis->setRange(first, last);
  axis->setTickCount(static_cast<int>(std::lround((last - first) / step)) + 1);
  int decimals = 0;
  while (decimals < 12 &&
         std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
             1e-6 * step * std::pow(10.0, decimals))
    ++decimals;
  axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

struct Range {
  double lo = std::numeric_limits<double>::infinity(),
         hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

QValueAxis* makeAxis(const QString& title) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setMinorTickCount(1);
  return axis;
}

QChart* makeChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  QFont font = chart->titleFont();
  font.setBold(true);
  chart->setTitleFont(font);
  chart->legend()->setAlignment(Qt::AlignBottom);
  QFont legend = chart->legend()->font();
  legend.setPointSizeF(legend.pointSizeF() * 0.9);
  chart->legend()->setFont(legend);
  chart->setMargins(QMargins(4, 4, 4, 4));
  return chart;
}

// Adds a series to the chart on the given axes and grows the ranges by its points.
void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
}

QScatterSeries* points(const QString& name, const QColor& colour, double size = 7) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setColor(colour);
  series->setBorderColor(colour.darker(130));
  series->setMarkerSize(size);
  return series;
}

QLineSeries* line(const QString& name, const QColor& colour, qreal width = 2) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(colour);
  pen.setWidthF(width);
  series->setPen(pen);
  return series;
}

// Turn against years with its least-squares line; returns the line.
FittedLine turnChart(QChart* chart, const std::vector<double>& t, const std::vector<double>& turn,
                     const RateEstimate& fit, const QString& pointsName, const QColor& colour) {
  QValueAxis* x = makeAxis(QStringLiteral("Time (years)"));
  QValueAxis* y = makeAxis(QStringLiteral("Turn (arcsec)"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  Range xr, yr;
  QScatterSeries* dots = points(pointsName, colour);
  for (size_t k = 0; k < t.size(); ++k) {
    if (!std::isfinite(turn[k])) continue;
    dots->append(t[k] / kSecondsPerYear, turn[k]);
    xr.add(t[k] / kSecondsPerYear);
    yr.add(turn[k]);
  }
  attach(chart, dots, x, y);
  const FittedLine fitted = lineThrough(t, turn, fit);
  QLineSeries* lsq = line(rateText(fitted), QColor(0, 0, 0), 1.5);
  if (fitted.valid && xr.lo <= xr.hi) {
    const double perYear = fitted.slope / kYearsPerCentury;
    for (double years : {xr.lo, xr.hi}) {
      lsq->append(years, fitted.intercept + perYear * years);  // the axes follow the points
    }
  }
  attach(chart, lsq, x, y);
  fitAxis(x, xr.lo, xr.hi);
  fitAxis(y, yr.lo, yr.hi);
  return fitted;
}

QString signedDegrees(double v) { return number(v) + QStringLiteral("\u00b0"); }

}  // namespace

bool loadApsidesChart(Program& p, int body, ApsidesChartInput& input, std::string& error) {
  input = ApsidesChartInput{};
  input.subtest = p.subtest;
  input.body = body;
  if (!loadApsides(p, body, input.table, input.run, error)) return false;
  // Test 1 puts the chosen planet in the place of body 1, test 2 in the place of body 2.
  int index = body;
  const long test = std::lround(input.run.test);
  if ((test == 1 && body == 1) || (test == 2 && body == 2)) {
    const double planet = std::nearbyint(input.run.planet);
    index = planet >= 0 && planet < kBodySlots ? static_cast<int>(planet) : -1;
  }
  if (index >= 0 && index < kBodySlots) input.bodyName = p.planetname[index];
  return true;
}

// --- views and panels -----------------------------------------------------------------------

ChartView::ChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::RectangleRubberBand);
  setFocusPolicy(Qt::StrongFocus);
  for (QAbstractAxis* axis : chart->axes())
    if (auto* value = qobject_cast<QValueAxis*>(axis))
      ranges_.push_back({value, {value->min(), value->max()}});
  setToolTip(QStringLiteral(
      "Wheel or + and -: zoom. Drag with the left button: zoom into the rectangle. "
      "Drag with the right button, or Shift and the left button, or arrow keys: pan. "
      "Double click or Home: show everything."));
}

void ChartView::reset() {
  chart()->zoomReset();
  for (const auto& [axis, range] : ranges_) axis->setRange(range.first, range.second);
}

void ChartView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) chart()->zoom(std::pow(1.25, steps));
  event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  const bool pan = event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (pan) {
    panning_ = true;
    last_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  if (panning_) {
    const QPointF delta = event->position() - last_;
    last_ = event->position();
    chart()->scroll(-delta.x(), delta.y());
    event->accept();
    return;
  }
  QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (panning_) {
    panning_ = false;
    unsetCursor();
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  reset();
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  constexpr qreal kStep = 20;  // pixels per arrow key
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: chart()->zoomIn(); break;
    case Qt::Key_Minus: chart()->zoomOut(); break;
    case Qt::Key_Left: chart()->scroll(-kStep, 0); break;
    case Qt::Key_Right: chart()->scroll(kStep, 0); break;
    case Qt::Key_Up: chart()->scroll(0, kStep); break;
    case Qt::Key_Down: chart()->scroll(0, -kStep); break;
    case Qt::Key_Home: reset(); break;
    default: QChartView::keyPressEvent(event); return;
  }
  event->accept();
}

ChartPanel::ChartPanel(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(4);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("ChartTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  QFont font = title_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title_->setFont(font);
  grid->addWidget(title_, 0, 0, 1, 2);
  // Charts are drawn on white, as they are saved, also in a dark colour scheme.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
}

QString ChartPanel::title() const { return title_->text(); }

void ChartPanel::setTitle(const QString& title) { title_->setText(title); }

void ChartPanel::addChart(QChart* chart, int row, int column) {
  auto* view = new ChartView(chart, this);
  view->setMinimumSize(200, 150);
  static_cast<QGridLayout*>(layout())->addWidget(view, row + 1, column);
  views_.push_back(view);
}

void ChartPanel::resetZoom() {
  for (ChartView* v : views_) v->reset();
}

QString apsidesTitle(const ApsidesChartInput& input) {
  const ApsidesRunParameters& r = input.run;
  const ApsidesSummary& s = input.table.summary;
  QString body = trimmed(input.bodyName);
  if (body.isEmpty()) body = QStringLiteral("body %1").arg(input.body);
  QString title = QStringLiteral("Sub test %1, %2: ").arg(input.subtest).arg(body);
  if (r.test > 0) title += QStringLiteral("test %1, ").arg(number(r.test));
  title += QStringLiteral("c %1 km/s, dt %2 s, v %3 km/s, phi %4")
               .arg(number(r.c), number(r.dt), number(r.v), signedDegrees(r.phi));
  if (r.hasCommand) title += QStringLiteral(", ecc %1").arg(number(r.ecc));
  title +=
      QStringLiteral("; %1 revolutions in %2 years").arg(s.revolutions).arg(number(s.years, 4));
  return title;
}

namespace {

class ApsidesPanel : public ChartPanel {
 public:
  ApsidesPanel(const ApsidesChartInput& input, QWidget* parent) : ChartPanel(parent) {
    setObjectName(QStringLiteral("ApsidesChart"));
    setTitle(apsidesTitle(input));
    const std::vector<const ApsidesRow*> rows = lastRun(input.table);
    const ApsidesSummary& s = input.table.summary;

    // Apsidal turn against the time of the aphelia.
    // Both turns are unwrapped across 360 degrees; varpi is taken at the refined aphelion time
    // as the apsidal angle is.
    std::vector<double> t, turn, varpiTurn;
    for (const ApsidesRow* r : rows) {
      t.push_back(r->aphelionTime);
      turn.push_back(r->turn);
      varpiTurn.push_back(r->varpiTurn);
    }
    QChart* apsidal =
        makeChart(QStringLiteral("Apsidal turn since the first aphelion (Sun-frame node)"));
    apsidalFit = turnChart(apsidal, t, turn, s.rate, QStringLiteral("aphelia"), QColor(200, 0, 0));
    addChart(apsidal, 0, 0);

    // Rates against revolutions.
    QChart* rates = makeChart(QStringLiteral("Turning rate against revolutions"));
    {
      QValueAxis* x = makeAxis(QStringLiteral("Revolutions"));
      QValueAxis* y = makeAxis(QStringLiteral("Rate (arcsec/century)"));
      rates->addAxis(x, Qt::AlignBottom);
      rates->addAxis(y, Qt::AlignLeft);
      Range xr, yr;
      QLineSeries* lsq = line(QStringLiteral("least squares"), QColor(200, 0, 0), 4);
      QLineSeries* first = line(QStringLiteral("since first aphelion"), QColor(0, 0, 128), 1.5);
      QLineSeries* varpi = line(QStringLiteral("\u03d6, least squares"), QColor(0, 140, 0));
      for (const ApsidesRow* r : rows) {
        const double rev = static_cast<double>(r->revolution);
        const std::pair<QLineSeries*, double> values[] = {
            {lsq, r->lsqRate}, {first, r->rateSinceFirst}, {varpi, r->varpiLsqRate}};
        for (const auto& [series, value] : values) {
          // The first revolutions have no rate yet (NaN, or 0 at the first aphelion).
          if (!std::isfinite(value) || (series == first && r == rows.front())) continue;
          series->append(rev, value);
          xr.add(rev);
          yr.add(value);
        }
      }
      for (QLineSeries* series : {lsq, first, varpi}) attach(rates, series, x, y);
      fitAxis(x, xr.lo, xr.hi);
      fitAxis(y, yr.lo, yr.hi);
    }
    addChart(rates, 0, 1);

    // Eccentricity and apsidal distances.
    QChart* shape = makeChart(QStringLiteral("Eccentricity and apsidal distances"));
    {
      QValueAxis* x = makeAxis(QStringLiteral("Revolutions"));
      QValueAxis* e = makeAxis(QStringLiteral("Eccentricity"));
      QValueAxis* d = makeAxis(QStringLiteral("Distance (million km)"));
      shape->addAxis(x, Qt::AlignBottom);
      shape->addAxis(e, Qt::AlignLeft);
      shape->addAxis(d, Qt::AlignRight);
      Range xr, er, dr;
      QLineSeries* ecc = line(QStringLiteral("eccentricity"), QColor(120, 0, 160));
      QLineSeries* aphelion = line(QStringLiteral("aphelion"), QColor(200, 100, 0), 1.5);
      QLineSeries* perihelion = line(QStringLiteral("perihelion"), QColor(0, 120, 180), 1.5);
      // An eccentricity that changes only in its last digits is shown as its change from the
      // first record, in a power of ten that makes the labels short.
      double e0 = std::numeric_limits<double>::quiet_NaN();
      Range all;
      for (const ApsidesRow* r : rows) {
        if (std::isfinite(r->eccentricity) && !std::isfinite(e0)) e0 = r->eccentricity;
        all.add(r->eccentricity);
      }
      double offset = 0, scale = 1;
      if (std::isfinite(e0) && all.hi - all.lo < 1e-4 * std::abs(e0)) {
        const int power =
            all.hi > all.lo ? static_cast<int>(std::floor(std::log10(all.hi - all.lo))) : -12;
        offset = e0;
        scale = std::pow(10.0, -power);
        e->setTitleText(QStringLiteral("e \u2212 e\u2080 (\u00d71e%1)").arg(power));
        ecc->setName(
            QStringLiteral("eccentricity e (e\u2080 = %1)").arg(QString::number(e0, 'g', 10)));
      }
      for (const ApsidesRow* r : rows) {
        const double rev = static_cast<double>(r->revolution);
        xr.add(rev);
        if (std::isfinite(r->eccentricity)) {
          const double shown = (r->eccentricity - offset) * scale;
          ecc->append(rev, shown);
          er.add(shown);
        }
        for (const auto& [series, km] :
             {std::pair{aphelion, r->aphelion}, std::pair{perihelion, r->perihelion}}) {
          if (!std::isfinite(km)) continue;
          series->append(rev, km / kKmPerMillionKm);
          dr.add(km / kKmPerMillionKm);
        }
      }
      attach(shape, ecc, x, e);
      attach(shape, aphelion, x, d);
      attach(shape, perihelion, x, d);
      fitAxis(x, xr.lo, xr.hi);
      fitAxis(e, er.lo, er.hi);
      fitAxis(d, dr.lo, dr.hi);
    }
    addChart(shape, 1, 0);

    // The longitude of perihelion.
    QChart* varpi =
        makeChart(QStringLiteral("Longitude of perihelion \u03d6: turn since the first record"));
    varpiFit =
        turnChart(varpi, t, varpiTurn, s.varpiRate, QStringLiteral("\u03d6"), QColor(0, 140, 0));
    addChart(varpi, 1, 1);
  }
};

}  // namespace

ChartPanel* makeApsidesPanel(const ApsidesChartInput& input, QWidget* parent) {
  return new ApsidesPanel(input, parent);
}

bool exportChart(ChartPanel& panel, const std::string& path, QSize size, std::string& error) {
  const QString file = QString::fromStdString(path);
  const bool svg = file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
      !isStreamOutput(path)) {
    error = "the file name " + path + " ends neither in .png nor in .svg";
    return false;
  }
  if (size.width() < 1 || size.height() < 1) {
    error = "the picture size must be at least 1 by 1 pixels";
    return false;
  }
  // Lay the panel out at the picture's size; an interactive panel gets its own size back.
  const QSize shown = panel.size();
  panel.resize(size);
  if (panel.layout()) panel.layout()->activate();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

  bool written = false;
  if (svg) {
    // Drawn into memory, then written through the one whole-file writer (a device or a FIFO at
    // the name is written in place, anything else replaced whole).
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);  // the screen's logical dpi: text keeps its size
    generator.setTitle(panel.title());
    generator.setDescription(QStringLiteral("Travek5 chart"));
    QPainter painter;
    std::string reason = "the picture could not be drawn";
    if (painter.begin(&generator)) {
      panel.render(&painter);
      written =
          painter.end() && replaceWholeFile(path, out.data().constData(),
                                            static_cast<size_t>(out.data().size()), 0666, reason);
    }
    if (!written)
      error = "cannot write " + (reason.rfind(path, 0) == 0 ? reason : path + ": " + reason);
  } else {
    // The same PNG writer as every other picture of the programs.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    panel.render(&painter);
    painter.end();
    std::string reason;
    written = writePngImage(image, path, reason);
    // The writer's reason names the file itself when it is about the file.
    if (!written)
      error = "cannot write " + (reason.rfind(path, 0) == 0 ? reason : path + ": " + reason);
  }
  panel.resize(shown);
  return written;
}

}  // namespace travek5::qt
