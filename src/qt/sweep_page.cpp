// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sweep_page.h"
#include "platform/csv.h"

#include <signal.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/numtext.h"
#include "platform/toolkit.h"
#include "platform/wholefile.h"
#include "qt/chart_view.h"
#include "qt/chart_window.h"
#include "qt/study_chart.h"
#include "setup/setup.h"
#include "sim/run_status.h"
#include "state/ranges.h"
#include "ui/experiment.h"
#include "ui/ui.h"

namespace travek5::qt {

namespace {

// Lets the user set up a parameter sweep and runs it by starting travek5-cli as a child process,
// then shows what that program wrote. The fields and the points table become command-line
// arguments and a points file; the results come back through summary.csv in the sweep's folder,
// which feeds the results table and the chart. One main child runs at a time (child_, with what_
// telling its kind), and a finished sweep starts a collect before the display is refreshed for
// good. While a sweep runs, a timer starts a second, separate process to renew the summary. Edits
// end in checkValues, whose refusal_ holds the first unusable input and keeps a run or an emit
// from starting. Column n of the points table belongs to pointsColumns_[n], so the two must be
// changed together.
QString text(const std::string& s) { return QString::fromStdString(s); }

// Only blanks are cut, not tabs. A string of blanks returns early, because substr would throw with
// the npos that the search gives. For "  a b " the first index is 2 and the last is 4, so 3
// characters are kept: "a b".
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The columns of the points table: summary.csv's names and the headers shown.
struct Column {
  // The key looked up in the header line of summary.csv; cell() takes the same names.
  const char* name;
  // Must differ from column to column, since cell() finds a column by the header it shows.
  const char* header;
};
// The entry "eta" is the exception among these names: refreshTable does not look it up in the
// summary but computes it with pointEta.
const Column kColumns[] = {
    {"point", "Point"},
    {"status", "State"},
    {"revolutions", "Revolutions"},
    {"rate_arcsec_per_century", "Rate (\u2033/cy)"},
    {"rate_stderr_arcsec_per_century", "\u00b1 (\u2033/cy)"},
    {"rate_diff_arcsec_per_century", "Difference (\u2033/cy)"},
    {"eta", "ETA"},
    {"message", "Message"},
};

constexpr int kPollInterval = 1000;  // ms between two looks at a running sweep's points

}  // namespace

// The order of construction matters. options_ must be filled before the three combo boxes that
// list the options, and checkValues comes last because it uses the message label, the points table
// and the buttons.
SweepPage::SweepPage(const std::string& folder, int database, QWidget* parent)
    : QWidget(parent), folder_(folder), database_(database) {
  setObjectName(QStringLiteral("SweepPage"));
  // The command-line program is expected in the same directory as this executable.
  cliPath = (QCoreApplication::applicationDirPath() + QStringLiteral("/travek5-cli")).toStdString();
  auto* split = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;

  auto* setup = new QGroupBox(QStringLiteral("Sweep"), this);
  auto* form = new QFormLayout(setup);
  // The folder is used with its trailing slash: summaryPath, openPoint and pointEta append names
  // to this text directly.
  folderEdit_ = new QLineEdit(text(folder_ + "sweep/"), setup);
  folderEdit_->setObjectName(QStringLiteral("SweepFolder"));
  folderEdit_->setToolTip(QStringLiteral(
      "The sweep's folder: one folder per point (p001, p002, ...), the manifest and the summary"));
  form->addRow(QStringLiteral("&Folder:"), folderEdit_);
  subtest_ = new QComboBox(setup);
  subtest_->setObjectName(QStringLiteral("SweepSubtest"));
  subtest_->setToolTip(
      QStringLiteral("The sub test of every point: the preset the points start from"));
  // A number without a preset is left out, so an item's index need not follow the preset's number.
  // The number is therefore stored as the item's data, and selections go through findData and
  // currentData.
  for (int k = kFirstPreset; k <= kLastPreset; ++k) {
    const std::optional<CommandPreset> preset = commandPreset(k);
    if (preset) subtest_->addItem(text(std::to_string(k) + ": " + testName(preset->test)), k);
  }
  subtest_->setCurrentIndex(subtest_->findData(7));
  form->addRow(QStringLiteral("Sub &test:"), subtest_);
  jobs_ = new QSpinBox(setup);
  jobs_->setObjectName(QStringLiteral("SweepJobs"));
  // The outer max keeps the range valid whatever thread count is reported. The starting value is
  // half of the threads: 8 give 4 jobs, while 1 gives 0 by integer division and is raised to 1.
  jobs_->setRange(1, std::max(1, QThread::idealThreadCount()));
  jobs_->setValue(std::max(1, QThread::idealThreadCount() / 2));
  jobs_->setToolTip(QStringLiteral("Points run at a time on this machine"));
  form->addRow(QStringLiteral("&Jobs:"), jobs_);
  left->addWidget(setup);

  auto* lists = new QGroupBox(
      QStringLiteral("Values per option (comma-separated; empty: the preset's)"), this);
  auto* listForm = new QFormLayout(lists);
  // The order of this loop becomes the order of options_, and with it the order in which lists are
  // checked and passed to travek5-cli.
  for (const RunParameter* row : storedCommandParameters()) {
    auto* edit = new QLineEdit(lists);
    edit->setObjectName(text(std::string("sweep-") + row->option));
    std::string help =
        std::string(row->meaning) + (*row->unit ? std::string(", ") + row->unit : "");
    const std::string usable = usableWords(*row);
    if (!usable.empty()) help += "; " + usable;
    edit->setToolTip(text(help + ". One value or a list such as 0,300000"));
    std::string label =
        std::string(row->option) + (*row->unit ? std::string(" (") + row->unit + ")" : "") + ":";
    listForm->addRow(text(label), edit);
    connect(edit, &QLineEdit::textChanged, this, [this] { checkValues(); });
    // The row pointer is kept, not a copy. The points table stores the same pointers, which is how
    // addPointsColumn recognises a column that is already there.
    options_.push_back({row, edit});
  }
  left->addWidget(lists);

  // The points table, edited here or imported from a CSV file.
  auto* pointsBox = new QGroupBox(
      QStringLiteral("Points table (one point per row; empty: the product of the lists)"), this);
  auto* pointsColumn = new QVBoxLayout(pointsBox);
  auto* importRow = new QHBoxLayout;
  pointsFile_ = new QLineEdit(pointsBox);
  pointsFile_->setObjectName(QStringLiteral("SweepPointsFile"));
  pointsFile_->setPlaceholderText(QStringLiteral("a CSV file of points to import"));
  pointsFile_->setToolTip(QStringLiteral(
      "A CSV file of points, one per row: a header line of run option names (test,planet), "
      "then one line of values per point. Return or Import reads it into the table"));
  // Typing a path changes nothing until Return is pressed. The dialog below goes through
  // setPointsFile instead, which fills this field and imports in one go.
  connect(pointsFile_, &QLineEdit::returnPressed, this,
          [this] { importPoints(pointsFile_->text().trimmed().toStdString()); });
  auto* importLabel = new QLabel(QStringLiteral("CS&V:"), pointsBox);
  importLabel->setBuddy(pointsFile_);
  auto* import = new QPushButton(QStringLiteral("&Import..."), pointsBox);
  import->setObjectName(QStringLiteral("SweepImport"));
  import->setToolTip(QStringLiteral("Chooses a CSV file of points and reads it into the table"));
  connect(import, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Import points"), pointsFile_->text(),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty()) setPointsFile(path.toStdString());
  });
  importRow->addWidget(importLabel);
  importRow->addWidget(pointsFile_, 1);
  importRow->addWidget(import);
  pointsColumn->addLayout(importRow);
  pointsEdit_ = new QTableWidget(0, 0, pointsBox);
  pointsEdit_->setObjectName(QStringLiteral("SweepPointsTable"));
  pointsEdit_->setToolTip(QStringLiteral(
      "The points, one per row, one run option per column; a cell is checked as it is typed. "
      "Options without a column take the lists above, varied within each row"));
  // Room for four rows and the header even while the table is empty: rows of 30 pixels under a
  // header of 25 would give 145.
  pointsEdit_->setMinimumHeight(pointsEdit_->verticalHeader()->defaultSectionSize() * 4 +
                                pointsEdit_->horizontalHeader()->sizeHint().height());
  // itemChanged is also sent when a cell's colour or tooltip changes, which checkPoints does
  // itself. That is why checkPoints blocks the table's signals; otherwise each check would start
  // another one.
  connect(pointsEdit_, &QTableWidget::itemChanged, this, [this] { checkValues(); });
  pointsColumn->addWidget(pointsEdit_, 1);
  auto* editRow = new QHBoxLayout;
  pointsOption_ = new QComboBox(pointsBox);
  pointsOption_->setObjectName(QStringLiteral("SweepPointsOption"));
  pointsOption_->setToolTip(QStringLiteral("The run option of a new column"));
  for (const OptionField& o : options_) pointsOption_->addItem(text(o.row->option));
  auto* addColumn = new QPushButton(QStringLiteral("Add colum&n"), pointsBox);
  addColumn->setToolTip(QStringLiteral("Adds a column for the chosen option"));
  connect(addColumn, &QPushButton::clicked, this,
          [this] { addPointsColumn(pointsOption_->currentText().toStdString()); });
  auto* removeColumn = new QPushButton(QStringLiteral("Remo&ve column"), pointsBox);
  removeColumn->setToolTip(QStringLiteral("Removes the column of the current cell"));
  // With no current cell the column is -1, which removePointsColumn ignores. The button for
  // removing a point relies on the same test in removePoint.
  connect(removeColumn, &QPushButton::clicked, this,
          [this] { removePointsColumn(pointsEdit_->currentColumn()); });
  auto* add = new QPushButton(QStringLiteral("A&dd point"), pointsBox);
  add->setObjectName(QStringLiteral("SweepAddPoint"));
  add->setToolTip(QStringLiteral("Adds a point, a copy of the last one"));
  connect(add, &QPushButton::clicked, this, [this] { addPoint(); });
  auto* remove = new QPushButton(QStringLiteral("Re&move point"), pointsBox);
  remove->setToolTip(QStringLiteral("Removes the point of the current cell"));
  connect(remove, &QPushButton::clicked, this, [this] { removePoint(pointsEdit_->currentRow()); });
  editRow->addWidget(pointsOption_);
  for (QPushButton* b : {addColumn, removeColumn, add, remove}) editRow->addWidget(b);
  pointsColumn->addLayout(editRow);
  left->addWidget(pointsBox, 1);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("SweepMessage"));
  message_->setWordWrap(true);
  left->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  run_ = new QPushButton(QStringLiteral("R&un here"), this);
  run_->setObjectName(QStringLiteral("SweepRun"));
  run_->setToolTip(QStringLiteral(
      "Runs the points on this machine (travek5-cli sweep); the same sweep again resumes it"));
  stop_ = new QPushButton(QStringLiteral("St&op"), this);
  stop_->setObjectName(QStringLiteral("SweepStop"));
  stop_->setToolTip(QStringLiteral("Stops every point at the end of its current step"));
  slurm_ = new QPushButton(QStringLiteral("Emit &Slurm"), this);
  slurm_->setObjectName(QStringLiteral("SweepSlurm"));
  slurm_->setToolTip(QStringLiteral("Writes sweep.sbatch, a Slurm job array, into the folder"));
  parallel_ = new QPushButton(QStringLiteral("Emit &parallel"), this);
  parallel_->setObjectName(QStringLiteral("SweepParallel"));
  parallel_->setToolTip(QStringLiteral("Writes jobs.txt for GNU parallel into the folder"));
  for (QPushButton* b : {run_, stop_, slurm_, parallel_}) buttons->addWidget(b);
  connect(run_, &QPushButton::clicked, this, [this] { runHere(); });
  connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
  connect(slurm_, &QPushButton::clicked, this, [this] { emitJobs("slurm"); });
  connect(parallel_, &QPushButton::clicked, this, [this] { emitJobs("parallel"); });
  left->addLayout(buttons);

  auto* collectRow = new QHBoxLayout;
  baseline_ = new QLineEdit(QStringLiteral("c=0"), this);
  baseline_->setObjectName(QStringLiteral("SweepBaseline"));
  baseline_->setToolTip(QStringLiteral(
      "Each point is compared with the point that has these values and the same other values "
      "(OPTION=VALUE, comma-separated); empty for none"));
  auto* baselineLabel = new QLabel(QStringLiteral("&Baseline:"), this);
  baselineLabel->setBuddy(baseline_);
  collect_ = new QPushButton(QStringLiteral("Co&llect"), this);
  collect_->setObjectName(QStringLiteral("SweepCollect"));
  collect_->setToolTip(
      QStringLiteral("Writes summary.csv and summary.json (travek5-cli sweep collect)"));
  connect(collect_, &QPushButton::clicked, this, [this] { collect(); });
  collectRow->addWidget(baselineLabel);
  collectRow->addWidget(baseline_, 1);
  collectRow->addWidget(collect_);
  left->addLayout(collectRow);
  progress_ = new QLabel(this);
  progress_->setObjectName(QStringLiteral("SweepProgress"));
  progress_->setWordWrap(true);
  left->addWidget(progress_);

  auto* right = new QVBoxLayout;
  table_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
  table_->setObjectName(QStringLiteral("SweepPoints"));
  QStringList headers;
  for (const Column& c : kColumns) headers << QString::fromUtf8(c.header);
  table_->setHorizontalHeaderLabels(headers);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setToolTip(
      QStringLiteral("The points of the sweep; double-click one for its run charts"));
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openPoint(row); });
  right->addWidget(table_, 1);
  auto* chartRow = new QHBoxLayout;
  chartOption_ = new QComboBox(this);
  chartOption_->setObjectName(QStringLiteral("SweepChartOption"));
  for (const OptionField& o : options_) chartOption_->addItem(text(o.row->option));
  chartOption_->setCurrentText(QStringLiteral("c"));
  auto* chartLabel = new QLabel(QStringLiteral("Chart the rate &against:"), this);
  chartLabel->setBuddy(chartOption_);
  series_ = new QComboBox(this);
  series_->setObjectName(QStringLiteral("SweepChartSeries"));
  series_->addItem(QStringLiteral("(one line)"), QString());
  for (const OptionField& o : options_) series_->addItem(text(o.row->option), text(o.row->option));
  series_->setToolTip(QStringLiteral("One line with its error bars per value of this option"));
  auto* seriesLabel = new QLabel(QStringLiteral("one line pe&r:"), this);
  seriesLabel->setBuddy(series_);
  // Both chart combo boxes are connected only after they are filled. Adding the first item already
  // changes the current one, which would run refreshChart before chartColumn_ exists.
  connect(series_, &QComboBox::currentIndexChanged, this, [this] { refreshChart(); });
  chartRow->addWidget(chartLabel);
  chartRow->addWidget(chartOption_);
  chartRow->addWidget(seriesLabel);
  chartRow->addWidget(series_);
  chartRow->addStretch(1);
  connect(chartOption_, &QComboBox::currentTextChanged, this, [this] { refreshChart(); });
  right->addLayout(chartRow);
  auto* chartHolder = new QWidget(this);
  chartColumn_ = new QVBoxLayout(chartHolder);
  chartColumn_->setContentsMargins(0, 0, 0, 0);
  right->addWidget(chartHolder, 2);

  split->addLayout(left, 0);
  split->addLayout(right, 1);

  pollTimer_.setInterval(kPollInterval);
  connect(&pollTimer_, &QTimer::timeout, this, [this] {
    // One look at a time: a tick is dropped while the last look still runs. Ticks are also dropped
    // when no sweep is the current child, so a look is not started beside an emit or a collect.
    if (poll_ || !child_ || what_ != "sweep") return;
    // The points' states, as `sweep collect` reads them (it never takes a point's lock).
    poll_ = new QProcess(this);
    // The process is deleted later, not here, because this runs inside its own signal. Setting
    // poll_ to null lets the next tick start a new look.
    connect(poll_, &QProcess::finished, this, [this] {
      poll_->deleteLater();
      poll_ = nullptr;
      refreshTable();
    });
    // No baseline is passed here, so the summary written during a sweep is a provisional one. The
    // collect that follows the sweep writes it again with the baseline asked for.
    poll_->start(text(cliPath),
                 {QStringLiteral("sweep"), QStringLiteral("collect"), folderEdit_->text()});
  });
  checkValues();
}

