// SPDX-License-Identifier: GPL-3.0-or-later
// The workbench through its widgets on the offscreen platform: values checked as typed, an
// experiment run to its end and read from the page, stop and resume, exports, help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/csv.h"
#include "qt/chart_view.h"
#include "qt/chart_window.h"
#include "qt/sweep_page.h"
#include "qt/workbench.h"
#include "setup/parameters.h"
#include "ui/experiment.h"

namespace fs = std::filesystem;
using namespace travek5;
using travek5::qt::ExperimentState;
using travek5::qt::ExportKind;
using travek5::qt::Workbench;

namespace {

std::string freshFolder() {
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() / ("travek5-wb-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", dir / "EPHEM7.DB");
  return dir.string() + "/";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// travek5-cli with an argument list; its standard output, empty on failure.
std::string cli(const QStringList& args) {
  QProcess child;
  child.start(QStringLiteral(TRAVEK5_CLI_PATH), args);
  child.waitForFinished(-1);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  return child.readAllStandardOutput().toStdString();
}

double jsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return NAN;
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshFolder();
    wb_ = std::make_unique<Workbench>(dir_, dir_, 0);
    wb_->quiet = true;
    wb_->setCliPath(TRAVEK5_CLI_PATH);
    wb_->show();
  }
  void TearDown() override {
    wb_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Workbench& wb() { return *wb_; }
  // Types into a field through the keyboard, as a user does.
  void type(const char* option, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(wb().fieldFor(option));
    ASSERT_NE(edit, nullptr) << option;
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // A short finite-c experiment of sub test 7 (test 1, Mercury).
  void setUpFiniteC(const char* end) {
    wb().choosePreset(7);
    type("c", QStringLiteral("300000"));
    type("v", QStringLiteral("10"));
    type("phi", QStringLiteral("77.4"));
    type("dt", QStringLiteral("100"));
    type("end", QString::fromLatin1(end));
  }

  std::string dir_;
  std::unique_ptr<Workbench> wb_;
};

// The form is the parameter table's: every row a stored command holds, with its unit and
// meaning in the tooltip; a refused value shows the table's message, marks the field, and the
// experiment cannot run.
TEST_F(WorkbenchTest, FormComesFromTheTableAndRefusesWhatTheTableRefuses) {
  const std::vector<const RunParameter*> rows = storedCommandParameters();
  ASSERT_EQ(wb().fields().size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto& f = wb().fields()[k];
    EXPECT_EQ(f.row, rows[k]);
    // The meaning, its first letter capitalised.
    EXPECT_TRUE(f.widget->toolTip().contains(QString::fromUtf8(rows[k]->meaning + 1)))
        << rows[k]->option;
    if (*rows[k]->unit) {
      EXPECT_TRUE(f.label->text().contains(QString::fromUtf8(rows[k]->unit))) << rows[k]->option;
    }
    // Every field is labelled, also a row without a parameter-menu line.
    EXPECT_TRUE(f.label->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))))
        << rows[k]->option << ": '" << f.label->text().toStdString() << "'";
  }
  // Test and planet by name.
  auto* planet = qobject_cast<QComboBox*>(wb().fieldFor("planet"));
  ASSERT_NE(planet, nullptr);
  EXPECT_GE(planet->findText(QStringLiteral("1 Mercury")), 0);
  auto* test = qobject_cast<QComboBox*>(wb().fieldFor("test"));
  ASSERT_NE(test, nullptr);
  EXPECT_GE(test->findText(QStringLiteral("3 Sun, Mercury, Venus and Earth")), 0);
  // A row of named choices is chosen by name.
  auto* method = qobject_cast<QComboBox*>(wb().fieldFor("method"));
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->itemText(1), QStringLiteral("wh"));
  double wh = -1;
  EXPECT_EQ(typedValueRefusal(*parameterOfOption("method"), "wh", wh), "");
  EXPECT_EQ(wh, 1);

  wb().choosePreset(7);
  EXPECT_TRUE(wb().refusal().empty()) << wb().refusal();
  EXPECT_TRUE(wb().runButton()->isEnabled());
  const RunParameter* dt = parameterOfOption("dt");
  const struct {
    const char* typed;
    std::string why;
  } refused[] = {
      {"-100", unusableReason(*dt, -100, true)},
      {"0", unusableReason(*dt, 0, true)},
      {"1,5", "is not a plain decimal number"},
      {"0x10", "is not a plain decimal number"},
  };
  for (const auto& r : refused) {
    type("dt", QString::fromLatin1(r.typed));
    EXPECT_NE(wb().messageLine()->text().toStdString().find(r.why), std::string::npos)
        << r.typed << ": " << wb().messageLine()->text().toStdString();
    EXPECT_FALSE(wb().runButton()->isEnabled()) << r.typed;
    EXPECT_FALSE(wb().fieldFor("dt")->styleSheet().isEmpty()) << "field not marked: " << r.typed;
    wb().runExperiment();
    EXPECT_FALSE(fs::exists(dir_ + "TRAVEK5X.CM7")) << r.typed;
    EXPECT_TRUE(wb().stepsLine()->text().isEmpty()) << r.typed;
  }
  type("dt", QStringLiteral("100"));
  EXPECT_TRUE(wb().messageLine()->text().isEmpty());
  // Mercury's period 7 600 543 s over the step, as show --units gives it.
  EXPECT_EQ(wb().stepsLine()->text(), QStringLiteral("76005 steps per revolution of body 1"));
  type("dt", QStringLiteral("158344"));
  EXPECT_EQ(wb().stepsLine()->text(), QStringLiteral("48.0 steps per revolution of body 1"));
  type("dt", QStringLiteral("100"));
  EXPECT_TRUE(wb().fieldFor("dt")->styleSheet().isEmpty());
  EXPECT_TRUE(wb().runButton()->isEnabled());
  // Test 2 needs a second planet: the main menu's rule, on the planet field.
  test->setCurrentIndex(test->findData(2));
  planet->setCurrentIndex(planet->findData(1));
  EXPECT_EQ(wb().refusal(), startRefusal(2, 1));
  EXPECT_FALSE(wb().runButton()->isEnabled());
}

