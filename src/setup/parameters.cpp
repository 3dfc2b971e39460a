// SPDX-License-Identifier: GPL-3.0-or-later
// The run parameter table and the procedures that read it.
#include "setup/parameters.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/numtext.h"
#include "setup/setup.h"

namespace travek5 {

// INITIALISE indexes tables of kBodySlots entries with the planet number, while planetRefusal and
// the planet row accept numbers up to kLastBody. If the two constants drifted apart, an accepted
// planet could index past those tables.
static_assert(kLastBody == kBodySlots - 1, "body numbers are the slots of the body tables");

namespace {

// A file-name suffix character that every file system here can hold.
bool fileNameCharacter(int code) {
  // Only visible ASCII passes: 32 (the blank), 127, control codes, negative codes and everything
  // beyond ASCII are refused before the switch looks at single characters.
  if (code < 33 || code > 126) return false;
  // These nine characters are path separators, the drive colon, wildcards, quotes and redirection
  // signs, which Windows reserves in file names. A slash would also split the name into a folder
  // and a file on other systems.
  switch (code) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return false;
    default: return true;
  }
}

// The documented sub tests; others only when both suffixes make file names.
bool acceptableSubtest(int s) {
  // A sub test in the documented range passes without a look at its suffixes, so the character
  // test below decides only for numbers outside that range.
  if (s >= kFirstSubtest && s <= kLastSubtest) return true;
  // One sub test number yields a suffix for the command file and another for the log, so a number
  // is usable only if both characters can stand in a file name.
  return fileNameCharacter(commandSuffixCode(s)) && fileNameCharacter(logSuffixCode(s));
}

// A positive display or save condition is rounded to a whole number of steps or revolutions
// and used as a divisor, so it must not round to 0.
bool roundsToZeroDivisor(double v) { return v > 0 && v <= 0.5; }

// All the refusal functions share one convention: an empty string means the value is accepted,
// other text is the message for the person typing. Here 0 and negative values pass, 0.5 is refused
// because halves round to even and give 0, and 0.6 passes because it rounds to 1.
std::string displayRefusal(double v) {
  if (!roundsToZeroDivisor(v)) return "";
  return "A positive display condition must be above 0.5 (it counts whole steps). Enter a value "
         "above 0.5, 0, or a negative value.";
}

// Same limit as displayRefusal, with a message in revolutions instead of steps: 0.3 would round to
// a divisor of 0, while 0 itself is a legal value that means no revolution records.
std::string saveRefusal(double v) {
  if (!roundsToZeroDivisor(v)) return "";
  return "A positive save condition must be above 0.5 (it counts whole revolutions). Enter a "
         "value above 0.5, 0, or a negative value.";
}

// Checks only that the value fits a 16-bit whole number. The narrower range from -1 upwards and
// the ban on fractions are in the row's usable values, which unusableReason applies later.
std::string endRefusal(double v) {
  return wholeNumber(v) ? "" : "The end condition must lie between -32768 and 32767.";
}

// As with the end condition, a number that fits 16 bits is accepted at the menu even if no
// simulation has it; the row's usable range from kFirstSimulationTest to kLastSimulationTest is
// applied by unusableReason.
std::string testRefusal(double v) {
  return wholeNumber(v) ? "" : "The test number must lie between -32768 and 32767.";
}

// The value is turned into a whole number first, and the suffix test runs only if that succeeded,
// so acceptableSubtest never sees a number outside the 16-bit range.
std::string subtestRefusal(double v) {
  const std::optional<Integer> s = wholeNumber(v);
  if (s && acceptableSubtest(*s)) return "";
  const std::string range = rangeText(kFirstSubtest, kLastSubtest);
  return "Sub tests are " + range +
         " (and a few more whose file-name suffixes are letters, digits or punctuation that "
         "file names allow). Enter a sub test from " +
         range + ".";
}

// The range is tested on the rounded number, so a fraction near a body number is accepted here;
// the whole-number rule of the planet row's usable values catches it when unusableReason runs.
std::string planetRefusal(double v) {
  const std::optional<Integer> k = wholeNumber(v);
  if (k && *k >= kFirstBody && *k <= kLastBody) return "";
  return "Planet numbers are " + rangeText(kFirstBody, kLastBody) +
         " (0 none, 1 Mercury ... 8 Neptunus, 10 the galaxy).";
}

// Whole numbers a long integer holds: a positive display or save condition is rounded to one.
constexpr double kLongLimit = 2147483647;

// The integration methods, by their value.
constexpr const char* kMethodNames[] = {"euler", "wh"};

// Each row names only the columns it has; the others keep the defaults of RunParameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const RunParameter kRows[] = {
    {.menuLine = 2,
     .caption = "2 Directory Name ",
     .prompt = "Directory Name ",
     .name = "directory",
     .meaning = "working folder of the logs, records, commands and results",
     .standardMember = &RunParameters::stddirname,
     .menuMember = &RunParameters::dirname,
     .markedAgainst = &RunParameters::stddirname,
     .shows = MenuShows::Text},
    {.menuLine = 3,
     .caption = "3 Speed of gravity",
     .prompt = "Speed of gravity ",
     .option = "c",
     .placeholder = "C",
     .unit = "km/s",
     .name = "speed of gravity",
     .meaning = "speed of gravity, 0 for instantaneous gravity",
     .standard = 300000,
     .standardMember = &RunParameters::stdc,
     .menuMember = &RunParameters::menuc,
     .runMember = &RunParameters::c,
     .markedAgainst = &RunParameters::stdc,
     .commandField = &Command::c,
     .commandLabel = "c ",
     .commandViewLine = 5,
     .record = {StoredForm::Single, "c"},
     .snapshot = {StoredForm::Double, "dbbuf[5]"}},
    {.menuLine = 4,
     .caption = "4 Delta time",
     .prompt = "Delta time ",
     .option = "dt",
     .placeholder = "S",
     .unit = "s",
     .name = "time step",
     .meaning = "time step",
     .standard = 100,
     .standardMember = &RunParameters::stdtdelta,
     .menuMember = &RunParameters::menutdelta,
     .runMember = &RunParameters::tdelta,
     .markedAgainst = &RunParameters::stdtdelta,
     .commandField = &Command::tdelta,
     .commandLabel = "t ",
     .commandViewLine = 4,
     // The revolution records hold the time step as a 4-byte real, in full from its smallest
     // normal value on; far below it (under about 5.4E-300 s) the step number of the marked
     // cycle, 962884800 s / dt, is beyond every number and the run ends at once on an overflow.
     .usable = {.lowest = FLT_MIN},
     .usableText = "a positive number, at least 1.17549435E-38 (the smallest time step the "
                   "revolution records' 4-byte real holds in full)",
     .record = {StoredForm::Single, "tdelta"},
     .snapshot = {StoredForm::Double, "dbbuf[1]"},
     .mustLetRunEnd = true,
     .zeroLeftToRun = true},
    {.menuLine = 5,
     .caption = "5 Eccentricity",
     .prompt = "Eccentricity ",
     .option = "ecc",
     .placeholder = "E",
     .name = "eccentricity",
     .meaning = "eccentricity of the synthetic outer orbit (tests 3 to 7)",
     .standard = 0.2056317524914,
     .standardMember = &RunParameters::stdec,
     .menuMember = &RunParameters::menuec,
     .runMember = &RunParameters::ec,
     .markedAgainst = &RunParameters::stdec,
     .commandField = &Command::ec,
     .commandLabel = "ec ",
     .commandViewLine = 8,
     .usable = {.lowest = -1, .highest = 1, .aboveLowest = true, .belowHighest = true},
     .usableText = "above -1 and below 1 (a closed orbit)",
     .snapshot = {StoredForm::Double, "dbbuf[13]"},
     .syntheticOrbitOnly = true},
    {.menuLine = 6,
     .caption = "6 V origin",
     .prompt = "V origin ",
     .option = "v",
     .placeholder = "V",
     .unit = "km/s",
     .name = "drift speed",
     .meaning = "drift speed of the whole system",
     .standard = 0,
     .standardMember = &RunParameters::stdv,
     .menuMember = &RunParameters::menuv,
     .runMember = &RunParameters::v,
     .markedAgainst = &RunParameters::stdv,
     .commandField = &Command::v,
     .commandLabel = "v ",
     .commandViewLine = 2,
     .record = {StoredForm::Integer16, "v"},
     .snapshot = {StoredForm::Double, "dbbuf[4]"}},
    {.menuLine = 7,
     .caption = "7 Phi origin",
     .prompt = "Phi origin ",
     .option = "phi",
     .placeholder = "DEG",
     .unit = "degrees",
     .name = "drift direction",
     .meaning = "drift direction, from the +x axis",
     .standard = 0,
     .standardMember = &RunParameters::stdphi,
     .menuMember = &RunParameters::menuphi,
     .runMember = &RunParameters::phi,
     .markedAgainst = &RunParameters::stdphi,
     .commandField = &Command::phi,
     .commandLabel = "phi",
     .commandViewLine = 1,
     .record = {StoredForm::Single, "phi"},
     .snapshot = {StoredForm::Double, "dbbuf[3]"}},
    {.menuLine = 8,
     .caption = "8 Display condition",
     .prompt = "Display condition ",
     .option = "disp",
     .placeholder = "D",
     .unit = "steps",
     .name = "display condition",
     .meaning = "display refresh every D steps; below 0 at every aphelion",
     .standard = 1000,
     .standardMember = &RunParameters::stddispcond,
     .menuMember = &RunParameters::menudispcond,
     .runMember = &RunParameters::dispcond,
     .markedAgainst = &RunParameters::stddispcond,
     .commandField = &Command::dispcond,
     .commandLabel = "disp ",
     .commandViewLine = 6,
     .menuRefusal = displayRefusal,
     .usable = {.lowest = -kLongLimit, .highest = kLongLimit},
     .usableText = "above 0.5 (whole steps), 0 or negative",
     .snapshot = {StoredForm::Integer16, "dbhead[2]"},
     // How often the display shows the run changes nothing the run stores.
     .resumeMustMatch = false,
     .divisor = true},
    {.menuLine = 9,
     .caption = "9 Save condition",
     .prompt = "Save condition ",
     .option = "save",
     .placeholder = "S",
     .unit = "revolutions",
     .name = "save condition",
     .meaning = "revolution record whenever body 1's revolutions are a multiple of S; 0 none",
     .standard = 0,
     .standardMember = &RunParameters::stdsavecond,
     .menuMember = &RunParameters::menusavecond,
     .runMember = &RunParameters::savecond,
     .markedAgainst = &RunParameters::stdsavecond,
     .commandField = &Command::save,
     .commandLabel = "save ",
     .commandViewLine = 7,
     .menuRefusal = saveRefusal,
     .usable = {.lowest = -kLongLimit, .highest = kLongLimit},
     .usableText = "above 0.5 (whole revolutions), 0 or negative",
     .snapshot = {StoredForm::Integer16, "dbhead[1]"},
     .divisor = true},
    {.menuLine = 10,
     .caption = "10 End condition",
     .prompt = "End condition ",
     .option = "end",
     .placeholder = "N",
     .unit = "revolutions",
     .name = "end condition",
     .meaning = "stop after N revolutions of body 1; -1 runs until stopped",
     .standard = -1,
     .standardMember = &RunParameters::stdend,
     .menuMember = &RunParameters::menuend,
     .runMember = &RunParameters::endmax,
     .markedAgainst = &RunParameters::stdend,
     .commandField = &Command::end,
     .commandLabel = "end ",
     .commandViewLine = 3,
     .menuRefusal = endRefusal,
     .usable = {.lowest = -1, .highest = 32767, .whole = true},
     .usableText = "a whole number from -1 to 32767",
     .mustLetRunEnd = true},
    {.menuLine = 11,
     .caption = "11 Test",
     .prompt = "Test ",
     .option = "test",
     .placeholder = "N",
     .name = "test",
     .meaning = "simulation test of the main menu",
     .menuMember = &RunParameters::menutest,
     .runMember = &RunParameters::test,
     .markedAgainst = &RunParameters::test,
     .commandField = &Command::Test,
     .commandLabel = "test ",
     .commandViewLine = 0,
     .runFromMenu = false,
     .menuRefusal = testRefusal,
     .usable = {.lowest = kFirstSimulationTest, .highest = kLastSimulationTest, .whole = true},
     .snapshot = {StoredForm::Integer16, "dbhead[3]"},
     // The snapshot holds the main-menu line of command execution here; the command's test
     // shows in the snapshot's bodies and masses, which are checked apart.
     .resumeMustMatch = false},
    {.menuLine = 12,
     .caption = "12 Sub Test",
     .prompt = "Sub Test ",
     .option = "subtest",
     .placeholder = "K",
     .name = "sub test",
     .meaning = "sub test (the suffix of the log, record, command and results files)",
     .standard = 0,
     .standardMember = &RunParameters::stdsubtest,
     .menuMember = &RunParameters::subtest,
     .markedAgainst = &RunParameters::stdsubtest,
     .menuRefusal = subtestRefusal,
     .usable = {.lowest = kFirstSubtest, .highest = kLastSubtest, .whole = true},
     .snapshot = {StoredForm::Integer16, "dbhead[4]"}},
    {.menuLine = 13,
     .caption = "13 # of print lines ",
     .prompt = "# of print lines ",
     .option = "print-lines",
     .placeholder = "N",
     .unit = "steps",
     .name = "number of print lines",
     .meaning = "steps written to the parameter document",
     .standard = 0,
     .standardMember = &RunParameters::stdprintlines,
     .menuMember = &RunParameters::printlines,
     .markedAgainst = &RunParameters::stdprintlines},
    {.menuLine = 14,
     .caption = "14 Planet # ",
     .prompt = "Planet 2 ",
     .option = "planet",
     .placeholder = "P",
     .name = "planet",
     .meaning = "planet of tests 1 and 2 (0 none, 1 Mercury ... 8 Neptunus, 10 the galaxy)",
     .standard = 0,
     .standardMember = &RunParameters::stdplanet,
     .menuMember = &RunParameters::menuplanet,
     .runMember = &RunParameters::star2,
     .markedAgainst = &RunParameters::stdplanet,
     .commandLabel = "star2 ",
     .commandViewLine = 10,
     .menuSetsRun = true,
     .shows = MenuShows::BodyName,
     .menuRefusal = planetRefusal,
     .usable = {.lowest = kFirstBody, .highest = kLastBody, .whole = true},
     .snapshot = {StoredForm::Integer16, "dbhead[0]"},
     .commandPlanet = true},
    // No line on the parameter menu, whose lines are fixed: the command line, sweeps and the
    // other front ends set it.
    {.option = "method",
     .placeholder = "euler|wh",
     .name = "method",
     .meaning = "integration method: euler, the first-order step of every earlier run (its "
                "results bit for bit; dt about 100 s for Mercury); wh, the kick-Kepler-kick "
                "step (48 or more steps per revolution of the innermost planet)",
     .standard = 0,
     .standardMember = &RunParameters::stdmethod,
     .menuMember = &RunParameters::menumethod,
     .runMember = &RunParameters::method,
     .markedAgainst = &RunParameters::stdmethod,
     .commandField = &Command::method,
     .usable = {.lowest = 0, .highest = 1, .whole = true},
     .usableText = "euler or wh",
     .choices = kMethodNames,
     .sideFile = true},
    // No line on the parameter menu either; kept in the side file like the method.
    {.option = "gr",
     .placeholder = "0|1",
     .name = "relativistic term",
     .meaning = "1 adds the first post-Newtonian (Schwarzschild, harmonic coordinates) term of "
                "body 0's field to every planet's motion about it, with the speed of light "
                "299792.458 km/s whatever c is; 0, Newtonian gravity only (every earlier run)",
     .standard = 0,
     .standardMember = &RunParameters::stdgr,
     .menuMember = &RunParameters::menugr,
     .runMember = &RunParameters::gr,
     .markedAgainst = &RunParameters::stdgr,
     .commandField = &Command::gr,
     .usable = {.lowest = 0, .highest = 1, .whole = true},
     .usableText = "0 or 1",
     .snapshot = {StoredForm::Double, "dbbuf[11]"},
     .sideFile = true},
};
#pragma GCC diagnostic pop