SweepPage::~SweepPage() {
  // A sweep still running goes on by itself; it is asked to stop as Ctrl-C would.
  if (child_ && child_->state() != QProcess::NotRunning) stop();
  // stop() signals a sweep only; an emit or a collect that is still running is just waited for.
  // Each wait ends after 30 seconds at the latest, so closing the page can block for a while.
  if (child_) child_->waitForFinished(30000);
  if (poll_) poll_->waitForFinished(30000);
}

// Null means that the name is not a run option, and importPoints uses it as exactly that test.
// Every column of the points table comes from options_, so for those names the result is not null.
QLineEdit* SweepPage::valuesFor(const std::string& option) const {
  for (const OptionField& o : options_)
    if (option == o.row->option) return o.values;
  return nullptr;
}

// An unknown option is ignored. Setting a text that differs from the present one triggers
// checkValues through textChanged, so callers need not check afterwards.
void SweepPage::typeValues(const std::string& option, const std::string& values) {
  if (QLineEdit* e = valuesFor(option)) e->setText(text(values));
}
void SweepPage::setSweepFolder(const std::string& folder) { folderEdit_->setText(text(folder)); }
// A sub test that is not in the list gives index -1, which leaves the combo box with nothing
// selected.
void SweepPage::setSubtest(int subtest) { subtest_->setCurrentIndex(subtest_->findData(subtest)); }
// The spin box holds the value within its range, so a number above the machine's thread count
// becomes that count.
void SweepPage::setJobs(int jobs) { jobs_->setValue(jobs); }
void SweepPage::setPointsFile(const std::string& path) {
  pointsFile_->setText(text(path));
  importPoints(path);
}

