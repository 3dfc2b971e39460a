// The headless toolkit of travek5-cli and its Ctrl-C handling.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/cli.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace travek5::cli {

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The run view: the display form's Start button is hidden and its Stop button is not the
// figure view's "Stop F".
bool inRunView(const Program& p) {
  return !p.FormDisplay.StartCommand.visible() && p.FormDisplay.StopCommand.caption() != "Stop F";
}

}  // namespace

void HeadlessToolkit::yield() {
  if (!program) return;
  Program& p = *program;
  if (interruptRequested() && Val(p.FormDisplay.Tstop.text()) != 1) {
    // As the display form's Stop button: the run leaves its loop at the end of the next step.
    p.FormDisplay.Tstop.setText("1");
    finishProgress();
    std::fputs("travek5-cli: stopping at the end of the current step (Ctrl-C again ends at once)\n",
               stderr);
  }
  if (!inRunView(p)) return;
  const double now = steadySeconds();
  if (now - lastProgress_ < 0.5) return;
  lastProgress_ = now;
  char revs[64];
  if (p.endmax >= 0)
    std::snprintf(revs, sizeof revs, "rev %.0f/%d", p.endc[1], static_cast<int>(p.endmax));
  else
    std::snprintf(revs, sizeof revs, "rev %.0f", p.endc[1]);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::fprintf(stderr, "%s%s  years %.3f  factor %.6g%s", terminal ? "\r" : "", revs,
               p.tsim / 31557600, static_cast<double>(p.factor), terminal ? "\033[K" : "\n");
  progressOpen_ = terminal;
  std::fflush(stderr);
}

void HeadlessToolkit::finishProgress() {
  if (progressOpen_) {
    std::fputc('\n', stderr);
    progressOpen_ = false;
  }
}

std::string HeadlessToolkit::inputBox(const std::string& prompt) {
  finishProgress();
  std::fprintf(stderr, "travek5-cli: prompt \"%s\" answered with nothing (no input here)\n",
               prompt.c_str());
  return std::string();
}

void HeadlessToolkit::message(const std::string& text) {
  finishProgress();
  messages.push_back(text);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void HeadlessToolkit::endProgram() {
  endRequested = true;
  if (program) {
    try {
      program->files.closeAll();
    } catch (const RuntimeError& error) {
      message(runtimeErrorMessage(error));
    }
  }
}

double HeadlessToolkit::secondsSinceMidnight() { return localSecondsSinceMidnight(); }

}  // namespace travek5::cli
