// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-time errors of the old platform: a numbered error with its standard message. Arithmetic
// faults, bad conversions and file failures all surface as a RuntimeError; the file procedures
// catch them step by step into `fileerr` (see fileStep), the run driver catches them around a run.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace travek5 {

enum ErrorNumber : int {
  errInvalidArgument = 5,
  errOverflow = 6,
  errSubscript = 9,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errBadFileNameOrNumber = 52,
  errFileNotFound = 53,
  errBadFileMode = 54,
  errFileAlreadyOpen = 55,
  errDeviceIO = 57,
  errFileAlreadyExists = 58,
  errBadRecordLength = 59,
  errDiskFull = 61,
  errInputPastEnd = 62,
  errBadRecordNumber = 63,
  errPermissionDenied = 70,
  errPathFileAccess = 75,
  errPathNotFound = 76,
};

// Standard message of an error number, e.g. 11 -> "Division by zero".
const char* errorText(int number);

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number);
  RuntimeError(int number, const std::string& detail);  // detail: e.g. the file name
  int number() const { return number_; }
  const std::string& detail() const { return detail_; }

 private:
  int number_;
  std::string detail_;
};

[[noreturn]] void raiseError(int number);
[[noreturn]] void raiseError(int number, const std::string& detail);

// "Run-time error N: text" (with the detail in parentheses when there is one).
std::string runtimeErrorMessage(const RuntimeError& error);

// The file-error convention: a file procedure runs each step that may fail through this helper.
// A run-time error inside the step stores its number in `fileerr` and execution goes on with
// the procedure's next step.
template <class Step>
void fileStep(int16_t& fileerr, Step&& step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    fileerr = static_cast<int16_t>(error.number());
  }
}

}  // namespace travek5