// --- the points table -------------------------------------------------------------------------

bool SweepPage::addPointsColumn(const std::string& option) {
  // Looks the name up among the page's options. An unknown name and a column already present both
  // return false and leave the table as it was.
  const RunParameter* row = nullptr;
  for (const OptionField& o : options_)
    if (option == o.row->option) row = o.row;
  if (!row || std::find(pointsColumns_.begin(), pointsColumns_.end(), row) != pointsColumns_.end())
    return false;
  // Without this, each cell set below would run checkValues, the first time with the new column
  // only partly filled. The table still redraws, because its model's signals are not blocked; the
  // one check needed is made at the end.
  const QSignalBlocker quiet(pointsEdit_);
  pointsColumns_.push_back(row);
  const int column = pointsEdit_->columnCount();
  pointsEdit_->insertColumn(column);
  auto* header = new QTableWidgetItem(text(option));
  header->setToolTip(
      text(std::string(row->meaning) + (*row->unit ? std::string(", ") + row->unit : "")));
  pointsEdit_->setHorizontalHeaderItem(column, header);
  // Every existing row gets an empty cell here, which the check refuses as "is empty" until a
  // value is typed. Adding a column to a filled table therefore disables the run and emit buttons
  // for the time being.
  for (int r = 0; r < pointsEdit_->rowCount(); ++r)
    pointsEdit_->setItem(r, column, new QTableWidgetItem);
  checkValues();
  return true;
}

