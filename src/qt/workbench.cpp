// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/workbench.h"
#include "state/units.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTime>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/convert.h"
#include "platform/fileslots.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"
#include "platform/wholefile.h"
#include "qt/chart_view.h"
#include "qt/chart_window.h"
#include "qt/sweep_page.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "ui/box_help.h"
#include "ui/experiment.h"
#include "ui/ui.h"

#ifndef TRAVEK5_VERSION
#error "TRAVEK5_VERSION is set by the build from the CMake project version"
#endif

namespace travek5::qt {

namespace {

// Runs the workbench window: a form filled from a preset becomes a sub test's stored command,
// which is executed in this same process while the window stays usable. The run calls back through
// WorkbenchToolkit::yield(), which updates progress and chart and then lets Qt handle events, so
// slots can run in the middle of execute(). Edits pass through checkValues(), whose refusal_
// decides whether Run is enabled. Results are read back from the sub test's files by
// reloadResults(), both during and after a run. Sweeps are left to SweepPage, and CSV and JSON
// exports to a travek5-cli child process.
constexpr qint64 kProgressInterval = 100;  // ms between two progress updates
// reloadResults() divides the records file's size by this to count records and to tell whether the
// last one is complete.
constexpr int kRecordBytes = 188;          // one revolution record

QString text(const std::string& s) { return QString::fromStdString(s); }

// Strips blanks at both ends, but no tabs or line ends; a text of blanks alone gives "". Names and
// number texts pass through here before they are joined into lines.
std::string trimmed(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// A field's label: the parameter-menu caption without its line number, and the unit.
QString fieldLabel(const RunParameter& row) {
  std::string caption = trimmed(row.caption);
  // A row without a parameter-menu line goes by its name ("relativistic term").
  if (caption.empty()) {
    // The name is preferred and the option is the fallback. Its first letter goes through unsigned
    // char because toupper() and isdigit() are undefined for negative char values.
    caption = *row.name ? row.name : row.option;
    caption[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[0])));
  }
  // Only a caption that starts with a digit loses its first word: "3 Time step" becomes "Time
  // step", while "Time step" stays whole.
  const size_t blank = caption.find(' ');
  if (blank != std::string::npos && std::isdigit(static_cast<unsigned char>(caption[0])))
    caption = trimmed(caption.substr(blank + 1));
  if (*row.unit) caption += std::string(" (") + row.unit + ")";
  return text(caption + ":");
}

// A field's tooltip: meaning, unit, standard value and usable values, from the table.
QString fieldHelp(const RunParameter& row) {
  std::string help = row.meaning;
  if (!help.empty()) help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  if (*row.unit) help += std::string(" (") + row.unit + ")";
  help += ".";
  // Standard value and usable values each get a line only when the table has a text for them, so a
  // row without them shows no empty heading.
  const std::string standard = standardText(row);
  if (!standard.empty()) help += "\nStandard value: " + trimmed(standard) + ".";
  const std::string usable = usableWords(row);
  if (!usable.empty()) help += "\nUsable values: " + usable + ".";
  help += std::string("\nCommand-line option: --") + row.option;
  return text(help);
}

// The row is recognised by the program member it refers to, not by its option name or position, so
// renaming or reordering rows leaves this test valid.
bool isTestRow(const RunParameter& row) {
  return row.menuMember.refersTo(&RunParameters::menutest);
}

// Rate and its error: the rate to the error's second significant digit.
std::string rateText(const RateEstimate& fit) {
  if (!std::isfinite(fit.slope)) return "no rate yet";
  char buffer[96];
  if (std::isfinite(fit.standardError) && fit.standardError > 0) {
    // Decimals follow the error's magnitude. For an error of 0.034, log10 is about -1.47, floor
    // gives -2 and digits is 3, so 0.034 keeps two significant digits. An error of 2.5 gives one
    // decimal; from 10 upwards the count would fall to 0 or below and is held at 0.
    const int digits = std::max(0, 1 - static_cast<int>(std::floor(std::log10(fit.standardError))));
    std::snprintf(buffer, sizeof buffer, "%.*f \u00b1 %.*f\u2033/cy", digits, fit.slope, digits,
                  fit.standardError);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.6g\u2033/cy (too few revolutions for an error)",
                  fit.slope);
  }
  return buffer;
}

// Formats whole seconds as m:ss, or h:mm:ss from one hour: 125 gives "2:05" and 3725 gives
// "1:02:05". NaN, infinity and negative values give "-", which is how updateProgress() shows an
// unknown ETA.
std::string durationText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "-";
  const long s = std::lround(seconds);
  char buffer[32];
  if (s >= 3600)
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", s / 60, s % 60);
  return buffer;
}

}  // namespace

// --- toolkit ---------------------------------------------------------------------------------

void WorkbenchToolkit::yield() {
  // Progress and chart are brought up to date before the events are handled, so the repaint
  // already shows them. Stop, menu and close events are delivered inside the run's own call stack
  // here; whatever such a slot calls must cope with running() being true.
  owner_.runYielded();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Comes last so that it covers both calls above: faults raised by chart arithmetic or by Qt must
  // not be taken for the run's own.
  clearFloatingPointFaults();
}

// Messages of the simulation go the same way as the window's own, so during a run they are
// recorded without opening a dialog.
void WorkbenchToolkit::message(const std::string& text) { owner_.report(text); }

