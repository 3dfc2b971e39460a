// SPDX-License-Identifier: GPL-3.0-or-later
// The display form's buttons.
#include "figures/figures.h"
#include "ui/ui.h"

namespace travek5 {

void DisplayStartCommandClick(Program& p) { DISPLAY1(p); }

void DisplayStopCommandClick(Program& p) {
  FormDisplayModel& d = p.FormDisplay;
  d.load();
  const std::string caption = d.StopCommand.caption();
  if (caption == "Stop F") {
    p.FormFigure.show();
    d.hide();
    FIGURES(p);
  } else if (caption == "Stop") {
    // The run reads the flag at the start of its next step and ends after that step.
    d.Tstop.setText("1");
    d.StopCommand.setCaption("Exit");
  } else {
    d.hide();
    p.FormControl.show();
    DISPLAY(p);
  }
}

// "* 2" doubles the horizontal scale of the orbit plot for the following refreshes of the run
// (the plot frame's zoom factor, which every run start resets to 1). After 64 it starts again
// at 1, so a few clicks too many are undone by clicking on.
void DisplayMultiplyCommandClick(Program& p) {
  constexpr Single kMaxZoom = 64;
  if (!(p.zoom > 0)) p.zoom = 1;
  p.zoom = p.zoom >= kMaxZoom ? Single(1) : p.zoom * 2;
}

}  // namespace travek5
