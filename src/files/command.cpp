// SPDX-License-Identifier: GPL-3.0-or-later
// The command file: one stored command as four lines of comma-separated numbers.
//
//   subtest,cmdtag
//   phi,v,end,tdelta,c
//   dispcond,Test,ec,save,spec
//   star2
//
// A command is rewritten as a whole: the four lines go to a fresh file beside the old one,
// which replaces it only once complete on the disk, so a failed write leaves the old command.
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/textio.h"
#include "setup/parameters.h"

namespace travek5 {
namespace {

constexpr int kSlot = 1;

}  // namespace

void WRITECOM(Program& p) {
  writeCommandSide(p);
  if (p.fileerr > 0) return;  // the old command and its side file stay
  fileStep(p.fileerr, [&] { p.files.openReplacement(kSlot, p.cmpath, FileMode::Output); });
  if (p.fileerr > 0) return;

  fileStep(p.fileerr, [&] {
    p.files.writeLine(kSlot, WrittenLine().number(p.subtest).number(p.cmdtag).str());
  });
  if (p.fileerr > 0) {
    p.files.close(kSlot);  // the fresh file goes; the old command stays
    return;
  }

  const Command& cmd = p.cmd;
  fileStep(p.fileerr, [&] {
    p.files.writeLine(kSlot, WrittenLine()
                                 .number(cmd.phi)
                                 .number(cmd.v)
                                 .number(cmd.end)
                                 .number(cmd.tdelta)
                                 .number(cmd.c)
                                 .str());
  });
  fileStep(p.fileerr, [&] {
    p.files.writeLine(kSlot, WrittenLine()
                                 .number(cmd.dispcond)
                                 .number(cmd.Test)
                                 .number(cmd.ec)
                                 .number(cmd.save)
                                 .number(cmd.spec)
                                 .str());
  });
  fileStep(p.fileerr, [&] { p.files.writeLine(kSlot, WrittenLine().number(p.star2).str()); });
  if (p.fileerr == 0) fileStep(p.fileerr, [&] { p.files.commit(kSlot); });
  p.files.close(kSlot);  // after a failure: the fresh file goes, the old command stays
  fileStep(p.fileerr, [&] { p.files.closeAll(); });
}

void READCOM(Program& p) {
  p.fileerr = 0;
  p.cmdselected = p.subtest;
  p.cmdowner = -1;
  fileStep(p.fileerr, [&] { p.files.openInput(kSlot, p.cmpath); });
  if (p.fileerr > 0) return;

  fileStep(p.fileerr, [&] {
    p.subtest = p.files.readInteger(kSlot);
    p.cmdowner = p.subtest;
  });
  fileStep(p.fileerr, [&] { p.cmdtag = p.files.readInteger(kSlot); });
  if (p.fileerr > 0) return;  // the file stays open until the next close-all

  // An item that is missing (62) or not a number (13) keeps the field's previous value; the
  // items after it are still read.
  Command& cmd = p.cmd;
  double* const fields[] = {&cmd.phi,  &cmd.v,  &cmd.end,  &cmd.tdelta, &cmd.c,  &cmd.dispcond,
                            &cmd.Test, &cmd.ec, &cmd.save, &cmd.spec,   &p.star2};
  for (double* field : fields) fileStep(p.fileerr, [&] { *field = p.files.readNumber(kSlot); });
  fileStep(p.fileerr, [&] { p.files.closeAll(); });
  readCommandSide(p);

  // The command's fields into the menu values. A test number beyond the 16-bit range leaves
  // menutest as it was (error 6).
  fileStep(p.fileerr, [&] { commandToMenu(p); });
}

}  // namespace travek5

namespace travek5 {

int commandFileOwner(const Program& p) {
  std::ifstream in(trimmedPath(p.cmpath), std::ios::binary);
  std::string first;
  if (!in || !std::getline(in, first, ',') || !startsWithNumber(first)) return -1;
  const std::optional<Integer> owner = wholeNumberOf(first);
  return owner ? *owner : -1;
}

bool recordFileHoldsRecords(const Program& p) {
  std::error_code error;
  const auto size = std::filesystem::file_size(trimmedPath(p.oupath), error);
  return !error && size >= static_cast<uintmax_t>(kRecordBytes);
}

std::string sharedFilesRefusal(const Program& p) {
  const int owner = commandFileOwner(p);
  if (owner < 0 || owner == p.subtest || !recordFileHoldsRecords(p)) return "";
  return "sub test " + plain(p.subtest) + " shares its command file " + trimmedPath(p.cmpath) +
         " and its record file " + trimmedPath(p.oupath) + " with sub test " + plain(owner) +
         ", whose records the record file holds; nothing was written: go on with sub test " +
         plain(owner) + ", or move both files away first";
}

}  // namespace travek5