// Copies `from` into `to` for the rows chosen, every row that can be copied; a 16-bit member
// that cannot hold its value keeps it, and the first such error is raised at the end.
template <class Choose, class Read, class Write>
void copyRows(Choose choose, Read read, Write write) {
  // A raise inside `write` must not leave the loop, or the rows after the failing one would keep
  // the values of an earlier run. With the error held back, only the failing member stays as it
  // was.
  std::optional<RuntimeError> failed;
  for (const RunParameter& row : kRows) {
    if (!choose(row)) continue;
    try {
      write(row, read(row));
    } catch (const RuntimeError& error) {
      // Later failures are dropped, so the error the caller sees belongs to the first failing row
      // in table order.
      if (!failed) failed = error;
    }
  }
  if (failed) throw *failed;
}

// Written as "not above the limit" so that NaN and infinity count as not fitting, since a
// comparison with NaN is false. Tiny values that a 4-byte real would lose pass here; the time step
// guards against them with its own lowest value, FLT_MIN.
bool fitsSingle(double v) { return std::fabs(v) <= FLT_MAX; }

const char* fileName(bool record) {
  return record ? "the revolution records" : "the results snapshot";
}

// Why the field cannot hold the value, or "".
std::string unfit(const StoredField& field, double value, bool record) {
  // Fields of the other forms, such as the 8-byte reals of the snapshot, take the value as it is
  // and fall through to the empty answer.
  switch (field.form) {
    case StoredForm::Single:
      if (!fitsSingle(value))
        return std::string("too large for ") + fileName(record) +
               ", which store it as a 4-byte real (at most about 3.4E+38)";
      break;
    case StoredForm::Integer16:
      // A fraction does not fail here, because wholeNumber rounds it; only a value outside the
      // 16-bit range does. Whether the rounding matters is left to storageWarning.
      if (!wholeNumber(value))
        return std::string("outside -32768 to 32767, the 16-bit whole number ") + fileName(record) +
               " store it in";
      break;
    default: break;
  }
  return "";
}

}  // namespace

