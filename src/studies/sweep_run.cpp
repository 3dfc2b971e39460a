// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep --emit local: the points on a pool of processes. Each point is one
// `travek5-cli exec` of its own folder, started from this program's own executable with an
// argument vector (no shell ever sees a value). Their output goes through a pipe into the
// point's exec.log; the progress lines in it give the sweep's single progress line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "studies/sweep.h"

namespace travek5::studies::sweep {

namespace {

// Ctrl-C, SIGTERM and SIGHUP seen by the sweep (at most 2 are counted).
volatile sig_atomic_t stopRequests = 0;

extern "C" void onStopSignal(int) {
  if (stopRequests < 2) stopRequests = stopRequests + 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct SavedHandlers {
  struct sigaction old[3] = {};
  struct sigaction oldPipe = {};
  void install() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: poll() returns at once with EINTR
    for (int k = 0; k < 3; ++k) sigaction(kStopSignals[k], &action, &old[k]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe);
  }
  void restore() {
    for (int k = 0; k < 3; ++k) sigaction(kStopSignals[k], &old[k], nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
  }
};

struct RunningPoint {
  size_t point = 0;  // index into the sweep's points
  pid_t pid = -1;
  int output = -1;         // read end of the pipe of the child's standard output and error
  int log = -1;            // the point's exec.log, appended to
  std::string partial;     // output after the last line end
  double revolutions = 0;  // of body 1, from the latest progress line
};

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log that cannot be written loses text, never the run
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Starts `travek5-cli exec` for one point. Returns false with a message when it cannot.
bool startPoint(const Sweep& s, size_t index, RunningPoint& r, std::string& error) {
  const Point& point = s.points[index];
  const std::string folder = s.folder(point);
  const std::string logPath = folder + "/exec.log";
  r = RunningPoint{};
  r.point = index;
  r.log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (r.log < 0) {
    error = "cannot open " + logPath + ": " + std::strerror(errno);
    return false;
  }
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(r.log);
    return false;
  }
  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  const std::string subtest = std::to_string(s.subtest), database = std::to_string(s.database),
                    dir = folder + "/";
  const char* const argv[] = {"travek5-cli",    "exec",  "--subtest", subtest.c_str(), "--database",
                              database.c_str(), "--dir", dir.c_str(), nullptr};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(r.log);
    return false;
  }
  if (pid == 0) {
    // A process group of its own: a Ctrl-C at the terminal reaches the sweep only, which asks
    // each point once to stop. Should the sweep die, the point is asked to stop as well.
    ::setpgid(0, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int sig : kStopSignals) ::sigaction(sig, &standard, nullptr);
    ::sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    if (::getppid() != parent) ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    const char message[] = "travek5-cli sweep: cannot start /proc/self/exe\n";
    ::write(2, message, sizeof message - 1);
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that a signal right after fork finds the group
  ::close(pipeEnds[1]);
  r.pid = pid;
  r.output = pipeEnds[0];
  return true;
}

// Takes the child's output: into the log, and the latest revolution count from progress lines
// ("rev N/END  years ..."). Returns false at the end of the output.
bool drain(RunningPoint& r) {
  char buffer[8192];
  const ssize_t n = ::read(r.output, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  writeAll(r.log, buffer, static_cast<size_t>(n));
  r.partial.append(buffer, static_cast<size_t>(n));
  size_t start = 0;
  for (size_t end; (end = r.partial.find_first_of("\r\n", start)) != std::string::npos;
       start = end + 1) {
    const std::string line = r.partial.substr(start, end - start);
    if (line.compare(0, 4, "rev ") == 0) r.revolutions = std::strtod(line.c_str() + 4, nullptr);
  }
  r.partial.erase(0, start);
  return true;
}

}  // namespace

SweepOutcome runLocal(const Sweep& s, int jobs, int body, bool quiet) {
  std::vector<size_t> todo;
  size_t done = 0, failed = 0, stopped = 0;
  double target = 0, finishedRevolutions = 0;
  const LockTable locks = readLockTable();  // for the first look at every point
  for (size_t k = 0; k < s.points.size(); ++k) {
    target += s.points[k].values[kEndOption];
    const PointState state = pointStatus(s, s.points[k], &locks).state;
    if (state == PointState::Done) {
      ++done;
      finishedRevolutions += s.points[k].values[kEndOption];
    } else if (state == PointState::Running) {
      // Another process runs it (another sweep of the same folder, a scheduler's task).
      std::fprintf(stderr,
                   "travek5-cli sweep: point %s is running in another process; left to it\n",
                   s.points[k].name.c_str());
    } else {
      todo.push_back(k);
    }
  }
  if (done > 0)
    std::fprintf(stderr, "travek5-cli sweep: %zu of %zu points are done already\n", done,
                 s.points.size());

  SavedHandlers handlers;
  stopRequests = 0;
  handlers.install();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const double started = steadySeconds();
  double lastProgress = -1e300;
  std::string lastLine;  // the progress line printed last
  int forwarded = 0;     // stop requests passed on to the running points
  std::vector<RunningPoint> running;
  std::vector<std::string> failures;
  size_t next = 0;

  const double startRevolutions = finishedRevolutions;  // of the points done before this start
  const auto progress = [&](bool force) {
    const double now = steadySeconds();
    if (quiet || (!force && now - lastProgress < (terminal ? 1.0 : 10.0))) return;
    lastProgress = now;
    double revolutions = finishedRevolutions;
    for (const RunningPoint& r : running) revolutions += r.revolutions;
    const std::string eta = etaText(startRevolutions, revolutions, target, now - started);
    char line[320];
    std::snprintf(line, sizeof line,
                  "sweep: %zu/%zu done, %zu running, %zu pending, %zu failed  revolutions "
                  "%.0f/%.0f (%.1f%%)  %s%s%s",
                  done, s.points.size(), running.size(), todo.size() - next, failed, revolutions,
                  target, target > 0 ? 100 * revolutions / target : 100.0,
                  clockText(now - started).c_str(), eta.empty() ? "" : "  ", eta.c_str());
    if (!terminal && line == lastLine) return;
    lastLine = line;
    std::fprintf(stderr, terminal ? "\r%s\033[K" : "%s\n", line);
    std::fflush(stderr);
  };
  const auto report = [&](const std::string& text) {
    if (terminal) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", text.c_str());
    lastProgress = -1e300;
  };

  for (;;) {
    while (stopRequests == 0 && static_cast<int>(running.size()) < jobs && next < todo.size()) {
      RunningPoint r;
      std::string error;
      const size_t index = todo[next++];
      if (!startPoint(s, index, r, error)) {
        ++failed;
        failures.push_back(s.points[index].name + ": " + error);
        report("travek5-cli sweep: point " + s.points[index].name + ": " + error);
        continue;
      }
      running.push_back(r);
    }
    if (running.empty()) break;

    // Stop requests go to every running point: the first asks it to stop at the end of its
    // current step, the second ends it at once.
    while (forwarded < stopRequests) {
      ++forwarded;
      for (const RunningPoint& r : running) ::kill(r.pid, SIGINT);
      report(forwarded == 1 ? "travek5-cli sweep: stopping every point at the end of its current "
                              "step (Ctrl-C again ends them at once)"
                            : "travek5-cli sweep: ending every point at once");
    }

    std::vector<pollfd> fds(running.size());
    for (size_t k = 0; k < running.size(); ++k) fds[k] = {running[k].output, POLLIN, 0};
    const int ready = ::poll(fds.data(), fds.size(), 250);
    if (ready < 0 && errno != EINTR) {
      report(std::string("travek5-cli sweep: poll: ") + std::strerror(errno));
      break;
    }
    for (size_t k = running.size(); k-- > 0;) {
      if (ready <= 0 || fds[k].revents == 0) continue;
      RunningPoint& r = running[k];
      if (drain(r)) continue;
      // The point's output has ended: its process ends.
      int raw = 0;
      while (::waitpid(r.pid, &raw, 0) < 0 && errno == EINTR) {
      }
      const Point& point = s.points[r.point];
      if (WIFSIGNALED(raw)) {
        const std::string line =
            WTERMSIG(raw) == SIGINT && stopRequests > 0
                ? "travek5-cli sweep: stopped: the point ended at the sweep's stop request\n"
                : "travek5-cli sweep: exec ended by signal " + std::to_string(WTERMSIG(raw)) +
                      " (" + strsignal(WTERMSIG(raw)) + ")\n";
        writeAll(r.log, line.data(), line.size());
      }
      ::close(r.output);
      ::close(r.log);
      PointStatus status = pointStatus(s, point);
      // Ended at once by the sweep's second stop request: it resumes from its snapshot.
      if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT && stopRequests > 0 &&
          status.state == PointState::Killed)
        status = {PointState::Stopped, ""};
      if (status.state == PointState::Done) {
        ++done;
        finishedRevolutions += point.values[kEndOption];
      } else if (status.state == PointState::Stopped) {
        ++stopped;
        finishedRevolutions += r.revolutions;
      } else {
        ++failed;
        finishedRevolutions += r.revolutions;
        // A point another process holds now (its own exec started by hand) says so.
        const std::string why =
            status.state == PointState::Running
                ? "another process runs it now; see " + s.folder(point) + "/exec.log"
                : status.message;
        failures.push_back(point.name + ": " + why);
        report("travek5-cli sweep: point " + point.name + " failed: " + why);
      }
      running.erase(running.begin() + static_cast<long>(k));
      progress(true);
    }
    progress(false);
  }
  progress(true);
  if (terminal) std::fputc('\n', stderr);
  handlers.restore();

  const size_t open = s.points.size() - done;
  const Result<int> summary = writeSummary(s, body, "");
  if (summary) {
    std::fprintf(stderr, "travek5-cli sweep: summary in %s/summary.csv and summary.json\n",
                 s.dir.c_str());
  } else {
    std::fprintf(stderr, "travek5-cli sweep: the summary was not written: %s\n",
                 summary.message().c_str());
    failures.push_back("summary: " + summary.message());
  }
  if (stopRequests > 0 && open > 0)
    std::fprintf(stderr,
                 "travek5-cli sweep: stopped with %zu of %zu points not done; give the same "
                 "sweep command again to go on\n",
                 open, s.points.size());
  else
    std::fprintf(stderr, "travek5-cli sweep: %zu of %zu points done%s\n", done, s.points.size(),
                 failed ? ", see the failures above and each point's exec.log" : "");
  (void)stopped;
  return failures.empty() ? SweepOutcome::Finished : SweepOutcome::Failed;
}

}  // namespace travek5::studies::sweep