// A finite-c experiment to its end: the page's result is `apsides` of the same command.
TEST_F(WorkbenchTest, RunToTheEndShowsTheApsidesResult) {
  // Enough revolutions for the batch-means error (5 windows of at least 3 aphelia).
  setUpFiniteC("16");
  // The live chart takes each record as it is written.
  std::vector<long> recordsSeen;  // records the chart showed, at every yield that added some
  wb().onYield = [&](long) {
    if (recordsSeen.empty() || recordsSeen.back() != wb().chartRecords())
      recordsSeen.push_back(wb().chartRecords());
  };
  QTest::mouseClick(wb().runButton(), Qt::LeftButton);
  wb().onYield = nullptr;
  ASSERT_EQ(wb().state(), ExperimentState::Finished)
      << (wb().messages.empty() ? "" : wb().messages[0]);
  EXPECT_EQ(wb().progressBar()->value(), 1000);
  EXPECT_TRUE(wb().progressText().startsWith(QStringLiteral("Revolution 16 of 16")))
      << wb().progressText().toStdString();
  // One chart, grown by every record: no record skipped, its points those of the file.
  const long records = static_cast<long>(fs::file_size(dir_ + "TRAVEK5X.OU7") / 188);
  EXPECT_EQ(wb().chartRecords(), records);
  EXPECT_EQ(wb().chartBuilds(), 1) << "the chart was drawn anew instead of grown";
  ASSERT_FALSE(recordsSeen.empty());
  for (size_t k = 1; k < recordsSeen.size(); ++k)
    EXPECT_EQ(recordsSeen[k], recordsSeen[k - 1] + 1) << "the chart skipped a record at " << k;
  EXPECT_EQ(recordsSeen.back(), records);
  ASSERT_NE(wb().chart(), nullptr);
  const auto series = wb().chart()->views().at(0)->chart()->series();
  const auto* aphelia = series.empty() ? nullptr : qobject_cast<QXYSeries*>(series.at(0));
  ASSERT_NE(aphelia, nullptr);
  EXPECT_EQ(aphelia->count(), records) << "points of the apsidal turn against the records";
  // Grown record by record, the chart is the one drawn at once from the whole file.
  qt::ApsidesChartInput whole;
  std::string loadError;
  ASSERT_TRUE(qt::loadSubtestChart(dir_, dir_, 0, 7, 1, whole, loadError)) << loadError;
  std::unique_ptr<qt::ChartPanel> fresh(qt::makeApsidesPanel(whole));
  EXPECT_EQ(wb().chart()->title(), fresh->title());
  ASSERT_EQ(wb().chart()->views().size(), fresh->views().size());
  for (size_t v = 0; v < fresh->views().size(); ++v) {
    const auto grown = wb().chart()->views()[v]->chart()->series();
    const auto drawn = fresh->views()[v]->chart()->series();
    ASSERT_EQ(grown.size(), drawn.size()) << "chart " << v;
    for (qsizetype k = 0; k < drawn.size(); ++k) {
      EXPECT_EQ(grown[k]->name(), drawn[k]->name()) << "chart " << v << ", series " << k;
      const auto* a = qobject_cast<QXYSeries*>(grown[k]);
      const auto* b = qobject_cast<QXYSeries*>(drawn[k]);
      if (a && b) {
        EXPECT_EQ(a->points(), b->points()) << "chart " << v << ", series " << k;
      }
    }
    for (QAbstractAxis* axis : drawn.empty() ? QList<QAbstractAxis*>() : drawn[0]->attachedAxes()) {
      const auto* shownAxis = qobject_cast<QValueAxis*>(
          grown[0]->attachedAxes().at(drawn[0]->attachedAxes().indexOf(axis)));
      const auto* freshAxis = qobject_cast<QValueAxis*>(axis);
      if (shownAxis && freshAxis) {
        EXPECT_EQ(shownAxis->min(), freshAxis->min()) << "chart " << v;
        EXPECT_EQ(shownAxis->max(), freshAxis->max()) << "chart " << v;
        EXPECT_EQ(shownAxis->titleText(), freshAxis->titleText()) << "chart " << v;
      }
    }
  }

  const std::string json =
      cli({"apsides", "--subtest", "7", "--json", "--dir", QString::fromStdString(dir_)});
  ASSERT_TRUE(wb().summary().has_value());
  const ApsidesSummary& s = *wb().summary();
  EXPECT_EQ(s.rate.slope, jsonNumber(json, "rate_arcsec_per_century"));
  EXPECT_EQ(s.rate.standardError, jsonNumber(json, "rate_stderr_arcsec_per_century"));
  EXPECT_EQ(s.varpiRate.slope, jsonNumber(json, "varpi_rate_arcsec_per_century"));
  EXPECT_EQ(s.revolutions, static_cast<long>(jsonNumber(json, "revolutions")));
  const QString shown = wb().resultText();
  EXPECT_TRUE(shown.contains(QString::number(static_cast<long>(s.rate.slope))))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("\u00b1"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("16 revolutions"))) << shown.toStdString();
  // The command is the one travek5-cli create writes for these values.
  const std::string stored = readFile(dir_ + "TRAVEK5X.CM7");
  const std::string other = freshFolder();
  cli({"create", "--subtest", "7", "--c", "300000", "--v", "10", "--phi", "77.4", "--dt", "100",
       "--end", "16", "--dir", QString::fromStdString(other)});
  EXPECT_EQ(stored, readFile(other + "TRAVEK5X.CM7"));
  fs::remove_all(other);

  // Exports: the command line's own outputs, and the chart.
  std::string error;
  ASSERT_TRUE(wb().exportTo(ExportKind::ApsidesJson, dir_ + "out.json", error)) << error;
  EXPECT_EQ(readFile(dir_ + "out.json"), json);
  ASSERT_TRUE(wb().exportTo(ExportKind::RecordsCsv, dir_ + "records.csv", error)) << error;
  EXPECT_EQ(readFile(dir_ + "records.csv"),
            cli({"records", "--subtest", "7", "--csv", "--dir", QString::fromStdString(dir_)}));
  for (const char* name : {"chart.png", "chart.svg"}) {
    const std::string path = dir_ + name;
    ASSERT_TRUE(wb().exportTo(
        std::string(name).ends_with("png") ? ExportKind::ChartPng : ExportKind::ChartSvg, path,
        error))
        << error;
    EXPECT_GT(fs::file_size(path), 1000u) << name;
  }
  // A second Run would mix its records with these: refused, Resume offered.
  wb().runExperiment();
  ASSERT_FALSE(wb().messages.empty());
  EXPECT_NE(wb().messages.back().find("holds results already"), std::string::npos);
}

