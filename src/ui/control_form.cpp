// SPDX-License-Identifier: GPL-3.0-or-later
// The control form: the main menu, its Start, Stop and database buttons.
#include "figures/figures.h"
#include "files/files.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/run.h"
#include "ui/ui.h"

namespace travek5 {

namespace {

// Menu lines 1 and 2 name the chosen planet when there is one with a name.
std::string withPlanet(const Program& p, const char* fixed) {
  std::string text = fixed;
  if (p.star2 > 0) {
    if (const std::optional<int> k = bodyIndex(p.star2)) text += p.planetname[*k];
  }
  return text;
}

}  // namespace

void ControlFormLoad(Program& p) {
  FormControlModel& f = p.FormControl;
  f.Tprogname.onChange = [&p] { TprognameChange(p); };
  f.CommandStart.setVisible(false);
  STARTUP(p);
  DISPLAY(p);
  f.show();
}

void DISPLAY(Program& p) {
  FormControlModel& f = p.FormControl;
  // Redrawing the menu ends whatever still reads a file (a results view), so the record file
  // starts again from its first record next time.
  closeAllFiles(p);
  p.recno = 0;

  f.Text1(0).setText(p.title);
  f.Text1(1).setText("0 Parameter Selection Menu");

  static const char* const kLines[8] = {
      "1 Sun & ",
      "2 Sun, Mercury & ",
      "3 Sun, Mercury, Venus & Earth ",
      "4 Sun, Mercury, Venus, Earth & Mars",
      "5 Sun, Mercury, Venus, Earth, Mars & Jupiter",
      "6 Sun and six planets ",
      "7 Sun and seven planets ",
      "8 Figure Selection Menu ",
  };
  for (int n = 1; n <= 8; ++n) {
    TextBox& line = f.Text1(n + 1);
    setRed(line, p.test == n);
    line.setText(n <= 2 ? withPlanet(p, kLines[n - 1]) : std::string(kLines[n - 1]));
  }

  f.Text1(10).setText("9 Command creation ");
  f.Text1(11).setText("10 View commands    ");
  if (p.subtest > 0) f.Tfname(0).setText(plain(p.subtest) + " " + p.cmpath);
  setRed(f.Text1(12), p.test == 11);
  f.Text1(12).setText("11 Command execution ");
  f.Text1(13).setText("12 View results      ");
  if (p.subtest > 0) {
    f.Tfname(1).setText(plain(p.subtest) + " " + p.oupath);
    f.Tfname(2).setText(plain(p.subtest) + " " + p.dbpath);
  }
  refreshCommandRow(p);
}

void ControlText1Click(Program& p, int index) {
  if (index < 1 || index > 13) return;  // the title line (and anything else) does nothing
  const int n = index - 1;
  p.FormControl.Text2.setText(plain(n));
  DISPLAY1(p);
  // The results view keeps its position in recno, which a redraw would reset.
  if (n != 12) DISPLAY(p);
}

void ControlCommandStartClick(Program& p) {
  p.FormControl.hide();
  FormDisplayModel& d = p.FormDisplay;
  d.load();
  d.show();
  d.StartCommand.setVisible(false);
  d.StopCommand.setVisible(true);
  d.StopCommand.setCaption("Stop");
  // A results view left open beside the menu still holds the record file in slot 1, which the
  // run needs for the ephemeris and its own records: the run takes over the display form and
  // ends that view.
  closeAllFiles(p);
  p.recno = 0;
  MAIN(p);
}

void ControlCommandStopClick(Program& p) {
  closeAllFiles(p);
  p.tk->endProgram();
}

void ControlCommandDBClick(Program& p) {
  CommandButton& b = p.FormControl.CommandDB;
  b.setCaption(b.caption() == "DataBase 0" ? "Database 1" : "DataBase 0");
  STARTUP(p);
  DISPLAY(p);
}

// The figure menu's Return button lives here because it redraws the main menu.
void FigureCommandReturnClick(Program& p) {
  p.FormFigure.hide();
  p.FormControl.show();
  DISPLAY(p);
}

}  // namespace travek5
