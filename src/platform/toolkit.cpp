// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toolkit.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace travek5 {

double localSecondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double epoch = duration<double>(now.time_since_epoch()).count();
  // The broken-down time holds whole seconds only, so the fraction comes from the same clock
  // reading: 12:30:15.25 gives 43200 + 1800 + 15 + 0.25 = 45015.25.
  const double fraction = epoch - std::floor(epoch);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void ScriptedToolkit::yield() {
  ++yields;
  clock += clockStepPerYield;
  // Runs last, so the action already sees this yield counted and the clock advanced.
  if (onYield) onYield(yields);
}

// Relies on askValue being overridden here: the base version calls inputBox and would recurse
// endlessly.
std::string ScriptedToolkit::inputBox(const std::string& prompt) { return askValue(prompt, ""); }

std::string ScriptedToolkit::askValue(const std::string& prompt, const std::string& details) {
  prompts.push_back(prompt);
  // Recorded even when no answer is left, so prompts and details stay paired by index.
  this->details.push_back(details);
  if (answers.empty()) return std::string();
  std::string answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

void ScriptedToolkit::message(const std::string& text) { messages.push_back(text); }

}  // namespace travek5
