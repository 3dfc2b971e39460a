// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

#include "platform/controls.h"

namespace travek5 {

// Turns error numbers into thrown RuntimeErrors with a standard message. The raise functions
// construct the exception, whose constructor passes number and detail to composeMessage, which
// takes its wording from errorText. runtimeErrorMessage composes the same text again from the
// stored parts. A number without a case gets the generic text, so composing never fails on an
// unknown number.
const char* errorText(int number) {
  switch (number) {
    case errInvalidArgument: return "Invalid procedure call or argument";
    case errOverflow: return "Overflow";
    case errSubscript: return "Subscript out of range";
    case errDivisionByZero: return "Division by zero";
    case errTypeMismatch: return "Type mismatch";
    case errBadFileNameOrNumber: return "Bad file name or number";
    case errFileNotFound: return "File not found";
    case errBadFileMode: return "Bad file mode";
    case errFileAlreadyOpen: return "File already open";
    case errDeviceIO: return "Device I/O error";
    case errFileAlreadyExists: return "File already exists";
    case errBadRecordLength: return "Bad record length";
    case errDiskFull: return "Disk full";
    case errInputPastEnd: return "Input past end of file";
    case errBadRecordNumber: return "Bad record number";
    case errPermissionDenied: return "Permission denied";
    case errPathFileAccess: return "Path/File access error";
    case errPathNotFound: return "Path not found";
    default: return "Application-defined or object-defined error";
  }
}

namespace {
// 53 with detail a.txt gives "Run-time error 53: File not found (a.txt)"; an empty detail leaves
// out the parentheses.
std::string composeMessage(int number, const std::string& detail) {
  std::string text = "Run-time error " + std::to_string(number) + ": " + errorText(number);
  if (!detail.empty()) {
    text += " (";
    text += detail;
    text += ')';
  }
  return text;
}
}  // namespace

RuntimeError::RuntimeError(int number) : RuntimeError(number, std::string()) {}

// Number and detail are also kept apart from the composed text, so a catcher can raise the same
// error again without parsing what().
RuntimeError::RuntimeError(int number, const std::string& detail)
    : std::runtime_error(composeMessage(number, detail)), number_(number), detail_(detail) {}

void raiseError(int number) { throw RuntimeError(number); }
void raiseError(int number, const std::string& detail) { throw RuntimeError(number, detail); }

std::string runtimeErrorMessage(const RuntimeError& error) {
  return composeMessage(error.number(), error.detail());
}

// Declared in controls.h, which lets the ControlArray templates there raise error 9 without
// including errors.h.
void raiseSubscriptError() { raiseError(errSubscript); }

}  // namespace travek5
