// SPDX-License-Identifier: GPL-3.0-or-later
// Test dispatch: carries out the main-menu choice standing in the control form's selection box.
#include "figures/figures.h"
#include "files/files.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/numtext.h"
#include "setup/parameters.h"
#include "setup/setup.h"
#include "sim/body_report.h"
#include "sim/run.h"
#include "ui/ui.h"

#include <memory>

namespace travek5 {

namespace {

// Preset commands of command creation, by sub test (kFirstPreset to kLastPreset): test, end
// condition, planet.
struct Preset {
  double test, end, star2;
};
constexpr Preset kPresets[kLastPreset - kFirstPreset + 1] = {
    {2, 1000, 2}, {2, 1000, 3}, {2, 1000, 4}, {2, 1000, 5}, {2, 1000, 6},
    {2, 1500, 7}, {1, 1000, 1}, {3, 1000, 0}, {4, 1000, 0}, {5, 1000, 0},
    {6, 5000, 0}, {7, 5000, 0}, {1, 1000, 2}, {1, 1000, 3},
};

}  // namespace

std::string writeCommandLocked(Program& p) {
  // The sub test is created by one process at a time, never while another one runs it.
  SubtestLock lock;
  try {
    lockSubtest(p, lock);
  } catch (const RuntimeError& error) {
    p.fileerr = static_cast<Integer>(error.number());
    return runtimeErrorMessage(error);
  }
  // A command over another sub test's, whose records the shared record file holds, would let
  // this sub test's run cut or mix them.
  const std::string shared = sharedFilesRefusal(p);
  if (!shared.empty()) {
    p.fileerr = errPermissionDenied;
    return "Run-time error " + std::to_string(p.fileerr) + ": " + errorText(p.fileerr) + " (" +
           shared + ")";
  }
  WRITECOM(p);
  if (p.fileerr > 0)
    return "Run-time error " + std::to_string(p.fileerr) + ": " + errorText(p.fileerr);
  return "";
}

namespace {

void createCommand(Program& p) {
  if (!presetCommand(p)) return;  // no preset: nothing is written
  const std::string refusal = writeCommandLocked(p);
  refreshCommandRow(p);
  if (!refusal.empty())
    p.tk->message("The command file " + trimmedPath(p.cmpath) + " was not written (" + refusal +
                  ")");
}

// The stored command's fields in the main menu's row of command boxes.
void showCommandRow(Program& p, const Command& cmd, double star2) {
  ControlArray<TextBox, 11>& t = p.FormControl.Trij1;
  for (const RunParameter& row : runParameters()) {
    if (row.commandViewLine < 0) continue;
    const double value = row.commandField ? cmd.*row.commandField : star2;
    t(row.commandViewLine).setText(row.commandLabel + Str(value));
  }
  t(9).setText("spec " + Str(cmd.spec));
}

void viewCommand(Program& p) {
  READCOM(p);
  if (p.fileerr > 0) {
    p.test = 0;
    return;
  }
  showCommandRow(p, p.cmd, p.star2);
}

// Header widths of the results and figure views, laid out left to right 105 apart.
void layOutRecordHeader(FormDisplayModel& d) {
  d.Trij1(0).setWidth(1000);
  for (int k = 1; k <= 6; ++k) d.Trij1(k).setWidth(800);
  d.Trij1(7).setWidth(1000);
  d.Trij1(8).setWidth(800);
  for (int k = 0; k <= 3; ++k) d.Trij2(k).setWidth(2000);
  for (int k = 1; k <= 8; ++k)
    d.Trij1(k).setLeft(d.Trij1(k - 1).left() + d.Trij1(k - 1).width() + 105);
  for (int k = 1; k <= 4; ++k)
    d.Trij2(k).setLeft(d.Trij2(k - 1).left() + d.Trij2(k - 1).width() + 105);
}

// The results view opens beside the main menu, which stays open, instead of over it.
void placeBesideMainMenu(Program& p) {
  constexpr int kGap = 120;  // twips between the two windows
  const FormControlModel& f = p.FormControl;
  p.FormDisplay.left = f.left + f.width + kGap;
  p.FormDisplay.top = f.top;
}

// The results view: shows the next stored revolution record of body 1 on the display form.
void viewResults(Program& p) {
  FormDisplayModel& d = p.FormDisplay;
  for (;;) {
    p.test = 12;
    if (p.recno == 0) {
      d.load();
      placeBesideMainMenu(p);
      d.show();
      d.Picture1.setVisible(true);
      d.Picture2.setVisible(false);
      d.StartCommand.setVisible(true);
      d.StartCommand.setCaption("Continue");
      d.StopCommand.setVisible(true);
      d.StopCommand.setCaption("Exit");
    }
    READOU(p);
    if (p.fileerr > 0) {
      closeAllFiles(p);
      p.recno = 0;
      return;
    }
    if (p.pl != 1) continue;
    if (p.endc[1] == 0) {
      p.firstrev[1] = 1;
      p.printcount = 0;
      layOutRecordHeader(d);
      d.Picture1.setVisible(true);
      d.Picture2.setVisible(false);
    }
    PRINTDATA(p, p.pl, 0, 0.0, 1);
    const int pl = p.pl;
    d.Trij1(0).setText("rec # " + Str(p.recno));
    d.Trij1(1).setText("pl # " + Str(p.pl));
    d.Trij1(2).setText("rev " + Str(p.endc[pl]));
    d.Trij1(3).setText("subtest " + Str(p.subtest));
    d.Trij1(4).setText("v " + Str(p.v));
    d.Trij1(5).setText("# stars " + Str(p.nstars - 1));
    d.Trij1(6).setText("star2 " + Str(p.star2));
    d.Trij1(7).setText("dtime " + Str(p.tdelta));
    d.Trij1(8).setText("c " + Str(p.c));
    d.Trij2(0).setText(Str(p.hoek03[pl]));
    d.Trij2(1).setText(Str(p.hoek23[pl]));
    d.Trij2(2).setText(Str(p.fitvalue));
    d.Trij2(3).setText(Str(p.fitrate));
    return;
  }
}

void dispatch(Program& p, int n) {
  FormControlModel& f = p.FormControl;
  if (n >= 9 && n <= 12) {
    if (p.subtest == 0) {
      f.Text3.setText("Select sub test");
      return;
    }
    f.Text3.setText(" Sub test = " + Str(p.subtest));
  }
  switch (n) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
      p.test = static_cast<Integer>(n);
      f.Text3.setText("");
      if ((n == 1 && p.star2 == 0) || (n == 2 && p.star2 <= 1)) {
        f.CommandStart.setVisible(false);
        f.Text3.setText("Select Planet" + Str(n) + " to 7");
      } else {
        f.CommandStart.setVisible(true);
        f.Text3.setText("");
      }
      break;
    case 0:
      f.hide();
      p.FormMenu.show();
      MENU(p);
      break;
    case 8:
      f.hide();
      p.FormFigure.show();
      f.Text3.setText("");
      FIGURES(p);
      break;
    case 9: createCommand(p); break;
    case 10: viewCommand(p); break;
    case 11:
      p.test = 11;
      READCOM(p);
      closeAllFiles(p);
      p.recno = 0;
      f.CommandStart.setVisible(true);
      break;
    case 12: viewResults(p); break;
    default: break;
  }
}

}  // namespace