// Stopped in the middle and resumed, the records are those of one run in one go.
TEST_F(WorkbenchTest, StopAndResumeGiveTheRecordsOfOneRun) {
  setUpFiniteC("6");
  wb().onYield = [this](long) {
    if (wb().program().endc[1] >= 2) QTest::mouseClick(wb().stopButton(), Qt::LeftButton);
  };
  QTest::mouseClick(wb().runButton(), Qt::LeftButton);
  wb().onYield = nullptr;
  ASSERT_EQ(wb().state(), ExperimentState::Stopped);
  EXPECT_LT(wb().program().endc[1], 6);
  EXPECT_TRUE(wb().resumeButton()->isEnabled());
  QTest::mouseClick(wb().resumeButton(), Qt::LeftButton);
  ASSERT_EQ(wb().state(), ExperimentState::Finished);
  // Six revolutions are too few for an honest error: the page says so.
  ASSERT_TRUE(wb().summary().has_value());
  EXPECT_TRUE(wb().summary()->shortRun);
  EXPECT_TRUE(wb().resultText().contains(QString::fromStdString(shortRunText(*wb().summary()))))
      << wb().resultText().toStdString();

  const std::string other = freshFolder();
  const QString folder = QString::fromStdString(other);
  cli({"create", "--subtest", "7", "--c", "300000", "--v", "10", "--phi", "77.4", "--dt", "100",
       "--end", "6", "--dir", folder});
  cli({"exec", "--subtest", "7", "--dir", folder});
  const std::string resumed = readFile(dir_ + "TRAVEK5X.OU7");
  EXPECT_GT(resumed.size(), 188u * 6);
  EXPECT_TRUE(resumed == readFile(other + "TRAVEK5X.OU7")) << "records differ from a one-go run";
  fs::remove_all(other);
}

