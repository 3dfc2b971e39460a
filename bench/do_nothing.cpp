// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of process start-up: a plain C++ program that starts, loads the C++ run-time and
// ends. bench/speed_ratios.py times travek5-cli's start-up against it.
#include <string>

int main(int argc, char** argv) {
  const std::string name = argc > 0 ? argv[0] : "";
  return name.empty() ? 1 : 0;
}
