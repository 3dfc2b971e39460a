// The revolution record file: fixed-length records of 188 bytes, little-endian, no header.
//
//   offset  0  int16   body number pl
//           2  double  tcnt
//          10  int32   endc(pl), rounded
//          14  8 zero bytes (reserved)
//          22  single  tdelta      26 single phi      30 int16 v (rounded)      32 single c
//          36  double  tsim
//          44  18 doubles: xt0, xt1, xt2 of body 0, then of body pl; the same for y and z
//
// The file stays open in slot 1 between calls; recno counts the records written or read.
#include <cmath>

#include "files/bytes.h"
#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace travek5 {
namespace {

constexpr int kSlot = 1;

void checkBody(int pl) {
  if (pl < 0 || pl > kBodySlots - 1) raiseError(errSubscript);
}

// The eighteen positions of a record in file order: for x, y and z, body 0's value at the last
// three steps, then body pl's; each with the live table it comes from.
struct PositionField {
  double RevolutionRecord::*field;
  double (IntegratorState::*table)[kPadded];
  bool ofBody;  // false: body 0's entry of the table, true: body pl's
};
using R = RevolutionRecord;
using I = IntegratorState;
constexpr PositionField kPositions[18] = {
    {&R::xt0s, &I::xt0, false}, {&R::xt1s, &I::xt1, false}, {&R::xt2s, &I::xt2, false},
    {&R::xt0p, &I::xt0, true},  {&R::xt1p, &I::xt1, true},  {&R::xt2p, &I::xt2, true},
    {&R::yt0s, &I::yt0, false}, {&R::yt1s, &I::yt1, false}, {&R::yt2s, &I::yt2, false},
    {&R::yt0p, &I::yt0, true},  {&R::yt1p, &I::yt1, true},  {&R::yt2p, &I::yt2, true},
    {&R::zt0s, &I::zt0, false}, {&R::zt1s, &I::zt1, false}, {&R::zt2s, &I::zt2, false},
    {&R::zt0p, &I::zt0, true},  {&R::zt1p, &I::zt1, true},  {&R::zt2p, &I::zt2, true},
};

void encode(const RevolutionRecord& r, uint8_t* out) {
  for (int k = 0; k < kRecordBytes; ++k) out[k] = 0;
  le::put16(out + 0, r.pl);
  le::putDouble(out + 2, r.tcnt);
  le::put32(out + 10, r.endc);
  le::putSingle(out + 22, r.tdelta);
  le::putSingle(out + 26, r.phi);
  le::put16(out + 30, r.v);
  le::putSingle(out + 32, r.c);
  le::putDouble(out + 36, r.tsim);
  int k = 0;
  for (const PositionField& f : kPositions) le::putDouble(out + 44 + 8 * k++, r.*f.field);
}

void decode(const uint8_t* in, RevolutionRecord& r) {
  r.pl = le::get16(in + 0);
  r.tcnt = le::getDouble(in + 2);
  r.endc = le::get32(in + 10);
  r.tdelta = le::getSingle(in + 22);
  r.phi = le::getSingle(in + 26);
  r.v = le::get16(in + 30);
  r.c = le::getSingle(in + 32);
  r.tsim = le::getDouble(in + 36);
  int k = 0;
  for (const PositionField& f : kPositions) r.*f.field = le::getDouble(in + 44 + 8 * k++);
}

// Opens the record file in slot 1 and returns the number of whole records it holds; a trailing
// part shorter than a record is not counted.
double openRecords(Program& p) {
  p.files.openRandom(kSlot, p.oupath, kRecordBytes);
  return std::floor(static_cast<double>(p.files.length(kSlot)) / kRecordBytes);
}

}  // namespace

void WRITEOU(Program& p) {
  p.fileerr = 0;
  if (p.recno == 0) fileStep(p.fileerr, [&] { p.recno = openRecords(p); });
  if (p.fileerr > 0) return;
  p.recno = p.recno + 1;

  // A field that cannot be converted keeps the value of the previous record.
  RevolutionRecord& r = p.ourec;
  const int pl = p.pl;
  r.pl = p.pl;
  r.tcnt = p.tcnt;
  fileStep(p.fileerr, [&] {
    checkBody(pl);
    r.endc = CLng(p.endc[pl]);
  });
  fileStep(p.fileerr, [&] { r.tdelta = CSng(p.tdelta); });
  fileStep(p.fileerr, [&] { r.phi = CSng(p.phi); });
  fileStep(p.fileerr, [&] { r.v = CInt(p.v); });
  fileStep(p.fileerr, [&] { r.c = CSng(p.c); });
  r.tsim = p.tsim;
  // Body pl's positions, each with its own check of the body number.
  for (const PositionField& f : kPositions) {
    if (!f.ofBody) {
      r.*f.field = (p.*f.table)[0];
    } else {
      fileStep(p.fileerr, [&] {
        checkBody(pl);
        r.*f.field = (p.*f.table)[pl];
      });
    }
  }

  uint8_t bytes[kRecordBytes];
  encode(r, bytes);
  fileStep(p.fileerr, [&] { p.files.putRecord(kSlot, p.recno, bytes, sizeof bytes); });

  if (p.dbsave == 1) WRITEDB(p);
}

void READOU(Program& p) {
  p.fileerr = 0;
  if (p.recno == 0) fileStep(p.fileerr, [&] { p.nrec = openRecords(p); });
  // No record left. An error of the open above keeps its own number.
  if (p.fileerr == 0 && p.recno >= p.nrec) p.fileerr = errInputPastEnd;
  if (p.fileerr > 0) return;
  p.recno = p.recno + 1;

  uint8_t bytes[kRecordBytes];
  bool read = false;
  fileStep(p.fileerr, [&] {
    p.files.getRecord(kSlot, p.recno, bytes, sizeof bytes);
    read = true;
  });
  if (!read) return;  // nothing new to store
  RevolutionRecord& r = p.ourec;
  decode(bytes, r);

  // Into the live values; a body number outside 0 to 10 skips the fields of that body.
  const int pl = r.pl;
  p.pl = r.pl;
  p.tcnt = r.tcnt;
  fileStep(p.fileerr, [&] {
    checkBody(pl);
    p.endc[pl] = r.endc;
  });
  p.tdelta = r.tdelta;
  p.phi = r.phi;
  p.v = r.v;
  p.c = r.c;
  p.tsim = r.tsim;
  for (const PositionField& f : kPositions) {
    if (!f.ofBody) {
      (p.*f.table)[0] = r.*f.field;
    } else {
      fileStep(p.fileerr, [&] {
        checkBody(pl);
        (p.*f.table)[pl] = r.*f.field;
      });
    }
  }
}

}  // namespace travek5