// A text member or an empty one reads as 0, so a caller that must tell a true 0 from "no number
// here" has to test the member first, as the copying functions do.
double ParameterMember::number(const RunParameters& p) const {
  if (real_) return p.*real_;
  if (whole_) return p.*whole_;
  return 0;
}

// For a 16-bit member CInt rounds, halves to even, and raises an error when the value is out of
// range. The raise comes before the assignment, so the member keeps its old value; copyRows relies
// on this. A text or empty member is left alone without an error.
void ParameterMember::setNumber(RunParameters& p, double value) const {
  if (real_) p.*real_ = value;
  if (whole_) p.*whole_ = CInt(value);
}

std::string ParameterMember::text(const RunParameters& p) const {
  if (text_) return p.*text_;
  return plain(number(p));
}

// Does nothing for a numeric member, so callers ask isText() first and send numbers through
// setNumber.
void ParameterMember::setText(RunParameters& p, const std::string& text) const {
  if (text_) p.*text_ = text;
}

// The span refers to the static table itself, so it stays valid for the whole run. The row order
// carries meaning: it decides which error copyRows reports and the order in which
// checkStoredCommand tests the values.
std::span<const RunParameter> runParameters() { return kRows; }

const RunParameter* parameterOfMenuLine(int line) {
  if (line <= 0) return nullptr;  // rows without a menu line have 0
  for (const RunParameter& row : kRows)
    if (row.menuLine == line) return &row;
  return nullptr;
}

