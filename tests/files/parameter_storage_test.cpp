// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter table's record and snapshot columns against the files: every parameter the
// table says a file stores comes back from it, and no other.
#include <algorithm>

#include "files/files.h"
#include "files/files_support.h"
#include "setup/parameters.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// The member whose value a file stores: the run value, or the menu value of a parameter that
// runs use directly (the sub test).
const ParameterMember& storedMember(const RunParameter& row) {
  return row.runMember ? row.runMember : row.menuMember;
}

constexpr double kStoredValue = 7;  // fits every field form; a usable test, sub test and planet

// The value a row's member is given: kStoredValue, or the row's highest usable value when that
// is lower (the relativistic term is 0 or 1, and a snapshot holding another is damaged).
double storedValue(const RunParameter& row) { return std::min(kStoredValue, row.usable.highest); }

// Sets every number parameter's stored member to its stored value, or to 0.
void setAll(Program& p, bool zero = false) {
  for (const RunParameter& row : runParameters())
    if (!row.menuMember.isText()) storedMember(row).setNumber(p, zero ? 0 : storedValue(row));
}

TEST(ParameterStorage, RecordsStoreExactlyTheParametersOfTheirColumn) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  setAll(p);
  p.recno = 0;
  p.dbsave = 0;
  p.pl = 1;
  WRITEOU(p);
  ASSERT_EQ(p.fileerr, 0);
  p.files.closeAll();

  setAll(p, true);
  p.recno = 0;
  READOU(p);
  ASSERT_EQ(p.fileerr, 0);
  p.files.closeAll();
  for (const RunParameter& row : runParameters()) {
    if (row.menuMember.isText()) continue;
    const bool stored = row.record.form != StoredForm::None;
    EXPECT_EQ(storedMember(row).number(p), stored ? storedValue(row) : 0) << row.caption;
  }
}

TEST(ParameterStorage, SnapshotsStoreExactlyTheParametersOfTheirColumn) {
  TempFolder dir;
  TestProgram writer(dir.dir(), 7);
  Program& w = writer.p;
  setAll(w);
  w.nstars = 2;    // the Sun and one planet,
  w.x[2] = 5.8e7;  // the outermost one away from the Sun (the plot frame follows it)
  w.tcnt = 1;      // a snapshot follows a step
  WRITEDB(w);
  ASSERT_EQ(w.fileerr, 0);

  TestProgram reader(dir.dir(), 7);
  Program& p = reader.p;
  setAll(p, true);  // the file names stay those of sub test 7
  p.dbload = 1;
  READDB(p);
  ASSERT_EQ(p.fileerr, 0);
  ASSERT_FALSE(p.dbdamaged);
  for (const RunParameter& row : runParameters()) {
    if (row.menuMember.isText()) continue;
    const bool stored = row.snapshot.form != StoredForm::None;
    EXPECT_EQ(storedMember(row).number(p), stored ? storedValue(row) : 0) << row.caption;
  }
}

}  // namespace
}  // namespace travek5
