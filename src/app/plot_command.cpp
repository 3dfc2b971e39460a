// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-plot, the chart program: the desktop program's chart of a sub test's apsides, or a
// sweep's rates against one of its options, drawn into a PNG or SVG file on Qt's offscreen
// platform; it needs no display. travek5-cli plot runs it with the same options, so that
// travek5-cli itself links no Qt. It reads its options as travek5-cli's subcommands do.
#include <QApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "cli/cli.h"
#include "platform/errors.h"
#include "platform/wholefile.h"
#include "qt/chart_view.h"
#include "qt/study_chart.h"
#include "setup/setup.h"
#include "studies/sweep.h"

// The program's version, the CMake project version (set by the build).
#ifndef TRAVEK5_VERSION
#error "TRAVEK5_VERSION is set by the build from the CMake project version"
#endif

namespace travek5::cli {

namespace {

const char kPlotUsage[] =
    "Usage: travek5-plot --subtest K [--body B] [--panel turn|rates|elements|varpi]\n"
    "                    --out FILE.png|FILE.svg [--width W] [--height H] [--dir DIR]\n"
    "                    [--database 0|1]\n"
    "  or:  travek5-plot --sweep DIR --x OPTION [--y COLUMN] [--series OPTION]\n"
    "                    [--logx] [--logy] --out FILE.png|FILE.svg [--width W] [--height H]\n"
    "\n"
    "Draws the chart of the desktop program's chart view into a PNG or SVG file (by the\n"
    "file's ending), without a display. 'travek5-cli plot' runs this program with the same\n"
    "options.\n"
    "\n"
    "With --subtest: the apsides of body B (default 1) of sub test K, from its stored\n"
    "revolution records (as 'apsides' reads them): the turn of the aphelion since the first\n"
    "one (the Sun-frame apsidal angle, unwrapped across 360 degrees) against time with its\n"
    "least-squares line and rate (arcsec per century, with its batch-means error), the\n"
    "rates against revolutions, eccentricity and apsidal distances, and the turn of the\n"
    "longitude of perihelion (varpi, at the refined aphelion times) with its least-squares\n"
    "line.\n"
    "--panel draws one of the four by itself, under a title that says the run in words\n"
    "(\"Mercury, test 1: c = 300000 km/s, drift 10 km/s towards 77.4\u00b0, dt 100 s, 20\n"
    "revolutions\"), for a paper's figure.\n"
    "\n"
    "With --sweep: a rate of a sweep (DIR/summary.csv, columns read by their names) with its\n"
    "standard error as error bars, against the run option OPTION (c, dt, ecc, v, phi, end,\n"
    "test, planet, ...), the points joined in x order. --y names the column: any rate or\n"
    "difference column of the summary (rate_arcsec_per_century, varpi_rate_..., with a\n"
    "baseline rate_diff_..., ...; the part before _arcsec_per_century is enough); standard:\n"
    "the headline rate, or with a baseline its difference. --series OPTION draws one line\n"
    "and legend entry per value of that option, in a colour-blind-safe palette. --logx and\n"
    "--logy make the axes logarithmic. The title says in words what every point shares.\n"
    "Only points whose status is done are drawn; rows without a number are left out too.\n"
    "\n"
    "Options:\n"
    "  --subtest K      sub test, 0 to 35\n"
    "  --body B         body, 1 to 10 (default 1)\n"
    "  --sweep DIR      a sweep's folder, holding summary.csv\n"
    "  --x OPTION       the sweep's option along the x axis\n"
    "  --y COLUMN       the rate or difference to draw (standard: see above)\n"
    "  --series OPTION  one line per value of this option\n"
    "  --logx, --logy   logarithmic axes (every value must be positive)\n"
    "  --panel NAME     with --subtest: only the chart turn, rates, elements or varpi\n"
    "  --out FILE       the picture to write, ending in .png or .svg; an existing file is\n"
    "                   replaced only once the new one is complete; a device or FIFO\n"
    "                   (/dev/stdout, a named pipe) is written in place, as PNG without an ending\n"
    "  --width W        width in pixels, 100 to 10000 (default 1200)\n"
    "  --height H       height in pixels, 100 to 10000 (default 900); a PNG picture is\n"
    "                   drawn in memory, about 12 bytes a pixel besides some 35 MB for the\n"
    "                   program (1200 x 900: 50 MB; 5000 x 5000: 330 MB), and one of more\n"
    "                   than 25000000 pixels is refused; an SVG picture holds no pixels\n"
    "  --dir DIR        working directory (default: the standard folder)\n"
    "  --database 0|1   program name TRAVEK5X with EPHEM7.DB (0, default) or TRAVEK5Y with\n"
    "                   EPHEM1.DB (1)\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 success, 1 the records or the summary cannot be read or the picture\n"
    "cannot be written, 2 usage error.\n";

// A PNG picture is drawn into an image in memory: measured, 12 bytes a pixel (the image, and
// what the painting and the PNG writer hold besides). The largest drawn is 25 megapixels.
constexpr long kPngBytesPerPixel = 12;
constexpr long kMostPngPixels = 25000000;

bool endsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// The name messages are given under: how the program was called ("travek5-cli plot" when
// travek5-cli runs it).
std::string shownName = "travek5-plot";

// XDG_RUNTIME_DIR for this process when the environment names none: a folder made with
// mkdtemp (mode 0700, a name no one else has) and removed with whatever Qt put into it.
class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/travek5-plot-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;  // Qt then warns and picks its own
    folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~PrivateRuntimeFolder() {
    if (folder_.empty()) return;
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  std::string folder_;
};

int plotMain(const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = kCommonOptions;
  valueOptions.insert(valueOptions.end(), {"subtest", "body", "sweep", "x", "out", "width",
                                           "height", "y", "series", "panel"});
  const Options options(args, valueOptions, {"logx", "logy"});
  const bool sweep = options.has("sweep");
  if (sweep == options.has("subtest")) throw UsageError("give --subtest K or --sweep DIR");
  if (sweep && !options.has("x")) throw UsageError("--sweep needs --x OPTION");
  if (!sweep && options.has("x")) throw UsageError("--x belongs to --sweep");
  if (sweep && options.has("body")) throw UsageError("--body belongs to --subtest");
  for (const char* name : {"y", "series", "logx", "logy"})
    if (!sweep && options.has(name))
      throw UsageError(std::string("--") + name + " belongs to --sweep");
  if (sweep && options.has("panel")) throw UsageError("--panel belongs to --subtest");
  const std::string out = options.text("out");
  if (out.empty()) throw UsageError("--out FILE is required");
  // A device or FIFO (/dev/stdout, a named pipe) needs no ending: it receives a PNG.
  const bool stream = travek5::isStreamOutput(out);
  if (!endsWith(out, ".png") && !endsWith(out, ".svg") && !stream)
    throw UsageError("--out must name a .png or .svg file: " + out);
  const long width = options.whole("width", 1200, 100, 10000);
  const long height = options.whole("height", 900, 100, 10000);
  if (!endsWith(out, ".svg") && width * height > kMostPngPixels)
    throw UsageError("a PNG picture of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels would need about " +
                     std::to_string((width * height * kPngBytesPerPixel) >> 20) + " MB; at most " +
                     std::to_string(kMostPngPixels) +
                     " pixels (such as 5000 x 5000) are drawn, or write an SVG picture");

  travek5::qt::ApsidesChartInput apsides;
  StudyPlot study;
  travek5::qt::ApsidesChart single = travek5::qt::ApsidesChart::Turn;
  const bool onePanel = options.has("panel");
  if (onePanel && !travek5::qt::apsidesChartNamed(options.text("panel"), single))
    throw UsageError("--panel " + options.text("panel") +
                     ": choose turn, rates, elements or varpi");
  std::string title;  // the run in words, of a single panel
  std::string error;
  if (sweep) {
    std::string folder = options.text("sweep");
    if (folder.empty()) throw UsageError("--sweep needs a folder");
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + "summary.csv";
    const studies::sweep::PointProgram names("/nonexistent", studies::sweep::kDefaultSubtest,
                                             0);  // planet names
    const StudyPlotRequest request{options.text("x"), options.text("y"), options.text("series"),
                                   options.has("logx"), options.has("logy")};
    if (!readStudyPlot(*names.program, path, request, study, error)) {
      std::fprintf(stderr, "%s: %s\n", shownName.c_str(), error.c_str());
      return kExitRunError;
    }
    if (study.leftOut > 0)
      std::fprintf(stderr, "%s: %d row%s of %s left out (not done, or without a number)\n",
                   shownName.c_str(), study.leftOut, study.leftOut == 1 ? "" : "s", path.c_str());
  } else {
    const long subtest = options.whole("subtest", 0, 0, 35);
    const int body = static_cast<int>(options.whole("body", 1, 1, 10));
    Session session(options);
    Program& p = session.program();
    p.subtest = static_cast<Integer>(subtest);
    FILENAMES(p);
    if (!travek5::qt::loadApsidesChart(p, body, apsides, error)) {
      std::fprintf(stderr, "%s: sub test %ld: %s\n", shownName.c_str(), subtest, error.c_str());
      return kExitRunError;
    }
    const ApsidesRunParameters& r = apsides.run;
    const double unknown = std::nan("");
    title =
        runInWords(p, {r.test > 0 ? r.test : unknown, r.test > 0 ? r.planet : unknown, r.c, r.dt,
                       r.v, r.phi, static_cast<double>(apsides.table.summary.revolutions)});
  }

  // Qt wants a private runtime folder and warns on every run without one (a batch job, a
  // cron job, sudo): give it a fresh one of this process's own, removed again at the end.
  const PrivateRuntimeFolder runtimeFolder;
  // The offscreen platform, whatever the environment says: the picture needs no screen.
  static int qtArgc = 3;
  static char program[] = "travek5-plot", platformOption[] = "-platform", platform[] = "offscreen";
  static char* qtArgv[] = {program, platformOption, platform, nullptr};
  QApplication app(qtArgc, qtArgv);
  std::unique_ptr<travek5::qt::ChartPanel> panel(
      sweep      ? travek5::qt::makeStudyPanel(study)
      : onePanel ? travek5::qt::makeApsidesChartPanel(apsides, single, title)
                 : travek5::qt::makeApsidesPanel(apsides));
  if (!travek5::qt::exportChart(*panel, out,
                                QSize(static_cast<int>(width), static_cast<int>(height)), error)) {
    std::fprintf(stderr, "%s: %s\n", shownName.c_str(), error.c_str());
    return kExitRunError;
  }
  std::printf("%s: %ld x %ld pixels\n", out.c_str(), width, height);
  return kExitOk;
}

bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// The help text under the name the program was called by: its usage lines name shownName
// ("travek5-cli plot" when travek5-cli runs it), their continuation lines indented to match.
std::string helpText() {
  const std::string help = kPlotUsage;
  const std::string own = "travek5-plot";
  const size_t usageEnd = help.find("\n\n");
  const std::string indent(shownName.size() > own.size() ? shownName.size() - own.size() : 0, ' ');
  std::string text;
  size_t start = 0;
  while (start < usageEnd) {
    const size_t end = help.find('\n', start);
    std::string line = help.substr(start, end - start + 1);
    const size_t name = line.find(own);
    if (name != std::string::npos && name < 8)
      line.replace(name, own.size(), shownName);
    else
      line.insert(0, indent);
    text += line;
    start = end + 1;
  }
  return text + help.substr(usageEnd + 1);
}

// The "Usage:" lines at the head of the help text.
std::string synopsis() {
  const std::string help = helpText();
  return help.substr(0, help.find("\n\n") + 1);
}

}  // namespace

}  // namespace travek5::cli

int main(int argc, char** argv) {
  using namespace travek5::cli;
  if (argc > 0 && argv[0][0] != '\0') {
    shownName = argv[0];
    shownName = shownName.substr(shownName.rfind('/') + 1);
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (wantsHelp(args)) {
    std::fputs(helpText().c_str(), stdout);
    return kExitOk;
  }
  if (args.size() == 1 && args.front() == "--version") {
    std::fputs("travek5-plot " TRAVEK5_VERSION "\n", stdout);
    return kExitOk;
  }
  try {
    return plotMain(args);
  } catch (const travek5::InputError& error) {
    std::fprintf(stderr, "%s: %s\n\n%sTry '%s --help'.\n", shownName.c_str(), error.what(),
                 synopsis().c_str(), shownName.c_str());
    return kExitUsage;
  } catch (const travek5::RuntimeError& error) {
    std::fprintf(stderr, "%s: %s\n", shownName.c_str(),
                 travek5::runtimeErrorMessage(error).c_str());
    return kExitRunError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", shownName.c_str(), error.what());
    return kExitRunError;
  }
}