void refreshCommandRow(Program& p) {
  const FormControlModel fresh;
  ControlArray<TextBox, 11>& t = p.FormControl.Trij1;
  if (p.subtest > 0) {
    // Read by a program of its own, so that the session's command, menu values and open files
    // stay as they are.
    QuietToolkit quiet;
    const auto reader = std::make_unique<Program>(quiet);
    Program& r = *reader;
    r.dirname = p.dirname;
    r.progname = p.progname;
    r.cmname = p.cmname;
    r.ouname = p.ouname;
    r.dbname = p.dbname;
    r.docname = p.docname;
    r.ephemname = p.ephemname;
    r.subtest = p.subtest;
    FILENAMES(r);
    try {
      READCOM(r);
    } catch (const RuntimeError& error) {
      r.fileerr = static_cast<Integer>(error.number());
    }
    r.files.closeAll();
    if (r.fileerr == 0) {
      showCommandRow(p, r.cmd, r.star2);
      return;
    }
  }
  // No stored command: the boxes show nothing.
  for (int k = 0; k < 11; ++k) t(k).setText(fresh.Trij1[k].text());
}

bool presetCommand(Program& p) {
  p.cmdtag = 14;
  p.star2 = 0;
  if (p.subtest < kFirstPreset || p.subtest > kLastPreset) return false;
  const Preset& preset = kPresets[p.subtest - kFirstPreset];
  Command& cmd = p.cmd;
  cmd.phi = 0;
  cmd.v = 0;
  cmd.tdelta = 50;
  cmd.c = 0;
  cmd.dispcond = -1;
  cmd.save = 1;
  cmd.ec = p.menuec;
  cmd.spec = 0;
  cmd.Test = preset.test;
  cmd.end = preset.end;
  p.star2 = preset.star2;
  commandToMenu(p);
  // The parameter menu's planet line shows the command's planet, as its other lines show the
  // command's values.
  p.menuplanet = p.star2;
  return true;
}

void DISPLAY1(Program& p) {
  FormControlModel& f = p.FormControl;
  // The selection box can be typed into: a text that is no number is no choice. A number too
  // large for a menu line is a number of no line, which does nothing.
  const std::string& text = f.Text2.text();
  if (!startsWithNumber(text)) {
    f.Text3.setText("Select a menu line number");
    return;
  }
  const std::optional<Integer> n = wholeNumberOf(text);
  p.cmname = p.progname + ".CM1";
  p.ouname = p.progname + ".OU1";
  p.docname = p.progname + ".DOC";
  p.dbname = p.progname + ".DB1";
  if (!n) return;
  try {
    dispatch(p, *n);
  } catch (const RuntimeError& error) {
    // A damaged record can make the body report fail (a division by zero); end the view
    // cleanly instead of the program.
    closeAllFiles(p);
    p.recno = 0;
    p.tk->message(runtimeErrorMessage(error));
  }
}

}  // namespace travek5
