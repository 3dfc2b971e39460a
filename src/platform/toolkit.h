// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What only a front end can do. The procedures call these; the Qt front end, the headless
// command line and the tests each provide one.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace travek5 {

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // Processes all pending user-interface events and returns.
  virtual void yield() = 0;
  // Modal input prompt with a label; the typed text, empty when cancelled.
  virtual std::string inputBox(const std::string& prompt) = 0;
  // The same prompt with a second line of details shown beside its label (unit, usable values,
  // the value now); the label itself stays the prompt. A front end without room for the
  // details asks the plain prompt.
  virtual std::string askValue(const std::string& prompt, const std::string& /*details*/) {
    return inputBox(prompt);
  }
  // A message for the user (run-time errors, refusals).
  virtual void message(const std::string& text) = 0;
  // Ends the program: every file is closed and every form unloaded. The front end decides how
  // (the GUI quits its event loop after the current handler returns).
  virtual void endProgram() = 0;
  // Wall clock: seconds since midnight.
  virtual double secondsSinceMidnight() = 0;
};

// A toolkit for a program that only reads files beside the one the user works with: it never
// asks (prompts read as cancelled), shows nothing and never ends anything.
class QuietToolkit : public Toolkit {
 public:
  void yield() override {}
  std::string inputBox(const std::string&) override { return std::string(); }
  void message(const std::string&) override {}
  void endProgram() override {}
  double secondsSinceMidnight() override { return 0; }
};

// The local wall clock in seconds since midnight, with the fraction of the second: the clock of
// the headless toolkits.
double localSecondsSinceMidnight();

// A toolkit for tests: prompts are answered from a queue (empty text when it runs dry), yields
// are counted and may run an action (a scripted click), the clock is set by hand.
class ScriptedToolkit : public Toolkit {
 public:
  void yield() override;
  std::string inputBox(const std::string& prompt) override;
  std::string askValue(const std::string& prompt, const std::string& details) override;
  void message(const std::string& text) override;
  void endProgram() override { ++endProgramCalls; }
  double secondsSinceMidnight() override { return clock; }

  std::deque<std::string> answers;    // next prompt answers, front first
  std::vector<std::string> prompts;   // every prompt shown
  std::vector<std::string> details;   // the details of every prompt ("" for a plain prompt)
  std::vector<std::string> messages;  // every message shown
  long yields = 0;                    // number of yields so far
  int endProgramCalls = 0;
  double clock = 0;              // seconds since midnight
  double clockStepPerYield = 0;  // added to the clock at every yield
  // Called at every yield with the yield's number (1 for the first).
  std::function<void(long)> onYield;
};

}  // namespace travek5
