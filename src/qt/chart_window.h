#pragma once
// The desktop program's chart window: the charts of one sub test's apsides with buttons that
// save them as PNG or SVG files into the working folder (never over an earlier file) and show
// every chart whole again. The old figure view stays as it is beside it.
#include <QWidget>
#include <functional>
#include <string>

#include "qt/chart_view.h"

namespace travek5::qt {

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
