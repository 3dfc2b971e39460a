// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field tables of the binary files: one row per field, read by the writer, the reader, the
// CSV listing and the layout tests alike. A new output of a record is a loop over these rows.
#include <type_traits>

#include "state/program.h"

namespace travek5 {

enum class FieldType { Int16, Int32, Single, Double };

// Bytes a field of each type takes.
constexpr int fieldBytes(FieldType t) {
  return t == FieldType::Int16 ? 2 : t == FieldType::Double ? 8 : 4;
}

// One field of the 188-byte revolution record: its column name, unit ("" for a count), byte
// offset, stored type and the member of RevolutionRecord that holds it.
struct RecordField {
  const char* name;
  const char* unit;
  int offset;
  FieldType type;
  double (*get)(const RevolutionRecord&);
  void (*set)(RevolutionRecord&, double);  // the value is one the field's type holds
};

namespace record_field {
template <auto Member>
double get(const RevolutionRecord& r) {
  return static_cast<double>(r.*Member);
}
template <auto Member>
void set(RevolutionRecord& r, double v) {
  using Stored = std::remove_reference_t<decltype(r.*Member)>;
  r.*Member = static_cast<Stored>(v);
}
template <auto Member>
constexpr RecordField row(const char* name, const char* unit, int offset, FieldType type) {
  return {name, unit, offset, type, &get<Member>, &set<Member>};
}
}  // namespace record_field

// The record in the order of its CSV columns (the byte order, but for the revolution count,
// which the listing shows next to the body number). Bytes 14 to 21 are reserved (zero).
inline constexpr int kRecordReservedOffset = 14, kRecordReservedBytes = 8;
inline constexpr RecordField kRecordFields[] = {
    record_field::row<&RevolutionRecord::pl>("body", "", 0, FieldType::Int16),
    record_field::row<&RevolutionRecord::endc>("revolutions", "", 10, FieldType::Int32),
    record_field::row<&RevolutionRecord::tcnt>("steps", "", 2, FieldType::Double),
    record_field::row<&RevolutionRecord::tdelta>("tdelta", "s", 22, FieldType::Single),
    record_field::row<&RevolutionRecord::phi>("phi", "deg", 26, FieldType::Single),
    record_field::row<&RevolutionRecord::v>("v", "kms", 30, FieldType::Int16),
    record_field::row<&RevolutionRecord::c>("c", "kms", 32, FieldType::Single),
    record_field::row<&RevolutionRecord::tsim>("tsim", "s", 36, FieldType::Double),
    // The positions at the last three steps: for x, y and z, body 0 (the Sun), then body pl.
    record_field::row<&RevolutionRecord::xt0s>("sun_xt0", "km", 44, FieldType::Double),
    record_field::row<&RevolutionRecord::xt1s>("sun_xt1", "km", 52, FieldType::Double),
    record_field::row<&RevolutionRecord::xt2s>("sun_xt2", "km", 60, FieldType::Double),
    record_field::row<&RevolutionRecord::xt0p>("body_xt0", "km", 68, FieldType::Double),
    record_field::row<&RevolutionRecord::xt1p>("body_xt1", "km", 76, FieldType::Double),
    record_field::row<&RevolutionRecord::xt2p>("body_xt2", "km", 84, FieldType::Double),
    record_field::row<&RevolutionRecord::yt0s>("sun_yt0", "km", 92, FieldType::Double),
    record_field::row<&RevolutionRecord::yt1s>("sun_yt1", "km", 100, FieldType::Double),
    record_field::row<&RevolutionRecord::yt2s>("sun_yt2", "km", 108, FieldType::Double),
    record_field::row<&RevolutionRecord::yt0p>("body_yt0", "km", 116, FieldType::Double),
    record_field::row<&RevolutionRecord::yt1p>("body_yt1", "km", 124, FieldType::Double),
    record_field::row<&RevolutionRecord::yt2p>("body_yt2", "km", 132, FieldType::Double),
    record_field::row<&RevolutionRecord::zt0s>("sun_zt0", "km", 140, FieldType::Double),
    record_field::row<&RevolutionRecord::zt1s>("sun_zt1", "km", 148, FieldType::Double),
    record_field::row<&RevolutionRecord::zt2s>("sun_zt2", "km", 156, FieldType::Double),
    record_field::row<&RevolutionRecord::zt0p>("body_zt0", "km", 164, FieldType::Double),
    record_field::row<&RevolutionRecord::zt1p>("body_zt1", "km", 172, FieldType::Double),
    record_field::row<&RevolutionRecord::zt2p>("body_zt2", "km", 180, FieldType::Double),
};

// The CSV column of a field: its name with the unit after an underscore ("tdelta_s").
inline std::string columnName(const RecordField& f) {
  return *f.unit ? std::string(f.name) + "_" + f.unit : std::string(f.name);
}

// One slot (8 bytes, a real) of a body block of the results database snapshot: its name and
// the per-body table it stores (nullptr for the reserved slots, which hold 0). Slot 51, lastkind,
// stores an integer table and is handled on its own.
struct BlockSlot {
  const char* name;
  double* (*table)(Program&);
};
inline constexpr int kBlockSlots = 58;
inline constexpr int kLastkindSlot = 51;
inline constexpr int kFirstrevSlot = 39;
inline constexpr int kTcntlastSlot = 40;
inline constexpr int kEndcSlot = 50;
extern const BlockSlot kBlockTable[kBlockSlots];

}  // namespace travek5
