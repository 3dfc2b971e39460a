#pragma once
// Figure selection menu and figure plotting.
#include "state/program.h"

namespace travek5 {

void FIGURES(Program& p);
void FIGURES1(Program& p);
void FigureText1Click(Program& p, int index);
void FigureCommandStartClick(Program& p);
void FigureCommandReturnClick(Program& p);

}  // namespace travek5
