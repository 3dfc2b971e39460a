// The workbench through its widgets on the offscreen platform: values checked as typed, an
// experiment run to its end and read from the page, stop and resume, exports, help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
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
  }
  // Test and planet by name.
  auto* planet = qobject_cast<QComboBox*>(wb().fieldFor("planet"));
  ASSERT_NE(planet, nullptr);
  EXPECT_GE(planet->findText(QStringLiteral("1 Mercury")), 0);
  auto* test = qobject_cast<QComboBox*>(wb().fieldFor("test"));
  ASSERT_NE(test, nullptr);
  EXPECT_GE(test->findText(QStringLiteral("3 Sun, Mercury, Venus and Earth")), 0);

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
  }
  type("dt", QStringLiteral("100"));
  EXPECT_TRUE(wb().messageLine()->text().isEmpty());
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
  wb().chartInterval = 0;
  QTest::mouseClick(wb().runButton(), Qt::LeftButton);
  ASSERT_EQ(wb().state(), ExperimentState::Finished)
      << (wb().messages.empty() ? "" : wb().messages[0]);
  EXPECT_EQ(wb().progressBar()->value(), 1000);
  EXPECT_TRUE(wb().progressText().startsWith(QStringLiteral("Revolution 16 of 16")))
      << wb().progressText().toStdString();
  EXPECT_GE(wb().chartUpdates(), 3) << "the chart did not grow during the run";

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

}  // namespace
