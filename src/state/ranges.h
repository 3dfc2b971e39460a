// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ranges of the numbers a user chooses: bodies, sub tests, simulation tests, presets and
// figures. Every message that names a range takes it from here (rangeText).
#include <string>

namespace travek5 {

// Body numbers: slots of the per-body tables (0 the Sun, 1 Mercury ... 8 Neptunus, 10 the
// galaxy; 9 is never named).
constexpr int kFirstBody = 0;
constexpr int kLastBody = 10;
// The documented sub tests (0: none; the suffix of the log, record, command and results files).
constexpr int kFirstSubtest = 0;
constexpr int kLastSubtest = 35;
// Sub tests that hold a stored command (sub test 0 holds none).
constexpr int kFirstCommandSubtest = 1;
// Sub tests with a preset command of command creation.
constexpr int kFirstPreset = 1;
constexpr int kLastPreset = 14;
// The simulation tests of the main menu.
constexpr int kFirstSimulationTest = 1;
constexpr int kLastSimulationTest = 7;
// Figure numbers of the figure menu, and the ones that draw points.
constexpr int kFirstFigure = 1;
constexpr int kLastFigure = 27;
constexpr int kLastPlottedFigure = 14;

// "first to last", as every message writes a range: rangeText(0, 10) is "0 to 10".
inline std::string rangeText(int first, int last) {
  return std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace travek5
