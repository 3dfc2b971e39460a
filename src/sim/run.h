// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run driver and the live display.
#include "state/program.h"

namespace travek5 {

// One simulation run from start to end. A run-time error ends the run cleanly: all files are
// closed, "Run-time error N: text" goes to the toolkit's message, and p.runErrorNumber /
// p.runErrorMessage say so (0 and empty after a normal end).
void MAIN(Program& p);

// Shows (visible != 0) or hides rows first to last of the display form's result table, then
// Trij29(0..3), Label1 and Label2.
void SHOWROWS(Program& p, int visible, int first, int last);

}  // namespace travek5
