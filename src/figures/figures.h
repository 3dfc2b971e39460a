// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figure selection menu and figure plotting.
#include "sim/body_report.h"
#include "state/program.h"

namespace travek5 {

void FIGURES(Program& p);
void FIGURES1(Program& p);
void FigureText1Click(Program& p, int index);
// Refused with a message while a figure is still being drawn (its record file is open).
void FigureCommandStartClick(Program& p);

// Figure points of one body report (PRINTDATA's figure mode): four points in Picture2 at the
// revolution count endc, the advance since the first aphelion and its rate, the least-squares
// advance and its rate, and their values in Trij30(21, 22, 25 to 27).
void plotBodyReport(Program& p, const PassageReport& r);

// Text of figure menu line k, 0 to 12 (nullptr for any other k).
const char* figureLineText(int k);

}  // namespace travek5
