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
  const double positions[18] = {r.xt0s, r.xt1s, r.xt2s, r.xt0p, r.xt1p, r.xt2p,
                                r.yt0s, r.yt1s, r.yt2s, r.yt0p, r.yt1p, r.yt2p,
                                r.zt0s, r.zt1s, r.zt2s, r.zt0p, r.zt1p, r.zt2p};
  for (int k = 0; k < 18; ++k) le::putDouble(out + 44 + 8 * k, positions[k]);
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
  double* positions[18] = {&r.xt0s, &r.xt1s, &r.xt2s, &r.xt0p, &r.xt1p, &r.xt2p,
                           &r.yt0s, &r.yt1s, &r.yt2s, &r.yt0p, &r.yt1p, &r.yt2p,
                           &r.zt0s, &r.zt1s, &r.zt2s, &r.zt0p, &r.zt1p, &r.zt2p};
  for (int k = 0; k < 18; ++k) *positions[k] = le::getDouble(in + 44 + 8 * k);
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
  r.xt0s = p.xt0[0];
  r.xt1s = p.xt1[0];
  r.xt2s = p.xt2[0];
  r.yt0s = p.yt0[0];
  r.yt1s = p.yt1[0];
  r.yt2s = p.yt2[0];
  r.zt0s = p.zt0[0];
  r.zt1s = p.zt1[0];
  r.zt2s = p.zt2[0];
  const auto bodyField = [&](double& field, const double* table) {
    fileStep(p.fileerr, [&] {
      checkBody(pl);
      field = table[pl];
    });
  };
  bodyField(r.xt0p, p.xt0);
  bodyField(r.xt1p, p.xt1);
  bodyField(r.xt2p, p.xt2);
  bodyField(r.yt0p, p.yt0);
  bodyField(r.yt1p, p.yt1);
  bodyField(r.yt2p, p.yt2);
  bodyField(r.zt0p, p.zt0);
  bodyField(r.zt1p, p.zt1);
  bodyField(r.zt2p, p.zt2);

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
  p.xt0[0] = r.xt0s;
  p.xt1[0] = r.xt1s;
  p.xt2[0] = r.xt2s;
  p.yt0[0] = r.yt0s;
  p.yt1[0] = r.yt1s;
  p.yt2[0] = r.yt2s;
  p.zt0[0] = r.zt0s;
  p.zt1[0] = r.zt1s;
  p.zt2[0] = r.zt2s;
  const auto bodyField = [&](double* table, double value) {
    fileStep(p.fileerr, [&] {
      checkBody(pl);
      table[pl] = value;
    });
  };
  bodyField(p.xt0, r.xt0p);
  bodyField(p.xt1, r.xt1p);
  bodyField(p.xt2, r.xt2p);
  bodyField(p.yt0, r.yt0p);
  bodyField(p.yt1, r.yt1p);
  bodyField(p.yt2, r.yt2p);
  bodyField(p.zt0, r.zt0p);
  bodyField(p.zt1, r.zt1p);
  bodyField(p.zt2, r.zt2p);
}

}  // namespace travek5
