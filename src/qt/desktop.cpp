// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/desktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "figures/figures.h"
#include "figures/png_writer.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "ui/box_help.h"
#include "ui/ui.h"

namespace travek5::qt {

namespace {

// Pixels per 15 twips: 1 at 96 dpi, more on high-dpi screens whose logical dpi is raised.
double screenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1.0;
  return std::max(1.0, screen->logicalDotsPerInch() / 96.0);
}

std::string trimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Position and size (twips) of the desktop's own "Save PNG" button on the display form: below
// the Stop button, clear of both picture boxes in every view.
constexpr int kSaveLeft = 9960, kSaveTop = 2880, kSaveWidth = 855, kSaveHeight = 495;
// The Chart buttons: on the display form between Start and Stop (Start is hidden in the run and
// figure views, where the button shows), on the figure menu below Return.
constexpr int kDisplayChartTop = 1620;
constexpr int kFigureChartLeft = 3600, kFigureChartTop = 4200, kFigureChartWidth = 1095;

}  // namespace

Desktop::Desktop(Program& p, QtToolkit& toolkit) : p_(p), tk_(toolkit) {
  const double scale = screenScale();
  control_ = std::make_unique<FormView>(p.FormControl, scale);
  menu_ = std::make_unique<FormView>(p.FormMenu, scale);
  display_ = std::make_unique<FormView>(p.FormDisplay, scale);
  figure_ = std::make_unique<FormView>(p.FormFigure, scale);
  for (FormView* v : {control_.get(), menu_.get(), display_.get(), figure_.get()}) {
    v->onClick = [this](Control& c) { click(c); };
    v->onEdit = [this](TextBox& box, const std::string& text) { edited(box, text); };
    Form& form = v->form();
    v->onClose = [this, &form] { return closeRequested(form); };
  }
  // Menu lines are clicked, not typed into.
  control_->setClickableTextBoxes("Text1");
  menu_->setClickableTextBoxes("Text1");
  figure_->setClickableTextBoxes("Text1");

  saveButton_ = new QPushButton(QStringLiteral("Save PNG"), display_.get());
  saveButton_->setObjectName(QStringLiteral("SavePicture"));
  saveButton_->setToolTip(QStringLiteral("Save the plot as a PNG file in the working directory"));
  saveButton_->setGeometry(display_->px(kSaveLeft), display_->px(kSaveTop),
                           display_->px(kSaveWidth), display_->px(kSaveHeight));
  QObject::connect(saveButton_, &QPushButton::clicked, saveButton_, [this] {
    if (!finished_) call([this] { savePicture(); });
  });
  for (const PictureBox* picture : {&p.FormDisplay.Picture1, &p.FormDisplay.Picture2}) {
    PictureView* view = display_->pictureFor(*picture);
    if (!view) continue;
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* action = new QAction(QStringLiteral("Save picture as PNG"), view);
    QObject::connect(action, &QAction::triggered, view, [this, picture] {
      if (!finished_) call([this, picture] { savePicture(*picture); });
    });
    view->addAction(action);
    if (picture == &p.FormDisplay.Picture1) {
      auto* clear = new QAction(QStringLiteral("Clear picture"), view);
      clear->setObjectName(QStringLiteral("ClearPicture"));
      QObject::connect(clear, &QAction::triggered, view, [this] {
        if (!finished_) clearOrbitPicture();
      });
      view->addAction(clear);
    }
  }
  displayChartButton_ = new QPushButton(QStringLiteral("Chart"), display_.get());
  displayChartButton_->setObjectName(QStringLiteral("Chart"));
  displayChartButton_->setToolTip(QStringLiteral(
      "Charts of the sub test's stored results: the apsidal turn with its fitted rate, rates, "
      "eccentricity, apsidal distances and the longitude of perihelion"));
  displayChartButton_->setGeometry(display_->px(kSaveLeft), display_->px(kDisplayChartTop),
                                   display_->px(kSaveWidth), display_->px(kSaveHeight));
  displayChartButton_->setVisible(false);
  figureChartButton_ = new QPushButton(QStringLiteral("Chart"), figure_.get());
  figureChartButton_->setObjectName(QStringLiteral("Chart"));
  figureChartButton_->setToolTip(displayChartButton_->toolTip());
  figureChartButton_->setGeometry(figure_->px(kFigureChartLeft), figure_->px(kFigureChartTop),
                                  figure_->px(kFigureChartWidth), figure_->px(kSaveHeight));
  for (QPushButton* button : {displayChartButton_, figureChartButton_})
    QObject::connect(button, &QPushButton::clicked, button, [this, button] {
      const bool besideFigures =
          button == figureChartButton_ || displayUse(p_.FormDisplay) == DisplayUse::Figure;
      if (!finished_ && depth_ == 0)
        call([this, besideFigures] { openChart(chartSubtest(besideFigures), chartBody()); });
    });
  buildMenuBar();
  display_->enableStatusLine();
  display_->helpFor = [this](const Control& c) { return boxHelp(p_, p_.FormDisplay, c); };
  menu_->helpFor = [this](const Control& c) { return boxHelp(p_, p_.FormMenu, c); };
  control_->helpFor = [this](const Control& c) { return boxHelp(p_, p_.FormControl, c); };
  figure_->helpFor = [this](const Control& c) { return boxHelp(p_, p_.FormFigure, c); };
  for (FormView* v : {menu_.get(), control_.get(), figure_.get()}) v->refreshHelp();
  refreshHelp();
  tk_.attach(this);
}

