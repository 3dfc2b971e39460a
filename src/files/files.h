// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result and command files. Each procedure sets p.fileerr: 0 on success, otherwise the
// number of the last error met.
#include "state/program.h"

namespace travek5 {

void WRITEDB(Program& p);  // results database snapshot (slot 2), after syncRecords
void READDB(Program& p);
void WRITEOU(Program& p);  // revolution record of body p.pl (slot 1), then WRITEDB when dbsave
void READOU(Program& p);
// A revolution record's values as the tables a program keeps them in, without the program: the
// body, its step, time step, drift, speed of gravity and time, the revolutions by body (entry pl
// set), and the positions now and one and two steps back by body (entries 0, the Sun, and pl),
// km. What the body report needs to read a stored record (figures/apsides.cpp).
struct RecordTables {
  Integer pl = 0;
  double tcnt = 0, tdelta = 0, phi = 0, v = 0, c = 0, tsim = 0;
  double endc[kBodySlots] = {};
  double xt0[kBodySlots] = {}, xt1[kBodySlots] = {}, xt2[kBodySlots] = {};
  double yt0[kBodySlots] = {}, yt1[kBodySlots] = {}, yt2[kBodySlots] = {};
  double zt0[kBodySlots] = {}, zt1[kBodySlots] = {}, zt2[kBodySlots] = {};
  Integer fileerr = 0;
};
// A revolution record's values into the live values the body report reads, as READOU stores
// them (a body number outside 0 to 10 skips that body's fields and sets fileerr 9): into a
// program's tables, or into RecordTables.
void storeRecord(Program& p, const RevolutionRecord& r);
void storeRecord(RecordTables& t, const RevolutionRecord& r);
// The name of the first field of the record that holds no finite number (a damaged record: no
// run writes one), or "".
std::string nonFiniteRecordField(const RevolutionRecord& r);
void WRITECOM(Program& p);  // command file (slot 1)
void READCOM(Program& p);
// Sub tests whose command-file suffixes are equal (1 to 9 with 21 to 29) share the command and
// the record file; the sub test the command file names (its first field) owns both.
// commandFileOwner: that sub test, -1 when there is no readable command file. sharedFilesRefusal:
// why sub test p.subtest may not write its command there (the file names another sub test and
// the record file holds records), or "".
int commandFileOwner(const Program& p);
bool recordFileHoldsRecords(const Program& p);
std::string sharedFilesRefusal(const Program& p);
// The command's side file (files/command_side.cpp, slot 1), under the fileerr convention:
// WRITECOM writes it first, READCOM reads it after the command file's items (its values
// standard when there is none); an error of its own sets fileerr.
void writeCommandSide(Program& p);
void readCommandSide(Program& p);
// The kick-Kepler-kick method's section of a results snapshot (files/wh_snapshot.cpp): its
// size, writing p.wh at `offset` of the open slot, and reading it back into p.wh (false, with
// p.wh untouched, when it is missing, cut off, of another version or does not fit the
// snapshot's header values). kWhSnapshotMark is added to the header's body count.
constexpr int16_t kWhSnapshotMark = 64;
int64_t whSectionBytes();
void putWhSection(Program& p, int slot, int64_t offset);
bool readWhSection(Program& p, int slot, int64_t offset, int64_t length);
void WRITEDOC(Program& p);  // parameter document (slot 2)
// The parameter document holds slot 2, which the snapshot writer needs, during the first
// printlines steps of a run: documentOpen says so, closeDocument ends the document early
// (raising the error of a line that could not be written).
bool documentOpen(const Program& p);
void closeDocument(Program& p);

// Command execution's resume: cuts the record file back to whole records and then drops the
// records at its end whose step number tcnt is after `tcnt` (the step of the snapshot the run
// goes on from, 0 for a fresh start), so that the records and the snapshot tell one story; the
// resumed run writes the dropped records again, bit for bit the same. The walk goes backwards
// from the last record and stops at the first one of the snapshot's step or before, so it holds
// for any snapshot older than the last record; records at the end that no run writes (zeros a
// power cut left) go as well. The records kept are then pushed to the disk. Returns the number
// of whole records dropped; a missing file has none. A file that cannot be cut raises its file
// error.
double cutRecordsAfter(Program& p, double tcnt);

// Before command execution goes on from a restored snapshot (p.tcnt, p.endc): why the snapshot
// cannot be the state the records were written by, or "". The last record the cut keeps must not
// count more revolutions of its body than the snapshot does, and the first one it drops not
// fewer (a snapshot whose step count is too small would drop good records).
std::string snapshotRecordConflict(Program& p);

// Pushes the revolution records this run has written (slot 1) to the disk (fsync), so that a
// snapshot that follows them never refers to records a power cut could take; raises the file
// error when they cannot be. Does nothing before the run's first record.
void syncRecords(Program& p);

// The run driver's check after a record, a snapshot or a document step: a write that did not
// reach its file (p.storeerr, noted by WRITEOU, WRITEDB and WRITEDOC) raises its run-time error
// with the text naming the file, and is cleared.
void storedOrRaise(Program& p);

// Takes the sub test's lock (p.lockpath) for as long as `lock` lives; another process holding
// it raises error 70 with a message naming the sub test and that process.
class SubtestLock;
void lockSubtest(Program& p, SubtestLock& lock);

// Closes every file slot; a failure to flush a file is reported with a message, not raised.
void closeAllFiles(Program& p);

// Sizes of the binary layouts.
constexpr int kDatabaseBytes = 9142;
constexpr int kRecordBytes = 188;

}  // namespace travek5
