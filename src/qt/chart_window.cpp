// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/chart_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "figures/png_writer.h"
#include "platform/toolkit.h"
#include "setup/setup.h"
#include "ui/ui.h"

namespace travek5::qt {

// Reads a sub test's apsides through a temporary Program and shows the resulting input as a chart
// panel with a row of buttons. The loader fills an ApsidesChartInput, from which the constructor
// builds the panel, the window title and the base of the file names. Both save buttons end in
// save(), which claims a free name, exports the panel over it and passes the outcome to the report
// callback.
bool loadSubtestChart(const std::string& standardDirectory, const std::string& folder, int database,
                      int subtest, int body, ApsidesChartInput& input, std::string& error) {
  QuietToolkit quiet;
  const auto scratch = std::make_unique<Program>(quiet);
  Program& s = *scratch;
  s.standardDirectory = standardDirectory;
  ControlFormLoad(s);
  // The form has to be loaded first; the click then switches the database, so 0 needs no step.
  if (database == 1) ControlCommandDBClick(s);
  s.dirname = folder;
  s.subtest = static_cast<Integer>(subtest);
  // Builds the paths loadApsidesChart reads, so the folder, sub test and database must be set
  // before it.
  FILENAMES(s);
  return loadApsidesChart(s, body, input, error);
}

ChartWindow::ChartWindow(const ApsidesChartInput& input, std::string folder,
                         std::function<void(const std::string&)> report)
    : QWidget(nullptr), folder_(std::move(folder)), report_(std::move(report)) {
  setObjectName(QStringLiteral("ChartWindow"));
  // Closing only hides the window, since the desktop holds it in a unique_ptr and would otherwise
  // delete it twice.
  setAttribute(Qt::WA_DeleteOnClose, false);
  QString body = QString::fromStdString(input.bodyName).trimmed();
  if (body.isEmpty()) body = QStringLiteral("body %1").arg(input.body);
  setWindowTitle(QStringLiteral("Chart - sub test %1, %2").arg(input.subtest).arg(body));
  // Sub test 7 and body 1 give CHART7-1.
  base_ = "CHART" + std::to_string(input.subtest) + "-" + std::to_string(input.body);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 6, 6, 0);
  const struct {
    const char* name;
    const char* text;
    const char* tip;
  } buttons[] = {
      {"SavePng", "Save PNG", "Save the charts as a PNG file in the working folder"},
      {"SaveSvg", "Save SVG", "Save the charts as an SVG drawing in the working folder"},
      {"ShowAll", "Show all", "Undo every zoom and pan"},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    button->setObjectName(QString::fromUtf8(b.name));
    button->setToolTip(QString::fromUtf8(b.tip));
    bar->addWidget(button);
  }
  bar->addStretch(1);
  column->addLayout(bar);
  panel_ = makeApsidesPanel(input, this);
  column->addWidget(panel_, 1);
  // The lookups go by the object names set in the loop above, so a renamed button must be renamed
  // here too.
  connect(findChild<QPushButton*>(QStringLiteral("SavePng")), &QPushButton::clicked, this,
          [this] { save(".png"); });
  connect(findChild<QPushButton*>(QStringLiteral("SaveSvg")), &QPushButton::clicked, this,
          [this] { save(".svg"); });
  connect(findChild<QPushButton*>(QStringLiteral("ShowAll")), &QPushButton::clicked, this,
          [this] { panel_->resetZoom(); });
  resize(1100, 820);
}

std::string ChartWindow::save(const std::string& ending) {
  // Never over an earlier chart: the first unused name is claimed before the chart is drawn.
  std::string error;
  std::string path = claimNewFileName(folder_ + base_, ending, error);
  if (path.empty()) {
    // An empty std::function throws when called, hence the test before each report.
    if (report_) report_("Cannot save the chart: " + error);
    return std::string();
  }
  // A panel with no width or height is exported at 1100 by 780 instead.
  const QSize size =
      panel_->size().isValid() && !panel_->size().isEmpty() ? panel_->size() : QSize(1100, 780);
  if (!exportChart(*panel_, path, size, error)) {
    std::remove(path.c_str());  // the empty file that claimed the name
    if (report_) report_("Cannot save the chart: " + error);
    return std::string();
  }
  if (report_) report_("Chart saved as " + path);
  return path;
}

}  // namespace travek5::qt
