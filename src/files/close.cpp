// SPDX-License-Identifier: GPL-3.0-or-later
// Closing every file slot at the end of a figure or a listing.
#include "files/files.h"
#include "platform/errors.h"

namespace travek5 {

void closeAllFiles(Program& p) {
  p.logFile.close();
  try {
    p.files.closeAll();
  } catch (const RuntimeError& error) {
    p.tk->message(runtimeErrorMessage(error));
  }
}

}  // namespace travek5
