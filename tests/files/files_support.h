// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the file tests: a temporary working folder per test, a program set up in it, raw
// file access, and little-endian field decoding written independently of the readers under
// test (byte by byte, so the tests hold on any host).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "setup/setup.h"
#include "state/program.h"
#include "support/temp_folder.h"

namespace travek5::testing {

namespace fs = std::filesystem;

// A program started as the desktop program starts, working in `dir`, with sub test `subtest`.
struct TestProgram {
  ScriptedToolkit tk;
  std::unique_ptr<Program> owned;
  Program& p;
  explicit TestProgram(const std::string& dir, int subtest = 3)
      : owned(std::make_unique<Program>(tk)), p(*owned) {
    p.standardDirectory = dir;
    STARTUP(p);
    p.dirname = dir;
    p.subtest = static_cast<Integer>(subtest);
    FILENAMES(p);
  }
};

inline std::string trimmed(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == ' ') --n;
  return path.substr(0, n);
}

inline std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline fs::path fixture(const std::string& name) {
  return fs::path(TRAVEK5_TEST_DATA_DIR) / "files" / name;
}

// Little-endian fields from raw bytes.
inline uint64_t leBits(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint64_t u = 0;
  for (int k = bytes - 1; k >= 0; --k) u = (u << 8) | b.at(at + static_cast<size_t>(k));
  return u;
}
inline int16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(leBits(b, at, 2)));
}
inline int32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(leBits(b, at, 4)));
}
inline double leDouble(const std::vector<uint8_t>& b, size_t at) {
  const uint64_t u = leBits(b, at, 8);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}
inline float leSingle(const std::vector<uint8_t>& b, size_t at) {
  const auto u = static_cast<uint32_t>(leBits(b, at, 4));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// Bit patterns, so that -0.0 and NaN payloads compare exactly.
inline uint64_t bitsOf(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

}  // namespace travek5::testing
