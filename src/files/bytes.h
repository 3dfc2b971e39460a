// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian encoding of the binary files' fields, independent of the host's byte order.
// Integers are two's complement, reals IEEE 754.
#include <cstdint>
#include <cstring>

namespace travek5::le {

// Stores and loads fixed-width numbers as bytes, lowest byte first, using shifts on unsigned
// values so that negative numbers need no special handling. Each put function has a get
// counterpart that restores the same bits. No length is passed: the caller must provide two, four
// or eight bytes at the pointer.
inline void put16(uint8_t* at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  at[0] = static_cast<uint8_t>(u & 0xFFu);
  at[1] = static_cast<uint8_t>(u >> 8);
}

inline void put32(uint8_t* at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFFu);
}

inline void putDouble(uint8_t* at, double v) {
  uint64_t u;
  // Copies the bit pattern unchanged; a cast would convert the value instead.
  std::memcpy(&u, &v, sizeof u);
  for (int k = 0; k < 8; ++k) at[k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFFu);
}

inline void putSingle(uint8_t* at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFFu);
}

inline int16_t get16(const uint8_t* at) {
  const auto u = static_cast<uint16_t>(at[0] | (at[1] << 8));
  // The bytes FE FF give 0xFFFE, which becomes -2.
  return static_cast<int16_t>(u);
}

inline int32_t get32(const uint8_t* at) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(at[k]) << (8 * k);
  return static_cast<int32_t>(u);
}

inline double getDouble(const uint8_t* at) {
  uint64_t u = 0;
  // Each byte is widened before shifting, since shifts up to 56 exceed the width of int.
  for (int k = 0; k < 8; ++k) u |= static_cast<uint64_t>(at[k]) << (8 * k);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

inline float getSingle(const uint8_t* at) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(at[k]) << (8 * k);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace travek5::le
