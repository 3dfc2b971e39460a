#pragma once
// The error model at the boundaries of the core. Inside the core, failures are numbered
// run-time errors (errors.h) as the old program has them. Where a front end (travek5-cli, the
// desktop program, the Python module) calls into figures/ or studies/, a procedure either
// returns a Result (a value, or an error number with its message) or, for a value, list or file
// the caller gave that it refuses, throws InputError: the front end reports that as a wrong
// argument (travek5-cli: exit status 2 with the usage line), every other failure as a run-time
// error (exit status 1).
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace travek5 {

// A value, option, list or file of the caller's that a procedure refuses; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a procedure failed: the number (a run-time error number of errors.h, or 0 when the
// failure has no number of its own) and the message that names the file or value.
struct Failure {
  int number = 0;
  std::string message;
};

// A value, or the failure that kept the procedure from making it.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: a value converts
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: so does a failure
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Failure& failure() const { return std::get<1>(state_); }
  // The message of the failure ("" for a value).
  std::string message() const { return ok() ? std::string() : failure().message; }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace travek5