// Local wall-clock time with millisecond resolution. It falls back to 0 at midnight, so the window
// measures its own run times with wall_ instead.
double WorkbenchToolkit::secondsSinceMidnight() {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// --- window ----------------------------------------------------------------------------------

Workbench::Workbench(const std::string& standardDirectory, const std::string& folder, int database)
    : tk_(*this),
      p_(std::make_unique<Program>(tk_)),
      standardDirectory_(standardDirectory),
      folder_(folder),
      database_(database) {
  setObjectName(QStringLiteral("Workbench"));
  setWindowTitle(QStringLiteral("Travek5 workbench"));
  Program& p = *p_;
  p.standardDirectory = standardDirectory_;
  // The directory is set before this load, and the load comes before the pages are built, because
  // the preset list and the body boxes read p_->planetname.
  ControlFormLoad(p);
  if (database_ == 1) ControlCommandDBClick(p);
  // FILENAMES() derives the sub test's paths from the program's settings, so folder and database
  // choice have to be in place before it.
  p.dirname = folder_;
  FILENAMES(p);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("Pages"));
  tabs_->addTab(buildExperimentPage(), QStringLiteral("Experiment"));
  sweep_ = new SweepPage(folder_, database_, tabs_);
  tabs_->addTab(sweep_, QStringLiteral("Sweep"));
  setCentralWidget(tabs_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("State"));
  statusBar()->addWidget(status_, 1);
  // Needs sweep_, since setCliPath() hands the path on to the sweep page. The default is the
  // program beside this executable.
  setCliPath(
      (QCoreApplication::applicationDirPath() + QStringLiteral("/travek5-cli")).toStdString());
  buildMenus();
  // Left until all widgets exist: selecting the preset fills the form, loads results and writes
  // the status line and buttons. When no list item carries this number, nothing is selected.
  choosePreset(7);
  resize(1200, 800);
}

Workbench::~Workbench() {
  // A window closed during a run has asked it to stop; the files are closed in any case.
  try {
    // closeAll() may throw, and an exception that left a destructor would end the process, so it
    // is swallowed here.
    p_->files.closeAll();
  } catch (const std::exception&) {
  }
}