// The range test must come first, since erasing at begin() + column with -1 would be undefined.
// Rows remain when the last column goes, but a table without columns is then left out of the
// sweep's arguments.
void SweepPage::removePointsColumn(int column) {
  if (column < 0 || column >= pointsEdit_->columnCount()) return;
  const QSignalBlocker quiet(pointsEdit_);
  pointsEdit_->removeColumn(column);
  pointsColumns_.erase(pointsColumns_.begin() + column);
  checkValues();
}

// The first row starts with empty cells, later ones repeat the row above. A repeated row is
// refused at once ("point 2 is point 1 again") until one of its values is changed, so the buttons
// go grey right after a click.
void SweepPage::addPoint() {
  const QSignalBlocker quiet(pointsEdit_);
  const int row = pointsEdit_->rowCount();
  pointsEdit_->insertRow(row);
  for (int c = 0; c < pointsEdit_->columnCount(); ++c) {
    const QTableWidgetItem* above = row > 0 ? pointsEdit_->item(row - 1, c) : nullptr;
    pointsEdit_->setItem(row, c, new QTableWidgetItem(above ? above->text() : QString()));
  }
  checkValues();
}

// The points below move up by one, and the refusal messages number them anew by their present row.
void SweepPage::removePoint(int row) {
  if (row < 0 || row >= pointsEdit_->rowCount()) return;
  const QSignalBlocker quiet(pointsEdit_);
  pointsEdit_->removeRow(row);
  checkValues();
}

// An unknown option or a row outside the table is silently ignored. Columns are found by name, so
// the caller need not know their order.
void SweepPage::setPointValue(int row, const std::string& option, const std::string& value) {
  for (size_t c = 0; c < pointsColumns_.size(); ++c)
    if (option == pointsColumns_[c]->option && row >= 0 && row < pointsEdit_->rowCount()) {
      QTableWidgetItem* item = pointsEdit_->item(row, static_cast<int>(c));
      if (item) item->setText(text(value));  // itemChanged checks it
    }
}

// Reads and checks the whole file before touching the table, so a refused file leaves the old
// points in place. Only the layout is checked while reading; the values are judged by checkValues
// once they are in the cells. True therefore means that the table was filled, not that each value
// can be used.
bool SweepPage::importPoints(const std::string& path) {
  // Reports the reason and gives false, so that each failure below is a single return statement.
  const auto refuse = [&](const std::string& why) {
    say("Points not imported from " + path + ": " + why);
    return false;
  };
  if (path.empty()) return refuse("no file named");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("the file cannot be read");
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The file is opened in binary mode, so a line ending in CR LF still carries its CR, which
    // would otherwise become part of the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string content = trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    std::vector<std::string> fields = travek5::csvFields(content);
    for (std::string& f : fields) f = trimmed(f);
    const std::string where = "line " + std::to_string(number) + ": ";
    // An empty header means that none has been read yet: the first line that is neither blank nor
    // a comment is taken as the option names.
    if (header.empty()) {
      for (const std::string& name : fields) {
        // NOLINTBEGIN(performance-inefficient-string-concatenation): a refusal's message, made once
        if (!valuesFor(name))
          return refuse(where + "the column '" + name + "' is not a run option");
        if (std::count(fields.begin(), fields.end(), name) > 1)
          return refuse(where + "the column " + name + " is given twice");
        // NOLINTEND(performance-inefficient-string-concatenation)
      }
      header = fields;
      continue;
    }
    // Short and long rows are refused alike, since values are matched to columns by position. For
    // the header test,planet a row 1,2,3 gives "3 values for 2 columns".
    if (fields.size() != header.size())
      return refuse(where + std::to_string(fields.size()) + " values for " +
                    std::to_string(header.size()) + " columns");
    rows.push_back(fields);
  }
  // getline stops in the same way at the end of the file and on a read error; bad() tells the
  // error apart, so that half a file is not taken for a whole one.
  if (in.bad()) return refuse("the file cannot be read");
  if (header.empty()) return refuse("no header line");
  if (rows.empty()) return refuse("no point");
  {
    // The table and pointsColumns_ are emptied together with signals blocked, so no check sees one
    // without the other.
    const QSignalBlocker quiet(pointsEdit_);
    pointsEdit_->setRowCount(0);
    pointsEdit_->setColumnCount(0);
    pointsColumns_.clear();
  }
  // The names were found to be known and different above, and the table is empty, so no column is
  // refused here and field c of a row belongs to column c.
  for (const std::string& name : header) addPointsColumn(name);
  const QSignalBlocker quiet(pointsEdit_);
  for (const auto& fields : rows) {
    const int row = pointsEdit_->rowCount();
    pointsEdit_->insertRow(row);
    for (size_t c = 0; c < fields.size(); ++c)
      pointsEdit_->setItem(row, static_cast<int>(c), new QTableWidgetItem(text(fields[c])));
  }
  checkValues();
  say("Imported " + std::to_string(rows.size()) + " points from " + path);
  return true;
}

