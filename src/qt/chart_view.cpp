// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/chart_view.h"

#include "platform/wholefile.h"
#include "qt/png_image.h"
#include "state/units.h"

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

// The least-squares line of the turn against time (the one line fit of the apsides), shown with
// the summary's rate and its batch-means error as the legend gives them.
FittedLine lineThrough(const std::vector<double>& t, const std::vector<double>& y,
                       const RateEstimate& fit) {
  FittedLine line;
  line.slope = fit.slope;
  line.standardError = fit.standardError;
  LineFit points;
  for (size_t k = 0; k < t.size() && k < y.size(); ++k) points.add(t[k], y[k]);
  const SlopeFit fitted = points.fit();
  if (!std::isfinite(fit.slope) || !std::isfinite(fitted.intercept)) return line;
  line.intercept = fitted.intercept;  // arcsec at time 0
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

// Turn against years with its least-squares line, grown record by record.
struct TurnChart {
  QValueAxis *x = nullptr, *y = nullptr;
  QScatterSeries* dots = nullptr;
  QLineSeries* lsq = nullptr;
  Range xr, yr;
  std::vector<double> t, turn;  // s and arcsec, every point so far (the line's mean)

  void build(QChart* chart, const QString& pointsName, const QColor& colour) {
    x = makeAxis(QStringLiteral("Time (years)"));
    y = makeAxis(QStringLiteral("Turn (arcsec)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    dots = points(pointsName, colour);
    attach(chart, dots, x, y);
    lsq = line(rateText(FittedLine{}), QColor(0, 0, 0), 1.5);
    attach(chart, lsq, x, y);
  }
  void add(double time, double value) {
    if (!std::isfinite(value)) return;
    t.push_back(time);
    turn.push_back(value);
    dots->append(time / kSecondsPerJulianYear, value);
    xr.add(time / kSecondsPerJulianYear);
    yr.add(value);
  }
  // The line of the rate over the points so far; the axes follow the points.
  FittedLine finish(const RateEstimate& fit) {
    const FittedLine fitted = lineThrough(t, turn, fit);
    lsq->setName(rateText(fitted));
    QList<QPointF> ends;
    if (fitted.valid && xr.lo <= xr.hi) {
      const double perYear = fitted.slope / (kSecondsPerJulianCentury / kSecondsPerJulianYear);
      for (double years : {xr.lo, xr.hi})
        ends << QPointF(years, fitted.intercept + perYear * years);
    }
    lsq->replace(ends);
    fitAxis(x, xr.lo, xr.hi);
    fitAxis(y, yr.lo, yr.hi);
    return fitted;
  }
};

QString signedDegrees(double v) { return number(v) + QStringLiteral("\u00b0"); }

}  // namespace

bool loadApsidesChart(Program& p, int body, ApsidesChartInput& input, std::string& error) {
  input = ApsidesChartInput{};
  input.subtest = p.subtest;
  input.body = body;
  Result<ApsidesLoad> loaded = loadApsides(p, body);
  error = loaded ? loaded.value().problem : loaded.message();
  if (!error.empty()) return false;
  input.table = std::move(loaded.value().table);
  input.run = std::move(loaded.value().parameters);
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

void ChartView::keepRanges() {
  for (auto& [axis, range] : ranges_) range = {axis->min(), axis->max()};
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
    // Both turns are unwrapped across 360 degrees; varpi is taken at the refined aphelion time
    // as the apsidal angle is.
    QChart* apsidal =
        makeChart(QStringLiteral("Apsidal turn since the first aphelion (Sun-frame node)"));
    apsidal_.build(apsidal, QStringLiteral("aphelia"), QColor(200, 0, 0));

    // Rates against revolutions.
    QChart* rates = makeChart(QStringLiteral("Turning rate against revolutions"));
    ratesX_ = makeAxis(QStringLiteral("Revolutions"));
    ratesY_ = makeAxis(QStringLiteral("Rate (arcsec/century)"));
    rates->addAxis(ratesX_, Qt::AlignBottom);
    rates->addAxis(ratesY_, Qt::AlignLeft);
    lsqRate_ = line(QStringLiteral("least squares"), QColor(200, 0, 0), 4);
    firstRate_ = line(QStringLiteral("since first aphelion"), QColor(0, 0, 128), 1.5);
    varpiRate_ = line(QStringLiteral("\u03d6, least squares"), QColor(0, 140, 0));
    for (QLineSeries* series : {lsqRate_, firstRate_, varpiRate_})
      attach(rates, series, ratesX_, ratesY_);

    // Eccentricity and apsidal distances.
    QChart* shape = makeChart(QStringLiteral("Eccentricity and apsidal distances"));
    shapeX_ = makeAxis(QStringLiteral("Revolutions"));
    eccAxis_ = makeAxis(QStringLiteral("Eccentricity"));
    distanceAxis_ = makeAxis(QStringLiteral("Distance (million km)"));
    shape->addAxis(shapeX_, Qt::AlignBottom);
    shape->addAxis(eccAxis_, Qt::AlignLeft);
    shape->addAxis(distanceAxis_, Qt::AlignRight);
    ecc_ = line(QStringLiteral("eccentricity"), QColor(120, 0, 160));
    aphelion_ = line(QStringLiteral("aphelion"), QColor(200, 100, 0), 1.5);
    perihelion_ = line(QStringLiteral("perihelion"), QColor(0, 120, 180), 1.5);
    attach(shape, ecc_, shapeX_, eccAxis_);
    attach(shape, aphelion_, shapeX_, distanceAxis_);
    attach(shape, perihelion_, shapeX_, distanceAxis_);

    // The longitude of perihelion.
    QChart* varpi =
        makeChart(QStringLiteral("Longitude of perihelion \u03d6: turn since the first record"));
    varpi_.build(varpi, QStringLiteral("\u03d6"), QColor(0, 140, 0));

    grow(input);
    addChart(apsidal, 0, 0);
    addChart(rates, 0, 1);
    addChart(shape, 1, 0);
    addChart(varpi, 1, 1);
  }

  // Appends the records of the input's last run that the panel does not show yet; false when
  // the input is another run or holds fewer of its records.
  bool grow(const ApsidesChartInput& input) {
    const std::vector<const ApsidesRow*> rows = lastRun(input.table);
    if (shown_ > 0 && (input.table.runs != run_ || rows.size() < shown_)) return false;
    run_ = input.table.runs;
    const ApsidesSummary& s = input.table.summary;
    setTitle(apsidesTitle(input));
    for (size_t k = shown_; k < rows.size(); ++k) {
      const ApsidesRow& r = *rows[k];
      apsidal_.add(r.aphelionTime, r.turn);
      varpi_.add(r.aphelionTime, r.varpiTurn);
      const double rev = static_cast<double>(r.revolution);
      const std::pair<QLineSeries*, double> values[] = {
          {lsqRate_, r.lsqRate}, {firstRate_, r.rateSinceFirst}, {varpiRate_, r.varpiLsqRate}};
      for (const auto& [series, value] : values) {
        // The first revolutions have no rate yet (NaN, or 0 at the first aphelion).
        if (!std::isfinite(value) || (series == firstRate_ && k == 0)) continue;
        series->append(rev, value);
        ratesXr_.add(rev);
        ratesYr_.add(value);
      }
      shapeXr_.add(rev);
      eccentricity_.push_back({rev, r.eccentricity});
      for (const auto& [series, km] :
           {std::pair{aphelion_, r.aphelion}, std::pair{perihelion_, r.perihelion}}) {
        if (!std::isfinite(km)) continue;
        series->append(rev, km / kKmPerMillionKm);
        distanceRange_.add(km / kKmPerMillionKm);
      }
    }
    shown_ = rows.size();
    apsidalFit = apsidal_.finish(s.rate);
    varpiFit = varpi_.finish(s.varpiRate);
    fitAxis(ratesX_, ratesXr_.lo, ratesXr_.hi);
    fitAxis(ratesY_, ratesYr_.lo, ratesYr_.hi);
    showEccentricity();
    fitAxis(shapeX_, shapeXr_.lo, shapeXr_.hi);
    fitAxis(distanceAxis_, distanceRange_.lo, distanceRange_.hi);
    for (ChartView* view : views()) view->keepRanges();
    return true;
  }

 private:
  // An eccentricity that changes only in its last digits is shown as its change from the
  // first record, in a power of ten that makes the labels short. The power can change as
  // records arrive, so this one series is drawn again from all its points.
  void showEccentricity() {
    double e0 = std::numeric_limits<double>::quiet_NaN();
    Range all;
    for (const auto& [rev, e] : eccentricity_) {
      if (std::isfinite(e) && !std::isfinite(e0)) e0 = e;
      all.add(e);
    }
    double offset = 0, scale = 1;
    eccAxis_->setTitleText(QStringLiteral("Eccentricity"));
    ecc_->setName(QStringLiteral("eccentricity"));
    if (std::isfinite(e0) && all.hi - all.lo < 1e-4 * std::abs(e0)) {
      const int power =
          all.hi > all.lo ? static_cast<int>(std::floor(std::log10(all.hi - all.lo))) : -12;
      offset = e0;
      scale = std::pow(10.0, -power);
      eccAxis_->setTitleText(QStringLiteral("e \u2212 e\u2080 (\u00d71e%1)").arg(power));
      ecc_->setName(
          QStringLiteral("eccentricity e (e\u2080 = %1)").arg(QString::number(e0, 'g', 10)));
    }
    QList<QPointF> shown;
    Range er;
    for (const auto& [rev, e] : eccentricity_) {
      if (!std::isfinite(e)) continue;
      shown << QPointF(rev, (e - offset) * scale);
      er.add((e - offset) * scale);
    }
    ecc_->replace(shown);
    fitAxis(eccAxis_, er.lo, er.hi);
  }

  size_t shown_ = 0;  // records of the last run in the series
  int run_ = 0;       // the run they belong to
  TurnChart apsidal_, varpi_;
  QValueAxis *ratesX_ = nullptr, *ratesY_ = nullptr;
  QLineSeries *lsqRate_ = nullptr, *firstRate_ = nullptr, *varpiRate_ = nullptr;
  Range ratesXr_, ratesYr_;
  QValueAxis *shapeX_ = nullptr, *eccAxis_ = nullptr, *distanceAxis_ = nullptr;
  QLineSeries *ecc_ = nullptr, *aphelion_ = nullptr, *perihelion_ = nullptr;
  Range shapeXr_, distanceRange_;
  std::vector<std::pair<double, double>> eccentricity_;  // revolution, e
};

}  // namespace

ChartPanel* makeApsidesPanel(const ApsidesChartInput& input, QWidget* parent) {
  return new ApsidesPanel(input, parent);
}

bool growApsidesPanel(ChartPanel& panel, const ApsidesChartInput& input) {
  auto* apsides = dynamic_cast<ApsidesPanel*>(&panel);
  return apsides && apsides->grow(input);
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
