#pragma once
// The result and command files. Each procedure sets p.fileerr: 0 on success, otherwise the
// number of the last error met.
#include "state/program.h"

namespace travek5 {

void WRITEDB(Program& p);  // results database snapshot (slot 2)
void READDB(Program& p);
void WRITEOU(Program& p);  // revolution record of body p.pl (slot 1), then WRITEDB when dbsave
void READOU(Program& p);
void WRITECOM(Program& p);  // command file (slot 1)
void READCOM(Program& p);
void WRITEDOC(Program& p);  // parameter document (slot 2)

// Sizes of the binary layouts.
constexpr int kDatabaseBytes = 9142;
constexpr int kRecordBytes = 188;

}  // namespace travek5
