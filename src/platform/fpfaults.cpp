// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fpfaults.h"

#include <cfenv>

#include "platform/errors.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TRAVEK5_MXCSR 1
#endif

namespace travek5 {

void clearFloatingPointFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

#if defined(TRAVEK5_MXCSR)

// All double arithmetic on x86-64 runs in the SSE unit, whose flags live in MXCSR: one read of
// that register is far cheaper than fetestexcept, which also inspects the x87 status word.
void raiseOnFloatingPointFault() {
  constexpr unsigned kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08;
  const unsigned status = _mm_getcsr();
  if ((status & (kInvalid | kDivideByZero | kOverflow)) == 0) return;
  clearFloatingPointFaults();
  raiseError((status & kDivideByZero) != 0 ? errDivisionByZero : errOverflow);
}

#else

void raiseOnFloatingPointFault() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  if (raised == 0) return;
  clearFloatingPointFaults();
  raiseError((raised & FE_DIVBYZERO) != 0 ? errDivisionByZero : errOverflow);
}

#endif

}  // namespace travek5
