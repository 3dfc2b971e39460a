// SPDX-License-Identifier: GPL-3.0-or-later
// Figure plotting: the stored revolution records of one sub test, for one body, as functions of
// the body's revolution count.
#include <cmath>

#include "figures/figures.h"
#include "files/files.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/run.h"
#include "state/ranges.h"

namespace travek5 {

namespace {

constexpr double kMaxRevolutions = 4000;  // of body 1
constexpr double kMaxRecords = 1300;

// Turns the display form into the figure view: the result table hidden, a wide header, a large
// plot area.
void layOutFigureView(Program& p) {
  FormDisplayModel& d = p.FormDisplay;
  d.show();
  SHOWROWS(p, 0, 0, 7);
  d.Trij1(0).setWidth(1000);
  for (int k = 1; k <= 6; ++k) d.Trij1(k).setWidth(800);
  d.Trij1(7).setWidth(1000);
  d.Trij1(8).setWidth(800);
  for (int k = 0; k <= 3; ++k) d.Trij2(k).setWidth(2000);
  for (int k = 0; k <= 2; ++k) d.Trij0(k).setVisible(false);
  for (int k = 1; k <= 8; ++k)
    d.Trij1(k).setLeft(d.Trij1(k - 1).left() + d.Trij1(k - 1).width() + 105);
  for (int k = 1; k <= 4; ++k)
    d.Trij2(k).setLeft(d.Trij2(k - 1).left() + d.Trij2(k - 1).width() + 105);
  d.Picture2.setTop(1300);
  d.Picture2.setWidth(8000);
  d.Picture2.setHeight(5500);
  d.Picture2.setLeft(800);
  // Both extents follow the height: 500 revolutions span 5500 twips.
  p.plotw = d.Picture2.height();
  p.ploth = d.Picture2.height();
  d.Picture1.setVisible(false);
  d.Picture2.setVisible(true);
  d.StartCommand.setVisible(false);
  d.StopCommand.setVisible(true);
  d.StopCommand.setCaption("Stop F");
  p.FormFigure.hide();
}

void writeRecordTexts(Program& p) {
  FormDisplayModel& d = p.FormDisplay;
  const int pl = p.pl;
  d.Trij1(0).setText("rec # " + Str(p.recno));
  d.Trij1(1).setText("pl # " + Str(p.pl));
  d.Trij1(2).setText("rev " + Str(p.endc[pl]));
  d.Trij1(3).setText("v " + Str(p.cmd.v));
  d.Trij1(4).setText("phi" + Str(p.cmd.phi));
  d.Trij1(5).setText("c " + Str(p.cmd.c));
  d.Trij1(6).setText("dtime " + Str(p.cmd.tdelta));
  d.Trij1(7).setText("");
  d.Trij1(8).setText("");
  d.Trij1(9).setText(p.progname);
  d.Trij2(0).setText(Str(Int(std::sqrt(p.dmaxsq))));
  d.Trij2(1).setText(Str(p.hoek23[pl]));
  d.Trij2(2).setText(Str(p.fitvalue));
  d.Trij2(3).setText(Str(p.fitrate));
}

// Reads the records and plots those of the target body, yielding after each plotted record.
void plotRecords(Program& p, int target) {
  if (p.pl >= kFirstBody && p.pl <= kLastBody) p.firstrev[p.pl] = 1;
  p.endc[1] = 0;
  for (;;) {
    READOU(p);
    if (p.endc[1] > kMaxRevolutions || p.fileerr > 0 || p.recno > kMaxRecords) break;
    if (p.pl != target) continue;
    if (p.endc[p.pl] == 0) p.firstrev[p.pl] = 1;
    PRINTDATA(p, p.pl, 1, 0.0, 1, plotBodyReport);
    writeRecordTexts(p);
    p.tk->yield();
  }
}

// The figure's title: the plotted planet's name, or the figure menu line.
void writeTitle(Program& p, int icom, int target) {
  FormDisplayModel& d = p.FormDisplay;
  d.load();
  if (p.cmd.Test == 1 || (p.cmd.Test == 2 && target == 2)) {
    const std::optional<int> k = bodyIndex(p.star2);
    d.Ttitle.setText(k ? p.planetname[*k] : "Body" + Str(p.star2));
    return;
  }
  // Figures 13 to 27 have no line in the figure menu: they are named by their number.
  const std::string line =
      icom <= 12 ? p.FormFigure.Text1(icom + 1).text() : "Figure " + plain(icom);
  d.Ttitle.setText(line);
  d.Ttitle.setWidth(3200);
  d.Tdirname.setText(p.dirname);
}

// Draws figure icom (kFirstFigure to kLastFigure) for body target.
void drawFigure(Program& p, int icom, int target) {
  if (icom < kFirstFigure || icom > kLastFigure) {
    p.tk->message("Figure numbers are " + rangeText(kFirstFigure, kLastFigure) + ".");
    return;
  }
  if (target < kFirstBody || target > kLastBody) {
    p.tk->message("The body to plot must be a number from " + rangeText(kFirstBody, kLastBody) +
                  ".");
    return;
  }
  READCOM(p);
  if (p.fileerr > 0) {
    const int err = p.fileerr;
    closeAllFiles(p);  // a half-read command file would keep slot 1 busy
    p.tk->message("Figure " + plain(icom) + ": the command file " + trimmedPath(p.cmpath) +
                  " could not be read (Run-time error " + std::to_string(err) + ": " +
                  errorText(err) + ")");
    return;
  }
  // The body report ends the program when it plots with a time step of 0; such a command
  // (a damaged or hand-made file) is refused here instead.
  if (p.menutdelta == 0) {
    p.tk->message("Figure " + plain(icom) + ": the stored command in " + trimmedPath(p.cmpath) +
                  " has a time step of 0; its records cannot be plotted.");
    return;
  }
  writeTitle(p, icom, target);
  p.test = 11;
  INITIALISE(p);
  layOutFigureView(p);
  plotRecords(p, target);
  closeAllFiles(p);
  p.recno = 0;
}

}  // namespace

void FIGURES1(Program& p) {
  FormFigureModel& f = p.FormFigure;
  // Numbers too large for a whole number count as outside every range.
  const std::optional<Integer> number = wholeNumberOf(f.Text2.text());
  const int icom = number ? *number : kLastFigure + 1;
  const int target = wholeNumberOf(f.Text3.text()).value_or(-1);
  p.icom = number.value_or(0);
  PLOTSCALE(p);
  if (icom >= 0 && icom <= kLastFigure) {
    p.subtest = static_cast<Integer>(icom);
    FILENAMES(p);
  }
  if (icom == 0) return;
  try {
    drawFigure(p, icom, target);
  } catch (const RuntimeError& error) {
    // The set-up of the run state or a damaged record failed: the figure ends here.
    closeAllFiles(p);
    p.recno = 0;
    p.tk->message(runtimeErrorMessage(error));
  }
  p.icom = 0;
  SETSTANDARD(p);
}

}  // namespace travek5