// The directory row has no option, and its empty text would equal an empty argument; the test for
// a non-empty option keeps "" from finding that row.
const RunParameter* parameterOfOption(std::string_view option) {
  for (const RunParameter& row : kRows)
    if (*row.option && option == row.option) return &row;
  return nullptr;
}

// The directory and test rows have no numeric standard, so they give an empty text, which differs
// from the "0" of a row whose standard is 0.
std::string standardText(const RunParameter& row) {
  return row.standard ? valueText(row, *row.standard) : std::string();
}

// The position in `choices` is the stored value: method 1 gives "wh". A value that matches no
// position, such as 2 or 0.5, and rows without choices give the plain number, so a bad value can
// still be shown in an error message.
std::string valueText(const RunParameter& row, double value) {
  for (size_t k = 0; k < row.choices.size(); ++k)
    if (value == static_cast<double>(k)) return row.choices[k];
  return plain(value);
}

// Inverse of valueText for the named choices: "wh" gives 1. The match is exact, so "WH" gives
// nothing, as does any word for a row without choices.
std::optional<double> choiceValue(const RunParameter& row, std::string_view name) {
  for (size_t k = 0; k < row.choices.size(); ++k)
    if (name == row.choices[k]) return static_cast<double>(k);
  return std::nullopt;
}

