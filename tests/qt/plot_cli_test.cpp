// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli plot as a user runs it without a display: no QT_QPA_PLATFORM, no DISPLAY. The
// pictures must exist, have the size asked for and hold text; every other subcommand stays
// without Qt. The PNG files are decoded with Qt's image reader (no application object).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs a shell command, standard error with standard output.
Result shell(const std::string& command) {
  Result result;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

// Runs travek5-cli (or another program) with the words (none of which holds a quote) in an
// environment without a display or a chosen Qt platform, or with the given one.
Result cli(const std::string& words, const std::string& platform = "",
           const std::string& program = TRAVEK5_CLI_PATH) {
  const std::string environment =
      platform.empty() ? "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY"
                       : "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + platform;
  return shell(environment + " '" + program + "' " + words);
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Dark pixels (text, axes) in a band of the picture.
int darkPixels(const QImage& image, int top, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 80) ++n;
  return n;
}

class PlotCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::atomic<int> counter{0};
    dir_ = new fs::path(fs::temp_directory_path() / ("travek5-plot-" + std::to_string(::getpid()) +
                                                     "-" + std::to_string(counter++)));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    // Sun and Mercury with a slow gravity, a record at every revolution, for 12 revolutions.
    const Result run = cli(
        "run --test 1 --planet 1 --c 100 --dt 500 --save 1 --end 12 --disp -1 --subtest 7 --dir '" +
        dir_->string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*dir_, ec);
    delete dir_;
  }
  static std::string dir() { return dir_->string(); }
  static fs::path* dir_;
};
fs::path* PlotCli::dir_ = nullptr;

TEST_F(PlotCli, PngAndSvgOfASubTestHaveTheSizeAskedForAndHoldText) {
  const struct {
    const char* file;
    int width, height;
  } cases[] = {{"chart.png", 900, 700}, {"chart.svg", 1000, 640}, {"default.png", 0, 0}};
  for (const auto& c : cases) {
    const fs::path out = fs::path(dir()) / c.file;
    std::string words = "plot --subtest 7 --out '" + out.string() + "' --dir '" + dir() + "'";
    if (c.width > 0)
      words += " --width " + std::to_string(c.width) + " --height " + std::to_string(c.height);
    const Result r = cli(words);
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.output;
    ASSERT_TRUE(fs::exists(out)) << out;
    const int width = c.width > 0 ? c.width : 1200, height = c.width > 0 ? c.height : 900;
    if (out.extension() == ".png") {
      QImage image;
      ASSERT_TRUE(image.load(QString::fromStdString(out.string()), "PNG")) << out;
      EXPECT_EQ(image.width(), width) << out;
      EXPECT_EQ(image.height(), height) << out;
      // The title line across the top is dark text on white.
      EXPECT_GT(darkPixels(image, 0, 30), 200) << out << ": no title text";
    } else {
      const std::string svg = readText(out);
      EXPECT_NE(
          svg.find("viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\""),
          std::string::npos)
          << svg.substr(0, 300);
      EXPECT_NE(svg.find("<text"), std::string::npos);
      EXPECT_NE(svg.find("Apsidal turn since the first aphelion"), std::string::npos);
      EXPECT_NE(svg.find("arcsec/century"), std::string::npos);
      EXPECT_NE(svg.find("Sub test 7, Mercury"), std::string::npos);
    }
  }
}

