#pragma once
// Ctrl-C during a headless run (travek5-cli, the Python module): the first SIGINT only asks the
// run to stop at the end of the current step, which the front end's toolkit sees at its next
// yield and turns into the display form's Stop request.
namespace travek5 {

// What a second SIGINT during the same run does.
enum class SecondInterrupt {
  EndProcess,  // end the process at once, as the default action does (the command line)
  Ignore,      // keep waiting for the end of the step (an interpreter that must survive)
};

// Installs the handler; the handler that was there before is kept for restoreInterruptHandler.
void installInterruptHandler(SecondInterrupt second = SecondInterrupt::EndProcess);
// Puts back the handler that installInterruptHandler found.
void restoreInterruptHandler();
bool interruptRequested();
void clearInterrupt();

}  // namespace travek5