// Menu actions call the same methods as the buttons but are not disabled with them. The methods
// therefore do their own checks of running() and refusal_.
void Workbench::buildMenus() {
  QMenu* experiment = menuBar()->addMenu(QStringLiteral("&Experiment"));
  experiment->addAction(QStringLiteral("E&xperiment page"), this, [this] { showPage(0); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  QAction* run = experiment->addAction(QStringLiteral("&Run"), this, [this] { runExperiment(); });
  run->setShortcut(QKeySequence(Qt::Key_F5));
  QAction* resume =
      experiment->addAction(QStringLiteral("Re&sume"), this, [this] { resumeExperiment(); });
  resume->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
  QAction* stop =
      experiment->addAction(QStringLiteral("S&top"), this, [this] { stopExperiment(); });
  stop->setShortcut(QKeySequence(Qt::Key_Escape));
  experiment->addSeparator();
  const struct {
    const char* text;
    ExportKind kind;
  } exports[] = {
      {"Export records as &CSV...", ExportKind::RecordsCsv},
      {"Export apsides as CS&V...", ExportKind::ApsidesCsv},
      {"Export apsides as &JSON...", ExportKind::ApsidesJson},
  };
  // The kind is copied into the lambda because exports is local to this method and is gone by the
  // time an action is triggered.
  for (const auto& e : exports)
    experiment->addAction(QString::fromUtf8(e.text), this, [this, k = e.kind] { exportChosen(k); });
  experiment->addSeparator();
  QAction* closing =
      experiment->addAction(QStringLiteral("&Close"), this, [this] { this->close(); });
  closing->setShortcut(QKeySequence::Close);

  QMenu* sweep = menuBar()->addMenu(QStringLiteral("S&weep"));
  sweep->addAction(QStringLiteral("&Sweep page"), this, [this] { showPage(1); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
  sweep->addAction(QStringLiteral("&Run here"), this, [this] { sweep_->runHere(); });
  sweep->addAction(QStringLiteral("S&top"), this, [this] { sweep_->stop(); });
  sweep->addAction(QStringLiteral("Emit for S&lurm"), this, [this] { sweep_->emitJobs("slurm"); });
  sweep->addAction(QStringLiteral("Emit for GNU &parallel"), this,
                   [this] { sweep_->emitJobs("parallel"); });
  sweep->addAction(QStringLiteral("&Collect"), this, [this] { sweep_->collect(); });

  QMenu* charts = menuBar()->addMenu(QStringLiteral("&Charts"));
  charts->addAction(QStringLiteral("Save chart as &PNG..."), this,
                    [this] { exportChosen(ExportKind::ChartPng); });
  charts->addAction(QStringLiteral("Save chart as &SVG..."), this,
                    [this] { exportChosen(ExportKind::ChartSvg); });
  // chart_ is looked up at each click and not captured, since reloadResults() deletes and replaces
  // the panel and leaves it null when there are no results.
  charts->addAction(QStringLiteral("Show &all"), this, [this] {
    if (chart_) chart_->resetZoom();
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* model = help->addAction(QStringLiteral("The &model"), this,
                                   [this] { showHelp(QStringLiteral("The model")); });
  model->setShortcut(QKeySequence::HelpContents);
  help->addAction(QStringLiteral("A &first experiment"), this,
                  [this] { showHelp(QStringLiteral("A first experiment")); });
  help->addAction(QStringLiteral("&About Travek5"), this, [this] { showAbout(); });
}

// Builds the page's widgets and connects them. The caller has to have loaded the program first,
// and the form's checks must not run before this method has created the labels and buttons they
// write to.
QWidget* Workbench::buildExperimentPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ExperimentPage"));
  auto* split = new QHBoxLayout(page);

  // Left: the presets, the form, the buttons and the progress.
  auto* left = new QVBoxLayout;
  auto* presetBox = new QGroupBox(QStringLiteral("Sub test and its &preset"), page);
  auto* presetColumn = new QVBoxLayout(presetBox);
  presets_ = new QListWidget(presetBox);
  presets_->setObjectName(QStringLiteral("Presets"));
  presets_->setToolTip(QStringLiteral(
      "The sub tests with a preset command. Choosing one fills the form with its preset; the "
      "sub test's files (command, records, snapshot) are those of travek5-cli exec"));
  for (int k = kFirstPreset; k <= kLastPreset; ++k) {
    const std::optional<CommandPreset> preset = commandPreset(k);
    // Numbers without a preset are skipped, so a list row is not a sub test number; the number
    // travels with the item as its UserRole data.
    if (!preset) continue;
    std::string line = "Sub test " + std::to_string(k) + ": " + testName(preset->test);
    // Only tests 1 and 2 name their planet in the line, and only when the preset gives one.
    if (preset->planet > 0 && (preset->test == 1 || preset->test == 2))
      line += ", " + trimmed(p_->planetname[preset->planet]);
    line += ", " + std::to_string(preset->end) + " revolutions";
    auto* item = new QListWidgetItem(text(line), presets_);
    item->setData(Qt::UserRole, k);
  }
  // Every preset in view at once.
  presets_->setMinimumHeight(presets_->sizeHintForRow(0) * presets_->count() +
                             2 * presets_->frameWidth() + 4);
  presetColumn->addWidget(presets_);
  connect(presets_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means that nothing is selected. A change during a run is ignored, because filling the
    // form would switch p_ to another sub test's files under the running experiment.
    if (row < 0 || running()) return;
    fillFromPreset(presets_->item(row)->data(Qt::UserRole).toInt());
  });
  left->addWidget(presetBox);

  buildForm(left);

  message_ = new QLabel(page);
  message_->setObjectName(QStringLiteral("FieldMessage"));
  message_->setWordWrap(true);
  message_->setStyleSheet(QStringLiteral("color: #d01010"));
  left->addWidget(message_);
  steps_ = new QLabel(page);
  steps_->setObjectName(QStringLiteral("StepsPerRevolution"));
  steps_->setToolTip(QStringLiteral(
      "Body 1's period over the time step: what the accuracy of either method depends on "
      "(euler about 76 000 for Mercury at dt 100 s; wh 48 to 190), as "
      "travek5-cli show --units gives it"));
  left->addWidget(steps_);

  auto* buttons = new QHBoxLayout;
  run_ = new QPushButton(QStringLiteral("&Run"), page);
  run_->setObjectName(QStringLiteral("Run"));
  run_->setToolTip(
      QStringLiteral("Writes the sub test's stored command from the form and executes it (F5), as "
                     "travek5-cli create and exec do"));
  stop_ = new QPushButton(QStringLiteral("S&top"), page);
  stop_->setObjectName(QStringLiteral("Stop"));
  stop_->setToolTip(
      QStringLiteral("Stops the execution at the end of the current step and stores it (Esc)"));
  resume_ = new QPushButton(QStringLiteral("Re&sume"), page);
  resume_->setObjectName(QStringLiteral("Resume"));
  resume_->setToolTip(QStringLiteral(
      "Executes the sub test's stored command again from its latest snapshot (Shift+F5)"));
  for (QPushButton* b : {run_, stop_, resume_}) buttons->addWidget(b);
  connect(run_, &QPushButton::clicked, this, [this] { runExperiment(); });
  connect(stop_, &QPushButton::clicked, this, [this] { stopExperiment(); });
  connect(resume_, &QPushButton::clicked, this, [this] { resumeExperiment(); });
  left->addLayout(buttons);

  progress_ = new QProgressBar(page);
  progress_->setObjectName(QStringLiteral("Progress"));
  // The bar counts thousandths of the end condition, so it moves smoothly whatever the number of
  // revolutions: 25 of 100 shows as 250.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setToolTip(QStringLiteral("Revolutions of body 1 against the end condition"));
  left->addWidget(progress_);
  progressLine_ = new QLabel(page);
  progressLine_->setObjectName(QStringLiteral("ProgressLine"));
  progressLine_->setToolTip(QStringLiteral(
      "Revolutions of body 1, simulated years, simulated years per wall-clock minute and the "
      "time still needed"));
  left->addWidget(progressLine_);
  left->addStretch(1);

  // Right: the result in large text above the live chart.
  auto* right = new QVBoxLayout;
  result_ = new QLabel(page);
  result_->setObjectName(QStringLiteral("Result"));
  // reloadResults() composes this text with HTML tags, so the format is fixed and not left to Qt's
  // detection.
  result_->setTextFormat(Qt::RichText);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result_->setWordWrap(true);
  result_->setToolTip(QStringLiteral(
      "Least-squares rate of the apsidal angle with its standard error, then that of the "
      "longitude of perihelion (varpi), and the revolutions of the run, as travek5-cli apsides "
      "gives them"));
  QFont big = result_->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  result_->setFont(big);
  right->addWidget(result_);
  // Parent of the chart panels. It stays in the layout while the panel within it is replaced, so
  // the page keeps its shape when there is no chart.
  chartHolder_ = new QWidget(page);
  chartHolder_->setObjectName(QStringLiteral("ChartHolder"));
  chartColumn_ = new QVBoxLayout(chartHolder_);
  chartColumn_->setContentsMargins(0, 0, 0, 0);
  right->addWidget(chartHolder_, 1);

  split->addLayout(left, 0);
  split->addLayout(right, 1);
  return page;
}

// Makes one field per row of storedCommandParameters(). The branches run from the special to the
// general: the test row, a row that shows a body name, a row with named choices, then free text.
// Boxes keep the numeric value as item data, which checkValues() and typedValues() read back
// instead of the visible text.
void Workbench::buildForm(QVBoxLayout* column) {
  auto* box = new QGroupBox(QStringLiteral("Stored command"), column->parentWidget());
  auto* form = new QFormLayout(box);
  // The tab order is the order of creation: presets, the fields as the table lists them, the
  // buttons.
  for (const RunParameter* row : storedCommandParameters()) {
    Field field;
    field.row = row;
    if (isTestRow(*row)) {
      auto* combo = new QComboBox(box);
      for (int t = kFirstSimulationTest; t <= kLastSimulationTest; ++t)
        combo->addItem(text(std::to_string(t) + " " + testName(t)), t);
      // Connected only after the items are in: the first item added to an empty box changes its
      // current index, and checkValues() would then run before message_, steps_ and the buttons
      // are created.
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { checkValues(); });
      field.widget = combo;
    } else if (row->shows == MenuShows::BodyName) {
      auto* combo = new QComboBox(box);
      for (int b = kFirstBody; b <= kLastBody; ++b) {
        const std::string name = b == 0 ? std::string("none") : trimmed(p_->planetname[b]);
        // Skipping a body leaves a gap between item index and body number, so selections go
        // through findData() and not through the index.
        if (name.empty()) continue;  // no body of that number is ever named
        combo->addItem(text(std::to_string(b) + " " + name), b);
      }
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { checkValues(); });
      field.widget = combo;
    } else if (!row->choices.empty()) {
      // A row of named choices ("euler", "wh"): chosen by name, its value the choice's index.
      auto* combo = new QComboBox(box);
      for (size_t k = 0; k < row->choices.size(); ++k)
        combo->addItem(text(row->choices[k]), static_cast<int>(k));
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { checkValues(); });
      field.widget = combo;
    } else {
      auto* edit = new QLineEdit(box);
      connect(edit, &QLineEdit::textChanged, this, [this] { checkValues(); });
      field.widget = edit;
    }
    // Gives each field a name that depends on its option alone, such as "field-c", so it can be
    // found in the widget tree.
    field.widget->setObjectName(text(std::string("field-") + row->option));
    field.widget->setToolTip(fieldHelp(*row));
    field.label = new QLabel(fieldLabel(*row), box);
    field.label->setBuddy(field.widget);
    field.label->setToolTip(field.widget->toolTip());
    form->addRow(field.label, field.widget);
    fields_.push_back(field);
  }
  column->addWidget(box);
}

// Gives null for an option that is not on the form. typeValue() relies on this: casting null
// yields null, so an unknown option changes nothing.
QWidget* Workbench::fieldFor(const std::string& option) const {
  for (const Field& f : fields_)
    if (option == f.row->option) return f.widget;
  return nullptr;
}

void Workbench::typeValue(const std::string& option, const std::string& value) {
  QWidget* w = fieldFor(option);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text(value));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    double v = 0;
    std::string why;
    // A number is matched against the item data first, and the visible text is tried only when the
    // value is no plain decimal. For a box of "euler" and "wh", both "1" and "wh" select the
    // second item.
    if (parsePlainDecimal(value, v, why))
      combo->setCurrentIndex(combo->findData(CInt(v)));
    else if (combo->findText(text(value)) >= 0)
      combo->setCurrentIndex(combo->findText(text(value)));  // a choice by its name
  }
}

