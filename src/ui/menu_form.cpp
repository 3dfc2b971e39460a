// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter menu: shows the menu values and edits one of them through an input prompt.
#include <cmath>

#include "files/files.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "setup/parameters.h"
#include "setup/setup.h"
#include "ui/box_help.h"
#include "ui/ui.h"

namespace travek5 {

namespace {

// Texts of menu lines 0 and 1; lines 2 to 14 are the parameter table's rows.
const char* const kLineZero = "0 Test Selection Menu";
const char* const kLineOne = "1 Set Standard Parameters";
constexpr int kFirstParameterLine = 2, kLastParameterLine = 14;

// Stores an accepted answer for line k, with the line's own after-effects.
void store(Program& p, int k, const std::string& answer, double value) {
  const RunParameter* row = parameterOfMenuLine(k);
  if (!row) return;  // line 1 and numbers without a line store nothing
  if (row->menuMember.isText())
    row->menuMember.setText(p, answer);
  else
    storeMenuValue(p, *row, value);
  switch (k) {
    case 2:  // the directory
      FILENAMES(p);
      break;
    case 10:  // the end condition completes a command of the sub test
      if (p.subtest > 0) {
        WRITECOM(p);
        if (p.fileerr > 0)
          p.tk->message("The command file " + trimmedPath(p.cmpath) +
                        " was not written (Run-time error " + std::to_string(p.fileerr) + ": " +
                        errorText(p.fileerr) + ")");
      }
      break;
    case 12:  // the sub test: its file names, and no test chosen
      FILENAMES(p);
      p.test = 0;
      break;
    default: break;
  }
}

// The text of a line's value box.
std::string shownValue(const Program& p, const RunParameter& row) {
  if (row.shows == MenuShows::BodyName) {
    const std::optional<int> b = bodyIndex(row.menuMember.number(p));
    if (b) return p.planetname[*b];
  }
  return row.menuMember.text(p);
}

bool differs(const Program& p, const RunParameter& row) {
  if (row.menuMember.isText()) return row.menuMember.text(p) != row.markedAgainst.text(p);
  return row.menuMember.number(p) != row.markedAgainst.number(p);
}

// Back to the control form, which redraws the main menu.
void returnToControlForm(Program& p) {
  p.FormMenu.hide();
  p.FormControl.show();
  DISPLAY(p);
}

// Menu line 1: every standard value, and the test line back in agreement with the test in
// effect (it has no standard value of its own and is marked against that test), so that no
// line stays red.
void setStandardParameters(Program& p) {
  SETSTANDARD(p);
  const RunParameter* testRow = nullptr;
  for (const RunParameter& row : runParameters())
    if (row.menuMember.refersTo(&RunParameters::menutest)) testRow = &row;
  if (!testRow) return;
  const bool simulation = p.test >= kFirstSimulationTest && p.test <= kLastSimulationTest;
  storeMenuValue(p, *testRow, simulation ? p.test : 0);
}

}  // namespace

void MenuFormLoad(Program& p) { p.FormMenu.load(); }

void MENU(Program& p) {
  FormMenuModel& f = p.FormMenu;
  f.Text1(0).setText(p.title);
  f.Text1(1).setText(kLineZero);
  f.Text1(2).setText(kLineOne);
  for (int k = kFirstParameterLine; k <= kLastParameterLine; ++k) {
    const RunParameter* row = parameterOfMenuLine(k);
    f.Text1(k + 1).setText(row ? row->caption : "");
    TextBox& box = f.Text2(k + 1);
    setRed(box, row && differs(p, *row));
    box.setText(row ? shownValue(p, *row) : std::string());
  }
}

void MENU1(Program& p) {
  // Anything that is not a menu line number (including a number too large to round) asks for a
  // value and stores nothing.
  const int k = wholeNumberOf(p.FormMenu.Text2(0).text()).value_or(-1);
  if (k == 1) setStandardParameters(p);
  const RunParameter* row = parameterOfMenuLine(k);
  const std::string prompt = std::string(row ? row->prompt : "") + " Enter Value ";
  for (;;) {
    const std::string answer = p.tk->askValue(prompt, promptDetails(p, k));
    const double value = Val(answer);
    // A cancelled prompt reads 0, which every line accepts.
    const std::string why = row                               ? menuRefusal(*row, value)
                            : k >= 3 && !std::isfinite(value) ? std::string(kNotFiniteRefusal)
                                                              : std::string();
    if (why.empty()) {
      store(p, k, answer, value);
      return;
    }
    p.tk->message(why);
  }
}

void MenuText1Click(Program& p, int index) {
  if (index < 1 || index > 15) return;
  p.FormMenu.Text2(0).setText(plain(index - 1));
  if (index == 1) {
    returnToControlForm(p);
    return;
  }
  MENU1(p);
  MENU(p);
}

void MenuCommandTestClick(Program& p) {
  // The answer is rounded to a whole line number first, so 14.4 is line 14 and 14.6 asks again.
  std::optional<Integer> line;
  do {
    line = wholeNumberOf(p.tk->inputBox("Enter Menu test "));
  } while (!line || *line < 0 || *line > kLastParameterLine);
  const Integer k = *line;
  p.FormMenu.Text2(0).setText(plain(k));
  if (k != 0) {
    MENU1(p);
    MENU(p);
  } else {
    returnToControlForm(p);
  }
}

}  // namespace travek5
