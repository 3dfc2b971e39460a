// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <cmath>

#include "qt/desktop.h"
#include "qt/png_image.h"
#include "qt/sweep_page.h"
#include "qt/workbench.h"
#include "setup/setup.h"

namespace travek5::qt {

namespace {

// One scripted session. Clicks go through Desktop::click, exactly as a click on the widget.
class Session {
 public:
  explicit Session(const std::string& workDir) : p_(tk_) {
    tk_.scripted = true;
    p_.standardDirectory = workDir;
    desktop_ = std::make_unique<Desktop>(p_, tk_);
    desktop_->quitAction = [] {};
  }
  Program& p() { return p_; }
  Desktop& desktop() { return *desktop_; }
  void click(Control& c) { desktop_->click(c); }
  // A parameter-menu line answered with a value (the menu must be shown).
  void menuLine(int line, const std::string& answer) {
    tk_.answers.push_back(answer);
    click(p_.FormMenu.Text1(line + 1));
  }
  bool save(const Form& form, const QString& file) {
    std::string error;
    return writePngImage(desktop_->grabWindow(form), file.toStdString(), error);
  }
  // The window with the tooltip of one of its boxes, as hovering over the box shows it.
  bool saveWithTooltip(const Form& form, const Control& box, const QString& file);
  // The chart window of the current sub test with a title bar like the forms'.
  bool saveChart(const QString& file);
  bool saveWorkbench(const QString& page, const QString& sweepPage, const QString& help);
  const std::vector<std::string>& messages() const { return tk_.messages; }

 private:
  QtToolkit tk_;
  Program p_;
  std::unique_ptr<Desktop> desktop_;
};

bool Session::saveWithTooltip(const Form& form, const Control& box, const QString& file) {
  QWidget* widget = desktop_->widget(box);
  if (!widget) return false;
  QImage image = desktop_->grabWindow(form);
  QWidget* window = desktop_->window(form);
  const QPoint hover = widget->rect().center();
  QToolTip::showText(widget->mapToGlobal(hover), widget->toolTip(), widget);
  QApplication::processEvents();
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  if (!tip) return false;
  // The tooltip where it stands relative to the window, below the title bar grabWindow adds;
  // on a scaled screen (QT_SCALE_FACTOR) the picture holds `ratio` pixels per logical one.
  const double ratio = window->width() > 0 ? double(image.width()) / window->width() : 1.0;
  const auto scaled = [ratio](QPoint p) {
    return QPoint(static_cast<int>(std::lround(p.x() * ratio)),
                  static_cast<int>(std::lround(p.y() * ratio)));
  };
  const int bar = image.height() - static_cast<int>(std::lround(window->height() * ratio));
  QImage tipImage = tip->grab().toImage();
  tipImage.setDevicePixelRatio(1);
  QPoint at = scaled(window->mapFromGlobal(tip->pos())) + QPoint(0, bar);
  at.setX(std::clamp(at.x(), 0, std::max(0, image.width() - tipImage.width())));
  QPainter painter(&image);
  painter.drawImage(at, tipImage);
  // The pointer: a small arrow at the hovered spot.
  painter.translate(scaled(widget->mapTo(window, hover)) + QPoint(0, bar));
  painter.scale(ratio, ratio);
  const QPoint arrow[] = {QPoint(0, 0),  QPoint(0, 16), QPoint(4, 12), QPoint(7, 18),
                          QPoint(9, 17), QPoint(6, 11), QPoint(11, 11)};
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawPolygon(arrow, 7);
  painter.end();
  QToolTip::hideText();
  std::string error;
  return writePngImage(image, file.toStdString(), error);
}

// A top-level widget as drawn, with a plain title bar carrying its title on top, as the forms'
// pictures have.
bool saveWithTitleBar(QWidget* window, const QString& file) {
  QApplication::processEvents();
  const QImage content = window->grab().toImage();
  const int bar = static_cast<int>(std::lround(22 * content.devicePixelRatio()));
  QImage image(content.width(), content.height() + bar, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, image.width(), bar, QColor(0, 0, 128));
  QFont font = window->font();
  font.setBold(true);
  font.setPixelSize(bar * 6 / 11);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(bar / 4, 0, image.width() - bar / 4, bar),
                   Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
  QImage unscaled = content;
  unscaled.setDevicePixelRatio(1);
  painter.drawImage(0, bar, unscaled);
  painter.end();
  std::string error;
  return writePngImage(image, file.toStdString(), error);
}

bool Session::saveChart(const QString& file) {
  ChartWindow* chart = desktop_->chartWindow();
  return chart && saveWithTitleBar(chart, file);
}

// The workbench after a finite-c experiment of a drifting Mercury, and its help.
bool Session::saveWorkbench(const QString& page, const QString& sweepPage, const QString& help) {
  Workbench& w = desktop_->openWorkbench();
  w.quiet = true;
  // Wide enough for the legends of the four live charts side by side.
  w.resize(1600, 900);
  w.choosePreset(14);
  const struct {
    const char* option;
    const char* value;
  } values[] = {{"planet", "1"}, {"c", "300000"}, {"v", "10"},
                {"phi", "77.4"}, {"dt", "100"},   {"end", "20"}};
  for (const auto& v : values) w.typeValue(v.option, v.value);
  w.runExperiment();
  if (w.state() != ExperimentState::Finished) return false;
  bool ok = saveWithTitleBar(&w, page);
  // A sweep of c and the drift speed, 20 revolutions of Mercury each, against c = 0.
  SweepPage& s = *w.sweepPage();
  w.showPage(1);
  s.setSweepFolder(desktop_->program().dirname + "study/");
  s.setJobs(4);
  const struct {
    const char* option;
    const char* values;
  } lists[] = {{"v", "0,5,10"}, {"phi", "77.4"}, {"dt", "200"}, {"end", "20"}};
  for (const auto& l : lists) s.typeValues(l.option, l.values);
  // The speeds of gravity as the points table, the drift speeds as a list within each.
  s.addPointsColumn("c");
  for (const char* c : {"0", "300000"}) {
    s.addPoint();
    s.setPointValue(s.pointsTable()->rowCount() - 1, "c", c);
  }
  s.runHere();
  ok &= s.waitUntilDone(600000);
  s.setBaseline("c=0");
  s.collect();
  ok &= s.waitUntilDone(60000);
  s.setChartOption("v", "c");
  ok &= saveWithTitleBar(&w, sweepPage);
  w.showPage(0);
  w.showHelp(QStringLiteral("The model"));
  QApplication::processEvents();
  QWidget* dialog = w.findChild<QWidget*>(QStringLiteral("Help"));
  ok &= dialog && saveWithTitleBar(dialog, help);
  if (dialog) dialog->close();
  return ok;
}

}  // namespace

bool makeScreenshots(const std::string& outDir, std::string& error) {
  QTemporaryDir work;
  if (!work.isValid()) {
    error = "Cannot make a temporary working folder";
    return false;
  }
  const std::string workDir = QDir(work.path()).absolutePath().toStdString() + "/travek5/";
  if (!prepareWorkingDirectory(workDir, error) || !error.empty()) return false;
  const QDir out(QString::fromStdString(outDir));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    error = "Cannot create " + outDir;
    return false;
  }

