// travek5-cli plot: the desktop program's chart of a sub test's apsides, or a sweep's rates
// against one of its options, drawn into a PNG or SVG file on Qt's offscreen platform. This is
// the only subcommand that starts Qt; it needs no display.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/errors.h"
#include "setup/setup.h"

#ifdef TRAVEK5_HAVE_CHARTS
#include <QApplication>
#include <memory>

#include "qt/chart_view.h"
#endif

namespace travek5::cli {

namespace {

// Checks the plot options, loads one of two kinds of chart data, builds a chart panel from it and
// exports that to the output file. Control runs straight through plotMain: usage mistakes throw
// UsageError, while a failure to load or export prints a message and returns kExitRunError. The
// data is loaded before Qt starts, so unreadable input ends the command before a QApplication
// exists. Without TRAVEK5_HAVE_CHARTS the option checks still run as far as the picture size, then
// the command stops with an error.
const char kPlotUsage[] =
    "Usage: travek5-cli plot --subtest K [--body B] --out FILE.png|FILE.svg\n"
    "                        [--width W] [--height H] [--dir DIR] [--database 0|1]\n"
    "       travek5-cli plot --sweep DIR --x OPTION --out FILE.png|FILE.svg\n"
    "                        [--width W] [--height H]\n"
    "\n"
    "Draws the chart of the desktop program's chart view into a PNG or SVG file (by the\n"
    "file's ending), without a display.\n"
    "\n"
    "With --subtest: the apsides of body B (default 1) of sub test K, from its stored\n"
    "revolution records (as 'apsides' reads them): the turn of the aphelion since the first\n"
    "one (the Sun-frame apsidal angle, unwrapped across 360 degrees) against time with its\n"
    "least-squares line and rate (arcsec per century, with its batch-means error), the\n"
    "rates against revolutions, eccentricity and apsidal distances, and the turn of the\n"
    "longitude of perihelion (varpi, at the refined aphelion times) with its least-squares\n"
    "line.\n"
    "\n"
    "With --sweep: the fitted rates of a sweep (DIR/summary.csv, columns read by their\n"
    "names) with their standard errors as error bars, against the column OPTION (c, dt,\n"
    "ecc, v, phi, end, test or planet). Only points whose status is done are drawn;\n"
    "rows without a rate are left out too.\n"
    "\n"
    "Options:\n"
    "  --subtest K      sub test, 0 to 35\n"
    "  --body B         body, 1 to 10 (default 1)\n"
    "  --sweep DIR      a sweep's folder, holding summary.csv\n"
    "  --x OPTION       the sweep's option along the x axis\n"
    "  --out FILE       the picture to write, ending in .png or .svg; an existing file is\n"
    "                   replaced only once the new one is complete\n"
    "  --width W        width in pixels, 100 to 10000 (default 1200)\n"
    "  --height H       height in pixels, 100 to 10000 (default 900)\n"
    "  --dir DIR        working directory (default: the standard folder)\n"
    "  --database 0|1   program name TRAVEK5X with EPHEM7.DB (0, default) or TRAVEK5Y with\n"
    "                   EPHEM1.DB (1)\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 success, 1 the records or the summary cannot be read or the picture\n"
    "cannot be written, 2 usage error.\n";

// Compares from the last character backwards and lowers only the characters of text, so end must
// be given in lower case: Chart.PNG matches .png. The size check keeps the backward walk inside
// text.
bool endsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
    // The cast is needed because tolower is undefined for negative char values, which bytes of a
    // non-ASCII file name can have.
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

int plotMain(const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = kCommonOptions;
  valueOptions.insert(valueOptions.end(),
                      {"subtest", "body", "sweep", "x", "out", "width", "height"});
  const Options options(args, valueOptions);
  const bool sweep = options.has("sweep");
  // Equal answers mean both or neither were given; past this line exactly one of the two is
  // present, and sweep alone tells which.
  if (sweep == options.has("subtest")) throw UsageError("give --subtest K or --sweep DIR");
  if (sweep && !options.has("x")) throw UsageError("--sweep needs --x OPTION");
  if (!sweep && options.has("x")) throw UsageError("--x belongs to --sweep");
  if (sweep && options.has("body")) throw UsageError("--body belongs to --subtest");
  const std::string out = options.text("out");
  // Catches an empty value as well, as --out= gives.
  if (out.empty()) throw UsageError("--out FILE is required");
  if (!endsWith(out, ".png") && !endsWith(out, ".svg"))
    throw UsageError("--out must name a .png or .svg file: " + out);
  // Read ahead of the build switch, so a bad size is a usage error even without charts; the sub
  // test and body ranges are checked only in a build with them.
  const long width = options.whole("width", 1200, 100, 10000);
  const long height = options.whole("height", 900, 100, 10000);

#ifndef TRAVEK5_HAVE_CHARTS
  (void)width;
  (void)height;
  std::fprintf(stderr, "travek5-cli plot: this travek5-cli was built without Qt Charts\n");
  return kExitRunError;
#else
  // Only one of these two is filled, by the branch that sweep picks; the same flag later picks the
  // panel, so the two choices must stay in step.
  travek5::qt::ApsidesChartInput apsides;
  travek5::qt::SweepChartInput rates;
  std::string error;
  if (sweep) {
    std::string folder = options.text("sweep");
    // Must come before folder.back(), which is undefined on an empty string.
    if (folder.empty()) throw UsageError("--sweep needs a folder");
    // Both runs and runs/ give runs/summary.csv.
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + "summary.csv";
    if (!travek5::qt::readSweepSummary(path, options.text("x"), rates, error)) {
      std::fprintf(stderr, "travek5-cli plot: %s\n", error.c_str());
      return kExitRunError;
    }
    rates.folder = folder;
    // Rows left out are reported, but the chart is still drawn from the rest.
    if (rates.leftOut > 0)
      std::fprintf(stderr,
                   "travek5-cli plot: %d row%s of %s left out (not done, or without a rate)\n",
                   rates.leftOut, rates.leftOut == 1 ? "" : "s", path.c_str());
  } else {
    // The fallback 0 is not reached, since this branch runs only when --subtest was given.
    const long subtest = options.whole("subtest", 0, 0, 35);
    const int body = static_cast<int>(options.whole("body", 1, 1, 10));
    // The session ends with this branch, before the panel is built, so the loaded chart data must
    // not point into it or its program.
    Session session(options);
    Program& p = session.program();
    // The sub test is set before FILENAMES, and both come before the loader reads the records.
    p.subtest = static_cast<Integer>(subtest);
    FILENAMES(p);
    if (!travek5::qt::loadApsidesChart(p, body, apsides, error)) {
      std::fprintf(stderr, "travek5-cli plot: sub test %ld: %s\n", subtest, error.c_str());
      return kExitRunError;
    }
  }

  // The offscreen platform, whatever the environment says: the picture needs no screen.
  static int qtArgc = 3;
  static char program[] = "travek5-cli", platformOption[] = "-platform", platform[] = "offscreen";
  static char* qtArgv[] = {program, platformOption, platform, nullptr};
  QApplication app(qtArgc, qtArgv);
  // Widgets need a living QApplication. Declared after app, the panel is destroyed before it; keep
  // that order.
  std::unique_ptr<travek5::qt::ChartPanel> panel(sweep ? travek5::qt::makeSweepPanel(rates)
                                                       : travek5::qt::makeApsidesPanel(apsides));
  if (!travek5::qt::exportChart(*panel, out,
                                QSize(static_cast<int>(width), static_cast<int>(height)), error)) {
    std::fprintf(stderr, "travek5-cli plot: %s\n", error.c_str());
    return kExitRunError;
  }
  std::printf("%s: %ld x %ld pixels\n", out.c_str(), width, height);
  return kExitOk;
#endif
}

}  // namespace

// plot_program.cpp defines plotSubcommand and plotHelp too, so a program can link only one of the
// two files.
int plotSubcommand(const std::vector<std::string>& args) { return plotMain(args); }

std::string plotHelp() { return kPlotUsage; }

}  // namespace travek5::cli
