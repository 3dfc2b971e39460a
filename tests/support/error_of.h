// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of the run-time error an action raises, for tests of error numbers.
#include "platform/errors.h"

namespace travek5::testing {

// The number of the run-time error the action raises, 0 when it raises none.
template <class Action>
int errorOf(Action&& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace travek5::testing
