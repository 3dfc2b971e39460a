// SPDX-License-Identifier: GPL-3.0-or-later
// The part of a results snapshot that a run of the kick-Kepler-kick method (`wh`) adds: its whole
// state (synchronised state, kick accelerations, light-time matrix, the history of past states)
// after the 9,142 bytes of the snapshot every run writes, behind a magic text with its version:
//
//   offset 9142  "TRVKWH01", then every value of kWhValues' walk as a little-endian double
//
// The header's body count of such a snapshot carries kWhSnapshotMark, so a reader that knows
// only the old layout finds a body count outside its tables and refuses the snapshot (and
// leaves it as it is) instead of resuming a `wh` run with the old method. The old method's
// snapshots are exactly as they were.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "files/bytes.h"
#include "files/files.h"
#include "platform/errors.h"
#include "platform/fileslots.h"

namespace travek5 {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'V', 'K', 'W', 'H', '0', '1'};

// Every value of the state in file order; whole numbers as doubles.
template <class State, class Visit>
void walk(State& w, Visit&& visit) {
  auto all = [&](auto& table) {
    for (auto& v : table) visit(v);
  };
  auto bodies = [&](auto& b) {
    all(b.x), all(b.y), all(b.z), all(b.vx), all(b.vy), all(b.vz), all(b.ax), all(b.ay), all(b.az);
  };
  visit(w.dt), visit(w.c), visit(w.tcnt);
  all(w.gm), all(w.mu);
  bodies(w.now);
  all(w.kx), all(w.ky), all(w.kz);
  all(w.tau);
  for (auto& h : w.history) bodies(h);
}

size_t valueCount() {
  WhState w;
  size_t n = 3;  // nstars, head, count
  walk(w, [&](double&) { ++n; });
  return n;
}

}  // namespace

int64_t whSectionBytes() { return static_cast<int64_t>(sizeof kMagic + 8 * valueCount()); }

void putWhSection(Program& p, int slot, int64_t offset) {
  const WhState& w = *p.wh;
  std::vector<uint8_t> bytes(static_cast<size_t>(whSectionBytes()));
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  size_t at = sizeof kMagic;
  auto put = [&](double v) {
    le::putDouble(bytes.data() + at, v);
    at += 8;
  };
  put(w.nstars), put(w.head), put(w.count);
  walk(w, [&](const double& v) { put(v); });
  p.files.putBytes(slot, offset, bytes.data(), bytes.size());
}

bool readWhSection(Program& p, int slot, int64_t offset, int64_t length) {
  if (length < offset + whSectionBytes()) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(whSectionBytes()));
  p.files.getBytes(slot, offset, bytes.data(), bytes.size());
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  auto w = std::make_unique<WhState>();
  size_t at = sizeof kMagic;
  bool finite = true;
  auto get = [&]() {
    const double v = le::getDouble(bytes.data() + at);
    at += 8;
    finite = finite && std::isfinite(v);
    return v;
  };
  const double nstars = get(), head = get(), count = get();
  walk(*w, [&](double& v) { v = get(); });
  if (!finite || nstars != p.nstars || head != std::floor(head) || head < 0 || head >= kWhHistory ||
      count != std::floor(count) || count < 1 || count > kWhHistory || w->dt != p.tdelta ||
      w->c != p.c || w->tcnt != p.tcnt)
    return false;
  w->nstars = static_cast<int>(nstars);
  w->head = static_cast<int>(head);
  w->count = static_cast<int>(count);
  p.wh = std::move(w);
  return true;
}

}  // namespace travek5
