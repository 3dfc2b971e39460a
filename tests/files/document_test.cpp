// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter document: header, four-line groups, when it is closed, creation failures.
#include <sstream>

#include "files/files.h"
#include "files/files_support.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

// Splits the text at each CR LF and drops the terminators. Text after the last CR LF is not
// returned as a line, but it leaves start short of the size, so the check below fails. Empty text
// gives no lines and passes.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

void placeSunAndBody(Program& p) {
  p.test = 2;
  p.v = 0;
  p.phi = 0;
  p.tdelta = 100;
  p.dt = 100;
  p.xt0[0] = 0;
  p.yt0[0] = 0;
  p.zt0[0] = 0;
  p.xt0[1] = 3;
  p.yt0[1] = 4;
  p.zt0[1] = 12;
  p.hoek23[0] = 0.5;
  p.dxr(0, 1) = 3;
  p.dyr(0, 1) = 4;
  p.dxr(1, 0) = -3;
  p.dyr(1, 0) = -4;
  // The expected velocities add the acceleration sum times the step of 100: 0.25 + 1e-6 * 100 =
  // 0.2501 and 0.5 - 2e-6 * 100 = 0.4998. Body 1 has zero sums, so its 10 and -20 appear
  // unchanged.
  p.asumx[0] = 1e-6;
  p.asumy[0] = -2e-6;
  p.vx[0] = 0.25;
  p.vy[0] = 0.5;
  p.asumx[1] = 0;
  p.asumy[1] = 0;
  p.vx[1] = 10;
  p.vy[1] = -20;
}

TEST(Document, ThreeGroupsGiveThirteenLinesAndCloseTheDocument) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  placeSunAndBody(p);
  p.printlines = 3;
  p.printcount = 0;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(p.printcount < p.printlines);
    WRITEDOC(p);
    EXPECT_EQ(p.fileerr, 0);
    EXPECT_EQ(p.printcount, k + 1);
  }
  EXPECT_FALSE(p.files.isOpen(2));
  const std::vector<std::string> lines = linesOf(readText(trimmed(p.docpath)));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], R"("test ",2,"v ",0,"phi ",0,"tdelta ",100)");
  EXPECT_EQ(lines[1], R"(0,"  ",13,0.5)");  // d = |(3, 4, 12)| = 13
  EXPECT_EQ(lines[2], R"(0,"  ",0,"  ",3,"  ",4)");
  EXPECT_EQ(lines[3], R"(3,"  ",4,"  ",-3,"  ",-4)");
  EXPECT_EQ(lines[4], R"(0.2501,"  ",0.4998,"  ",10,"  ",-20)");
  EXPECT_EQ(lines[5], R"(1,"  ",13,0.5)");
  EXPECT_EQ(lines[9], R"(2,"  ",13,0.5)");
}

// The count goes 1, 2, 3 and passes 2.5 without ever equalling it, so the third group is written
// and file 2 stays open until closeAll.
TEST(Document, FractionalCountKeepsTheDocumentOpen) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  placeSunAndBody(p);
  p.printlines = 2.5;
  p.printcount = 0;
  while (p.printcount < p.printlines) WRITEDOC(p);
  EXPECT_EQ(p.printcount, 3);
  EXPECT_TRUE(p.files.isOpen(2));
  p.files.closeAll();
  EXPECT_EQ(linesOf(readText(trimmed(p.docpath))).size(), 13u);
}

// The first run leaves nine lines. Setting printcount back to 0 starts a new document, so one
// group gives five lines and a header with the new test number.
TEST(Document, SecondRunReplacesTheDocument) {
  TempFolder dir;
  TestProgram t(dir.dir());
  Program& p = t.p;
  placeSunAndBody(p);
  p.printlines = 2;
  p.printcount = 0;
  while (p.printcount < p.printlines) WRITEDOC(p);
  p.printlines = 1;
  p.printcount = 0;
  p.test = 5;
  WRITEDOC(p);
  const std::vector<std::string> lines = linesOf(readText(trimmed(p.docpath)));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], R"("test ",5,"v ",0,"phi ",0,"tdelta ",100)");
}

TEST(Document, DocumentThatCannotBeCreatedIsTriedAgain) {
  TempFolder dir;
  TestProgram t(dir.dir() + "missing/");
  Program& p = t.p;
  placeSunAndBody(p);
  p.printlines = 3;
  p.printcount = 0;
  WRITEDOC(p);
  EXPECT_EQ(p.fileerr, 76);
  // The count must stay at 0 after the failure, as the next call then creates the document instead
  // of appending a group.
  EXPECT_EQ(p.printcount, 0);
  fs::create_directory(dir.path() / "missing");
  WRITEDOC(p);  // the paths are rebuilt and the document created
  EXPECT_EQ(p.fileerr, 0);
  EXPECT_EQ(p.printcount, 1);
}

}  // namespace
}  // namespace travek5
