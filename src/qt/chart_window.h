// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's chart window: the charts of one sub test's apsides with buttons that
// save them as PNG or SVG files into the working folder (never over an earlier file) and show
// every chart whole again. The old figure view stays as it is beside it.
#include <QWidget>
#include <functional>
#include <string>

#include "qt/chart_view.h"

namespace travek5::qt {

// Loads the apsides of body `body` of sub test `subtest` in the working folder `folder` (ending
// with '/') with database 0 or 1, through a program of its own, so that the records and the
// command read change nothing of the caller's session (menu values, open files).
bool loadSubtestChart(const std::string& standardDirectory, const std::string& folder, int database,
                      int subtest, int body, ApsidesChartInput& input, std::string& error);

class ChartWindow : public QWidget {
 public:
  // folder: where Save PNG and Save SVG write, ending with the separator; report: shows a
  // message to the user.
  ChartWindow(const ApsidesChartInput& input, std::string folder,
              std::function<void(const std::string&)> report);
  ChartPanel& panel() const { return *panel_; }
  // Writes CHART<subtest>-<body>.png or .svg (then -2, -3, ...) and reports where; returns
  // the path, empty when nothing was written.
  std::string save(const std::string& ending);

 private:
  ChartPanel* panel_;
  std::string folder_, base_;
  std::function<void(const std::string&)> report_;
};

}  // namespace travek5::qt
