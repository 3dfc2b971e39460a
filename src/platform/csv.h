// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of one line of a CSV file as the programs write them (sweep manifests, summaries,
// points files): fields separated by commas, a field in double quotes may hold commas and
// doubled quotes, and a CR before the line end is dropped.
#include <string>
#include <vector>

namespace travek5 {

std::vector<std::string> csvFields(const std::string& line);

}  // namespace travek5
