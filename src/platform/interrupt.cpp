// SPDX-License-Identifier: GPL-3.0-or-later
// The stop flag of headless runs: Ctrl-C, SIGTERM and SIGHUP.
#include "platform/interrupt.h"

#include <csignal>

namespace travek5 {

namespace {

// The signals that ask a run to stop at the end of its step: SIGINT (Ctrl-C), SIGTERM (`kill`,
// a cluster scheduler's cancel) and SIGHUP (the terminal went away).
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// Set by the signal handler; a process has one headless run at a time, so one flag serves it.
volatile std::sig_atomic_t interruptFlag = 0;
volatile std::sig_atomic_t secondEndsProcess = 1;
struct sigaction previousAction[kStopSignalCount] = {};
bool previousKept = false;

extern "C" void onInterrupt(int signal) {
  // A second stop signal ends the process as that signal's default action does; an interpreter
  // that must survive Ctrl-C keeps waiting on a second SIGINT, never on a second SIGTERM or
  // SIGHUP.
  if (interruptFlag && (secondEndsProcess || signal != SIGINT)) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  interruptFlag = 1;
}

}  // namespace

void installInterruptHandler(SecondInterrupt second) {
  secondEndsProcess = second == SecondInterrupt::EndProcess ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int k = 0; k < kStopSignalCount; ++k) {
    struct sigaction before {};
    sigaction(kStopSignals[k], &action, &before);
    // Installing twice keeps the handlers found the first time.
    if (!previousKept) previousAction[k] = before;
  }
  previousKept = true;
}

void restoreInterruptHandler() {
  if (!previousKept) return;
  for (int k = 0; k < kStopSignalCount; ++k)
    sigaction(kStopSignals[k], &previousAction[k], nullptr);
  previousKept = false;
}

bool interruptRequested() { return interruptFlag != 0; }

void clearInterrupt() { interruptFlag = 0; }

}  // namespace travek5