// Selects the preset as a click in the list would. Setting a row that is already current emits no
// signal, so in that case the form is filled directly; this is how edits to the form are undone by
// choosing the same preset again.
void Workbench::choosePreset(int subtest) {
  for (int row = 0; row < presets_->count(); ++row)
    if (presets_->item(row)->data(Qt::UserRole).toInt() == subtest) {
      if (presets_->currentRow() == row)
        fillFromPreset(subtest);
      else
        presets_->setCurrentRow(row);
    }
}

void Workbench::fillFromPreset(int subtest) {
  // Set before the fields are filled, because each change of a field calls checkValues(), and
  // stepsText() composes the command for subtest_.
  subtest_ = subtest;
  // The preset's command as command creation makes it, on a scratch program.
  QuietToolkit quiet;
  // A separate Program takes the preset, so the window's own settings stay untouched while its
  // values are copied into the fields.
  const auto scratch = std::make_unique<Program>(quiet);
  scratch->standardDirectory = standardDirectory_;
  ControlFormLoad(*scratch);
  scratch->subtest = static_cast<Integer>(subtest);
  presetCommand(*scratch);
  for (const Field& f : fields_) {
    // A row without a command field has its value outside the stored command, in star2.
    const double v = f.row->commandField ? scratch->cmd.*f.row->commandField : scratch->star2;
    if (auto* edit = qobject_cast<QLineEdit*>(f.widget))
      edit->setText(text(trimmed(plain(v))));
    else if (auto* combo = qobject_cast<QComboBox*>(f.widget))
      combo->setCurrentIndex(combo->findData(static_cast<int>(v)));
  }
  // The paths have to follow the new sub test before results are loaded or looked for:
  // subtestPath() reads them from p_, and an old path would show the previous sub test's results.
  p_->subtest = static_cast<Integer>(subtest);
  FILENAMES(*p_);
  // Repeated once all fields are in place. The checks made during filling saw a mixture of old and
  // new values, and a preset equal to the form's contents triggers none of them.
  checkValues();
  reloadResults(false);
  setState(ExperimentState::Idle,
           subtestHoldsResults()
               ? "Sub test " + std::to_string(subtest) + " holds results: Resume continues them"
               : "Sub test " + std::to_string(subtest) + ": ready to run");
}

