// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/csv.h"

namespace travek5 {

// Splits a line in one pass by switching a quoted state on and off; an empty line still gives one
// empty field.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char ch = line[k];
    if (quoted) {
      // Tested before the closing quote: "a""b" reads as a"b, with k stepping over the second
      // quote of the pair.
      if (ch == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else if (ch == '"') {
        quoted = false;
      } else {
        fields.back() += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.emplace_back();
    } else if (ch != '\r') {
      fields.back() += ch;
    }
  }
  return fields;
}

}  // namespace travek5
