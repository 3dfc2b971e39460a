// The run driver's part for the integration method (the parameter table's `method` row): which
// method a run uses, and the refusal of a method it cannot run.
#include "platform/errors.h"
#include "platform/numtext.h"
#include "sim/run_loop.h"

namespace travek5 {

double methodOfRun(const Program& p) {
  return p.test == p.choiceexec ? p.cmd.method : p.menumethod;
}

void checkMethodRun(const Program& p) {
  const double method = methodOfRun(p);
  if (method == 0) return;
  raiseError(errInvalidArgument, "the integration method " + plain(method) +
                                     " is not one the run driver can use yet; nothing was run: "
                                     "use --method euler");
}

}  // namespace travek5