// Without XDG_RUNTIME_DIR (a batch job, sudo) the chart program gives Qt a private runtime
// folder of its own: no warning, and nothing is left behind in the temporary folder.
TEST_F(PlotCli, WithoutARuntimeFolderNothingIsSaidAndNothingLeft) {
  const fs::path scratch = fs::path(dir()) / "tmp-of-the-run";
  fs::create_directories(scratch);
  const fs::path out = fs::path(dir()) / "no-runtime.png";
  const Result r = shell("env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" +
                         scratch.string() + "' '" TRAVEK5_CLI_PATH "' plot --subtest 7 --out '" +
                         out.string() + "' --dir '" + dir() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("XDG_RUNTIME_DIR"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_empty(scratch)) << "left in " << scratch;
}

// A sweep's summary.csv, read by its header names (the columns in any order), plotted against
// one option; a failed row without a rate is left out.
TEST_F(PlotCli, SweepSummaryAgainstAnOption) {
  const fs::path sweep = fs::path(dir()) / "sweep";
  fs::create_directories(sweep);
  std::ofstream(sweep / "summary.csv")
      << "status,test,planet,c,dt,ecc,v,phi,end,revolutions,rate_arcsec_per_century,"
         "rate_stderr_arcsec_per_century,varpi_rate_arcsec_per_century,varpi_rate_stderr_arcsec_"
         "per_century\n"
         "done,1,1,100,500,0.2056,0,0,12,12,19.9,0.05,19.9,0.05\n"
         "done,1,1,200,500,0.2056,0,0,12,12,5.0,0.02,5.0,0.02\n"
         "failed,1,1,300,500,0.2056,0,0,12,0,,,,\n"
         "stopped,1,1,350,500,0.2056,0,0,12,3,7.5,0.5,7.5,0.5\n"
         "done,1,1,400,500,0.2056,0,0,12,12,1.25,0.01,1.25,0.01\n";
  const fs::path out = sweep / "rates.svg";
  const Result r = cli("plot --sweep '" + sweep.string() + "' --x c --out '" + out.string() +
                       "' --width 800 --height 600");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string svg = readText(out);
  EXPECT_NE(svg.find("viewBox=\"0 0 800 600\""), std::string::npos);
  EXPECT_NE(svg.find("<text"), std::string::npos);
  EXPECT_NE(svg.find("speed of gravity c (km/s)"), std::string::npos);

  const fs::path png = sweep / "rates.png";
  // Every point has dt 500: against dt they differ in c, so c makes the series.
  ASSERT_EQ(
      cli("plot --sweep '" + sweep.string() + "' --x dt --series c --out '" + png.string() + "'")
          .status,
      0);
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.string())));
  EXPECT_EQ(image.size(), QSize(1200, 900));
}

// One chart of a sub test by itself, for a paper: the run in words as its title.
TEST_F(PlotCli, OnePanelWithTheRunInWords) {
  const fs::path out = fs::path(dir()) / "turn.svg";
  const Result r = cli("plot --subtest 7 --panel turn --out '" + out.string() + "' --dir '" +
                       dir() + "' --width 800 --height 500");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string svg = readText(out);
  EXPECT_NE(svg.find("Mercury, test 1: c = 100 km/s, no drift, dt 500 s, 12 revolutions"),
            std::string::npos)
      << "the title in words";
  EXPECT_NE(svg.find("Apsidal turn since the first aphelion"), std::string::npos);
  EXPECT_EQ(svg.find("Eccentricity and apsidal distances"), std::string::npos)
      << "only the chart asked for";
}

// A v x phi scan against its c = 0 baseline: one line and legend entry per phi, in colours of
// the colour-blind-safe palette, the baseline points (0 against themselves) left out; without
// --series, one line.
TEST_F(PlotCli, StudyPlotDrawsOneSeriesPerValue) {
  const fs::path sweep = fs::path(dir()) / "scan";
  fs::create_directories(sweep);
  std::ofstream csv(sweep / "summary.csv");
  csv << "point,folder,status,message,test,planet,c,dt,ecc,v,phi,disp,save,end,baseline_point,"
         "revolutions,rate_arcsec_per_century,rate_stderr_arcsec_per_century,"
         "rate_diff_arcsec_per_century,rate_diff_stderr_arcsec_per_century\n";
  int n = 0;
  const double phis[] = {0, 45, 77.4, 90, 135};
  for (double c : {0.0, 300000.0})
    for (double v : {5.0, 10.0, 20.0})
      for (double phi : phis) {
        ++n;
        const int base = n > 15 ? n - 15 : n;
        const double effect = c > 0 ? 47 * v * std::cos((phi - 77.4) * M_PI / 180) : 0;
        csv << "p" << n << ",p" << n << ",done,,1,1," << c << ",100,0.2," << v << "," << phi
            << ",-1,1,20,p" << base << ",20," << effect - 1 << ",0.001," << effect << ",0.002\n";
      }
  csv.close();
  const fs::path out = sweep / "scan.svg";
  const Result r = cli("plot --sweep '" + sweep.string() + "' --x v --series phi --out '" +
                       out.string() + "' --width 900 --height 600");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string svg = readText(out);
  for (const char* label : {"phi = 0\u00b0", "phi = 45\u00b0", "phi = 77.4\u00b0", "phi = 90\u00b0",
                            "phi = 135\u00b0"}) {
    size_t count = 0;
    for (size_t at = svg.find(label); at != std::string::npos; at = svg.find(label, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << label << ": one legend entry each";
  }
  // The lines' colours: the first five of the palette, and no sixth.
  const char* const palette[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9"};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(svg.find(std::string("stroke=\"") + palette[k] + "\"") != std::string::npos, k < 5)
        << palette[k];
  EXPECT_NE(svg.find("Mercury, test 1: c = 300000 km/s, dt 100 s, 20 revolutions"),
            std::string::npos)
      << "the title says in words what every point shares";
  EXPECT_NE(svg.find("drift speed v (km/s)"), std::string::npos);

  // One line without --series: a plot of the phi scan at v = 10 alone would need a sweep of its
  // own; across v the rows would be drawn at one place, and that is refused.
  const Result one =
      cli("plot --sweep '" + sweep.string() + "' --x phi --out '" + out.string() + "'");
  EXPECT_EQ(one.status, 1) << one.output;
  EXPECT_NE(one.output.find("would be drawn at one place: they differ in v"), std::string::npos)
      << one.output;
  const Result logs = cli("plot --sweep '" + sweep.string() +
                          "' --x v --series phi --logx --out '" + out.string() + "'");
  EXPECT_EQ(logs.status, 0) << logs.output;
}