std::string SweepPage::pointsFilePath() const {
  // The points file lies beside the sweep's folder, not in it: "runs/sweep/" gives
  // "runs/sweep-points.csv". Trailing slashes must go first, or the suffix would name a file
  // inside the folder. A lone "/" is kept.
  std::string folder = folderEdit_->text().trimmed().toStdString();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "-points.csv";
}

void SweepPage::checkPoints() {
  // Each cell with its column's rules, as the lists are checked; the table's points must differ
  // and its options must not be given as lists too (travek5-cli refuses both).
  const QSignalBlocker quiet(pointsEdit_);
  // Called from checkValues after the lists, so refusal_ may already be set. The cells are still
  // marked in that case, but the earlier refusal stays the one shown.
  const int rows = pointsEdit_->rowCount();
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < pointsColumns_.size(); ++c) {
      QTableWidgetItem* item = pointsEdit_->item(r, static_cast<int>(c));
      // A missing cell is created so that later code, here and in sweepArguments, can use item()
      // without testing for null.
      if (!item) {
        item = new QTableWidgetItem;
        pointsEdit_->setItem(r, static_cast<int>(c), item);
      }
      const std::string typed = item->text().trimmed().toStdString();
      double value = 0;
      const std::string why =
          typed.empty() ? "is empty" : typedValueRefusal(*pointsColumns_[c], typed, value);
      item->setBackground(why.empty() ? QBrush() : QBrush(QColor(255, 200, 200)));
      // Black text goes with the light red background, so a refused value stays readable under a
      // dark palette too.
      item->setForeground(why.empty() ? QBrush() : QBrush(QColor(0, 0, 0)));
      item->setToolTip(text(why));
      if (!why.empty() && refusal_.empty())
        refusal_ = "point " + std::to_string(r + 1) + ", " + pointsColumns_[c]->option + ": " + why;
    }
  // The comparisons below need values that can all be read, so they wait until nothing is refused.
  // A table without rows is not used for the sweep, and its columns may then stand beside lists
  // for the same options.
  if (!refusal_.empty() || rows == 0) return;
  for (const RunParameter* column : pointsColumns_)
    if (!valuesFor(column->option)->text().trimmed().isEmpty()) {
      refusal_ = std::string("--") + column->option +
                 ": a column of the points table and a list; give it in one place";
      return;
    }
  // Each point is compared with all earlier ones, which makes 6 pairs for 4 points. The numbers
  // are compared, not the texts, so two spellings of one value count as the same.
  for (int r = 1; r < rows; ++r)
    for (int earlier = 0; earlier < r; ++earlier) {
      bool same = true;
      for (int c = 0; c < pointsEdit_->columnCount() && same; ++c) {
        double a = 0, b = 0;
        typedValueRefusal(*pointsColumns_[c], pointsEdit_->item(r, c)->text().toStdString(), a);
        typedValueRefusal(*pointsColumns_[c], pointsEdit_->item(earlier, c)->text().toStdString(),
                          b);
        same = a == b;
      }
      // Without columns the inner loop does not run and same stays true, so such rows must not be
      // reported as repeats.
      if (same && !pointsColumns_.empty()) {
        refusal_ = "point " + std::to_string(r + 1) + " is point " + std::to_string(earlier + 1) +
                   " again";
        return;
      }
    }
}
void SweepPage::setBaseline(const std::string& baseline) { baseline_->setText(text(baseline)); }
void SweepPage::setChartOption(const std::string& option, const std::string& series) {
  // Both boxes are held quiet so that the chart is drawn once, with both choices in place. A
  // series that is not in the list gives -1, which is raised to 0, the entry for one line.
  const QSignalBlocker quiet(chartOption_), quietSeries(series_);
  chartOption_->setCurrentText(text(option));
  series_->setCurrentIndex(std::max(0, series_->findData(text(series))));
  refreshChart();
}

// Starts afresh each time: the lists come first, then the points table, and the first refusal
// found is the one shown. Every faulty field is marked, even though only one message appears. It
// also replaces whatever say() last displayed.
void SweepPage::checkValues() {
  refusal_.clear();
  for (const OptionField& o : options_) {
    std::string why;
    // Empty parts are kept by the split, so "0," is checked as "0" and an empty item. A wholly
    // blank field is not checked at all, since it stands for the preset's value.
    const QStringList items = o.values->text().split(QLatin1Char(','));
    if (!o.values->text().trimmed().isEmpty())
      for (const QString& item : items) {
        double value = 0;
        why = typedValueRefusal(*o.row, item.toStdString(), value);
        if (!why.empty()) break;
      }
    o.values->setStyleSheet(why.empty() ? QString() : QStringLiteral("border: 2px solid #d01010"));
    if (!why.empty() && refusal_.empty()) refusal_ = std::string("--") + o.row->option + ": " + why;
  }
  checkPoints();
  message_->setText(text(refusal_));
  message_->setStyleSheet(refusal_.empty() ? QString() : QStringLiteral("color: #d01010"));
  updateButtons();
}

// The polling process does not count, so a look at a running sweep neither changes the buttons nor
// blocks start().
bool SweepPage::busy() const { return child_ != nullptr; }

