// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each box of the display form and the parameter menu holds, in words and units, for a
// front end to show as the box's tooltip; the design texts that stand in the boxes until the
// program first writes them; and one-line status texts of a run for window titles and status
// lines. Plain data and text: no toolkit, so the tables are tested headless.
#include <string>
#include <vector>

#include "state/program.h"

namespace travek5 {

// The three uses of the display form, told apart by its buttons.
enum class DisplayUse { Run, Results, Figure };
DisplayUse displayUse(const FormDisplayModel& d);

// The help text of a control of the display form in the given use, or of the parameter menu;
// empty for a control that needs none (and for the other forms, whose boxes are menu lines).
std::string displayBoxHelp(const FormDisplayModel& d, const Control& control, DisplayUse use);
std::string menuBoxHelp(const FormMenuModel& m, const Control& control);
// The main menu's and the figure menu's boxes: menu lines, selection and message boxes, the
// file names and the stored command's fields.
std::string controlBoxHelp(const FormControlModel& f, const Control& control);
std::string figureBoxHelp(const FormFigureModel& f, const Control& control);
// The help of any control of the four forms, by form.
std::string boxHelp(const Program& p, const Form& form, const Control& control);

// What the input prompt of parameter-menu line k shows beside its label: the unit, the usable
// values and the value the line holds now ("km/s; a number from 0 to ...; now 300000"). Empty
// for a line without a parameter.
std::string promptDetails(const Program& p, int line);

// The design texts of the form's controls (the text boxes' initial texts, empty for other
// controls), in the order of form.controls(): a freshly built form of the same kind.
std::vector<std::string> designTexts(const Form& form);

// One-line texts about the latest run of p, for a window title or a status line.
//   running:  "Running: test 3, Mercury revolution 12, 3.1 years"
//   finished: "Run finished: 20 revolutions of Mercury, 4.8 years"
//   stopped:  "Run stopped: 7 revolutions of Mercury, 1.7 years"
//   failed:   "Run failed: Run-time error 53: File not found ..."
// A drifting run (v not 0) adds to the first two that the display form's apsidal boxes use
// the old origin-fixed node and that the chart view has the Sun-frame angle.
std::string runningText(const Program& p);
std::string finishedText(const Program& p, bool stoppedByUser);
std::string failedText(const Program& p);

}  // namespace travek5