Desktop::~Desktop() { tk_.attach(nullptr); }

void Desktop::start() {
  call([this] {
    ControlFormLoad(p_);
    MenuFormLoad(p_);
  });
}

void Desktop::buildMenuBar() {
  // On the main menu, above its controls; the other forms keep only the shortcut.
  menuBar_ = new QMenuBar;
  menuBar_->setObjectName(QStringLiteral("MainMenuBar"));
  const QKeySequence workbenchKey(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
  QMenu* experiment = menuBar_->addMenu(QStringLiteral("&Experiment"));
  QAction* open = experiment->addAction(QStringLiteral("Open the &workbench"));
  open->setShortcut(workbenchKey);
  QObject::connect(open, &QAction::triggered, menuBar_, [this] {
    if (!finished_) openWorkbench();
  });
  QMenu* sweep = menuBar_->addMenu(QStringLiteral("&Sweep"));
  QAction* sweeps = sweep->addAction(QStringLiteral("Open the &sweep page"));
  QObject::connect(sweeps, &QAction::triggered, menuBar_, [this] {
    if (!finished_) openWorkbench().showPage(1);
  });
  QMenu* charts = menuBar_->addMenu(QStringLiteral("&Charts"));
  QAction* chart = charts->addAction(QStringLiteral("Chart of the current &sub test"));
  QObject::connect(chart, &QAction::triggered, menuBar_, [this] {
    if (!finished_ && depth_ == 0) call([this] { openChart(p_.subtest, 1); });
  });
  QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
  const struct {
    const char* text;
    const char* section;
  } sections[] = {{"The &model", "The model"}, {"A &first experiment", "A first experiment"}};
  for (const auto& h : sections) {
    QAction* action = help->addAction(QString::fromUtf8(h.text));
    const QString section = QString::fromUtf8(h.section);
    QObject::connect(action, &QAction::triggered, menuBar_,
                     [this, section] { openWorkbench().showHelp(section); });
  }
  QAction* about = help->addAction(QStringLiteral("&About Travek5"));
  QObject::connect(about, &QAction::triggered, menuBar_, [this] { openWorkbench().showAbout(); });
  control_->setMenuBar(menuBar_);
  // The shortcut on the other forms as well.
  for (FormView* v : {menu_.get(), display_.get(), figure_.get()}) {
    auto* action = new QAction(v);
    action->setShortcut(workbenchKey);
    QObject::connect(action, &QAction::triggered, v, [this] {
      if (!finished_) openWorkbench();
    });
    v->addAction(action);
  }
}

Workbench& Desktop::openWorkbench() {
  if (!workbench_) {
    const int database = p_.FormControl.CommandDB.caption() == "DataBase 0" ? 0 : 1;
    workbench_ =
        std::make_unique<Workbench>(p_.standardDirectory, trimmedRight(p_.dirname), database);
    workbench_->quiet = tk_.scripted;
    // One run at a time: the old forms wait while the workbench runs, and the other way round.
    workbench_->onRunning = [this](bool running) {
      for (FormView* v : {control_.get(), menu_.get(), display_.get(), figure_.get()})
        v->setEnabled(!running);
    };
    workbench_->busyElsewhere = [this] { return depth_ > 0; };
  }
  workbench_->show();
  static const bool windowed = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
  if (windowed) {
    workbench_->raise();
    workbench_->activateWindow();
  }
  return *workbench_;
}

int Desktop::database() const { return p_.FormControl.CommandDB.caption() == "DataBase 0" ? 0 : 1; }

void Desktop::refreshHelp() {
  const FormDisplayModel& d = p_.FormDisplay;
  const std::string key = std::to_string(static_cast<int>(displayUse(d))) + d.StopCommand.caption();
  if (key == helpKey_) return;
  helpKey_ = key;
  display_->refreshHelp();
}

bool Desktop::inRunView() const {
  const FormDisplayModel& d = p_.FormDisplay;
  return d.visible() && d.Picture1.visible() && !d.StartCommand.visible() &&
         displayUse(d) == DisplayUse::Run;
}

void Desktop::runBegins() {
  runActive_ = true;
  display_->setStatus("Running");
}

void Desktop::runEnded() {
  runActive_ = false;
  if (!inRunView()) return;
  FormDisplayModel& d = p_.FormDisplay;
  if (p_.runErrorNumber != 0) {
    display_->setStatus(failedText(p_));
    return;
  }
  const bool stoppedByUser = d.Tstop.text() == "1";
  display_->setStatus(finishedText(p_, stoppedByUser));
  // A run that ended by itself: the Stop button turns into Exit, as a click on Stop does.
  if (!stoppedByUser && d.StopCommand.caption() == "Stop") DisplayStopCommandClick(p_);
}

const std::string& Desktop::status() const { return display_->status(); }

void Desktop::clearOrbitPicture() {
  p_.FormDisplay.Picture1.clear();
  if (PictureView* view = display_->pictureFor(p_.FormDisplay.Picture1)) view->refreshNow();
}

int Desktop::chartBody() const {
  const std::optional<int> k = bodyIndex(Val(p_.FormFigure.Text3.text()));
  return k && *k >= 1 ? *k : 1;
}

int Desktop::chartSubtest(bool besideFigures) const {
  if (besideFigures) {
    const std::optional<Integer> figure = wholeNumberOf(p_.FormFigure.Text2.text());
    if (figure && *figure >= kFirstFigure && *figure <= kLastFigure) return *figure;
  }
  return p_.subtest;
}

void Desktop::openChart(int subtest, int body) {
  ApsidesChartInput input;
  std::string error;
  if (!loadSubtestChart(p_.standardDirectory, p_.dirname, database(), subtest, body, input,
                        error)) {
    tk_.message("No chart of sub test " + std::to_string(subtest) + ": " + error +
                ". Runs write revolution records when the save condition (menu line 9) is above 0, "
                "and command execution always does.");
    return;
  }
  chart_ = std::make_unique<ChartWindow>(input, trimmedRight(p_.dirname),
                                         [this](const std::string& text) { tk_.message(text); });
  chart_->show();
  static const bool windowed = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
  if (windowed) {
    chart_->raise();
    chart_->activateWindow();
  }
}

void Desktop::sync() {
  FormView* views[4] = {control_.get(), menu_.get(), display_.get(), figure_.get()};
  for (FormView* v : views) v->syncControls();
  refreshHelp();
  if (runActive_ && depth_ > 0 && inRunView()) {
    display_->setStatus(runningText(p_));
  } else if (!runActive_ && p_.FormDisplay.visible() &&
             displayUse(p_.FormDisplay) != DisplayUse::Run) {
    display_->setStatus(std::string());  // the results and figure views say nothing of a run
  }
  const FormDisplayModel& d = p_.FormDisplay;
  const bool picture = d.Picture1.visible() || d.Picture2.visible();
  if (saveButton_->isVisibleTo(display_.get()) != picture) saveButton_->setVisible(picture);
  // After a run, or beside a figure: the sub test's charts.
  const DisplayUse use = displayUse(d);
  const bool chartable =
      depth_ == 0 && ((use == DisplayUse::Figure && d.Picture2.visible()) ||
                      (use == DisplayUse::Run && d.Picture1.visible() &&
                       QFileInfo::exists(QString::fromStdString(trimmedPath(p_.oupath)))));
  if (displayChartButton_->isVisibleTo(display_.get()) != chartable)
    displayChartButton_->setVisible(chartable);
  if (finished_) return;
  // Hide first, so that the window shown last ends on top.
  for (FormView* v : views) v->syncVisibility(false);
  for (FormView* v : views) v->syncVisibility(true);
}

void Desktop::yieldBegins() {
  if (depth_ > 0) {
    if (!holding_) {
      holding_ = true;
      setOthersEnabled(false);
    }
    // A quit asked for during a run: keep the stop request up until the run has seen it.
    if (quitPending_) requestStop();
  }
  sync();
}

void Desktop::setOthersEnabled(bool enabled) {
  control_->setEnabled(enabled);
  menu_->setEnabled(enabled);
  figure_->setEnabled(enabled);
}

void Desktop::report(const std::string& text) {
  if (runActive_ && depth_ == 1) {
    runActive_ = false;
    display_->setStatus("Run failed: " + text);
  }
  if (depth_ == 1) {
    // The handler was cut short: close what it left open, as the end of a run does.
    try {
      p_.files.closeAll();
    } catch (const std::exception&) {
    }
    p_.recno = 0;
  }
  tk_.message(text);
}

void Desktop::call(const std::function<void()>& handler) {
  ++depth_;
  try {
    handler();
  } catch (const RuntimeError& error) {
    report(runtimeErrorMessage(error));
  } catch (const std::exception& error) {
    report(std::string("Run-time error: ") + error.what());
  } catch (...) {
    report("Run-time error: unexpected failure");
  }
  --depth_;
  if (depth_ > 0) {
    sync();
    return;
  }
  if (holding_) {
    holding_ = false;
    setOthersEnabled(true);
  }
  sync();
  if (quitPending_) {
    deferred_ = nullptr;
    if (!finished_) finishQuit();
    return;
  }
  if (deferred_) {
    const std::function<void()> next = std::move(deferred_);
    deferred_ = nullptr;
    call(next);
  }
}

std::function<void()> Desktop::handlerFor(Form& form, Control& control) {
  Program& p = p_;
  const int i = control.index();
  const bool line = control.kind() == ControlKind::TextBox && control.name() == "Text1";
  if (&form == &p.FormControl) {
    if (line) return [&p, i] { ControlText1Click(p, i); };
    if (&control == &p.FormControl.CommandStart)
      return [this, &p] {
        runBegins();
        ControlCommandStartClick(p);
        runEnded();
      };
    if (&control == &p.FormControl.CommandStop) return [&p] { ControlCommandStopClick(p); };
    if (&control == &p.FormControl.CommandDB) return [&p] { ControlCommandDBClick(p); };
  } else if (&form == &p.FormMenu) {
    if (line) return [&p, i] { MenuText1Click(p, i); };
    if (&control == &p.FormMenu.CommandTest) return [&p] { MenuCommandTestClick(p); };
  } else if (&form == &p.FormDisplay) {
    if (&control == &p.FormDisplay.StartCommand) return [&p] { DisplayStartCommandClick(p); };
    if (&control == &p.FormDisplay.StopCommand) return [&p] { DisplayStopCommandClick(p); };
    if (&control == &p.FormDisplay.MultiplyCommand) return [&p] { DisplayMultiplyCommandClick(p); };
  } else if (&form == &p.FormFigure) {
    if (line) return [&p, i] { FigureText1Click(p, i); };
    if (&control == &p.FormFigure.CommandStart) return [&p] { FigureCommandStartClick(p); };
    if (&control == &p.FormFigure.CommandReturn) return [&p] { FigureCommandReturnClick(p); };
  }
  return {};
}

void Desktop::click(Control& control) {
  if (finished_) return;
  Form* form = nullptr;
  for (FormView* v : {control_.get(), menu_.get(), display_.get(), figure_.get()})
    if (v->widgetFor(control)) form = &v->form();
  if (!form) return;
  const std::function<void()> handler = handlerFor(*form, control);
  if (!handler) return;
  if (depth_ == 0) {
    call(handler);
    return;
  }
  // A run or a figure holds control and yields: only the display form's buttons take part.
  // Stop (asks the run to stop), Stop F (back to the figure menu) and * 2 act at once; any other
  // caption (Exit) would leave the form while the run still owns the files, so it is carried
  // out once the run has returned.
  FormDisplayModel& d = p_.FormDisplay;
  if (&control == &d.StopCommand) {
    const std::string& caption = d.StopCommand.caption();
    if (caption == "Stop" || caption == "Stop F")
      call(handler);
    else
      deferred_ = handler;
  } else if (&control == &d.MultiplyCommand) {
    call(handler);
  }
}

void Desktop::edited(TextBox& box, const std::string& text) {
  if (finished_) return;
  if (depth_ > 0 && !display_->widgetFor(box)) return;  // only the display form is live then
  call([&box, &text] { box.setText(text); });
}

bool Desktop::closeRequested(Form& form) {
  if (finished_) return true;
  if (depth_ > 0) {
    // Never end mid-step: ask the run to stop and quit once it has returned.
    quitPending_ = true;
    requestStop();
    return false;
  }
  if (&form == &p_.FormControl) {
    call([this] { ControlCommandStopClick(p_); });
    if (!finished_) requestQuit();
    return true;
  }
  // The other windows go back where they came from, as their own buttons do.
  if (&form == &p_.FormMenu) {
    call([this] { MenuText1Click(p_, 1); });
  } else if (&form == &p_.FormFigure) {
    call([this] { FigureCommandReturnClick(p_); });
  } else if (&form == &p_.FormDisplay) {
    const bool running = p_.FormDisplay.StopCommand.caption() == "Stop";
    call([this] { DisplayStopCommandClick(p_); });
    // After a run the first click only turns Stop into Exit; the second one leaves.
    if (running && p_.FormDisplay.visible() && !finished_)
      call([this] { DisplayStopCommandClick(p_); });
  }
  return false;
}

void Desktop::requestStop() {
  FormDisplayModel& d = p_.FormDisplay;
  if (d.loaded && d.Tstop.text() != "1") d.Tstop.setText("1");
}

void Desktop::requestQuit() {
  quitPending_ = true;
  if (depth_ == 0) {
    if (!finished_) finishQuit();
  } else {
    requestStop();
  }
}

void Desktop::finishQuit() {
  finished_ = true;
  quitPending_ = true;
  try {
    p_.files.closeAll();
  } catch (const std::exception&) {
  }
  for (FormView* v : {control_.get(), menu_.get(), display_.get(), figure_.get()}) v->hide();
  if (chart_) chart_->hide();
  if (workbench_) {
    workbench_->stopExperiment();
    workbench_->hide();
  }
  if (quitAction) {
    quitAction();
  } else if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  }
}

