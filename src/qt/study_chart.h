// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Charts for papers and studies, beside the chart view's panels: the plot of a study (one line
// with error bars per value of a series option, studies/study_plot.h) and one chart of a sub
// test's apsides by itself.
#include <string>

#include "qt/chart_view.h"
#include "studies/study_plot.h"

namespace travek5::qt {

ChartPanel* makeStudyPanel(const StudyPlot& plot, QWidget* parent = nullptr);

// The single charts of the apsides panel, in its order.
enum class ApsidesChart { Turn, Rates, Elements, Varpi };
// Parses "turn", "rates", "elements" or "varpi"; false for anything else.
bool apsidesChartNamed(const std::string& name, ApsidesChart& chart);

// One chart of the apsides panel of `input`, under the title given (the run in words).
ChartPanel* makeApsidesChartPanel(const ApsidesChartInput& input, ApsidesChart chart,
                                  const std::string& title, QWidget* parent = nullptr);

}  // namespace travek5::qt