// Bad input: a message naming what is wrong, exit status 1 or 2, no file left behind.
TEST_F(PlotCli, BadInputIsNamedAndWritesNothing) {
  const fs::path out = fs::path(dir()) / "none.png";
  const struct {
    std::string words;
    int status;
    const char* message;
  } cases[] = {
      {"plot --subtest 7 --out '" + dir() + "/x.gif' --dir '" + dir() + "'", 2, ".png or .svg"},
      {"plot --subtest 7 --dir '" + dir() + "'", 2, "--out FILE is required"},
      {"plot --subtest 7 --sweep '" + dir() + "' --out '" + out.string() + "'", 2,
       "--subtest K or --sweep DIR"},
      {"plot --subtest 7 --width 5 --out '" + out.string() + "' --dir '" + dir() + "'", 2, "width"},
      {"plot --subtest 8 --out '" + out.string() + "' --dir '" + dir() + "'", 1,
       "no revolution record file"},
      {"plot --sweep '" + dir() + "/missing' --x c --out '" + out.string() + "'", 1, "cannot read"},
      {"plot --sweep '" + dir() + "/sweep' --x speed --out '" + out.string() + "'", 1,
       "no run option column named speed for --x; its run options: "},
      {"plot --sweep '" + dir() + "/sweep' --x c --y speed --out '" + out.string() + "'", 1,
       "no rate or difference column named speed for --y; its columns: rate_arcsec_per_century"},
      {"plot --subtest 7 --y rate --out '" + out.string() + "' --dir '" + dir() + "'", 2,
       "--y belongs to --sweep"},
      {"plot --subtest 7 --panel orbit --out '" + out.string() + "' --dir '" + dir() + "'", 2,
       "choose turn, rates, elements or varpi"},
      {"plot --subtest 7 --out '" + dir() + "/no-such-folder/x.png' --dir '" + dir() + "'", 1,
       "cannot write"},
      // A PNG picture beyond the stated bound of memory; an axis that could not be drawn.
      {"plot --subtest 7 --width 10000 --height 10000 --out '" + out.string() + "' --dir '" +
           dir() + "'",
       2, "a PNG picture of 10000 x 10000 pixels would need about 1144 MB"},
      {"plot --sweep '" + dir() + "/huge' --x c --out '" + out.string() + "'", 1,
       "huge/summary.csv line 3: rate_arcsec_per_century 1E+308 with its standard error 1E+308 "
       "cannot be drawn"},
  };
  fs::create_directories(fs::path(dir()) / "huge");
  std::ofstream(fs::path(dir()) / "huge" / "summary.csv")
      << "c,rate_arcsec_per_century,rate_stderr_arcsec_per_century\n100,1,0.5\n200,1e308,1e308\n";
  fs::create_directories(fs::path(dir()) / "sweep");
  if (!fs::exists(fs::path(dir()) / "sweep" / "summary.csv"))
    std::ofstream(fs::path(dir()) / "sweep" / "summary.csv")
        << "c,rate_arcsec_per_century\n100,1\n";
  for (const auto& c : cases) {
    const Result r = cli(c.words);
    EXPECT_EQ(r.status, c.status) << c.words << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.words << "\n" << r.output;
  }
  EXPECT_FALSE(fs::exists(out));
}

