// SPDX-License-Identifier: GPL-3.0-or-later
// The Ctrl-C flag of headless runs: a SIGINT only sets the flag; the handler found before is
// put back afterwards; an interpreter's run survives a second SIGINT.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/interrupt.h"

namespace travek5 {
namespace {

volatile std::sig_atomic_t previousCalls = 0;
extern "C" void previousHandler(int) { previousCalls = previousCalls + 1; }

TEST(Interrupt, SetsTheFlagOnlyAndPutsTheHandlerBefore) {
  std::signal(SIGINT, previousHandler);
  previousCalls = 0;
  clearInterrupt();
  installInterruptHandler(SecondInterrupt::Ignore);
  EXPECT_FALSE(interruptRequested());
  std::raise(SIGINT);
  EXPECT_TRUE(interruptRequested());
  std::raise(SIGINT);  // a second one: still here
  EXPECT_TRUE(interruptRequested());
  EXPECT_EQ(previousCalls, 0) << "the handler found before saw nothing during the run";
  restoreInterruptHandler();
  clearInterrupt();
  std::raise(SIGINT);
  EXPECT_EQ(previousCalls, 1) << "the handler found before is back";
  EXPECT_FALSE(interruptRequested());
  std::signal(SIGINT, SIG_DFL);
}

TEST(Interrupt, InstallingTwiceKeepsTheFirstHandlerFound) {
  std::signal(SIGINT, previousHandler);
  previousCalls = 0;
  installInterruptHandler(SecondInterrupt::Ignore);
  installInterruptHandler(SecondInterrupt::Ignore);
  restoreInterruptHandler();
  clearInterrupt();
  std::raise(SIGINT);
  EXPECT_EQ(previousCalls, 1);
  EXPECT_FALSE(interruptRequested());
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace travek5
