// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menus and forms: the control form with the main menu, test dispatch, the parameter menu and
// the display form's buttons. Logic only; a front end draws the form models and forwards clicks.
#include "state/program.h"

namespace travek5 {

// Control form.
void ControlFormLoad(Program& p);
// The figure form's return button: back to the control form, whose main menu it redraws.
void FigureCommandReturnClick(Program& p);
void DISPLAY(Program& p);
void ControlText1Click(Program& p, int index);
void ControlCommandStartClick(Program& p);  // runs MAIN; returns when the run has ended
void ControlCommandStopClick(Program& p);   // ends the program
void ControlCommandDBClick(Program& p);

// Test dispatch.
void DISPLAY1(Program& p);
// The preset command of sub test p.subtest (command creation, main-menu choice 9, without
// writing the command file): the stored command, the planet and the menu values. False for a
// sub test without a preset, which gets the command tag and planet 0 only.
bool presetCommand(Program& p);
// The main menu's row of command boxes shows the current sub test's stored command as its
// command file holds it, and nothing when the sub test has none (the main menu's redraw calls
// it, so the row follows every change of the sub test and of its command).
void refreshCommandRow(Program& p);
// Writes the stored command into the sub test's command file while holding the sub test's lock,
// so that no command is rewritten under another process's run of that sub test. "" when it was
// written; else the reason, "Run-time error N: text (...)", with its number in fileerr.
std::string writeCommandLocked(Program& p);

// Parameter menu.
void MenuFormLoad(Program& p);
void MENU(Program& p);
void MENU1(Program& p);
void MenuText1Click(Program& p, int index);
void MenuCommandTestClick(Program& p);

// Display form.
void DisplayStartCommandClick(Program& p);
void DisplayStopCommandClick(Program& p);
void DisplayMultiplyCommandClick(Program& p);

}  // namespace travek5
