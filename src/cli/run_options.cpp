// The run options, read from the parameter table.
#include "cli/run_options.h"

#include <cstdio>
#include <filesystem>
#include <memory>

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
  if (!*row.option || row.menuMember.isText()) return false;
  if (use == RunOptionUse::StoredCommand) return row.commandField != nullptr || row.menuSetsRun;
  return true;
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
  const double value = decimalValue(row.option, text);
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
  bool subtestChanged = false;
  for (const RunOptionValue& v : values.values) {
    storeMenuValue(p, *v.row, v.value);
    if (v.row->menuMember.refersTo(&RunParameters::subtest)) subtestChanged = true;
  }
  if (subtestChanged) FILENAMES(p);
}

void checkSpeedOfGravity(const Program& p, int test, bool storedCommand) {
  // The start state of the run, made in a program of its own (nothing is written; the
  // ephemeris is the working folder's, else the shipped one).
  HeadlessToolkit toolkit;
  const std::unique_ptr<Program> held = std::make_unique<Program>(toolkit);
  Program& q = *held;
  ControlFormLoad(q);
  static_cast<RunParameters&>(q) = p;
  q.cmd = p.cmd;
  FILENAMES(q);
  std::error_code error;
  if (!std::filesystem::is_regular_file(q.ephempath, error)) {
    const std::string shipped = shippedDataFile(q.ephemname);
    if (!shipped.empty()) q.ephempath = shipped;
  }
  q.test = static_cast<Integer>(storedCommand ? q.choiceexec : test);
  try {
    INITIALISE(q);
  } catch (const RuntimeError&) {
    q.files.closeAll();
    return;  // the run reports what keeps it from starting
  }
  q.files.closeAll();
  const std::string why = speedOfGravityRefusal(q, test);
  if (!why.empty()) throw UsageError("option --c: " + why);
}

std::string startRefusal(double test, double planet) {
  // As the main menu decides whether Start is offered.
  if (test == 1 && planet == 0)
    return "test 1 needs a planet: give --planet 1 to " + std::to_string(kLastBody);
  if (test == 2 && planet <= 1)
    return "test 2 needs a second planet: give --planet 2 to " + std::to_string(kLastBody);
  return "";
}

bool createStoredCommand(Program& p, long subtest, const RunOptionValues& values,
                         std::string& error) {
  p.subtest = static_cast<Integer>(subtest);
  FILENAMES(p);
  if (!presetCommand(p)) {
    error = "sub test " + std::to_string(subtest) +
            " has no preset command (presets exist for sub tests " +
            rangeText(kFirstPreset, kLastPreset) + ")";
    return false;
  }
  applyRunOptions(p, values);
  const std::string why = startRefusal(p.cmd.Test, p.star2);
  if (!why.empty()) throw UsageError(why);
  checkSpeedOfGravity(p, static_cast<int>(p.cmd.Test), true);
  const std::string refusal = writeCommandLocked(p);
  if (!refusal.empty()) {
    error = "the command file " + trimmedPath(p.cmpath) + " was not written (" + refusal + ")";
    return false;
  }
  return true;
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