  Session s(workDir);
  Program& p = s.p();
  bool ok = true;
  s.desktop().start();

  // Parameter menu: a few revolutions of Mercury with a refresh every 100 steps.
  s.click(p.FormControl.Text1(1));
  s.menuLine(10, "5");
  s.menuLine(8, "100");
  ok &= s.save(p.FormMenu, out.filePath("menu-form.png"));
  s.click(p.FormMenu.Text1(1));  // line 0: back to the main menu

  // Main menu with test 3 chosen.
  s.click(p.FormControl.Text1(4));
  ok &= s.save(p.FormControl, out.filePath("control-form.png"));

  // The run, until its end condition.
  s.click(p.FormControl.CommandStart);
  ok &= s.save(p.FormDisplay, out.filePath("display-form.png"));
  ok &= s.saveWithTooltip(p.FormDisplay, p.FormDisplay.Thoek23[0],
                          out.filePath("display-tooltip.png"));
  s.click(p.FormDisplay.StopCommand);  // the run ended by itself: Exit, back to the main menu

  // A stored command for sub test 7 (Sun and Mercury), with a far lower speed of gravity so
  // that the turning of the aphelion shows at once, executed for 500 revolutions.
  s.click(p.FormControl.Text1(1));
  s.menuLine(12, "7");
  s.click(p.FormMenu.Text1(1));
  s.click(p.FormControl.Text1(10));  // 9 Command creation
  s.click(p.FormControl.Text1(1));
  s.menuLine(3, "100");
  s.menuLine(4, "500");
  s.menuLine(10, "500");  // rewrites the command file with all three changes
  s.click(p.FormMenu.Text1(1));
  s.click(p.FormControl.Text1(12));  // 11 Command execution
  s.click(p.FormControl.CommandStart);
  s.desktop().openChart(p.subtest, 1);  // the display form's Chart button
  ok &= s.saveChart(out.filePath("chart-view.png"));
  s.click(p.FormDisplay.StopCommand);  // Exit

  // Figure menu with figure 7 chosen, then the figure.
  s.click(p.FormControl.Text1(9));  // 8 Figure Selection Menu
  s.click(p.FormFigure.Text1(8));   // 7  Mercury as function of t
  ok &= s.save(p.FormFigure, out.filePath("figure-form.png"));
  s.click(p.FormFigure.CommandStart);
  ok &= s.save(p.FormDisplay, out.filePath("figure-view.png"));

  s.click(p.FormDisplay.StopCommand);  // Stop F: back to the figure menu
  s.click(p.FormFigure.CommandReturn);
  ok &= s.saveWorkbench(out.filePath("workbench-experiment.png"),
                        out.filePath("workbench-sweep.png"), out.filePath("workbench-help.png"));

  if (!ok) error = "Cannot write the screenshots into " + outDir;
  for (const std::string& m : s.messages())
    if (m.rfind("Run-time error", 0) == 0) {
      error = m;
      ok = false;
    }
  return ok;
}

}  // namespace travek5::qt
