// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program started as the desktop program starts it (control form loaded, parameter menu
// loaded) with a scripted toolkit and a temporary working directory of its own, plus writers
// for the small files the menus and figures read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "state/program.h"
#include "ui/ui.h"

namespace travek5::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One stored revolution record (188 bytes, little-endian) of body pl at its revolution endc:
// the body passes its aphelion one step before the latest position, at distance r from the Sun
// (which stays at the origin), in a direction that turns slowly from record to record.
inline std::string revolutionRecord(int16_t pl, int32_t endc, double tsim, float tdelta = 50) {
  unsigned char rec[188] = {};
  auto put = [&](size_t offset, const void* v, size_t n) { std::memcpy(rec + offset, v, n); };
  const double tcnt = tsim / tdelta;
  const float phi = 0, c = 0;
  const int16_t v = 0;
  put(0, &pl, 2);
  put(2, &tcnt, 8);
  put(10, &endc, 4);
  put(22, &tdelta, 4);
  put(26, &phi, 4);
  put(30, &v, 2);
  put(32, &c, 4);
  put(36, &tsim, 8);
  const double r = 1.0e8 * pl;
  const double base = 0.3 + 1.0e-4 * endc;  // aphelion direction, radians
  const double step = 1.0e-5;
  double x[3], y[3], z[3];
  for (int k = 0; k < 3; ++k) {  // k steps back
    const double a = base + (1 - k) * step;
    const double rk = k == 1 ? r : r * (1 - 1.0e-7);
    x[k] = rk * std::cos(a);
    y[k] = rk * std::sin(a);
    z[k] = 1.0e3 * (1 - k);  // crosses the x-y plane at the aphelion
  }
  const double zero = 0;
  for (int k = 0; k < 3; ++k) {
    put(44 + 8 * k, &zero, 8);
    put(68 + 8 * k, &x[k], 8);
    put(92 + 8 * k, &zero, 8);
    put(116 + 8 * k, &y[k], 8);
    put(140 + 8 * k, &zero, 8);
    put(164 + 8 * k, &z[k], 8);
  }
  return std::string(reinterpret_cast<const char*>(rec), sizeof rec);
}

// A start ephemeris with the Sun and the first seven planets on the x axis, in the file's
// layout: a header line, then «k, a, b» and «k, x, y, z, vx, vy, vz» per body.
inline std::string smallEphemeris() {
  static const double kDist[8] = {0,         57909083,  108208601,  149598023,
                                  227939186, 778298361, 1429394133, 2875038615};
  static const double kSpeed[8] = {0, 47.87, 35.02, 29.78, 24.077, 13.07, 9.69, 6.81};
  std::string s = "1969,6,28,0,0,0\r\n";
  for (int k = 0; k <= 7; ++k) {
    std::ostringstream line;
    line.precision(15);
    line << k << ",0,0\r\n" << k << "," << kDist[k] << ",0,0,0," << kSpeed[k] << ",0\r\n";
    s += line.str();
  }
  return s;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir_ = fs::temp_directory_path() / ("travek5-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    p_ = std::make_unique<Program>(tk);
    p_->standardDirectory = dir();
    ControlFormLoad(*p_);
    MenuFormLoad(*p_);
  }
  void TearDown() override {
    p_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Program& p() { return *p_; }
  std::string dir() const { return dir_.string() + "/"; }
  fs::path file(const std::string& name) const { return dir_ / name; }

  // A click on main-menu line n.
  void menuLine(int n) { ControlText1Click(p(), n + 1); }
  // A click on parameter-menu line k, answering its prompt.
  void parameterLine(int k, const std::string& answer) {
    tk.answers.push_back(answer);
    MenuText1Click(p(), k + 1);
  }
  // Sets the sub test through the parameter menu.
  void chooseSubtest(int s) { parameterLine(12, std::to_string(s)); }

  // Revolution records of sub test 1's record file (TRAVEK5X.OU1).
  void writeRecords(const std::string& name, const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    writeFile(file(name), bytes);
  }

  ScriptedToolkit tk;

 private:
  fs::path dir_;
  std::unique_ptr<Program> p_;
};

}  // namespace travek5::testing
