#include "qt/chart_view.h"

#include "qt/png_image.h"

#include <QApplication>
#include <QAreaSeries>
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
#include <QSaveFile>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <tuple>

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

// An axis from lo to hi with its margins and ticks: the span, and twice it, must be numbers.
bool drawableSpan(double lo, double hi) {
  return !(lo <= hi) || std::isfinite((hi - lo) * 2);  // no values at all: the standard axis
}

std::string plainNumber(double v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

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

// Round markers at many points: a line series that draws no line, only an image at each point
// (a scatter series makes an item of its own for every point, which does not scale to the
// points of a large sweep).
QLineSeries* markers(const QString& name, const QColor& colour, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(130), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
  }
  auto* series = new QLineSeries;
  series->setName(name);
  QPen none(colour);  // the legend takes the pen's colour
  none.setStyle(Qt::NoPen);
  series->setPen(none);
  series->setLightMarker(image);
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

// --- sweep summary --------------------------------------------------------------------------

namespace {

std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char ch = line[k];
    if (quoted) {
      if (ch == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        field += '"';
        ++k;
      } else if (ch == '"') {
        quoted = false;
      } else {
        field += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.push_back(field);
      field.clear();
    } else if (ch != '\r') {
      field += ch;
    }
  }
  fields.push_back(field);
  for (std::string& f : fields) {
    while (!f.empty() && f.front() == ' ') f.erase(f.begin());
    while (!f.empty() && f.back() == ' ') f.pop_back();
  }
  return fields;
}

// The whole field as a number, NaN when it is empty or not a number.
double fieldNumber(const std::vector<std::string>& fields, int column) {
  if (column < 0 || column >= static_cast<int>(fields.size()))
    return std::numeric_limits<double>::quiet_NaN();
  const std::string& text = fields[static_cast<size_t>(column)];
  if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  if (in.fail() || !in.eof()) return std::numeric_limits<double>::quiet_NaN();
  return v;
}

}  // namespace

