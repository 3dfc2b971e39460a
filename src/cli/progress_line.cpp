// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a run on standard error: revolutions of body 1, simulated years, the
// speed factor (simulated years per two minutes, as on the display form) and the ETA, both measured
// from the run's first refresh, so a resumed run counts from its snapshot. One line at the first
// refresh, then at most one a second.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "setup/setup.h"
#include "state/units.h"
#include "studies/text_forms.h"

namespace travek5::cli {

namespace {
constexpr double kLineInterval = 1.0;  // s between progress lines
}  // namespace

void HeadlessToolkit::printProgress(const Program& p, double now) {
  // Simulated time from the step count: a resumed run's clock starts at its snapshot.
  const double simulated = p.tcnt * p.tdelta;
  if (!progressStarted_) {
    progressStarted_ = true;
    startWall_ = now;
    startSim_ = simulated;
    startRevolutions_ = p.endc[1];
  } else if (now - lastProgress_ < kLineInterval) {
    return;
  }
  lastProgress_ = now;
  const double elapsed = now - startWall_;
  char revs[64];
  if (p.endmax >= 0)
    std::snprintf(revs, sizeof revs, "rev %.0f/%d", p.endc[1], static_cast<int>(p.endmax));
  else
    std::snprintf(revs, sizeof revs, "rev %.0f", p.endc[1]);
  std::string speed;
  if (elapsed > 0 && simulated > startSim_) {
    char text[48];
    // The display form's speed factor: simulated years per two minutes of wall time.
    std::snprintf(text, sizeof text, "  factor %.4g",
                  (simulated - startSim_) / elapsed * 120 / kSecondsPerJulianYear);
    speed = text;
  }
  const std::string eta =
      p.endmax >= 0 ? etaText(startRevolutions_, p.endc[1], p.endmax, elapsed) : std::string();
  // Steps per revolution of body 1 (the innermost planet): what the accuracy of either
  // integration method depends on.
  const double stepsPerRev = stepsPerRevolution(p);
  std::string steps;
  if (stepsPerRev > 0) {
    char text[48];
    // A tenth of a step where the counts are small (the wh method's 48 to 190).
    std::snprintf(text, sizeof text, stepsPerRev < 1000 ? "  steps/rev %.1f" : "  steps/rev %.0f",
                  stepsPerRev);
    steps = text;
  }
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::fprintf(stderr, "%s%s  years %.3f%s%s%s%s%s", terminal ? "\r" : "", revs,
               simulated / kSecondsPerJulianYear, speed.c_str(), eta.empty() ? "" : "  ",
               eta.c_str(), steps.c_str(), terminal ? "\033[K" : "\n");
  progressOpen_ = terminal;
  std::fflush(stderr);
}

}  // namespace travek5::cli
