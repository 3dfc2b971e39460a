// SPDX-License-Identifier: GPL-3.0-or-later
// The headless toolkit of travek5-cli and its handling of Ctrl-C, SIGTERM and SIGHUP.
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
    std::fputs(
        "travek5-cli: stopping at the end of the current step (a second Ctrl-C or kill ends at "
        "once)\n",
        stderr);
  }
  if (!inRunView(p) || quiet) return;
  printProgress(p, steadySeconds());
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
