// The headless toolkit of travek5-cli and its handling of Ctrl-C, SIGTERM and SIGHUP.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "cli/cli.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace travek5::cli {

namespace {

// The signals that ask a run to stop at the end of its step, as Ctrl-C does: SIGINT (Ctrl-C),
// SIGTERM (`kill`, a scheduler's cancel) and SIGHUP (the terminal went away).
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set by the signal handler; the process has one run at a time, so one flag serves it.
volatile std::sig_atomic_t interruptFlag = 0;

extern "C" void onInterrupt(int signal) {
  if (interruptFlag) {
    // A second stop signal: end the process at once, as that signal's default action does.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  interruptFlag = 1;
}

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

void installInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

bool interruptRequested() { return interruptFlag != 0; }

void clearInterrupt() { interruptFlag = 0; }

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

double HeadlessToolkit::secondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double epoch = duration<double>(now.time_since_epoch()).count();
  const double fraction = epoch - std::floor(epoch);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace travek5::cli