// The last word is joined with " or " and the earlier ones with commas: two choices give "euler or
// wh", three would give "a, b or c". A row without choices gives an empty text.
std::string choiceWords(const RunParameter& row) {
  std::string words;
  for (size_t k = 0; k < row.choices.size(); ++k) {
    if (k > 0) words += k + 1 == row.choices.size() ? " or " : ", ";
    words += row.choices[k];
  }
  return words;
}

// The text test comes first because the directory has no numeric standard; its value is the
// argument. Rows without a standard member, such as the test, are passed over.
void setStandardValues(Program& p, const std::string& standardDirectory) {
  for (const RunParameter& row : kRows) {
    if (row.standardMember.isText())
      row.standardMember.setText(p, standardDirectory);
    else if (row.standardMember && row.standard)
      row.standardMember.setNumber(p, *row.standard);
  }
  // This second pass reads the standard members, so it must follow the first. Reading them back
  // instead of the table lets the directory and the numbers take the same route. The test row has
  // no standard member, so its menu value survives.
  for (const RunParameter& row : kRows) {
    if (!row.standardMember || !row.menuMember) continue;
    if (row.menuMember.isText())
      row.menuMember.setText(p, row.standardMember.text(p));
    else
      row.menuMember.setNumber(p, row.standardMember.number(p));
  }
}

