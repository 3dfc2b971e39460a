// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl-C during a headless run (travek5-cli, the Python module): the first SIGINT only asks the
// run to stop at the end of the current step, which the front end's toolkit sees at its next
// yield and turns into the display form's Stop request. SIGTERM (kill, a cluster scheduler's
// cancel) and SIGHUP (the terminal went away) ask the same; a second of them always ends the
// process.
namespace travek5 {

// What a second SIGINT during the same run does (a second SIGTERM or SIGHUP always ends it).
enum class SecondInterrupt {
  EndProcess,  // end the process at once, as the default action does (the command line)
  Ignore,      // keep waiting for the end of the step (an interpreter that must survive)
};

// Installs the handler of the three signals; the handlers that were there before are kept for
// restoreInterruptHandler.
void installInterruptHandler(SecondInterrupt second = SecondInterrupt::EndProcess);
// Puts back the handlers that installInterruptHandler found.
void restoreInterruptHandler();
bool interruptRequested();
void clearInterrupt();

}  // namespace travek5
