// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/errors.h"

namespace travek5 {

// A value, option, list or file of the caller's that a procedure refuses; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a procedure failed: Refused, a value, option, list or file of the caller's it will not
// take (what InputError says; a front end reports it as a wrong argument); Failed, anything else:
// the number (a run-time error number of errors.h, or 0 when the failure has no number of its
// own) and the message that names the file or value.
enum class FailureKind { Refused, Failed };
struct Failure {
  FailureKind kind = FailureKind::Failed;
  int number = 0;
  std::string message;
};

// The value of a procedure that makes none: it either did what it should or failed.
struct Done {};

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

// Runs `body` and returns its value (Done for a body that returns nothing), or the failure it
// threw: InputError as Refused; a numbered RuntimeError with its number and standard message
// (runtimeErrorMessage); any other exception with number 0 and its text. The entry points of
// the studies layer are `attempt`s around code that throws, as the core does, inside.
template <class Body>
auto attempt(Body&& body) {
  using Value = std::invoke_result_t<Body&>;
  using Out = std::conditional_t<std::is_void_v<Value>, Done, Value>;
  try {
    if constexpr (std::is_void_v<Value>) {
      body();
      return Result<Out>(Done{});
    } else {
      return Result<Out>(body());
    }
  } catch (const InputError& error) {
    return Result<Out>(Failure{FailureKind::Refused, 0, error.what()});
  } catch (const RuntimeError& error) {
    return Result<Out>(Failure{FailureKind::Failed, error.number(), runtimeErrorMessage(error)});
  } catch (const std::exception& error) {
    return Result<Out>(Failure{FailureKind::Failed, 0, error.what()});
  }
}

}  // namespace travek5
