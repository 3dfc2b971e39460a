#include "platform/toolkit.h"

namespace travek5 {

void ScriptedToolkit::yield() {
  ++yields;
  clock += clockStepPerYield;
  if (onYield) onYield(yields);
}

std::string ScriptedToolkit::inputBox(const std::string& prompt) { return askValue(prompt, ""); }

std::string ScriptedToolkit::askValue(const std::string& prompt, const std::string& shown) {
  prompts.push_back(prompt);
  details.push_back(shown);
  if (answers.empty()) return std::string();
  std::string answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

void ScriptedToolkit::message(const std::string& text) { messages.push_back(text); }

}  // namespace travek5
