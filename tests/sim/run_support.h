// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the run tests: a temporary working folder, a program started as the desktop
// program starts (without its forms' handlers), file contents.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/toolkit.h"
#include "setup/setup.h"
#include "state/program.h"
#include "support/temp_folder.h"

namespace travek5::testing {

namespace fs = std::filesystem;

inline std::string shippedEphemeris(const std::string& name = "EPHEM7.DB") {
  return std::string(TRAVEK5_DATA_DIR) + "/" + name;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

inline bool copyShippedEphemeris(const TempFolder& folder, const std::string& name = "EPHEM7.DB") {
  std::error_code ec;
  fs::copy_file(shippedEphemeris(name), folder.file(name), fs::copy_options::overwrite_existing,
                ec);
  return !ec;
}

// Lines of a text file with CR LF line ends (the CR removed).
inline std::vector<std::string> crlfLines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(contents.substr(start));
      break;
    }
    lines.push_back(contents.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Comma-separated fields of a written line, quotes kept.
inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string item;
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') quoted = !quoted;
    if (ch == ',' && !quoted) {
      out.push_back(item);
      item.clear();
    } else {
      item += ch;
    }
  }
  out.push_back(item);
  return out;
}

// A program as it stands after start-up, working in `dir`, with test `test` chosen.
inline std::unique_ptr<Program> startedProgram(Toolkit& tk, const std::string& dir, int test) {
  auto p = std::make_unique<Program>(tk);
  p->standardDirectory = dir;
  STARTUP(*p);
  p->dirname = dir;
  FILENAMES(*p);
  p->test = static_cast<Integer>(test);
  return p;
}

}  // namespace travek5::testing
