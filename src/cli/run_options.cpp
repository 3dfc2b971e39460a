// SPDX-License-Identifier: GPL-3.0-or-later
// The run options, read from the parameter table.
#include "cli/run_options.h"

#include <cstdio>

#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "ui/ui.h"

namespace travek5::cli {

namespace {

// Reads, warns about and documents the run options, all driven by the rows of runParameters().
// Reading and help apply the same takesOption filter, so for a given use the help lists just the
// options that are read. Values and warnings travel together in RunOptionValues, which a caller
// gets from readRunOptions and later hands to printWarnings.
constexpr size_t kHelpIndent = 20;  // column of the meanings
constexpr size_t kHelpWidth = 96;   // longest help line

// Appends `text` after `head` (padded to the meaning column), wrapped at the help width.
void appendWrapped(std::string& help, const std::string& head, const std::string& text) {
  std::string line = head;
  // A head of 19 characters still leaves one space before the meaning; from 20 on it gets its own
  // line.
  if (line.size() + 1 > kHelpIndent) {
    help += line + "\n";
    line.clear();
  }
  line.resize(kHelpIndent, ' ');
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The first word of a line skips this test, so an overlong word is printed whole instead of
    // being broken.
    if (!first && line.size() + 1 + word.size() > kHelpWidth) {
      help += line + "\n";
      line.assign(kHelpIndent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    // Steps over the space; after the last word start passes text.size() and the loop ends.
    start = end + 1;
  }
  help += line + "\n";
}

}  // namespace

RunOptionValues readRunOptions(const Options& options, RunOptionUse use) {
  RunOptionValues result;
  for (const RunParameter& row : runParameters()) {
    if (!takesOption(row, use) || !options.has(row.option)) continue;
    // Rows are checked in table order, not command-line order, and the check sees the values
    // accepted so far.
    const double value = checkRunOption(row, options.text(row.option), use, &result);
    // Keeps a pointer to the row, so the table must outlive the result.
    result.values.push_back({&row, value});
  }
  return result;
}

void printWarnings(const char* subcommand, const RunOptionValues& values, bool recordsWritten) {
  for (const std::string& warning : values.warnings)
    std::fprintf(stderr, "travek5-cli %s: warning: %s\n", subcommand, warning.c_str());
  if (!recordsWritten) return;
  for (const std::string& warning : values.recordWarnings)
    std::fprintf(stderr, "travek5-cli %s: warning: %s\n", subcommand, warning.c_str());
}

std::string runOptionsHelp(RunOptionUse use) {
  std::string help;
  for (const RunParameter& row : runParameters()) {
    if (!takesOption(row, use)) continue;
    const std::string head = std::string("  --") + row.option + " " + row.placeholder;
    // "[unit] meaning; usable values; standard value".
    std::string text = *row.unit ? std::string("[") + row.unit + "] " + row.meaning : row.meaning;
    const std::string usable = usableWords(row);
    if (!usable.empty()) text += "; " + usable;
    // A row with no standard value is shown as required.
    if (use == RunOptionUse::Run)
      text += row.standard ? "; standard " + standardText(row) : "; required";
    appendWrapped(help, head, text);
  }
  return help;
}

}  // namespace travek5::cli
