// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop front end's toolkit: yields run the Qt event loop once, prompts and messages are
// modal dialogs. Tests switch it to scripted mode, in which prompts are answered from a queue
// and messages are recorded instead of opening dialogs.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace travek5::qt {

class Desktop;

class QtToolkit : public Toolkit {
 public:
  // Brings the windows up to date with the form models, processes all pending events, then
  // clears the floating-point exception flags so that nothing Qt did is later taken for a
  // fault of the simulation.
  void yield() override;
  // Modal QInputDialog with the prompt as its label; empty text when cancelled.
  std::string inputBox(const std::string& prompt) override;
  // The prompt's label as it is, with the details on a line of their own beside it.
  std::string askValue(const std::string& prompt, const std::string& details) override;
  // Modal QMessageBox::information.
  void message(const std::string& text) override;
  // Asks the desktop to close every window and leave the event loop once the handler that is
  // running has returned.
  void endProgram() override;
  double secondsSinceMidnight() override;

  void attach(Desktop* desktop) { desktop_ = desktop; }

  // Scripted mode for tests and the screenshot tool: no modal dialog ever opens.
  bool scripted = false;
  std::deque<std::string> answers;    // next prompt answers, front first (empty text when dry)
  std::vector<std::string> prompts;   // every prompt asked (also recorded when not scripted)
  std::vector<std::string> details;   // the details shown with each prompt ("" for none)
  std::vector<std::string> messages;  // every message shown (also recorded when not scripted)
  long yields = 0;                    // number of yields so far
  // Called at the end of every yield with the yield's number (1 for the first); a test uses it
  // to click a real widget while a run holds control.
  std::function<void(long)> onYield;
  // Replaces the wall clock when set.
  std::function<double()> clock;

 private:
  Desktop* desktop_ = nullptr;
};

}  // namespace travek5::qt