void SweepPage::updateButtons() {
  const bool idle = !busy();
  for (QPushButton* b : {run_, slurm_, parallel_}) b->setEnabled(idle && refusal_.empty());
  // Collecting needs only the folder and the baseline, so it stays possible while a list or a
  // point is refused.
  collect_->setEnabled(idle);
  stop_->setEnabled(busy() && what_ == "sweep");
}

// Builds the part that a local run and an emit have in common; the callers add --jobs or --emit.
// It also writes the points file, and it gives false only when that fails. checkValues must have
// run before, because the table's cells are used here without a test for null.
bool SweepPage::sweepArguments(std::vector<std::string>& args) {
  args = {"sweep",
          "--out",
          folderEdit_->text().toStdString(),
          "--subtest",
          subtest_->currentData().toString().toStdString(),
          "--database",
          std::to_string(database_)};
  if (pointsEdit_->rowCount() > 0 && !pointsColumns_.empty()) {
    // The table as travek5-cli reads a points file: the option names, then a line per point.
    std::string csv;
    for (size_t c = 0; c < pointsColumns_.size(); ++c)
      csv += std::string(c ? "," : "") + pointsColumns_[c]->option;
    // The file for two points could read test,planet then 1,2 then 1,3, each on a line of its own.
    // The column order is that of the table.
    csv += "\n";
    for (int r = 0; r < pointsEdit_->rowCount(); ++r) {
      for (int c = 0; c < pointsEdit_->columnCount(); ++c)
        csv += (c ? "," : "") + pointsEdit_->item(r, c)->text().trimmed().toStdString();
      csv += "\n";
    }
    const std::string path = pointsFilePath();
    std::string error;
    if (!replaceWholeFile(path, csv.data(), csv.size(), 0666, error)) {
      say("The points table cannot be written: " + error);
      return false;
    }
    args.insert(args.end(), {"--points", path});
  }
  // A list is passed on unsplit: "0,300000" typed for c becomes the two arguments --c and
  // 0,300000. Blank fields are left out, so the preset's value holds.
  for (const OptionField& o : options_) {
    const std::string values = o.values->text().trimmed().toStdString();
    if (values.empty()) continue;
    args.push_back(std::string("--") + o.row->option);
    args.push_back(values);
  }
  return true;
}

// Keeps every line in messages, while the label shows only the latest one until the next say() or
// checkValues.
void SweepPage::say(const std::string& line) {
  messages.push_back(line);
  message_->setStyleSheet(QString());
  message_->setText(text(line));
}

void SweepPage::start(const std::vector<std::string>& args, const std::string& what) {
  // A request made while a child runs is dropped without a message; the buttons are disabled for
  // that time, but other callers can still arrive here.
  if (busy()) return;
  what_ = what;
  // Forgets the command of an earlier emit, so that it cannot be taken for the result of this one.
  submit_.clear();
  child_ = new QProcess(this);
  // The two outputs serve different ends: standard error carries progress and failure messages,
  // standard output the line that says how to submit the jobs.
  child_->setProcessChannelMode(QProcess::SeparateChannels);
  connect(child_, &QProcess::readyReadStandardError, this, [this] { readProgress(); });
  connect(child_, &QProcess::finished, this, &SweepPage::finishedChild);
  QStringList list;
  for (const std::string& a : args) list << text(a);
  // The arguments go as a list and not through a shell, so a folder name with blanks needs no
  // quoting.
  child_->start(text(cliPath), list);
  if (what == "sweep") pollTimer_.start();
  updateButtons();
}

void SweepPage::readProgress() {
  // The sweep's progress line is rewritten with carriage returns: the latest one is shown.
  const QString chunk = QString::fromLocal8Bit(child_->readAllStandardError());
  // A chunk such as "10%", CR, "20%", CR yields 20%. Empty parts are skipped because the CR at the
  // end would otherwise leave an empty last piece and blank the label.
  const QStringList lines =
      chunk.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
  if (!lines.isEmpty()) progress_->setText(lines.last().trimmed());
}

void SweepPage::finishedChild(int exitCode, QProcess::ExitStatus status) {
  pollTimer_.stop();
  // Must come before child_ is cleared: it fetches what is left on standard error, and the failure
  // messages below quote the last line from progress_.
  readProgress();
  const std::string out = child_->readAllStandardOutput().toStdString();
  // A crashed child has no useful exit code; -1 makes it count as a failure in every comparison
  // with 0.
  lastExit_ = status == QProcess::NormalExit ? exitCode : -1;
  child_->deleteLater();
  // Cleared before anything else is started, since collect() goes through start(), which refuses
  // while child_ is set. what_ is copied for a similar reason: start() gives it a new value.
  child_ = nullptr;
  const std::string what = what_;
  what_.clear();
  if (what == "emit") {
    // travek5-cli says how to submit what it wrote: "...; submit it with: sbatch '...'".
    const size_t at = out.find("with: ");
    // The 6 is the length of "with: ". From "submit it with: sbatch 'a'" the rest, sbatch 'a', is
    // kept up to the line's end. With no newline the count becomes very large and substr simply
    // stops at the end of the text.
    if (at != std::string::npos) submit_ = trimmed(out.substr(at + 6, out.find('\n', at) - at - 6));
    say(lastExit_ == 0 ? "Written. Submit with: " + submit_
                       : "Nothing emitted: " + progress_->text().toStdString());
  } else if (what == "sweep") {
    // The points' final states and the baseline differences: a look taken while the sweep
    // ended may have written its summary after the sweep's own.
    if (poll_) poll_->waitForFinished(30000);
    say(lastExit_ == 0 ? "The sweep has ended (Run here again resumes a stopped one)"
                       : "The sweep ended with failed points: see the table");
    // The collect started next overwrites lastExit_, so the sweep's own result is put aside. Its
    // child is set before this method returns, which keeps the page busy without a gap; the table
    // and the chart are refreshed when that second child ends.
    sweepExit_ = lastExit_;
    collectAfter_ = true;
    collect();
    return;
  } else {
    if (collectAfter_) {
      collectAfter_ = false;
      // The sweep's failure outweighs the collect's success: 1 and 0 give 1, while 0 and 2 give 2.
      // The message about the sweep is left standing; only a collect asked for by itself reports
      // its own result.
      lastExit_ = sweepExit_ != 0 ? sweepExit_ : lastExit_;
    } else {
      say(lastExit_ == 0 ? "Collected into " + summaryPath()
                         : "Collect failed: " + progress_->text().toStdString());
    }
  }
  updateButtons();
  refreshTable();
  refreshChart();
}

