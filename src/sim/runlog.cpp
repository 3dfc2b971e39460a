// SPDX-License-Identifier: GPL-3.0-or-later
// Run logs: the run text log (a header per run, a line per recognised passage) and the trace
// file of nearly circular orbits. Both files only ever grow: the run log is kept open for
// appending between its lines of a run (p.logFile: each line reaches the file in one write as
// it is made; each header opens the file by its name again), the trace file is opened, written and
// closed for each of its rare lines. A line that cannot be written ends the run (the file error
// names the file); a header that follows a line cut short by such a failure starts on a new line of
// its own.
#include "platform/fileslots.h"
#include "platform/numtext.h"
#include "platform/textio.h"
#include "sim/run_loop.h"

namespace travek5 {

namespace {

constexpr int kTraceSlot = 4;

void appendLine(Program& p, int slot, const std::string& path, const std::string& line,
                bool onNewLine = false) {
  p.files.openAppend(slot, path);
  if (onNewLine && endsInsideLine(path)) p.files.writeLine(slot, "");
  p.files.writeLine(slot, line);
  p.files.close(slot);
}

void appendLogLine(Program& p, const std::string& line, bool onNewLine = false) {
  if (onNewLine) p.logFile.close();  // a run's header: the file of the name now
  if (onNewLine && endsInsideLine(p.txpath)) p.logFile.writeLine(p.txpath, "");
  p.logFile.writeLine(p.txpath, line);
}

}  // namespace

void writeLogHeader(Program& p, const RunState& rs) {
  WrittenLine line;
  line.text(labelStr("test ", rs.Testloc))
      .text(labelStr("subtest ", p.subtest))
      .text(labelStr("v ", p.v))
      .text(labelStr("phi", p.phi))
      .text(labelStr("max cycle ", p.endmax))
      .text(labelStr("save", p.savecond))
      .text(labelStr("disp ", p.dispcond))
      .text(labelStr("dtime ", p.tdelta))
      .text(labelStr("star2 ", p.star2))
      .text(labelStr("# stars ", p.nstars - 1))
      .text(labelStr("c ", p.c));
  appendLogLine(p, line.str(), true);
}

void writePassageLine(Program& p, int i, int kind) {
  WrittenLine line;
  line.text(kind == 1 ? "a" : "p")
      .number(i)
      .number(p.endc[i])
      .number(p.ecc[i])
      .number(p.rr1max[i])
      .number(p.rrt0[i])
      .number(p.rr1min[i]);
  if (kind == 1) line.number(p.hoek03[i]).number(p.tt103[i]);
  line.number(p.day).number(p.month).number(p.year).number(p.hour).number(p.minute).number(p.sec);
  appendLogLine(p, line.str());
}

void writeTraceLine(Program& p, const RunState& rs, int i, int kind) {
  PrintedLine line;
  line.text("i")
      .number(i)
      .text(" ecc")
      .number(p.ecc[i])
      .text(" max")
      .number(p.rr1max[i])
      .text(" min")
      .number(p.rr1min[i])
      .nextZone()
      .text(kind == 1 ? "a" : "p");
  appendLine(p, kTraceSlot, rs.stopipath, line.str());
}

}  // namespace travek5
