// SPDX-License-Identifier: GPL-3.0-or-later
// The command's side file: the values of the run parameters that the command file has no field
// for (the rows marked sideFile in setup/parameters.cpp), one written line each,
//
//   "method","wh"
//   "gr","1"
//
// the option's name and the value (a choice's name, else a number). Only values other than
// their standard are written, and a command whose side values all have their standard has no
// side file, so every command written before these parameters existed keeps its meaning, and
// so does every command whose new values are standard. A name or value this program does not
// know makes the command unreadable (error 13): a run must not go on without a value its
// command asks for.
//
// READCOM reads it whatever happened to the command file's items, so a command never keeps the
// side values of the one read before it. The side file is written before the command file (each
// replaced whole), so a command file on the disk never meets the side file of a later command that
// failed to be written.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/files.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/textio.h"
#include "setup/parameters.h"

namespace travek5 {
namespace {

constexpr int kSlot = 1;

bool hasSideValue(const Program& p) {
  for (const RunParameter& row : runParameters())
    if (row.sideFile && row.standard && p.cmd.*row.commandField != *row.standard) return true;
  return false;
}

// The value of `text` for the row, or nothing (also for a number the row cannot use, such as a
// relativistic term of 0.5).
std::optional<double> sideValue(const RunParameter& row, const std::string& text) {
  if (!row.choices.empty()) return choiceValue(row, text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0) return std::nullopt;
  if (!unusableReason(row, v, false).empty()) return std::nullopt;
  return v;
}

}  // namespace

void writeCommandSide(Program& p) {
  p.fileerr = 0;
  if (!hasSideValue(p)) {
    // None: an older side file goes, so the command reads with the standard values.
    if (std::remove(p.cxpath.c_str()) != 0 && errno != ENOENT)
      p.fileerr = errno == EACCES || errno == EPERM ? errPermissionDenied : errPathFileAccess;
    return;
  }
  fileStep(p.fileerr, [&] { p.files.openReplacement(kSlot, p.cxpath, FileMode::Output); });
  if (p.fileerr > 0) return;
  for (const RunParameter& row : runParameters()) {
    if (!row.sideFile || !row.standard || p.cmd.*row.commandField == *row.standard) continue;
    const std::string value = valueText(row, p.cmd.*row.commandField);
    fileStep(p.fileerr,
             [&] { p.files.writeLine(kSlot, WrittenLine().text(row.option).text(value).str()); });
  }
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { p.files.commit(kSlot); });
  p.files.close(kSlot);  // after a failure: the fresh file goes, the old one stays
}

void readCommandSide(Program& p) {
  for (const RunParameter& row : runParameters())
    if (row.sideFile && row.standard) p.cmd.*row.commandField = *row.standard;
  struct stat st;
  if (::stat(p.cxpath.c_str(), &st) != 0 && errno == ENOENT) return;  // every value standard
  // Its own error, so that one of the command file before it stays as it is.
  int16_t err = 0;
  fileStep(err, [&] { p.files.openInput(kSlot, p.cxpath); });
  if (err > 0) {
    p.fileerr = err;
    return;
  }
  fileStep(err, [&] {
    while (!p.files.eof(kSlot)) {
      const std::string name = p.files.readItem(kSlot);
      if (p.files.eof(kSlot) && name.empty()) break;
      const std::string text = p.files.readItem(kSlot);
      const RunParameter* row = parameterOfOption(name);
      if (!row || !row->sideFile) raiseError(errTypeMismatch);
      const std::optional<double> value = sideValue(*row, text);
      if (!value) raiseError(errTypeMismatch);
      p.cmd.*row->commandField = *value;
    }
  });
  p.files.close(kSlot);
  if (err > 0) p.fileerr = err;
}

}  // namespace travek5
