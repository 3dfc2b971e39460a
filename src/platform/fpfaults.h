// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Floating-point faults as run-time errors. The old platform stopped a calculation with
// "Division by zero" (11) or "Overflow" (6) the moment one happened; here the processor's sticky
// exception flags collect the faults of a whole stretch of arithmetic and one cheap test at its
// end turns them into the matching run-time error. An invalid operation (0/0, inf - inf) counts
// as an overflow, as it did on the old platform.
//
// The flags are sticky: whoever owns a stretch of arithmetic clears them at its start (the run
// clears them after every yield to the event loop, so that the front end's own arithmetic never
// looks like a fault of the run).

namespace travek5 {

// Clears every floating-point exception flag.
void clearFloatingPointFaults();

// Raises RuntimeError(11) when the division-by-zero flag is set, else RuntimeError(6) when the
// overflow or the invalid-operation flag is set; does nothing otherwise. The flags are cleared
// when an error is raised, so that one fault is reported once.
void raiseOnFloatingPointFault();

}  // namespace travek5