// Checks the whole form after each change. Each refused text field gets its own red border, while
// refusal_ keeps only the first reason in table order. The pair of test and planet is judged after
// the loop, since the two can stand in any order among the rows.
void Workbench::checkValues() {
  refusal_.clear();
  double test = 0, planet = 0;
  QWidget* planetWidget = nullptr;
  for (const Field& f : fields_) {
    std::string why;
    double value = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(f.widget)) {
      why = typedValueRefusal(*f.row, edit->text().toStdString(), value);
      // The field is marked while the table refuses what it holds.
      edit->setStyleSheet(why.empty() ? QString() : QStringLiteral("border: 2px solid #d01010"));
    } else if (auto* combo = qobject_cast<QComboBox*>(f.widget)) {
      value = combo->currentData().toDouble();
    }
    if (isTestRow(*f.row)) test = value;
    if (f.row->shows == MenuShows::BodyName) {
      planet = value;
      planetWidget = f.widget;
    }
    if (!why.empty() && refusal_.empty()) refusal_ = trimmed(f.row->caption) + ": " + why;
  }
  const std::string start = startRefusal(test, planet);
  // The planet box is marked even if an earlier field's refusal takes the message line, so both
  // problems are visible at once.
  if (planetWidget)
    planetWidget->setStyleSheet(start.empty() ? QString()
                                              : QStringLiteral("border: 2px solid #d01010"));
  if (refusal_.empty() && !start.empty()) refusal_ = start;
  message_->setText(text(refusal_));
  // stepsText() ignores refusals of single values, so it is asked only when there are none;
  // otherwise the label is cleared.
  steps_->setText(text(refusal_.empty() ? stepsText() : std::string()));
  updateButtons();
}

// Reads the form in the order of fields_. Refusals are dropped here, so callers must have an empty
// refusal_ first: checkValues() sees to it for stepsText(), and runExperiment() for execute().
std::vector<ParameterValue> Workbench::typedValues() const {
  std::vector<ParameterValue> values;
  for (const Field& f : fields_) {
    double value = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(f.widget))
      typedValueRefusal(*f.row, edit->text().toStdString(), value);
    else if (auto* combo = qobject_cast<QComboBox*>(f.widget))
      value = combo->currentData().toDouble();
    values.push_back({f.row, value});
  }
  return values;
}

std::string Workbench::stepsText() const {
  // The command the form would store, composed on a scratch program (nothing is written).
  QuietToolkit quiet;
  const auto scratch = std::make_unique<Program>(quiet);
  scratch->standardDirectory = standardDirectory_;
  ControlFormLoad(*scratch);
  // Copies only the run parameters part of p_, and does so after the load, so that loading cannot
  // replace the window's settings in the scratch program.
  static_cast<RunParameters&>(*scratch) = *p_;
  std::string why;
  const std::vector<ParameterValue> values = typedValues();
  if (composeStoredCommand(*scratch, subtest_, values, why) != ComposedCommand::Composed) return "";
  const double steps = storedStepsPerRevolution(*scratch);
  // Written as a negation so that NaN is turned away together with zero and negative values.
  if (!(steps > 0)) return "";
  char value[32];
  // One decimal below 1000, where it still matters (48.3), and none above (76000).
  std::snprintf(value, sizeof value, steps < 1000 ? "%.1f" : "%.0f", steps);
  return std::string(value) + " steps per revolution of body 1";
}

// "OU" selects the records file and any other text the snapshot. The argument is made a string
// first so that the characters are compared and not the pointers. The path belongs to whatever sub
// test FILENAMES() last ran for.
std::string Workbench::subtestPath(const char* extensionStart) const {
  const Program& p = *p_;
  const std::string& path = std::string(extensionStart) == "OU" ? p.oupath : p.dbpath;
  return trimmedPath(path);
}

// An empty records file does not count as a result, but a snapshot counts by merely existing. The
// error code form makes a missing file an ordinary answer and not an exception.
bool Workbench::subtestHoldsResults() const {
  std::error_code ec;
  const auto records = std::filesystem::file_size(subtestPath("OU"), ec);
  if (!ec && records > 0) return true;
  return std::filesystem::exists(subtestPath("DB"), ec);
}

void Workbench::updateButtons() {
  const bool busy = running();
  run_->setEnabled(!busy && refusal_.empty());
  // Resume needs a stored command as well as results, but not a valid form, because it executes
  // the command on disk. The files are looked at on each call, so the button follows files that
  // come and go whenever the buttons are refreshed.
  resume_->setEnabled(!busy && std::filesystem::exists(trimmedPath(p_->cmpath)) &&
                      subtestHoldsResults());
  stop_->setEnabled(busy);
  presets_->setEnabled(!busy);
  for (const Field& f : fields_) f.widget->setEnabled(!busy);
}