std::string Desktop::savePicture() {
  const FormDisplayModel& d = p_.FormDisplay;
  return savePicture(d.Picture2.visible() || !d.Picture1.visible() ? d.Picture2 : d.Picture1);
}

std::string Desktop::savePicture(const PictureBox& picture) {
  std::string base;
  if (&picture == &p_.FormDisplay.Picture2) {
    // The figure number still stands in the figure menu's selection box after the plot.
    const std::optional<Integer> n = wholeNumberOf(p_.FormFigure.Text2.text());
    base = "FIGURE" + (n && *n > 0 ? std::to_string(*n) : std::string());
  } else {
    base = "ORBIT";
  }
  const std::string folder = trimmedRight(p_.dirname);
  // Never overwrite an earlier picture: FIGURE7.png, FIGURE7-2.png, ...
  std::string error;
  std::string path = claimNewFileName(folder + base, ".png", error);
  if (path.empty()) {
    tk_.message("Cannot write the picture: " + error);
    return std::string();
  }
  // The same picture as the command line's figure subcommand writes: the raster at one pixel
  // per 15 twips, a figure with its light axes.
  Image image = travek5::pictureImage(picture, 1);
  if (&picture == &p_.FormDisplay.Picture2 && p_.plotw > 0 && p_.ploth > 0)
    drawFigureAxes(image, picture, p_.plotw, p_.ploth, 1);
  if (!writePng(image, path, error)) {
    std::remove(path.c_str());  // the empty file that claimed the name
    tk_.message("Cannot write the picture to " + path +
                (error.empty() ? std::string() : ": " + error));
    return std::string();
  }
  tk_.message("Picture saved as " + path);
  return path;
}

