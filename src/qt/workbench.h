// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workbench: one window for experiments, beside the old forms. Its Experiment page is a
// form built from the run parameter table (every row a stored command holds, so new rows
// appear by themselves), the sub tests' presets as a list, Run / Stop / Resume on the sub
// test's stored command and files exactly as travek5-cli exec runs them (the same procedures,
// on a program of the workbench's own), a progress bar, a live chart of the apsides and the
// result in large text. Records and apsides are exported as CSV or JSON by travek5-cli's own
// records and apsides subcommands (run as a child process with an argument list), charts as
// PNG or SVG. Help shows the README's sections on the model and a first experiment.
#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "figures/apsides.h"
#include "platform/toolkit.h"
#include "setup/parameters.h"
#include "state/program.h"
#include "ui/headless.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace travek5::qt {

class ChartPanel;
class SweepPage;
class Workbench;

// The workbench program's toolkit: a yield processes the window's events and updates the
// progress; messages go to the page; nothing is ever asked.
class WorkbenchToolkit : public Toolkit {
 public:
  explicit WorkbenchToolkit(Workbench& owner) : owner_(owner) {}
  void yield() override;
  std::string inputBox(const std::string&) override { return std::string(); }
  void message(const std::string& text) override;
  void endProgram() override {}
  double secondsSinceMidnight() override;

 private:
  Workbench& owner_;
};

// The state of the experiment on the page.
enum class ExperimentState { Idle, Running, Finished, Stopped, Failed };

// What can be exported from the Experiment page.
enum class ExportKind { RecordsCsv, ApsidesCsv, ApsidesJson, ChartPng, ChartSvg };

class Workbench : public QMainWindow {
 public:
  // standardDirectory: the folder standing in for the standard one; folder: the working folder
  // (ending with '/'); database: 0 or 1, as the main menu's database button.
  Workbench(const std::string& standardDirectory, const std::string& folder, int database);
  ~Workbench() override;

  // The form: one field per run parameter of the stored command.
  struct Field {
    const RunParameter* row = nullptr;
    QWidget* widget = nullptr;  // QLineEdit, or QComboBox for the test and the planet
    QLabel* label = nullptr;
  };
  const std::vector<Field>& fields() const { return fields_; }
  QWidget* fieldFor(const std::string& option) const;
  // Types the value into the field of the option (as a user types; the field is checked).
  void typeValue(const std::string& option, const std::string& value);
  // Chooses a sub test's preset in the list (1 to 14), which fills the form with its values.
  void choosePreset(int subtest);
  int subtest() const { return subtest_; }

  // The first refusal of the form's values, "" when every value is usable.
  const std::string& refusal() const { return refusal_; }
  QLabel* messageLine() const { return message_; }
  // Steps per revolution of body 1 for the form's values (empty while a value is refused).
  QLabel* stepsLine() const { return steps_; }
  QPushButton* runButton() const { return run_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* resumeButton() const { return resume_; }

  // Run: writes the sub test's stored command from the form and executes it; refused while a
  // value is refused or when the sub test holds results already (Resume continues those).
  void runExperiment();
  // Resume: executes the sub test's stored command again, from its latest snapshot.
  void resumeExperiment();
  // Asks a running execution to stop at the end of its current step.
  void stopExperiment();
  ExperimentState state() const { return state_; }
  bool running() const { return state_ == ExperimentState::Running; }
  // Called at every yield of a run with the yield's number (a test clicks Stop from here).
  std::function<void(long)> onYield;
  // Told when a run begins (true) and when it has returned (false).
  std::function<void(bool)> onRunning;
  // True while another window's run holds control: Run and Resume wait for it.
  std::function<bool()> busyElsewhere;

  // The result text, the summary it shows, the progress line and the live chart.
  QString resultText() const;
  const std::optional<ApsidesSummary>& summary() const { return summary_; }
  QString progressText() const;
  QProgressBar* progressBar() const { return progress_; }
  ChartPanel* chart() const { return chart_; }
  // Number of times the live chart took more records, and of times it was made anew (a new
  // sub test or run; growing appends to the chart's series).
  int chartUpdates() const { return chartUpdates_; }
  int chartBuilds() const { return chartBuilds_; }
  // Records in the record file the chart shows.
  long chartRecords() const { return chartRecords_; }

  // Writes an export into `path`. False with a message in `error`.
  bool exportTo(ExportKind kind, const std::string& path, std::string& error);
  // travek5-cli, which makes the CSV and JSON exports and runs the sweeps (default: beside
  // this program).
  std::string cliPath;
  void setCliPath(const std::string& path);

  QTabWidget* tabs() const { return tabs_; }
  SweepPage* sweepPage() const { return sweep_; }
  // Shows the Experiment (0) or the Sweep (1) page.
  void showPage(int page);
  // The README's sections, for Help.
  static QString helpText(const QString& section);
  void showHelp(const QString& section);
  void showAbout();

  // Seams for the tests: messages are recorded, dialogs stay closed.
  bool quiet = false;
  std::vector<std::string> messages;

  // From the toolkit.
  void runYielded();
  void report(const std::string& line);

  Program& program() { return *p_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  QWidget* buildExperimentPage();
  void buildForm(QVBoxLayout* column);
  void fillFromPreset(int subtest);
  void checkValues();
  // The form's values as the parameter menu would take them (a refused text gives 0).
  std::vector<ParameterValue> typedValues() const;
  // "48.0 steps per revolution of body 1" for the command the form describes, "" when none.
  std::string stepsText() const;
  void execute(bool create);
  void setState(ExperimentState state, const std::string& line);
  void updateButtons();
  void updateProgress(bool force);
  void reloadResults(bool duringRun);
  bool subtestHoldsResults() const;
  std::string subtestPath(const char* extensionStart) const;
  void exportChosen(ExportKind kind);
  std::vector<std::string> cliArguments(ExportKind kind) const;

  WorkbenchToolkit tk_;
  std::unique_ptr<Program> p_;
  std::string standardDirectory_, folder_;
  int database_ = 0;
  int subtest_ = 0;
  std::vector<Field> fields_;
  std::string refusal_;
  ExperimentState state_ = ExperimentState::Idle;
  long yields_ = 0;

  QTabWidget* tabs_ = nullptr;
  SweepPage* sweep_ = nullptr;
  QListWidget* presets_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* steps_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton *run_ = nullptr, *stop_ = nullptr, *resume_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* progressLine_ = nullptr;
  QLabel* result_ = nullptr;
  QWidget* chartHolder_ = nullptr;
  QVBoxLayout* chartColumn_ = nullptr;
  ChartPanel* chart_ = nullptr;
  std::optional<ApsidesSummary> summary_;
  int chartUpdates_ = 0, chartBuilds_ = 0;
  long chartRecords_ = 0;
  int chartSubtest_ = 0;  // the sub test chart_ shows

  // Progress of the execution: wall clock since its start, and where it started.
  QElapsedTimer wall_, sinceProgress_;
  double startRevolutions_ = 0, startYears_ = 0;
  long long chartBytes_ = -1;  // size of the record file the chart was drawn from
};

}  // namespace travek5::qt
