// SPDX-License-Identifier: GPL-3.0-or-later
// The figure selection menu.
#include "figures/figures.h"
#include "platform/numtext.h"

namespace travek5 {

const char* figureLineText(int k) {
  static const char* const kLines[13] = {
      "0  Select test",
      "1  Venus as function of t ",
      "2  Earth as function of t ",
      "3  Mars as function of t ",
      "4  Jupiter as function of t ",
      "5  Saturn as function of t ",
      "6  Uranus as function of t ",
      "7  Mercury as function of t  ",
      "8  Venus and Earth as function of t  ",
      "9  Venus Earth and Mars ",
      "10  Venus Earth Mars and Jupiter ",
      "11  Sun and six planets as function of t ",
      "12  Sun and seven planets as function of t ",
  };
  return k >= 0 && k <= 12 ? kLines[k] : nullptr;
}

void FIGURES(Program& p) {
  FormFigureModel& f = p.FormFigure;
  // A typed number too large for a whole number highlights nothing.
  p.icom = wholeNumberOf(f.Text2.text()).value_or(0);
  if (Val(f.Text3.text()) == 0) f.Text3.setText("1");
  f.Text1(0).setText(p.title);
  f.Text1(1).setText(figureLineText(0));
  for (int k = 1; k <= 12; ++k) {
    TextBox& line = f.Text1(k + 1);
    setRed(line, p.icom == k);
    line.setText(figureLineText(k));
  }
}

void FigureText1Click(Program& p, int index) {
  if (index < 2 || index > 13) return;
  p.FormFigure.Text2.setText(plain(index - 1));
  FIGURES(p);
}

void FigureCommandStartClick(Program& p) {
  // While a figure is drawn its record file is open in slot 1 (the plotting yields after every
  // record, so "Stop F" and this button can be clicked meanwhile). A second figure started then
  // would disturb the one being drawn; it is refused until the first has finished.
  if (p.files.isOpen(1)) {
    p.tk->message("A figure is still being drawn. Start the next one when it is finished.");
    return;
  }
  FIGURES1(p);
}

}  // namespace travek5