void Workbench::setState(ExperimentState state, const std::string& line) {
  state_ = state;
  status_->setText(text(line));
  updateButtons();
}

// Each line is recorded, whether or not it is shown. A dialog appears only outside a run and when
// quiet is off. That is why execute() sets the failed state before it reports the reason.
void Workbench::report(const std::string& line) {
  messages.push_back(line);
  if (running()) return;  // a run's error is shown when the run has returned
  if (!quiet) QMessageBox::information(this, QStringLiteral("Travek5"), text(line));
}

void Workbench::runExperiment() {
  if (running()) return;
  // Checked again here because the menu and F5 reach this method even while the Run button is
  // disabled.
  checkValues();
  if (!refusal_.empty()) {
    report("The experiment cannot run: " + refusal_);
    return;
  }
  // A new run is refused while the sub test has records or a snapshot, so execute(true) is not
  // reached with earlier results in place.
  if (subtestHoldsResults()) {
    report("Sub test " + std::to_string(subtest_) + " holds results already (" + subtestPath("OU") +
           "). Resume continues them; choose another sub test, or move its "
           "files away, to start afresh.");
    return;
  }
  execute(true);
}

void Workbench::resumeExperiment() {
  // Passing false skips creating the command, so edits made in the form have no effect on a
  // resumed run.
  if (!running()) execute(false);
}

void Workbench::stopExperiment() {
  FormDisplayModel& d = p_->FormDisplay;
  // Only a request: the text is set from an event handled within yield(), and the run ends later
  // at a point of its own. execute() reads the same text afterwards to tell a stopped run from a
  // finished one.
  if (running() && d.loaded) d.Tstop.setText("1");
}

void Workbench::closeEvent(QCloseEvent* event) {
  // A run is asked to stop; it stores its step and returns by itself.
  stopExperiment();
  QMainWindow::closeEvent(event);
}

// Carries a run from its command to its end and returns only then. With create the form is stored
// as the command first; without it the existing command is used. Each failure before the start
// sets the Failed state and returns before onRunning is called, so onRunning(true) is always
// paired with onRunning(false).
void Workbench::execute(bool create) {
  Program& p = *p_;
  // The hook may be unset, so it is tested before it is called.
  if (busyElsewhere && busyElsewhere()) {
    report("A run of the other windows holds control; start the experiment when it has ended.");
    return;
  }
  if (create) {
    const std::vector<ParameterValue> values = typedValues();
    std::string why;
    if (createStoredCommand(p, subtest_, values, why) != CreatedCommand::Written) {
      setState(ExperimentState::Failed, "Not run: " + why);
      report(why);
      return;
    }
  }
  if (const int error = chooseCommandExecution(p, subtest_); error > 0) {
    const std::string why = "the command file " + trimmedPath(p.cmpath) + " cannot be read (" +
                            "Run-time error " + std::to_string(error) + ")";
    setState(ExperimentState::Failed, "Not run: " + why);
    report(why);
    return;
  }
  messages.clear();
  yields_ = 0;
  wall_.start();
  // Makes the first updateProgress() of this run pass its time limit.
  sinceProgress_.invalidate();
  // Forgets the size last read, so the first yield looks at the records file afresh.
  chartBytes_ = -1;
  // A negative value marks that the starting point is not known yet; the first yield fills it in.
  startRevolutions_ = -1;
  setState(ExperimentState::Running, "Running sub test " + std::to_string(subtest_));
  if (onRunning) onRunning(true);
  try {
    ControlCommandStartClick(p);
  } catch (const std::exception& error) {
    // Keeps an error number the run has already set and otherwise supplies 1, because the code
    // below recognises failure by a number other than 0.
    p.runErrorNumber = p.runErrorNumber != 0 ? p.runErrorNumber : 1;
    p.runErrorMessage = error.what();
    try {
      // Closing can fail as well. That second error is dropped so that the one which ended the run
      // is the one reported.
      p.files.closeAll();
    } catch (const std::exception&) {
    }
  }
  if (onRunning) onRunning(false);
  // Forced, so that the last line and bar show the final state even if the previous update was
  // under 100 ms ago.
  updateProgress(true);
  const bool stopped = p.FormDisplay.Tstop.text() == "1";
  if (p.runErrorNumber != 0) {
    const std::string why = p.runErrorMessage.empty() ? "run-time error" : p.runErrorMessage;
    setState(ExperimentState::Failed, "Failed: " + why);
    reloadResults(false);
    report(why);
    return;
  }
  const std::string done = finishedText(p, stopped);
  setState(stopped ? ExperimentState::Stopped : ExperimentState::Finished,
           done + (stopped ? "; Resume goes on from here" : ""));
  reloadResults(false);
}

void Workbench::runYielded() {
  ++yields_;
  // Takes the run's starting point at its first yield. A resumed run begins with revolutions and
  // years already done, and counting those would make speed and ETA far too favourable.
  if (startRevolutions_ < 0) {
    startRevolutions_ = p_->endc[1];
    startYears_ = p_->tsim / kSecondsPerJulianYear;
  }
  updateProgress(false);
  // The chart takes each record as it is written: the file is looked at on every yield (its
  // size), and read only when it has grown by whole records.
  reloadResults(true);
  if (onYield) onYield(yields_);
}