// The values are checked again here because this can be called without the button, whose disabled
// state would otherwise be the only guard.
void SweepPage::runHere() {
  checkValues();
  if (!refusal_.empty()) return;
  std::vector<std::string> args;
  if (!sweepArguments(args)) return;
  args.insert(args.end(), {"--jobs", std::to_string(jobs_->value())});
  start(args, "sweep");
}

// Returns at once; the end of the sweep arrives later through finishedChild. The process id is
// tested because it is 0 when nothing runs, and kill() with 0 would send the signal to this
// program's own process group.
void SweepPage::stop() {
  // As Ctrl-C: travek5-cli passes one SIGINT to every point, which stops at the end of its step.
  if (child_ && what_ == "sweep" && child_->processId() > 0)
    ::kill(static_cast<pid_t>(child_->processId()), SIGINT);
}

// Takes the same path as runHere up to the last arguments, so the emitted jobs describe the same
// points as a local run would. The number of jobs is not passed.
void SweepPage::emitJobs(const std::string& scheduler) {
  checkValues();
  if (!refusal_.empty()) return;
  std::vector<std::string> args;
  if (!sweepArguments(args)) return;
  args.insert(args.end(), {"--emit", scheduler});
  start(args, "emit");
}

// Serves both the button and the end of a sweep. A blank baseline leaves the option out, so no
// differences are asked for.
void SweepPage::collect() {
  std::vector<std::string> args = {"sweep", "collect", folderEdit_->text().toStdString()};
  const std::string baseline = baseline_->text().trimmed().toStdString();
  if (!baseline.empty()) args.insert(args.end(), {"--baseline", baseline});
  start(args, "collect");
}

// Processes events while it waits, since the child's signals reach this page only through the
// event loop. For a sweep it also covers the collect that follows. On a timeout it gives false and
// leaves the child running.
bool SweepPage::waitUntilDone(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (busy() && timer.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return !busy() && lastExit_ == 0;
}

std::string SweepPage::summaryPath() const {
  // Joined without a separator: "runs/sweep/" gives "runs/sweep/summary.csv", so the folder must
  // end in a slash.
  return folderEdit_->text().toStdString() + "summary.csv";
}

namespace {

// summary.csv: its column names and rows.
struct SummaryFile {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  // The -1 for an unknown name may be passed straight to field(), which then gives an empty text.
  int column(const std::string& name) const {
    for (size_t n = 0; n < names.size(); ++n)
      if (names[n] == name) return static_cast<int>(n);
    return -1;
  }
  // A row shorter than the header gives empty fields instead of reading past its end. The row
  // number itself is not checked.
  std::string field(size_t row, int column) const {
    return column >= 0 && column < static_cast<int>(rows[row].size()) ? rows[row][column] : "";
  }
};

// False means that the file is absent or has no line at all. A header alone is a valid summary
// with no rows. Rows are added to what the caller passes in, so it should be a new object.
bool readSummary(const std::string& path, SummaryFile& summary) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  summary.names = travek5::csvFields(line);
  while (std::getline(in, line))
    if (!line.empty()) summary.rows.push_back(travek5::csvFields(line));
  return true;
}

}  // namespace

// A rate to 7 significant digits, its error to 3, as the table shows them.
std::string SweepPage::shown(const std::string& column, const std::string& value) {
  // The column's name decides the format: names without arcsec_per_century return their value
  // untouched, and those with stderr get fewer digits.
  const bool error = column.find("stderr") != std::string::npos;
  if (column.find("arcsec_per_century") == std::string::npos) return value;
  double v = 0;
  std::string why;
  // A rate column may hold something that is not a number, such as an empty field; it is then
  // shown as it stands.
  if (!parsePlainDecimal(value, v, why)) return value;
  char buffer[64];
  // A rate of 42.98123456 becomes 42.98123, and an error of 0.012345 becomes 0.0123.
  std::snprintf(buffer, sizeof buffer, error ? "%.3g" : "%.7g", v);
  return buffer;
}

// A points table counts once it has two rows, and a list once it holds a comma, taken as the sign
// of more than one value. The fields are read as they are now, so editing them after a sweep
// changes the columns shown.
std::vector<std::string> SweepPage::sweptOptions() const {
  std::vector<std::string> swept;
  // The options of the points table vary from row to row.
  if (pointsEdit_->rowCount() > 1)
    for (const RunParameter* column : pointsColumns_) swept.emplace_back(column->option);
  for (const OptionField& o : options_)
    if (o.values->text().contains(QLatin1Char(',')) &&
        std::find(swept.begin(), swept.end(), o.row->option) == swept.end())
      swept.emplace_back(o.row->option);
  return swept;
}

