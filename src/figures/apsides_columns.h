// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The columns of the apsides table and the fields of its summary: one row each, with the name
// (its unit in the name) that every machine-readable output uses, the CSV and JSON of
// travek5-cli apsides and the Python module's tables alike.
#include <span>
#include <string>
#include <vector>

#include "figures/apsides.h"

namespace travek5 {

// A column of an apsides row: its name with its unit, and its value; `value` is nullptr for
// the one text column, the aphelion's calendar date (apsidesDateText).
struct ApsidesColumn {
  const char* name;
  double (*value)(const ApsidesRow&);
};
std::span<const ApsidesColumn> apsidesColumns();

// The calendar date of the refined aphelion, "YYYY-MM-DD hh:mm:ss".
std::string apsidesDateText(const ApsidesRow& r);

// The summary of the last run of a table as named values, in output order: numbers, counts
// (whole numbers: runs, records, revolutions), texts (what the headline angle and its error
// are) and flags (short_run).
struct SummaryField {
  enum class Kind { number, count, text, flag };
  const char* name;
  double value = 0;            // the number; a flag is 1 (true) or 0 (false)
  const char* text = nullptr;  // the text of a text field
  Kind kind = Kind::number;
};
std::vector<SummaryField> apsidesSummaryFields(const ApsidesTable& table);

}  // namespace travek5
