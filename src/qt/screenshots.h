// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Renders the four windows and the chart window in a typical session (main menu with a test chosen,
// the parameter menu with edited values, the display form after a short run, the figure menu and a
// figure) into PNG files, for the user guide. Works with any Qt platform, offscreen included.
#include <string>

namespace travek5::qt {

// Writes control-form.png, menu-form.png, display-form.png, display-tooltip.png (the display
// form with the tooltip of a box), chart-view.png (the chart window after a stored command's
// run), figure-form.png, figure-view.png, workbench-experiment.png (the workbench after a
// finite-c experiment), workbench-sweep.png (its sweep page after a small sweep) and
// workbench-help.png into outDir, working in a fresh temporary folder.
// Returns false with a message in `error` when something could not be done.
bool makeScreenshots(const std::string& outDir, std::string& error);

}  // namespace travek5::qt