void Workbench::updateProgress(bool force) {
  // Limits the label and bar to one update per interval, as yields can come much faster. A forced
  // call, or the first after invalidate(), gets through.
  if (!force && sinceProgress_.isValid() && sinceProgress_.elapsed() < kProgressInterval) return;
  sinceProgress_.restart();
  const Program& p = *p_;
  const double revolutions = p.endc[1], years = p.tsim / kSecondsPerJulianYear;
  const double end = p.endmax;
  progress_->setValue(end > 0 ? static_cast<int>(std::clamp(revolutions / end, 0.0, 1.0) * 1000)
                              : 0);
  const double wall = wall_.isValid() ? wall_.elapsed() / 1000.0 : 0;
  // The starting point is taken as 0 if the run ended before its first yield.
  const double done = revolutions - std::max(startRevolutions_, 0.0);
  const double speed = wall > 0 ? (years - startYears_) / (wall / 60) : 0;  // years per minute
  // Scales the time used by the work left. Resumed at 40 of 100 and now at 55 after 30 s: 15 done,
  // 45 left, so 45 * 30 / 15 = 90 s, shown as "1:30". Without progress or an end condition it is
  // NaN, shown as "-".
  const double eta = done > 0 && end > 0 ? (end - revolutions) * wall / done : NAN;
  char line[200];
  // The temporary strings behind c_str() live until the end of this statement, which is long
  // enough for snprintf(); a longer line would be cut to the buffer.
  std::snprintf(line, sizeof line,
                "Revolution %.0f%s, %.2f years simulated, %.3g years per minute, ETA %s",
                revolutions, end > 0 ? (" of " + trimmed(plain(end))).c_str() : "", years, speed,
                durationText(eta).c_str());
  progressLine_->setText(QString::fromUtf8(line));
}

QString Workbench::progressText() const { return progressLine_->text(); }

// Reads the sub test's results into the result label and the chart. During a run it returns early
// when nothing can be gained and leaves the display alone if loading fails; otherwise it always
// reads, and clears the display when there is nothing to show.
void Workbench::reloadResults(bool duringRun) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(subtestPath("OU"), ec);
  const long long size = ec ? -1 : static_cast<long long>(bytes);
  // Waits for whole records: 376 bytes are two records and are read, 400 leave a remainder of 24
  // and are passed over until the rest is written. A missing file has size -1, which also fails
  // the test.
  if (duringRun && (size == chartBytes_ || size % kRecordBytes != 0)) return;
  chartBytes_ = size;
  ApsidesChartInput input;
  std::string error;
  const bool loaded = size > 0 && loadSubtestChart(standardDirectory_, folder_, database_, subtest_,
                                                   1, input, error);
  if (!loaded) {
    if (duringRun) return;  // the chart so far stays
    summary_.reset();
    result_->setText(size > 0 ? text("No result: " + error)
                              : QStringLiteral("No results yet: Run writes them."));
    if (chart_) {
      // The pointer is cleared with the panel, because exportTo() and the Show all action take a
      // non-null chart_ as a live chart.
      delete chart_;
      chart_ = nullptr;
    }
    return;
  }
  summary_ = input.table.summary;
  const ApsidesSummary& sum = *summary_;
  // The Sun-frame apsidal angle's rate first, with its batch-means error, as 'apsides' gives
  // it; a run too short for an honest error says so.
  result_->setText(
      text("<b>" + rateText(sum.rate) +
           "</b><br/><small>apsidal angle (Sun-frame node), batch-means error</small><br/>\u03d6 " +
           rateText(sum.varpiRate) + "<br/>" + std::to_string(sum.revolutions) + " revolutions, " +
           trimmed(plain(std::round(sum.years * 1000) / 1000)) + " years" +
           (sum.shortRun ? "<br/><small>" + shortRunText(sum) + "</small>" : std::string())));
  // The records that arrived are appended to the chart; another run (a resume restarts the
  // history) or another sub test gets a chart of its own.
  if (!chart_ || chartSubtest_ != subtest_ || !growApsidesPanel(*chart_, input)) {
    // The new panel is built before the old one is deleted, and chartHolder_ becomes its parent.
    // chartSubtest_ records whose history it holds, so a later call does not append another sub
    // test's records to it.
    ChartPanel* panel = makeApsidesPanel(input, chartHolder_);
    panel->setObjectName(QStringLiteral("LiveChart"));
    delete chart_;
    chart_ = panel;
    chartSubtest_ = subtest_;
    chartColumn_->addWidget(panel);
    ++chartBuilds_;
  }
  chartRecords_ = static_cast<long>(size / kRecordBytes);
  ++chartUpdates_;
}

QString Workbench::resultText() const { return result_->text(); }

void Workbench::showPage(int page) { tabs_->setCurrentIndex(page); }

// Two copies of the path are kept, one for this window's exports and one for the sweep page's
// processes. Changing cliPath alone would leave the page with the old one.
void Workbench::setCliPath(const std::string& path) {
  cliPath = path;
  sweep_->cliPath = path;
}

// --- export ----------------------------------------------------------------------------------

std::vector<std::string> Workbench::cliArguments(ExportKind kind) const {
  // For sub test 7 and database 0, RecordsCsv gives: records --subtest 7 --dir <folder> --database
  // 0 --csv. Chart kinds do not come here, as exportTo() handles them first.
  std::vector<std::string> args;
  args.push_back(kind == ExportKind::RecordsCsv ? "records" : "apsides");
  args.insert(args.end(), {"--subtest", std::to_string(subtest_), "--dir", folder_, "--database",
                           std::to_string(database_)});
  args.push_back(kind == ExportKind::ApsidesJson ? "--json" : "--csv");
  return args;
}