void SweepPage::refreshTable() {
  SummaryFile summary;
  // Without a summary the table keeps its last contents, which is the normal case before the first
  // collect.
  if (!readSummary(summaryPath(), summary)) return;
  // The point, the options the sweep varies, then the results.
  std::vector<std::pair<std::string, QString>> columns = {{"point", QStringLiteral("Point")}};
  for (const std::string& option : sweptOptions()) columns.emplace_back(option, text(option));
  for (const Column& c : kColumns)
    if (std::string(c.name) != "point") columns.emplace_back(c.name, QString::fromUtf8(c.header));
  table_->setColumnCount(static_cast<int>(columns.size()));
  QStringList headers;
  for (const auto& c : columns) headers << c.second;
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(static_cast<int>(summary.rows.size()));
  // If the summary has no such column this is -1; field() then gives an empty folder name and
  // pointEta an empty cell.
  const int folderColumn = summary.column("folder");
  for (size_t r = 0; r < summary.rows.size(); ++r)
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string value = columns[c].first == "eta"
                                    ? pointEta(summary.field(r, folderColumn))
                                    : summary.field(r, summary.column(columns[c].first));
      auto* item = new QTableWidgetItem(text(shown(columns[c].first, value)));
      // The summary's own text stays with the cell (and shows as its tooltip).
      item->setData(Qt::UserRole, text(value));
      if (item->text() != text(value)) item->setToolTip(text(value));
      if (c > 0 && columns[c].first != "status" && columns[c].first != "message")
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  table_->resizeColumnsToContents();
}

std::string SweepPage::pointEta(const std::string& pointFolder) const {
  // From the point's status file, which its run rewrites at every snapshot.
  if (pointFolder.empty()) return "";
  // The scratch Program serves to find the status file: it gets the folder, database and sub test
  // of the point as a run would have them, and FILENAMES is called once they are set.
  QuietToolkit quiet;
  const auto scratch = std::make_unique<Program>(quiet);
  Program& s = *scratch;
  s.standardDirectory = folderEdit_->text().toStdString();
  ControlFormLoad(s);
  if (database_ == 1) ControlCommandDBClick(s);
  s.dirname = folderEdit_->text().toStdString() + pointFolder + "/";
  s.subtest = static_cast<Integer>(subtest_->currentData().toInt());
  FILENAMES(s);
  RunStatus status;
  std::string error;
  if (readRunStatus(runStatusPath(s), status, error) != RunStatusRead::Read) return "";
  // A finished point shows 0:00; any other state that is not running has no time left to tell and
  // stays blank.
  if (status.state != RunStatusState::Running)
    return status.state == RunStatusState::Done ? "0:00" : "";
  // Guards the division below, and leaves the cell blank until the run has made some progress to
  // extrapolate from.
  if (status.revolutions <= 0 || status.end <= 0) return "";
  // Assumes that the rest goes at the average speed so far. After 250 of 1000 revolutions in 100
  // seconds, 750 * 100 / 250 = 300 seconds remain, shown as 5:00. Minutes are not carried into
  // hours: 7325 seconds give 122:05.
  const long seconds =
      std::lround((status.end - status.revolutions) * status.wallSeconds / status.revolutions);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld", seconds / 60, seconds % 60);
  return buffer;
}

// Takes a name as the summary writes it, finds the column by its visible header, because positions
// shift with the options swept, and returns the stored text of the summary, not the rounded one on
// display. An unknown column or row gives an empty string.
QString SweepPage::cell(int row, const std::string& column) const {
  for (int c = 0; c < table_->columnCount(); ++c) {
    const QTableWidgetItem* header = table_->horizontalHeaderItem(c);
    const Column* known = nullptr;
    for (const Column& k : kColumns)
      if (column == k.name) known = &k;
    const QString wanted = known ? QString::fromUtf8(known->header) : text(column);
    if (header && header->text() == wanted && table_->item(row, c))
      return table_->item(row, c)->data(Qt::UserRole).toString();
  }
  return QString();
}

void SweepPage::refreshChart() {
  // The study plot of the summary: the headline rate (or, with a baseline, its difference)
  // against the option, one line per value of the series option.
  QuietToolkit quiet;
  const auto names = std::make_unique<Program>(quiet);
  ControlFormLoad(*names);
  StudyPlotRequest request;
  request.x = chartOption_->currentText().toStdString();
  request.series = series_->currentData().toString().toStdString();
  // With no line chosen, one line per value of another option the sweep varies.
  if (request.series.empty())
    for (const std::string& option : sweptOptions())
      if (option != request.x && series_->findData(text(option)) >= 0) {
        // The choice is also shown in the combo box, with its signals blocked because a change
        // would call this method again. It then stays selected for later refreshes, like a choice
        // made by hand.
        request.series = option;
        const QSignalBlocker quietSeries(series_);
        series_->setCurrentIndex(series_->findData(text(option)));
        break;
      }
  StudyPlot plot;
  std::string error;
  if (!readStudyPlot(*names, summaryPath(), request, plot, error)) {
    // A missing summary is not worth a message, since this also runs before any sweep has been
    // collected. In both cases the chart already on display stays.
    if (std::ifstream(summaryPath())) say("No chart: " + error);
    return;
  }
  ChartPanel* panel = makeStudyPanel(plot, this);
  panel->setObjectName(QStringLiteral("SweepChart"));
  // The old panel goes only after the new one has been built, so a failed read above does not
  // leave the page without a chart. Deleting it also takes it out of the layout; at the first call
  // chart_ has no panel to delete.
  delete chart_;
  chart_ = panel;
  chartColumn_->addWidget(panel);
}

void SweepPage::openPoint(int row) {
  const QTableWidgetItem* item = table_->item(row, 0);
  // The first column holds the point's name, which is also its folder's name: p003 under
  // "runs/sweep/" is read from "runs/sweep/p003/".
  if (!item) return;
  // The point's folder holds a sub test of its own.
  const std::string folder = folderEdit_->text().toStdString() + item->text().toStdString() + "/";
  ApsidesChartInput input;
  std::string error;
  if (!loadSubtestChart(folder, folder, database_, subtest_->currentData().toInt(), 1, input,
                        error)) {
    say("No chart of point " + item->text().toStdString() + ": " + error);
    return;
  }
  // The page owns this window, and opening another point replaces it, so one point is on show at a
  // time. Its messages are routed to the page's own label.
  pointChart_ =
      std::make_unique<ChartWindow>(input, folder, [this](const std::string& m) { say(m); });
  pointChart_->setWindowTitle(pointChart_->windowTitle() + QStringLiteral(" - point ") +
                              item->text());
  pointChart_->show();
}

}  // namespace travek5::qt