TEST_F(WorkbenchTest, HelpShowsTheReadmeSections) {
  for (const char* section : {"The model", "A first experiment"}) {
    const QString text = Workbench::helpText(QString::fromLatin1(section));
    EXPECT_TRUE(text.startsWith(QStringLiteral("#"))) << section;
    EXPECT_GT(text.size(), 400) << section;
  }
  // One section on the model, with what it says of the angles and the errors.
  QFile readme(QStringLiteral(":/travek5/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(readme.readAll()).count(QStringLiteral("\n## The model\n")), 1);
  const QString model = Workbench::helpText(QStringLiteral("The model"));
  for (const char* part : {"### Frames and angles", "### Errors that can be trusted", "short_run",
                           "**The start.**", "### What is measured"})
    EXPECT_TRUE(model.contains(QString::fromUtf8(part))) << part;
  wb().showAbout();
  ASSERT_FALSE(wb().messages.empty());
  EXPECT_NE(wb().messages.back().find("GPL-3.0-or-later"), std::string::npos);
}

}  // namespace

namespace {

using travek5::qt::SweepPage;

// A 4-point sweep run here and collected against c = 0: the page's table is travek5-cli's
// summary; a Slurm job file is emitted with the command to submit it; a point's charts open.
TEST_F(WorkbenchTest, SweepPageRunsCollectsAndEmits) {
  SweepPage& s = *wb().sweepPage();
  wb().showPage(1);
  const std::string folder = dir_ + "study/";
  s.setSweepFolder(folder);
  s.setSubtest(7);
  s.setJobs(2);
  s.typeValues("c", "0,abc");
  EXPECT_NE(s.refusal().find("is not a plain decimal number"), std::string::npos) << s.refusal();
  EXPECT_FALSE(s.runButton()->isEnabled());
  s.typeValues("c", "0,300000");
  s.typeValues("v", "0,10");
  s.typeValues("dt", "500");
  s.typeValues("end", "3");
  EXPECT_TRUE(s.refusal().empty()) << s.refusal();
  QTest::mouseClick(s.runButton(), Qt::LeftButton);
  ASSERT_TRUE(s.waitUntilDone(120000)) << (s.messages.empty() ? "" : s.messages.back());
  s.setBaseline("c=0");
  s.collect();
  ASSERT_TRUE(s.waitUntilDone(60000));
  const std::string summary = readFile(folder + "summary.csv");
  ASSERT_EQ(s.points()->rowCount(), 4);
  cli({"sweep", "collect", QString::fromStdString(folder), "--baseline", "c=0"});
  EXPECT_EQ(readFile(folder + "summary.csv"), summary);
  std::istringstream lines(summary);
  std::string header, line;
  std::getline(lines, header);
  const std::vector<std::string> names = travek5::csvFields(header);
  const auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  for (int row = 0; std::getline(lines, line); ++row) {
    const std::vector<std::string> fields = travek5::csvFields(line);
    for (const char* name : {"point", "c", "v", "status", "revolutions", "rate_arcsec_per_century",
                             "rate_stderr_arcsec_per_century", "rate_diff_arcsec_per_century"})
      EXPECT_EQ(s.cell(row, name).toStdString(), fields[column(name)]) << name << " of " << row;
  }
  EXPECT_NE(s.chart(), nullptr);
  // The difference from c = 0 against v, one line per c: two lines of two points.
  s.setChartOption("v", "c");
  ASSERT_NE(s.chart(), nullptr);
  EXPECT_TRUE(s.chart()->title().contains(QStringLiteral("drift")))
      << s.chart()->title().toStdString();
  s.openPoint(3);
  ASSERT_NE(s.pointChart(), nullptr) << (s.messages.empty() ? "" : s.messages.back());

  s.emitJobs("slurm");
  ASSERT_TRUE(s.waitUntilDone(60000));
  const std::string job = readFile(folder + "sweep.sbatch");
  EXPECT_NE(job.find("#SBATCH --array="), std::string::npos) << job;
  EXPECT_EQ(s.submitLine().rfind("sbatch '", 0), 0u) << s.submitLine();
}

}  // namespace

namespace {

// Keyboard and screens: Tab walks the form in the table's order, the actions have shortcuts,
// and the window takes the system's colours (a dark scheme here) while the charts stay on
// white with black text, as they are saved.
TEST(WorkbenchScreens, TabOrderShortcutsAndColourScheme) {
  const std::string dir = freshFolder();
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(20, 20, 20));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  QApplication::setPalette(dark);
  {
    Workbench wb(dir, dir, 0);
    wb.quiet = true;
    wb.show();
    EXPECT_EQ(wb.palette().color(QPalette::Window), QColor(30, 30, 30));
    // Tab from each field reaches the next one.
    wb.activateWindow();
    QApplication::setActiveWindow(&wb);
    const auto& fields = wb.fields();
    for (size_t k = 0; k + 1 < fields.size(); ++k) {
      fields[k].widget->setFocus(Qt::TabFocusReason);
      QTest::keyClick(fields[k].widget, Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), fields[k + 1].widget)
          << "Tab from " << fields[k].row->option << " does not reach "
          << fields[k + 1].row->option;
    }
    std::vector<QString> keys;
    for (const QAction* a : wb.findChildren<QAction*>())
      if (!a->shortcut().isEmpty()) keys.push_back(a->shortcut().toString());
    for (const char* key : {"F5", "Shift+F5", "Esc", "Ctrl+1", "Ctrl+2"})
      EXPECT_NE(std::find(keys.begin(), keys.end(), QString::fromLatin1(key)), keys.end()) << key;
    wb.typeValue("end", "2");
    wb.runExperiment();
    ASSERT_NE(wb.chart(), nullptr);
    EXPECT_EQ(wb.chart()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(wb.chart()->palette().color(QPalette::WindowText), QColor(Qt::black));
  }
  QApplication::setPalette(before);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Points from a CSV file: one point per row, its options shown in the table, finished points
// with no time left.
TEST_F(WorkbenchTest, SweepPointsFromACsvFile) {
  travek5::qt::SweepPage& s = *wb().sweepPage();
  const std::string folder = dir_ + "planets/";
  std::ofstream(dir_ + "points.csv") << "# test 1 with two planets\ntest,planet\n1,1\n1,2\n";
  s.setSweepFolder(folder);
  s.setPointsFile(dir_ + "points.csv");
  s.typeValues("dt", "500");
  s.typeValues("end", "2");
  s.runHere();
  ASSERT_TRUE(s.waitUntilDone(120000)) << (s.messages.empty() ? "" : s.messages.back());
  ASSERT_EQ(s.points()->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(s.cell(row, "planet").toStdString(), std::to_string(row + 1));
    EXPECT_EQ(s.cell(row, "status").toStdString(), "done");
    EXPECT_EQ(s.cell(row, "eta").toStdString(), "0:00");
  }
}

// The points table edited in the window: columns and points added and removed, each cell
// checked as it is typed with the parameter table's rules, and Run here with it runs
// travek5-cli sweep --points with the table written as a CSV file.
TEST_F(WorkbenchTest, SweepPointsTableEditedInTheWindow) {
  travek5::qt::SweepPage& s = *wb().sweepPage();
  wb().showPage(1);
  QTableWidget& table = *s.pointsTable();
  const std::string folder = dir_ + "edited/";
  s.setSweepFolder(folder);
  s.typeValues("dt", "500");
  s.typeValues("end", "2");
  s.setBaseline("");  // no point has c = 0
  // Types into a cell through its editor, as a user does.
  const auto typeCell = [&](int row, int column, const QString& typed) {
    table.setCurrentCell(row, column);
    table.editItem(table.item(row, column));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : table.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << "no editor for cell " << row << "," << column;
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the value and closes the editor in a queued call.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table.item(row, column)->text(), typed);
  };
  EXPECT_FALSE(s.addPointsColumn("nonsense"));
  ASSERT_TRUE(s.addPointsColumn("c"));
  EXPECT_FALSE(s.addPointsColumn("c")) << "a column given twice";
  ASSERT_TRUE(s.addPointsColumn("dt"));
  ASSERT_TRUE(s.addPointsColumn("v"));
  s.addPoint();
  EXPECT_NE(s.refusal().find("is empty"), std::string::npos) << s.refusal();
  EXPECT_FALSE(s.runButton()->isEnabled());
  typeCell(0, 0, QStringLiteral("0"));
  typeCell(0, 2, QStringLiteral("10"));
  // dt is a list and a column: refused until it is in one place.
  s.removePointsColumn(1);
  ASSERT_EQ(table.columnCount(), 2);
  EXPECT_EQ(table.horizontalHeaderItem(1)->text(), QStringLiteral("v"));
  EXPECT_TRUE(s.refusal().empty()) << s.refusal();
  s.addPoint();  // a copy of the first
  EXPECT_EQ(table.item(1, 1)->text(), QStringLiteral("10"));
  EXPECT_NE(s.refusal().find("point 2 is point 1 again"), std::string::npos) << s.refusal();
  const struct {
    const char* typed;
    std::string why;
  } refused[] = {
      {"", "is empty"},
      {"1,5", "is not a plain decimal number"},
      {"3e5x", "is not a plain decimal number"},
  };
  for (const auto& r : refused) {
    typeCell(1, 0, QString::fromLatin1(r.typed));
    EXPECT_NE(s.refusal().find("point 2, c: "), std::string::npos)
        << r.typed << ": " << s.refusal();
    EXPECT_NE(s.refusal().find(r.why), std::string::npos) << r.typed << ": " << s.refusal();
    EXPECT_FALSE(s.runButton()->isEnabled()) << r.typed;
    EXPECT_NE(table.item(1, 0)->background(), QBrush()) << "cell not marked: " << r.typed;
    s.runHere();
    EXPECT_FALSE(s.busy()) << r.typed;
    EXPECT_FALSE(fs::exists(s.pointsFilePath())) << r.typed;
  }
  typeCell(1, 0, QStringLiteral("300000"));
  EXPECT_TRUE(s.refusal().empty()) << s.refusal();
  EXPECT_EQ(table.item(1, 0)->background(), QBrush());
  s.addPoint();
  typeCell(2, 1, QStringLiteral("0"));
  s.removePoint(0);
  ASSERT_EQ(table.rowCount(), 2);
  EXPECT_TRUE(s.runButton()->isEnabled());

  QTest::mouseClick(s.runButton(), Qt::LeftButton);
  ASSERT_TRUE(s.waitUntilDone(120000)) << (s.messages.empty() ? "" : s.messages.back());
  EXPECT_EQ(s.pointsFilePath(), dir_ + "edited-points.csv");
  EXPECT_EQ(readFile(s.pointsFilePath()), "c,v\n300000,10\n300000,0\n");
  // The points are the table's rows, as travek5-cli sweep --points runs that file.
  ASSERT_EQ(s.points()->rowCount(), 2);
  const std::string other = dir_ + "by-cli/";
  cli({"sweep", "--out", QString::fromStdString(other), "--points",
       QString::fromStdString(s.pointsFilePath()), "--dt", "500", "--end", "2", "--quiet"});
  const char* expected[][2] = {{"300000", "10"}, {"300000", "0"}};
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(s.cell(row, "c").toStdString(), expected[row][0]);
    EXPECT_EQ(s.cell(row, "v").toStdString(), expected[row][1]);
    EXPECT_EQ(s.cell(row, "status").toStdString(), "done");
    EXPECT_EQ(readFile(folder + s.cell(row, "point").toStdString() + "/TRAVEK5X.OU7"),
              readFile(other + s.cell(row, "point").toStdString() + "/TRAVEK5X.OU7"))
        << "records of point " << row + 1;
  }
}