// Writes one export and returns false with a reason in error when it fails. Charts are drawn from
// the live panel; tables are the child's standard output, collected whole before the target file
// is touched.
bool Workbench::exportTo(ExportKind kind, const std::string& path, std::string& error) {
  if (kind == ExportKind::ChartPng || kind == ExportKind::ChartSvg) {
    if (!chart_) {
      error = "there is no chart of sub test " + std::to_string(subtest_) + " yet";
      return false;
    }
    // A panel that has not been given a size yet is exported at a fixed one, since an empty
    // picture could not be drawn.
    const QSize size = chart_->size().isEmpty() ? QSize(1100, 780) : chart_->size();
    return exportChart(*chart_, path, size, error);
  }
  // travek5-cli's own output, so that the files are exactly those of the command line.
  QStringList args;
  // Each argument stays separate and no shell is involved, so a folder name with blanks needs no
  // quoting.
  for (const std::string& a : cliArguments(kind)) args << text(a);
  QProcess child;
  child.start(text(cliPath), args);
  if (!child.waitForStarted(10000)) {
    error = "cannot start " + cliPath;
    return false;
  }
  // Ends the child's standard input, so it cannot wait for input that will never come. The wait
  // that follows has no time limit and handles no user events, so the window stands still until
  // the child ends.
  child.closeWriteChannel();
  child.waitForFinished(-1);
  const QByteArray out = child.readAllStandardOutput();
  // A crash or a non-zero exit code leaves the target file as it was. The child's error text
  // becomes the reason, with a general one if it printed nothing.
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    error = trimmed(child.readAllStandardError().toStdString());
    if (error.empty()) error = cliPath + " failed";
    return false;
  }
  return replaceWholeFile(path, out.constData(), static_cast<size_t>(out.size()), 0666, error);
}

void Workbench::exportChosen(ExportKind kind) {
  // Both tables are indexed by the value of ExportKind, so a new or moved kind needs its entry at
  // the same position in each.
  static const char* const kEndings[] = {".csv", ".csv", ".json", ".png", ".svg"};
  static const char* const kNames[] = {"records", "apsides", "apsides", "chart", "chart"};
  const int k = static_cast<int>(kind);
  // The name is joined to folder_ without a separator, so folder_ has to end with one.
  const QString proposed = text(folder_ + kNames[k] + std::to_string(subtest_) + kEndings[k]);
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), proposed);
  // An empty path means that the dialog was cancelled, which is no error and is not reported.
  if (path.isEmpty()) return;
  std::string error;
  if (!exportTo(kind, path.toStdString(), error))
    report("Nothing was written to " + path.toStdString() + ": " + error);
  else
    status_->setText(QStringLiteral("Written: ") + path);
}

// --- help ------------------------------------------------------------------------------------

QString Workbench::helpText(const QString& section) {
  QFile file(QStringLiteral(":/travek5/README.md"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  QStringList out;
  // Stays 0 until the section's heading is found, then holds that heading's depth.
  int level = 0;
  for (const QString& line : lines) {
    const QRegularExpressionMatch heading =
        QRegularExpression(QStringLiteral("^(#+) +(.*)$")).match(line);
    if (heading.hasMatch()) {
      const int depth = static_cast<int>(heading.captured(1).size());
      // A section found at "##" keeps its "###" parts and ends at the next "##" or "#". Since the
      // loop stops there, the first of two equal headings is the one shown.
      if (level > 0 && depth <= level) break;
      if (level == 0 && heading.captured(2).trimmed() == section) level = depth;
    }
    // Pictures of the user guide stay in the guide.
    if (level > 0 && !line.startsWith(QStringLiteral("!["))) out << line;
  }
  return out.join(QLatin1Char('\n'));
}

// The section must match a heading of the guide exactly, apart from blanks at its ends, or the
// page stays empty.
void Workbench::showHelp(const QString& section) {
  auto* dialog = new QDialog(this);
  // The dialog is shown without waiting for it, so nobody else deletes it; closing it frees it
  // together with its children.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("Help"));
  dialog->setWindowTitle(QStringLiteral("Travek5 - ") + section);
  auto* column = new QVBoxLayout(dialog);
  auto* browser = new QTextBrowser(dialog);
  browser->setObjectName(QStringLiteral("HelpText"));
  browser->setMarkdown(helpText(section));
  column->addWidget(browser);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // The Close button has the reject role, so the box reports it as rejected and not as accepted.
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  column->addWidget(buttons);
  dialog->resize(760, 640);
  dialog->show();
}

void Workbench::showAbout() {
  const QString about = QStringLiteral(
                            "<h3>Travek5 %1</h3><p>Numerical experiments with the Sun and up to "
                            "seven planets under Newtonian gravity whose pull travels at a finite "
                            "speed c.</p><p>Licence: GNU General Public License, version 3 or "
                            "later (GPL-3.0-or-later).</p>")
                            .arg(QStringLiteral(TRAVEK5_VERSION));
  // A message box would wait for a click, so in quiet mode the text is recorded in messages
  // instead.
  if (quiet) {
    messages.push_back(about.toStdString());
    return;
  }
  QMessageBox::about(this, QStringLiteral("About Travek5"), about);
}

}  // namespace travek5::qt