bool readSweepSummary(const std::string& path, const std::string& option, SweepChartInput& input,
                      std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string header;
  if (!std::getline(in, header)) {
    error = path + " is empty";
    return false;
  }
  if (header.size() >= 3 && header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
  const std::vector<std::string> names = splitCsv(header);
  auto column = [&](const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  };
  const int status = column("status");
  const int x = column(option), rate = column("rate_arcsec_per_century"),
            rateError = column("rate_stderr_arcsec_per_century"),
            varpi = column("varpi_rate_arcsec_per_century"),
            varpiError = column("varpi_rate_stderr_arcsec_per_century");
  if (x < 0) {
    error = path + " has no column named " + option;
    return false;
  }
  if (rate < 0) {
    error = path + " has no column named rate_arcsec_per_century";
    return false;
  }
  input = SweepChartInput{};
  input.option = option;
  std::string line;
  int rows = 1;  // the line number in the file
  while (std::getline(in, line)) {
    ++rows;
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> fields = splitCsv(line);
    // Only finished points: a stopped or running one has the rate of part of its run.
    if (status >= 0 && (status >= static_cast<int>(fields.size()) ||
                        fields[static_cast<size_t>(status)] != "done")) {
      ++input.leftOut;
      continue;
    }
    SweepPoint point;
    point.x = fieldNumber(fields, x);
    point.rate = fieldNumber(fields, rate);
    if (!std::isfinite(point.x) || !std::isfinite(point.rate)) {
      ++input.leftOut;
      continue;
    }
    point.rateError = fieldNumber(fields, rateError);
    point.varpiRate = fieldNumber(fields, varpi);
    point.varpiError = fieldNumber(fields, varpiError);
    // An error bar must end at numbers an axis can show (1e308 +- 1e308 does not).
    for (const auto& [value, spread, name] :
         {std::tuple{point.rate, point.rateError, "rate"},
          std::tuple{point.varpiRate, point.varpiError, "varpi rate"}}) {
      if (std::isfinite(value) && std::isfinite(spread) &&
          !(std::isfinite(value - spread) && std::isfinite(value + spread))) {
        error = path + ", row " + std::to_string(rows) + ": the " + name + " " +
                plainNumber(value) + " with its standard error " + plainNumber(spread) +
                " cannot be drawn (its error bar ends beyond the largest number)";
        return false;
      }
    }
    input.points.push_back(point);
  }
  if (input.points.empty()) {
    error = path + " holds no finished point with a number for " + option + " and a rate";
    return false;
  }
  std::sort(input.points.begin(), input.points.end(),
            [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; });
  // Each axis spans its values with a margin and ticks: the span must stay a number.
  Range xs, ys;
  for (const SweepPoint& point : input.points) {
    xs.add(point.x);
    for (const auto& [value, spread] :
         {std::pair{point.rate, point.rateError}, std::pair{point.varpiRate, point.varpiError}}) {
      ys.add(value);
      if (std::isfinite(spread)) {
        ys.add(value - spread);
        ys.add(value + spread);
      }
    }
  }
  for (const auto& [range, name] : {std::pair{xs, option}, std::pair{ys, std::string("rate")}}) {
    if (!drawableSpan(range.lo, range.hi)) {
      error = path + ": the values of " + name + " (from " + plainNumber(range.lo) + " to " +
              plainNumber(range.hi) + ") span more than a chart axis can show";
      return false;
    }
  }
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
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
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

// Error bars of one colour as one series: a QAreaSeries filled without an outline. Its upper
// line runs round each rectangle of the bars from the rectangle's lower left corner back to it
// and then on to the next rectangle's; its lower line joins those corners alone. A way back
// over a line encloses nothing, so only the rectangles are filled. The rectangles lie on the
// pixels of the plot area: a stem 1 pixel wide, caps 9 pixels wide and 1 high. Where bars
// meet, their rectangles are merged first, since the filling counts overlaps in pairs (two
// bars over one another would cancel). The outline is built again whenever the plot area or
// an axis range changes; its cost and size grow linearly with the bars, and the rectangles
// are at most as many as the plot area's pixels.
class ErrorBarSeries : public QObject {
 public:
  struct Bar {
    double x, lo, hi;
  };

  ErrorBarSeries(QChart* chart, QValueAxis* x, QValueAxis* y, const QColor& colour,
                 std::vector<Bar> bars)
      : QObject(chart), chart_(chart), x_(x), y_(y), bars_(std::move(bars)) {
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
    connect(x, &QValueAxis::rangeChanged, this, [this] { rebuild(); });
    connect(y, &QValueAxis::rangeChanged, this, [this] { rebuild(); });
  }

 private:
  static constexpr int kCapHalfWidth = 4;  // pixels either side of the stem

  // A rectangle of pixels: columns [c0, c1), rows [r0, r1), row 0 at the bottom.
  struct Pixels {
    int c0, c1, r0, r1;
  };
  // The pixels of the plot area in the axes' values: column c from x0 + c dx, row r from
  // y0 + r dy.
  struct Grid {
    double x0, y0, dx, dy;
    int columns, rows;
  };

  void rebuild() {
    if (rebuilding_ || !area_) return;
    rebuilding_ = true;
    const double x0 = x_->min(), x1 = x_->max(), y0 = y_->min(), y1 = y_->max();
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
      const std::vector<Pixels> rectangles = mergedRectangles(grid);
      // Each rectangle from its lower left corner round and back to it, then on to the next
      // one's; the lower line goes back over those corners.
      outline.reserve(static_cast<qsizetype>(rectangles.size()) * 5);
      spine.reserve(static_cast<qsizetype>(rectangles.size()));
      for (const Pixels& r : rectangles) {
        const double left = grid.x0 + r.c0 * dx, right = grid.x0 + r.c1 * dx;
        const double bottom = grid.y0 + r.r0 * dy, top = grid.y0 + r.r1 * dy;
        outline << QPointF(left, bottom) << QPointF(right, bottom) << QPointF(right, top)
                << QPointF(left, top) << QPointF(left, bottom);
        spine << QPointF(left, bottom);
      }
    }
    upper_->replace(outline);
    lower_->replace(spine);
    // The axes keep the range they were given, whatever the new points span.
    if (x_->min() != x0 || x_->max() != x1) x_->setRange(x0, x1);
    if (y_->min() != y0 || y_->max() != y1) y_->setRange(y0, y1);
    rebuilding_ = false;
  }

  // The bars as pixel rectangles, merged where they meet: first within each column (sorted,
  // touching or overlapping runs of rows joined), then runs of columns with the same rows.
  std::vector<Pixels> mergedRectangles(const Grid& grid) const {
    const double x0 = grid.x0, y0 = grid.y0, dx = grid.dx, dy = grid.dy;
    const int columns = grid.columns, rows = grid.rows;
    // Rows are kept within a band round the plot, so that every number stays small.
    auto row = [&](double v) {
      const double r = std::floor((v - y0) / dy);
      return static_cast<int>(std::clamp(r, -2.0, rows + 2.0));
    };
    std::vector<Pixels> pieces;  // one column each
    pieces.reserve(bars_.size() * 3);
    for (const Bar& bar : bars_) {
      const double px = std::floor((bar.x - x0) / dx);
      if (!(px >= -kCapHalfWidth - 1 && px <= columns + kCapHalfWidth)) continue;
      const int c = static_cast<int>(px);
      const int lo = row(bar.lo), hi = std::max(row(bar.hi), lo) + 1;
      if (c >= 0 && c < columns) pieces.push_back({c, c + 1, lo, hi});
      for (int cap : {lo, hi - 1})
        pieces.push_back({std::max(c - kCapHalfWidth, 0), std::min(c + kCapHalfWidth + 1, columns),
                          cap, cap + 1});
    }
    // The caps span columns: one piece per column.
    std::vector<Pixels> cells;
    cells.reserve(pieces.size() * 2);
    for (const Pixels& p : pieces)
      for (int c = p.c0; c < p.c1; ++c) cells.push_back({c, c + 1, p.r0, p.r1});
    pieces.clear();
    pieces.shrink_to_fit();
    std::sort(cells.begin(), cells.end(), [](const Pixels& a, const Pixels& b) {
      return a.c0 != b.c0 ? a.c0 < b.c0 : a.r0 < b.r0;
    });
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
    std::sort(done.begin(), done.end(), [](const Pixels& a, const Pixels& b) {
      return a.c0 != b.c0 ? a.c0 < b.c0 : a.r0 < b.r0;
    });
    return done;
  }

  QChart* chart_;
  QValueAxis *x_, *y_;
  std::vector<Bar> bars_;
  QLineSeries *upper_ = nullptr, *lower_ = nullptr;
  QAreaSeries* area_ = nullptr;
  bool rebuilding_ = false;
};

class SweepPanel : public ChartPanel {
 public:
  SweepPanel(const SweepChartInput& input, QWidget* parent) : ChartPanel(parent) {
    setObjectName(QStringLiteral("SweepChart"));
    // The sweep's own folder name, without the path to it.
    QString folder = QString::fromStdString(input.folder);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    folder = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    setTitle(QStringLiteral("Sweep %1, %2 points: fitted turning rates against %3")
                 .arg(folder)
                 .arg(input.points.size())
                 .arg(QString::fromStdString(input.option)));
    QChart* chart = makeChart(QStringLiteral("Rate with its standard error against %1")
                                  .arg(QString::fromStdString(input.option)));
    QValueAxis* x = makeAxis(QString::fromStdString(optionAxisTitle(input.option)));
    QValueAxis* y = makeAxis(QStringLiteral("Rate (arcsec/century)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    Range xr, yr;
    // The apsidal angle's marker is larger, so that it shows round varpi's when they agree.
    QLineSeries* apsidal =
        markers(QStringLiteral("apsidal angle (Sun-frame node)"), QColor(200, 0, 0), 13);
    QLineSeries* varpi = markers(QStringLiteral("\u03d6"), QColor(0, 140, 0), 6);
    // The error bars: one series per colour, whatever the number of points.
    std::vector<ErrorBarSeries::Bar> apsidalBars, varpiBars;
    auto bar = [&](std::vector<ErrorBarSeries::Bar>& bars, double px, double value, double error) {
      if (!std::isfinite(error) || error <= 0) return;
      bars.push_back({px, value - error, value + error});
      yr.add(value - error);
      yr.add(value + error);
    };
    for (const SweepPoint& point : input.points) {
      apsidal->append(point.x, point.rate);
      xr.add(point.x);
      yr.add(point.rate);
      bar(apsidalBars, point.x, point.rate, point.rateError);
      if (std::isfinite(point.varpiRate)) {
        varpi->append(point.x, point.varpiRate);
        yr.add(point.varpiRate);
        bar(varpiBars, point.x, point.varpiRate, point.varpiError);
      }
    }
    new ErrorBarSeries(chart, x, y, QColor(200, 0, 0), std::move(apsidalBars));
    new ErrorBarSeries(chart, x, y, QColor(0, 140, 0), std::move(varpiBars));
    attach(chart, apsidal, x, y);
    if (varpi->count() > 0) {
      attach(chart, varpi, x, y);
    } else {
      delete varpi;
      varpi = nullptr;
    }
    // The error bars carry no legend entry of their own; the markers' entries are round.
    for (QLegendMarker* marker : chart->legend()->markers())
      if (marker->label().isEmpty()) marker->setVisible(false);
    for (QLineSeries* series : {apsidal, varpi})
      if (series)
        for (QLegendMarker* marker : chart->legend()->markers(series))
          marker->setShape(QLegend::MarkerShapeCircle);
    fitAxis(x, xr.lo, xr.hi, 0.04);
    fitAxis(y, yr.lo, yr.hi, 0.04);
    addChart(chart, 0, 0);
  }

 private:
  static std::string optionAxisTitle(const std::string& option) {
    static const std::pair<const char*, const char*> kUnits[] = {
        {"c", "c: speed of gravity (km/s)"},
        {"dt", "dt: time step (s)"},
        {"ecc", "ecc: eccentricity"},
        {"v", "v: drift speed (km/s)"},
        {"phi", "phi: drift direction (degrees)"},
        {"end", "end: revolutions"},
        {"test", "test"},
        {"planet", "planet (body number)"}};
    for (const auto& [name, title] : kUnits)
      if (option == name) return title;
    return option;
  }
};

}  // namespace

ChartPanel* makeApsidesPanel(const ApsidesChartInput& input, QWidget* parent) {
  return new ApsidesPanel(input, parent);
}

ChartPanel* makeSweepPanel(const SweepChartInput& input, QWidget* parent) {
  return new SweepPanel(input, parent);
}

bool exportChart(ChartPanel& panel, const std::string& path, QSize size, std::string& error) {
  const QString file = QString::fromStdString(path);
  const bool svg = file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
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
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
      error = "cannot write " + path + ": " + out.errorString().toStdString();
      panel.resize(shown);
      return false;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);  // the screen's logical dpi: text keeps its size
    generator.setTitle(panel.title());
    generator.setDescription(QStringLiteral("Travek5 chart"));
    QPainter painter;
    if (painter.begin(&generator)) {
      panel.render(&painter);
      written = painter.end() && out.commit();
    }
    if (!written)
      error =
          "cannot write " + path +
          (out.errorString().isEmpty() ? std::string() : ": " + out.errorString().toStdString());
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
