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

// The rows a use takes: every row with an option except the directory (a common option of
// every subcommand); a stored command holds neither its sub test (its own option) nor the
// number of print lines.
bool takes(const RunParameter& row, RunOptionUse use) {
  if (use == RunOptionUse::StoredCommand) return storedCommandOption(row);
  return *row.option && !row.menuMember.isText();
}

constexpr size_t kHelpIndent = 20;  // column of the meanings
constexpr size_t kHelpWidth = 96;   // longest help line

// Appends `text` after `head` (padded to the meaning column), wrapped at the help width.
void appendWrapped(std::string& help, const std::string& head, const std::string& text) {
  std::string line = head;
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
    if (!first && line.size() + 1 + word.size() > kHelpWidth) {
      help += line + "\n";
      line.assign(kHelpIndent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    start = end + 1;
  }
  help += line + "\n";
}

}  // namespace

std::vector<std::string> runOptionNames(RunOptionUse use) {
  std::vector<std::string> names;
  for (const RunParameter& row : runParameters())
    if (takes(row, use)) names.emplace_back(row.option);
  return names;
}

const RunOptionValue* RunOptionValues::find(std::string_view option) const {
  for (const RunOptionValue& v : values)
    if (option == v.row->option) return &v;
  return nullptr;
}

double checkRunOption(const RunParameter& row, const std::string& text, RunOptionUse use,
                      RunOptionValues* warnings) {
  const std::string name = std::string("--") + row.option;
  double value = 0;
  if (row.choices.empty()) {
    value = decimalValue(row.option, text);
  } else {
    const std::optional<double> choice = choiceValue(row, text);
    if (!choice)
      throw UsageError("option " + name + ": '" + text + "': choose " + choiceWords(row));
    value = *choice;
  }
  const std::string why = unusableReason(row, value, use == RunOptionUse::StoredCommand);
  if (!why.empty()) throw UsageError("option " + name + ": '" + text + "': " + why);
  if (warnings) {
    const std::string warning = storageWarning(row, value);
    if (!warning.empty()) warnings->recordWarnings.push_back("option " + name + ": " + warning);
    if (use == RunOptionUse::StoredCommand && Val(plain(value)) != value)
      warnings->warnings.push_back("option " + name +
                                   ": the command file stores numbers with 15 "
                                   "significant digits; the command holds " +
                                   plain(value));
  }
  return value;
}

RunOptionValues readRunOptions(const Options& options, RunOptionUse use) {
  RunOptionValues result;
  for (const RunParameter& row : runParameters()) {
    if (!takes(row, use) || !options.has(row.option)) continue;
    const double value = checkRunOption(row, options.text(row.option), use, &result);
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

void applyRunOptions(Program& p, const RunOptionValues& values) {
  applyParameterValues(p, values.values);
}

void checkSpeedOfGravity(const Program& p, int test, bool storedCommand) {
  const std::string why = slowGravityRefusal(p, test, storedCommand);
  if (!why.empty()) throw UsageError("option --c: " + why);
}

bool createStoredCommand(Program& p, long subtest, const RunOptionValues& values,
                         std::string& error) {
  const CreatedCommand created = travek5::createStoredCommand(p, subtest, values.values, error);
  if (created == CreatedCommand::CannotStart) throw UsageError(error);
  if (created == CreatedCommand::SlowGravity) throw UsageError("option --c: " + error);
  return created == CreatedCommand::Written;
}

std::string runOptionsHelp(RunOptionUse use) {
  std::string help;
  for (const RunParameter& row : runParameters()) {
    if (!takes(row, use)) continue;
    const std::string head = std::string("  --") + row.option + " " + row.placeholder;
    // "[unit] meaning; usable values; standard value".
    std::string text = *row.unit ? std::string("[") + row.unit + "] " + row.meaning : row.meaning;
    const std::string usable = usableWords(row);
    if (!usable.empty()) text += "; " + usable;
    if (use == RunOptionUse::Run)
      text += row.standard ? "; standard " + standardText(row) : "; required";
    appendWrapped(help, head, text);
  }
  return help;
}

}  // namespace travek5::cli