std::string menuRefusal(const RunParameter& row, double value) {
  if (row.menuMember.isText()) return "";
  // NaN has to be stopped here because the row functions work by comparison: displayRefusal(NaN)
  // finds v > 0 false and would accept it.
  if (!std::isfinite(value)) return kNotFiniteRefusal;
  return row.menuRefusal ? row.menuRefusal(value) : std::string();
}

// The menu member is written first because it may raise an error on a value out of range; the
// command and the run value are then still untouched and agree with the old menu value.
void storeMenuValue(Program& p, const RunParameter& row, double value) {
  row.menuMember.setNumber(p, value);
  // Reading the member back gives the command the number the menu shows: with a 16-bit menu
  // member, an entry of 2.5 is held as 2 and the command also gets 2.
  const double stored = row.menuMember.number(p);  // rounded when the menu value is whole
  if (row.commandField) p.cmd.*row.commandField = stored;
  // Set on the planet row, which has no command field. Neither commandToRun nor checkStoredCommand
  // could find the planet in the command, so star2 must follow the menu at once.
  if (row.menuSetsRun) row.runMember.setNumber(p, value);
}

// Rows without a command field, among them the planet and the sub test, keep their menu values.
// After an error the other rows have still been copied.
void commandToMenu(Program& p) {
  copyRows([](const RunParameter& row) { return row.commandField && row.menuMember; },
           [&](const RunParameter& row) { return p.cmd.*row.commandField; },
           [&](const RunParameter& row, double v) { row.menuMember.setNumber(p, v); });
}

// Needs no copyRows: a command field is assigned directly, without the CInt that could raise an
// error.
void menuToCommand(Program& p) {
  for (const RunParameter& row : kRows)
    if (row.commandField && row.menuMember) p.cmd.*row.commandField = row.menuMember.number(p);
}

