#pragma once
// Numbers that the menus read from their boxes and prompts. The forms can be typed into, so a
// box may hold anything: these helpers never fail and leave the decision to the caller.
#include <optional>
#include <string>

#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "state/program.h"

namespace travek5 {

// The value rounded to the nearest 16-bit whole number (halves to even), or nothing when it
// does not fit (or is not finite).
inline std::optional<Integer> wholeNumber(double v) {
  try {
    return CInt(v);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

// The number at the start of a text rounded to a 16-bit whole number (0 when the text holds no
// number), or nothing when it does not fit.
inline std::optional<Integer> wholeNumberOf(const std::string& text) {
  return wholeNumber(Val(text));
}

// Index into the body tables (0 to 10) of a planet choice, or nothing when it rounds outside.
inline std::optional<int> bodyIndex(double v) {
  const std::optional<Integer> k = wholeNumber(v);
  if (!k || *k < 0 || *k > 10) return std::nullopt;
  return *k;
}

// Closes every file slot; a failure to flush a file is reported, not raised.
inline void closeAllFiles(Program& p) {
  try {
    p.files.closeAll();
  } catch (const RuntimeError& error) {
    p.tk->message(runtimeErrorMessage(error));
  }
}

// Sets a text box's fore colour: red when the condition holds, black otherwise.
inline void setRed(TextBox& box, bool red) { box.setForeColour(red ? kRed : kBlack); }

}  // namespace travek5