// Imported CSV files: a good one fills the table; a damaged one is refused, naming the file and
// the line, and the table stays as it was.
TEST_F(WorkbenchTest, SweepPointsImportRefusesDamagedFiles) {
  travek5::qt::SweepPage& s = *wb().sweepPage();
  QTableWidget& table = *s.pointsTable();
  const std::string good = dir_ + "good.csv";
  std::ofstream(good) << "# shares\ntest, planet\r\n\n1,1\n2,2\n2,3\n";
  ASSERT_TRUE(s.importPoints(good)) << s.messages.back();
  ASSERT_EQ(table.columnCount(), 2);
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.horizontalHeaderItem(1)->text(), QStringLiteral("planet"));
  EXPECT_EQ(table.item(2, 1)->text(), QStringLiteral("3"));
  EXPECT_TRUE(s.refusal().empty()) << s.refusal();
  const struct {
    const char* content;
    const char* why;
  } damaged[] = {
      {"test,colour\n1,1\n", "line 1: the column 'colour' is not a run option"},
      {"c,c\n1,1\n", "line 1: the column c is given twice"},
      {"c,v\n0,1\n0\n", "line 3: 1 values for 2 columns"},
      {"# nothing\n", "no header line"},
      {"c\n", "no point"},
  };
  for (const auto& d : damaged) {
    const std::string path = dir_ + "damaged.csv";
    std::ofstream(path) << d.content;
    EXPECT_FALSE(s.importPoints(path)) << d.content;
    EXPECT_NE(s.messages.back().find(path), std::string::npos) << s.messages.back();
    EXPECT_NE(s.messages.back().find(d.why), std::string::npos) << s.messages.back();
    EXPECT_EQ(table.rowCount(), 3) << d.content;
    EXPECT_EQ(table.item(2, 1)->text(), QStringLiteral("3")) << d.content;
  }
  EXPECT_FALSE(s.importPoints(dir_ + "missing.csv"));
  EXPECT_NE(s.messages.back().find("missing.csv: the file cannot be read"), std::string::npos)
      << s.messages.back();
  // Imported values are checked as typed ones are.
  std::ofstream(dir_ + "bad-value.csv") << "c\n0\nfast\n";
  ASSERT_TRUE(s.importPoints(dir_ + "bad-value.csv"));
  EXPECT_NE(s.refusal().find("point 2, c: "), std::string::npos) << s.refusal();
  EXPECT_FALSE(s.runButton()->isEnabled());
}

}  // namespace