// INITIALISE calls this during command execution. The test is one of the rows copied, so `test`
// changes from the command-execution line to the command's own test, which is why INITIALISE puts
// it back on the way out, errors included.
void commandToRun(Program& p) {
  copyRows([](const RunParameter& row) { return row.commandField && row.runMember; },
           [&](const RunParameter& row) { return p.cmd.*row.commandField; },
           [&](const RunParameter& row, double v) { row.runMember.setNumber(p, v); });
}

void menuToRun(Program& p) {
  // The test row is left out through runFromMenu, since INITIALISE has already compared `test`
  // with the command-execution line and goes on to use it; copying menutest would replace the
  // chosen test. The sub test and the print lines have no run member.
  copyRows(
      [](const RunParameter& row) { return row.runFromMenu && row.menuMember && row.runMember; },
      [&](const RunParameter& row) { return row.menuMember.number(p); },
      [&](const RunParameter& row, double v) { row.runMember.setNumber(p, v); });
}

// The row's own wording wins. Otherwise a range is built for whole-number rows with two finite
// ends; the finite test also protects the casts to int, which are undefined for infinity. An empty
// result tells commandValueRefusal to fall back on the menu's message.
std::string usableWords(const RunParameter& row) {
  if (*row.usableText) return row.usableText;
  const UsableValues& u = row.usable;
  if (u.whole && std::isfinite(u.lowest) && std::isfinite(u.highest))
    return "a whole number from " +
           rangeText(static_cast<int>(u.lowest), static_cast<int>(u.highest));
  return "";
}

// The menu's refusal runs first, so NaN and infinity are gone before the comparisons below. With
// `stored` the value must also fit the snapshot: a display condition of 40000 steps is usable in
// itself but is refused then, because the snapshot keeps it in 16 bits.
std::string unusableReason(const RunParameter& row, double value, bool stored) {
  std::string why = menuRefusal(row, value);
  if (!why.empty()) return why;
  const UsableValues& u = row.usable;
  // The flags choose whether an end of the range belongs to it. An eccentricity of exactly -1 is
  // refused, as PAIRORBIT would divide by e + 1 = 0, and so is 1; a time step of exactly FLT_MIN
  // is accepted.
  const bool below = u.aboveLowest ? value <= u.lowest : value < u.lowest;
  const bool above = u.belowHighest ? value >= u.highest : value > u.highest;
  if (below || above || (u.whole && value != std::floor(value)))
    return "the " + std::string(row.name) + " must be " + usableWords(row);
  // A record field that cannot hold the value only warns (storageWarning): the run uses the
  // value as given. The 4-byte reals of the records are refused: the records would hold the
  // previous record's value instead.
  if (row.record.form == StoredForm::Single) {
    // Reached only for values already inside the usable range, so it catches finite numbers too
    // large for a 4-byte real, for example a drift direction of 1E+39.
    why = unfit(row.record, value, true);
    if (!why.empty()) return why;
  }
  if (stored) {
    why = unfit(row.snapshot, value, false);
    if (!why.empty()) return why;
  }
  return "";
}

namespace {

// Why the command's value of `row` cannot be run, or "".
std::string commandValueRefusal(const RunParameter& row, double value, double test) {
  // Tested before the exceptions below, so no test number lets a non-finite value through, even
  // for a parameter that test does not use.
  if (!std::isfinite(value)) return "it is not a finite number";
  const bool planet = row.commandPlanet;
  // Outside tests 1 and 2 no body is chosen by the planet number, so it has only to fit the 16-bit
  // field of the snapshot.
  if (planet && test != 1 && test != 2) return unfit(row.snapshot, value, false);
  const bool synthetic = test >= 3 && test <= 7;  // the tests with the synthetic outer orbit
  // INITIALISE sets the eccentricity to 0 in tests 1 and 2 and hands the stored one to PAIRORBIT
  // in tests 3 to 7, so other tests accept any finite value.
  if (row.syntheticOrbitOnly && !synthetic) return "";
  // The menu's refusals speak to someone typing; the usable values say the same of a file.
  if (row.menuRefusal && !row.menuRefusal(value).empty() && !usableWords(row).empty())
    return "the " + std::string(row.name) + " must be " + usableWords(row);
  std::string why = unusableReason(row, value, true);
  // Test 1 places the planet beside the Sun, so 0 is refused. Test 2 places it in slot 2 beside
  // bodies 0 and 1, so 1 is refused as well: it would be the same planet twice.
  if (why.empty() && planet && value < test)
    why = "test " + plain(test) + " needs a planet from " + plain(test) + " to " + plain(kLastBody);
  return why;
}

}  // namespace

