// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workbench's Sweep page: a list of values per run option (from the parameter table), the
// sweep folder, the sub test whose preset the points start from and the number of jobs; Run
// here, Stop and Resume; Emit for Slurm or GNU parallel; Collect with a baseline; the table of
// points and the chart of their rates against one option; a double click opens a point's run
// charts.
//
// The sweep itself is travek5-cli's: `sweep ...`, `sweep collect` and `sweep --emit ...` run as
// a child process with an argument list (no shell), and the page reads the sweep's
// summary.csv. Once the sweep has a headless layer of its own below cli/, the page should call
// that instead.
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/parameters.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace travek5::qt {

class ChartPanel;
class ChartWindow;

class SweepPage : public QWidget {
 public:
  // folder: the working folder, where the standard sweep folder goes; database 0 or 1.
  SweepPage(const std::string& folder, int database, QWidget* parent = nullptr);
  ~SweepPage() override;

  std::string cliPath;  // travek5-cli
  // Messages are recorded and shown in the page's message line, never in a dialog.
  std::vector<std::string> messages;

  // The values of one option, as typed ("0,300000"); checked as typed.
  void typeValues(const std::string& option, const std::string& values);
  QLineEdit* valuesFor(const std::string& option) const;
  void setSweepFolder(const std::string& folder);
  void setSubtest(int subtest);
  void setJobs(int jobs);
  // The points table: one point per row, one run option per column, each cell checked as
  // typed with the parameter table's rules. Options not in it take the lists (the table's rows
  // vary slowest) or the preset. Run here and Emit write it into pointsFilePath() and pass
  // that file as travek5-cli sweep --points; an empty table leaves the product of the lists.
  QTableWidget* pointsTable() const { return pointsEdit_; }
  // Adds a column for a run option ("c"); false when it is no run option or already there.
  bool addPointsColumn(const std::string& option);
  void removePointsColumn(int column);
  // Adds a point, a copy of the last one (empty cells for the first).
  void addPoint();
  void removePoint(int row);
  // Types a value into a cell of the table (as a user does; the cell is checked).
  void setPointValue(int row, const std::string& option, const std::string& value);
  // Reads a CSV file of points (a header line of run option names, then one line of values
  // per point; blank and '#' lines skipped) into the table. False, with a message naming the
  // file and line, and the table unchanged, when it cannot be read or is malformed.
  bool importPoints(const std::string& path);
  // Shows the path of a CSV file of points and imports it (the points of --points).
  void setPointsFile(const std::string& path);
  // The file Run here and Emit write the points table into: beside the sweep's folder,
  // "<folder>-points.csv".
  std::string pointsFilePath() const;
  void setBaseline(const std::string& baseline);
  // The option along the chart's x axis, and the option with one line per value ("" one line).
  void setChartOption(const std::string& option, const std::string& series);
  // The first refusal of the lists ("" when every value is usable).
  const std::string& refusal() const { return refusal_; }

  // Run here (and Resume: the same sweep again goes on where it stopped; a collect with the
  // baseline follows), Stop, Emit, Collect. Each starts travek5-cli and returns at once;
  // busy() says while it goes on.
  void runHere();
  void stop();
  void emitJobs(const std::string& scheduler);  // "slurm" or "parallel"
  void collect();
  bool busy() const;
  // Waits (running the event loop) until the child process has ended. False when it failed.
  bool waitUntilDone(int milliseconds);
  int lastExitCode() const { return lastExit_; }
  // The command to submit the emitted jobs, as travek5-cli printed it.
  const std::string& submitLine() const { return submit_; }

  // The points as the table shows them: one row per point, the summary's columns.
  QTableWidget* points() const { return table_; }
  // The summary's text of a row under a column's name ("rate_arcsec_per_century", "c"), as
  // the file holds it; the table shows rates rounded (shown()).
  QString cell(int row, const std::string& column) const;
  ChartPanel* chart() const { return chart_; }
  // Opens the run charts of the point in row `row`.
  void openPoint(int row);
  ChartWindow* pointChart() const { return pointChart_.get(); }

  QPushButton* runButton() const { return run_; }
  QPushButton* stopButton() const { return stop_; }

 private:
  // The sweep's arguments; with a points table, written into its file first (false, with a
  // message, when that file cannot be written).
  bool sweepArguments(std::vector<std::string>& args);
  void checkPoints();
  void start(const std::vector<std::string>& args, const std::string& what);
  void finishedChild(int exitCode, QProcess::ExitStatus status);
  void readProgress();
  void checkValues();
  void refreshTable();
  static std::string shown(const std::string& column, const std::string& value);
  std::vector<std::string> sweptOptions() const;  // the options given more than one value
  // The time a running point still needs ("m:ss"), "0:00" for a finished one, "" unknown.
  std::string pointEta(const std::string& pointFolder) const;
  void refreshChart();
  void updateButtons();
  void say(const std::string& line);
  std::string summaryPath() const;

  std::string folder_;
  int database_ = 0;
  std::string refusal_;
  std::string submit_;
  std::string what_;  // what the child does: "sweep", "collect", "emit"
  int lastExit_ = 0;
  bool collectAfter_ = false;  // the collect that runs is the one that follows a sweep
  int sweepExit_ = 0;          // exit status of the sweep it follows

  struct OptionField {
    const RunParameter* row = nullptr;
    QLineEdit* values = nullptr;
  };
  std::vector<OptionField> options_;
  QLineEdit* folderEdit_ = nullptr;
  QComboBox* subtest_ = nullptr;
  QSpinBox* jobs_ = nullptr;
  QLineEdit* pointsFile_ = nullptr;
  QTableWidget* pointsEdit_ = nullptr;
  QComboBox* pointsOption_ = nullptr;  // the option a new column is for
  std::vector<const RunParameter*> pointsColumns_;
  QLineEdit* baseline_ = nullptr;
  QComboBox* chartOption_ = nullptr;
  QComboBox* series_ = nullptr;
  QPushButton *run_ = nullptr, *stop_ = nullptr, *slurm_ = nullptr, *parallel_ = nullptr,
              *collect_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* progress_ = nullptr;
  QTableWidget* table_ = nullptr;
  QVBoxLayout* chartColumn_ = nullptr;
  ChartPanel* chart_ = nullptr;
  std::unique_ptr<ChartWindow> pointChart_;
  QProcess* child_ = nullptr;
  QProcess* poll_ = nullptr;  // `sweep collect` while the sweep runs, for the live table
  QTimer pollTimer_;
};

}  // namespace travek5::qt