// travek5-cli plot runs the chart program travek5-plot with the same options; run by itself,
// the chart program names itself in its messages, and travek5-cli plot --help is its help.
TEST_F(PlotCli, TheChartProgramRunsAloneAndThroughTravek5Cli) {
  const fs::path out = fs::path(dir()) / "alone.png";
  const Result alone =
      cli("--subtest 7 --out '" + out.string() + "' --dir '" + dir() + "'", "", TRAVEK5_PLOT_PATH);
  ASSERT_EQ(alone.status, 0) << alone.output;
  EXPECT_TRUE(fs::exists(out));
  const Result usage = cli("--subtest 7 --dir '" + dir() + "'", "", TRAVEK5_PLOT_PATH);
  EXPECT_EQ(usage.status, 2) << usage.output;
  EXPECT_EQ(usage.output.rfind("travek5-plot: --out FILE is required", 0), 0) << usage.output;
  const Result through = cli("plot --subtest 7 --dir '" + dir() + "'");
  EXPECT_EQ(through.status, 2) << through.output;
  EXPECT_EQ(through.output.rfind("travek5-cli plot: --out FILE is required", 0), 0)
      << through.output;
  const Result help = cli("plot --help"), ownHelp = cli("--help", "", TRAVEK5_PLOT_PATH);
  EXPECT_EQ(help.status, 0);
  // One help text, its usage lines under the name the program was called by.
  EXPECT_EQ(help.output.rfind("Usage: travek5-cli plot --subtest K", 0), 0) << help.output;
  EXPECT_EQ(ownHelp.output.rfind("Usage: travek5-plot --subtest K", 0), 0) << ownHelp.output;
  const auto body = [](const std::string& text) { return text.substr(text.find("\n\n")); };
  EXPECT_EQ(body(help.output), body(ownHelp.output));
}

// A travek5-cli without the chart program beside it (nor installed) says so, exit status 1.
TEST_F(PlotCli, WithoutTheChartProgramPlotSaysItIsMissing) {
  const fs::path lone = fs::path(dir()) / "lone";
  fs::create_directories(lone);
  fs::copy_file(TRAVEK5_CLI_PATH, lone / "travek5-cli", fs::copy_options::overwrite_existing);
  const std::string program = (lone / "travek5-cli").string();
  const Result r =
      cli("plot --subtest 7 --out '" + dir() + "/lone.png' --dir '" + dir() + "'", "", program);
  if (r.status == 0) GTEST_SKIP() << "travek5-plot is installed on this machine";
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the chart program travek5-plot is not installed"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find((lone / "travek5-plot").string()), std::string::npos) << r.output;
  const Result help = cli("plot --help", "", program);
  EXPECT_EQ(help.status, 0) << help.output;
  EXPECT_NE(help.output.find("Not available"), std::string::npos) << help.output;
}

// Only plot starts Qt, and always on the offscreen platform: with a Qt platform that cannot
// load, the other subcommands answer as ever and plot still draws.
TEST_F(PlotCli, OnlyPlotStartsQtAndAlwaysOffscreen) {
  const std::string folder = " --dir '" + dir() + "'";
  for (const std::string& words :
       {"apsides --subtest 7 --json" + folder, "records --subtest 7" + folder,
        std::string("--help"), std::string("plot --help")}) {
    const Result r = cli(words, "no-such-platform");
    EXPECT_EQ(r.status, 0) << words << "\n" << r.output;
    EXPECT_EQ(r.output.find("platform plugin"), std::string::npos) << words << "\n" << r.output;
  }
  const fs::path out = fs::path(dir()) / "broken-platform.png";
  const Result r =
      cli("plot --subtest 7 --out '" + out.string() + "'" + folder, "no-such-platform");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