// Works on p.cmd and p.star2 as they stand, so both must be filled before the call. It changes
// nothing and raises an error for the first value that cannot be run.
void checkStoredCommand(const Program& p) {
  const double test = p.cmd.Test;
  // The test first, since what the other values must be depends on it; then the table's order.
  std::vector<const RunParameter*> order;
  // The test is found by its command field, not by its place in the table, so rows can be moved
  // without upsetting this order.
  for (const RunParameter& row : kRows)
    if (row.commandField == &Command::Test) order.push_back(&row);
  for (const RunParameter& row : kRows)
    if ((row.commandField && row.commandField != &Command::Test) || row.commandPlanet)
      order.push_back(&row);
  for (const RunParameter* row : order) {
    // The planet row has no command field, so its value comes from star2.
    const double value = row->commandField ? p.cmd.*row->commandField : p.star2;
    const std::string why = commandValueRefusal(*row, value, test);
    if (why.empty()) continue;
    // A display or save condition that rounds to 0 is the division by zero the run would meet.
    raiseError(row->divisor && roundsToZeroDivisor(value) ? errDivisionByZero : errInvalidArgument,
               "the command file " + trimmedPath(p.cmpath) + " of sub test " + plain(p.subtest) +
                   " holds the " + row->name + " " + valueText(*row, value) +
                   (*row->unit ? " " : "") + row->unit + ", which no run can use: " + why +
                   "; nothing was run: correct the command or create it again");
  }
}

// Looks at the menu values, before menuToRun has copied them, and only at the time step and the
// end condition. An end condition of -2 is refused, while -1 passes although it runs until
// stopped; a time step of 1E-40 is refused as below FLT_MIN.
void checkMenuRun(const Program& p) {
  for (const RunParameter& row : kRows) {
    if (!row.mustLetRunEnd) continue;
    const double value = row.menuMember.number(p);
    // A time step of 0 ends the run at once on the division by zero it meets (error 11).
    if (value == 0 && row.zeroLeftToRun) continue;
    // `stored` is false, so a value is not refused here merely because the snapshot could not hold
    // it.
    const std::string why =
        std::isfinite(value) ? unusableReason(row, value, false) : "it is not a finite number";
    if (why.empty()) continue;
    raiseError(errInvalidArgument, "the " + std::string(row.name) + " " + plain(value) +
                                       (*row.unit ? " " : "") + row.unit +
                                       " of parameter menu line " + std::to_string(row.menuLine) +
                                       " would never let the run end: " + why +
                                       "; nothing was run: enter a usable value on that line");
  }
}

// Only the drift speed has a 16-bit record field, so other rows return at once. A warning does not
// stop the run, which uses the value as given.
std::string storageWarning(const RunParameter& row, double value) {
  if (row.record.form != StoredForm::Integer16) return "";
  const std::optional<Integer> held = wholeNumber(value);
  if (!held)
    return "the revolution records store the " + std::string(row.name) +
           " as a 16-bit whole number (-32768 to 32767 " + row.unit + "); " + plain(value) +
           " does not fit, so they hold no value of it (they keep the previous record's, at first "
           "0)";
  // Reached when the value fits after rounding: 2.6 km/s gives a warning that the records hold 3,
  // while 2 equals its rounded form and gives none.
  if (*held != value)
    return "the revolution records store the " + std::string(row.name) + " as a whole number of " +
           row.unit + "; they hold " + plain(*held) + " for " + plain(value);
  return "";
}

}  // namespace travek5
