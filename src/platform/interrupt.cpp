// The Ctrl-C flag of headless runs.
#include "platform/interrupt.h"

#include <csignal>

namespace travek5 {

namespace {

// Set by the signal handler; a process has one headless run at a time, so one flag serves it.
volatile std::sig_atomic_t interruptFlag = 0;
volatile std::sig_atomic_t secondEndsProcess = 1;
struct sigaction previousAction {};
bool previousKept = false;

extern "C" void onInterrupt(int) {
  if (interruptFlag && secondEndsProcess) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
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
  struct sigaction before {};
  sigaction(SIGINT, &action, &before);
  // Installing twice keeps the handler found the first time.
  if (!previousKept) {
    previousAction = before;
    previousKept = true;
  }
}

void restoreInterruptHandler() {
  if (!previousKept) return;
  sigaction(SIGINT, &previousAction, nullptr);
  previousKept = false;
}

bool interruptRequested() { return interruptFlag != 0; }

void clearInterrupt() { interruptFlag = 0; }

}  // namespace travek5
