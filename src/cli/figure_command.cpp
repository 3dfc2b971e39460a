// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli figure: plots the stored revolution records of a sub test, as the figure menu's
// Start button does, and writes the figure as a PNG file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "figures/figures.h"
#include "figures/png_writer.h"
#include "platform/numtext.h"
#include "state/ranges.h"

namespace travek5::cli {

namespace {

// Checks every option before the Session is built, so a usage error is thrown before any program
// state exists. It then fills the figure form as a user would, runs the Start handler and turns
// the resulting picture into an image.
int figureMain(const std::vector<std::string>& args) {
  std::vector<std::string> valueOptions = kCommonOptions;
  valueOptions.insert(valueOptions.end(), {"subtest", "body", "png", "scale"});
  const Options options(args, valueOptions);
  if (!options.has("subtest")) throw UsageError("--subtest K is required");
  if (!options.has("png")) throw UsageError("--png FILE is required");
  // The second argument is the value for an absent option and the last two are the allowed range.
  // The 0 is never used here because the presence check above has already thrown.
  const long subtest = options.whole("subtest", 0, kFirstFigure, kLastFigure);
  const long body = options.whole("body", 1, kFirstBody, kLastBody);
  const long scale = options.whole("scale", 2, 1, 8);
  const std::string png = options.text("png");
  // The presence check above does not look at the value, so an empty name is caught separately.
  if (png.empty()) throw UsageError("--png needs a file name");

  Session session(options);
  Program& p = session.program();
  HeadlessToolkit& tk = session.toolkit();
  // The toolkit's message() appends each text to this list, so a longer list after the Start click
  // means that the program reported a problem.
  const size_t messagesBefore = tk.messages.size();

  // The figure menu as the user sees it, then its Start button with the chosen numbers.
  p.FormFigure.Text2.setText(plain(static_cast<double>(subtest)));
  FIGURES(p);
  p.FormFigure.Text3.setText(plain(static_cast<double>(body)));
  // The picture keeps a running count of points. Taking it just before the click makes the later
  // difference cover this plot alone.
  const uint64_t pointsBefore = p.FormDisplay.Picture2.pointsDrawn();
  FigureCommandStartClick(p);
  // Leaving here keeps an existing PNG file as it was, since nothing has been written yet.
  if (tk.messages.size() > messagesBefore) return kExitRunError;  // already on standard error

  const PictureBox& picture = p.FormDisplay.Picture2;
  const uint64_t points = picture.pointsDrawn() - pointsBefore;
  const int s = static_cast<int>(scale);
  // The axes go into the image, not into the picture, which is const here. Both calls need the
  // same scale s, or the ticks would not line up with the plotted points.
  Image image = pictureImage(picture, s);
  drawFigureAxes(image, picture, p.plotw, p.ploth, s);
  std::string error;
  // On failure writePng leaves its reason in error, which ends up in the message.
  if (!writePng(image, png, error)) {
    std::fprintf(stderr, "travek5-cli figure: cannot write %s (%s)\n", png.c_str(), error.c_str());
    return kExitRunError;
  }
  // An empty plot is only a notice: the PNG with its axes is already written and the exit status
  // stays 0. For a sub test above kLastPlottedFigure the text also names the range that draws
  // points. The temporary string behind c_str() lives until fprintf returns.
  if (points == 0)
    std::fprintf(
        stderr,
        "travek5-cli figure: no points were drawn: sub test %ld has no stored record of "
        "body %ld%s\n",
        subtest, body,
        (subtest > kLastPlottedFigure ? " that a figure plots (points are drawn for sub tests " +
                                            rangeText(kFirstFigure, kLastPlottedFigure) + ")"
                                      : std::string())
            .c_str());
  // The cast makes the argument match %llu whatever type uint64_t is on the platform.
  std::printf("%s: figure %ld, body %ld, %llu points, %d x %d pixels\n", png.c_str(), subtest, body,
              static_cast<unsigned long long>(points), image.width, image.height);
  return kExitOk;
}

}  // namespace

int figureSubcommand(const std::vector<std::string>& args) { return figureMain(args); }

// main.cpp prints the text up to the first blank line as the synopsis after a usage error, so the
// usage lines must stay together at the top.
std::string figureHelp() {
  return "Usage: travek5-cli figure --subtest K --png FILE [--body B] [--scale S] [--dir DIR]\n"
         "                          [--database 0|1]\n"
         "\n"
         "Plots the stored revolution records of sub test K (figure K of the figure menu, " +
         rangeText(kFirstFigure, kLastFigure) +
         ")\n"
         "for body B as functions of its revolution count, exactly as the figure menu's Start "
         "button\n"
         "does, and writes the picture as a PNG file. The command file and the revolution record\n"
         "file of the sub test must be in the working directory (see 'create' and 'exec', or\n"
         "'run' with --save and --subtest).\n"
         "\n"
         "Points: advance of the aphelion since the first aphelion (red), its rate (blue), the "
         "fitted\n"
         "advance (yellow) and the fitted rate (magenta), in degrees and degrees per century, "
         "against\n"
         "the revolution count (500 revolutions over a width equal to the picture's height). 0 "
         "lies at\n"
         "nine tenths of the height, 0.2 at the top. Grey axes mark the zero line, with a tick "
         "every\n"
         "100 revolutions.\n"
         "\n"
         "Options:\n"
         "  --subtest K       figure number and sub test, " +
         rangeText(kFirstFigure, kLastFigure) + " (figures draw points for " +
         rangeText(kFirstFigure, kLastPlottedFigure) + ")\n" +
         "  --body B          body to plot, " + rangeText(kFirstBody, kLastBody) +
         " (default 1)\n" +
         "  --png FILE        the PNG file to write (replaced when it exists)\n"
         "  --scale S         each picture pixel as S x S image pixels, 1 to 8 (default 2)\n" +
         commonOptionsHelp() +
         "\n"
         "Exit status: 0 written, 1 the figure could not be drawn or written, 2 usage error.\n";
}

}  // namespace travek5::cli
