// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, standard parameter values and the file names built from them.
#include <string>

#include "platform/controls.h"
#include "setup/parameters.h"
#include "setup/setup.h"

namespace travek5 {

namespace {

const char* const kDefaultDirectory = "C:\\NOW-NEW\\";

// The four base names follow the program name; their final "1" is the place of the suffix.
void setBaseNames(Program& p) {
  p.cmname = p.progname + ".CM1";
  p.ouname = p.progname + ".OU1";
  p.docname = p.progname + ".DOC";
  p.dbname = p.progname + ".DB1";
}

// Writes `text` over `buffer` from the 1-based position `position` on. A buffer that is too
// short grows: a long directory gives a longer path instead of a cut one.
void overwrite(std::string& buffer, size_t position, const std::string& text) {
  if (position < 1) return;
  const size_t start = position - 1;
  if (buffer.size() < start + text.size()) buffer.resize(start + text.size(), ' ');
  buffer.replace(start, text.size(), text);
}

// A suffix code that cannot stand in a file name (a control character, NUL, a code outside
// one byte, or the path separator) leaves the placeholder "1" in place.
bool usableSuffix(int code) { return code >= 32 && code <= 255 && code != '/'; }

std::string suffixText(int code) {
  return usableSuffix(code) ? std::string(1, static_cast<char>(static_cast<unsigned char>(code)))
                            : std::string("1");
}

// Blank-padded path: the directory, then the base name with its last character (the
// placeholder) replaced by the suffix when there is one, padded to `length` characters.
std::string paddedPath(const std::string& dirname, const std::string& base,
                       const std::string& suffix, size_t length) {
  std::string path(length, ' ');
  overwrite(path, 1, dirname);
  overwrite(path, dirname.size() + 1, base);
  if (!suffix.empty()) overwrite(path, dirname.size() + base.size(), suffix);
  return path;
}

}  // namespace

void STARTUP(Program& p) {
  p.title = "Travek5 Demonstration";
  if (p.FormControl.CommandDB.caption() == "DataBase 0") {
    p.FormControl.TDB.setText("Ephem7DB");
    p.progname = "TRAVEK5X";
    p.FormControl.Tprogname.setText(p.progname);
    p.ephemname = "EPHEM7.DB";
  } else {
    p.FormControl.TDB.setText("Ephem1DB");
    p.progname = "TRAVEK5Y";
    p.FormControl.Tprogname.setText(p.progname);
    p.ephemname = "EPHEM1.DB";
  }
  setBaseNames(p);
  p.star2 = 0;
  p.choiceseven = 7;
  p.choicefigures = 8;
  p.choicecreate = 9;
  p.choiceview = 10;
  p.choiceexec = 11;
  p.choiceresults = 12;
  SETSTANDARD(p);
}

void SETSTANDARD(Program& p) {
  // The standard and menu values of every run parameter, from the parameter table.
  setStandardValues(
      p, p.standardDirectory.empty() ? std::string(kDefaultDirectory) : p.standardDirectory);

  p.planetname[0] = "        ";
  p.planetname[1] = " Mercury";
  p.planetname[2] = " Venus";
  p.planetname[3] = " Earth";
  p.planetname[4] = " Mars";
  p.planetname[5] = " Jupiter";
  p.planetname[6] = " Saturnus";
  p.planetname[7] = " Uranus";
  p.planetname[8] = " Neptunus";
  p.planetname[10] = " Galaxy";  // entry 9 is never named

  FILENAMES(p);
}

int commandSuffixCode(int subtest) {
  if (subtest <= 9) return 48 + subtest;
  if (subtest <= 20) return 55 + subtest;
  return 28 + subtest;  // 21 to 35 give "1" to "9", ":" ...; above 35 the same rule goes on
}

int logSuffixCode(int subtest) {
  if (subtest <= 9) return 48 + subtest;
  return 55 + subtest;
}

void FILENAMES(Program& p) {
  const std::string command = suffixText(commandSuffixCode(p.subtest));
  const std::string log = suffixText(logSuffixCode(p.subtest));
  p.cmpath = paddedPath(p.dirname, p.cmname, command, 24);
  p.cxpath = p.dirname + p.progname + ".CX" + command;
  p.oupath = paddedPath(p.dirname, p.ouname, command, 25);
  p.docpath = paddedPath(p.dirname, p.docname, "", 25);
  p.dbpath = paddedPath(p.dirname, p.dbname, log, 25);
  p.txpath = p.dirname + p.progname + ".TX" + log;
  p.ephempath = p.dirname + p.ephemname;
  // The lock covers every file of the sub test; sub tests whose command files share a suffix
  // share their command and record files, and so their lock.
  p.lockpath = p.dirname + p.progname + ".LK" + command;
  p.doclockpath = p.dirname + p.progname + ".LKDOC";
}

void TprognameChange(Program& p) {
  p.progname = p.FormControl.Tprogname.text();
  setBaseNames(p);
}

}  // namespace travek5