FormView& Desktop::view(const Form& form) const {
  if (&form == &p_.FormControl) return *control_;
  if (&form == &p_.FormMenu) return *menu_;
  if (&form == &p_.FormDisplay) return *display_;
  return *figure_;
}

QWidget* Desktop::window(const Form& form) const { return &view(form); }

QWidget* Desktop::widget(const Control& control) const {
  for (FormView* v : {control_.get(), menu_.get(), display_.get(), figure_.get()})
    if (QWidget* w = v->widgetFor(control)) return w;
  return nullptr;
}

QImage Desktop::grabWindow(const Form& form) {
  FormView& v = view(form);
  v.syncControls();
  // No text cursor or focus frame in the picture.
  if (QWidget* focused = v.focusWidget()) focused->clearFocus();
  for (const Control* c : form.controls())
    if (c->kind() == ControlKind::PictureBox)
      v.pictureFor(*static_cast<const PictureBox*>(c))->refreshNow();
  // Drawn pixel for pixel: on a scaled screen (QT_SCALE_FACTOR) the grab holds more pixels
  // than the window has logical ones.
  QImage content = v.grab().toImage();
  const double ratio = content.devicePixelRatio();
  content.setDevicePixelRatio(1);
  const int bar = static_cast<int>(std::lround(v.px(330) * ratio));
  QImage image(content.width(), content.height() + bar, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, image.width(), bar, QColor(0, 0, 128));
  QFont font = v.font();
  font.setBold(true);
  font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * ratio)));
  painter.setFont(font);
  painter.setPen(Qt::white);
  const int indent = static_cast<int>(std::lround(v.px(90) * ratio));
  painter.drawText(QRect(indent, 0, image.width() - indent, bar), Qt::AlignVCenter | Qt::AlignLeft,
                   v.windowTitle());
  painter.drawImage(0, bar, content);
  painter.end();
  return image;
}

}  // namespace travek5::qt
