// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit.h"
#include "setup/setup.h"

namespace travek5 {
namespace {

// A started Program with the program name box connected as in the running application. The handler
// captures this, so a Started object must stay where it was built.
struct Started {
  ScriptedToolkit tk;
  Program p{tk};
  Started() {
    // Connected before STARTUP, so that the name STARTUP puts into the box can already reach the
    // handler that derives the base file names.
    p.FormControl.Tprogname.onChange = [this] { TprognameChange(p); };
    STARTUP(p);
  }
};

TEST(Startup, SetsNamesChoicesAndStandardValues) {
  Started s;
  Program& p = s.p;
  EXPECT_EQ(p.title, "Travek5 Demonstration");
  EXPECT_EQ(p.FormControl.TDB.text(), "Ephem7DB");
  EXPECT_EQ(p.progname, "TRAVEK5X");
  EXPECT_EQ(p.FormControl.Tprogname.text(), "TRAVEK5X");
  EXPECT_EQ(p.ephemname, "EPHEM7.DB");
  // The 1 at the end of the base names is a placeholder. FILENAMES puts the sub-test's own
  // character in its place when it builds the paths.
  EXPECT_EQ(p.cmname, "TRAVEK5X.CM1");
  EXPECT_EQ(p.ouname, "TRAVEK5X.OU1");
  EXPECT_EQ(p.docname, "TRAVEK5X.DOC");
  EXPECT_EQ(p.dbname, "TRAVEK5X.DB1");
  EXPECT_EQ(p.star2, 0);
  EXPECT_EQ(p.choiceseven, 7);
  EXPECT_EQ(p.choicefigures, 8);
  EXPECT_EQ(p.choicecreate, 9);
  EXPECT_EQ(p.choiceview, 10);
  EXPECT_EQ(p.choiceexec, 11);
  EXPECT_EQ(p.choiceresults, 12);

  EXPECT_EQ(p.stdtdelta, 100);
  EXPECT_EQ(p.stddirname, "C:\\NOW-NEW\\");
  EXPECT_EQ(p.stdc, 300000);
  EXPECT_EQ(p.stdec, 0.2056317524914);
  EXPECT_EQ(p.stdphi, 0);
  EXPECT_EQ(p.stdv, 0);
  EXPECT_EQ(p.stddispcond, 1000);
  EXPECT_EQ(p.stdsavecond, 0);
  EXPECT_EQ(p.stdend, -1);
  EXPECT_EQ(p.stdsubtest, 0);
  EXPECT_EQ(p.stdprintlines, 0);
  EXPECT_EQ(p.stdplanet, 0);

  // The menu values start as copies of the standard values checked above; subtest, printlines and
  // dirname have no separate menu copy here.
  EXPECT_EQ(p.menutdelta, 100);
  EXPECT_EQ(p.dirname, "C:\\NOW-NEW\\");
  EXPECT_EQ(p.menuc, 300000);
  EXPECT_EQ(p.menuec, 0.2056317524914);
  EXPECT_EQ(p.menuphi, 0);
  EXPECT_EQ(p.menuv, 0);
  EXPECT_EQ(p.menudispcond, 1000);
  EXPECT_EQ(p.menusavecond, 0);
  EXPECT_EQ(p.menuend, -1);
  EXPECT_EQ(p.subtest, 0);
  EXPECT_EQ(p.printlines, 0);
  EXPECT_EQ(p.menuplanet, 0);

  // The leading blank belongs to each name. Slot 0 holds eight blanks and slot 9 is empty, while
  // slot 10 is filled.
  const char* names[11] = {"        ",  " Mercury", " Venus",    " Earth", " Mars",  " Jupiter",
                           " Saturnus", " Uranus",  " Neptunus", "",       " Galaxy"};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(p.planetname[k], names[k]) << k;
}

TEST(Startup, UsesThePerUserFolderAsStandardDirectoryWhenGiven) {
  ScriptedToolkit tk;
  Program p(tk);
  // Must be set before STARTUP, which copies it to stddirname and dirname and builds the paths
  // from it.
  p.standardDirectory = "/home/user/.local/share/travek5/";
  STARTUP(p);
  EXPECT_EQ(p.stddirname, "/home/user/.local/share/travek5/");
  EXPECT_EQ(p.dirname, p.stddirname);
  EXPECT_EQ(p.ephempath, "/home/user/.local/share/travek5/EPHEM7.DB");
}

TEST(Startup, LeavesTestAndMenuTestAlone) {
  ScriptedToolkit tk;
  Program p(tk);
  // Values unlike the defaults, so that a reset would be noticed. Of the three, only star2 goes
  // back to 0.
  p.test = 3;
  p.menutest = 5;
  p.star2 = 4;
  STARTUP(p);
  EXPECT_EQ(p.test, 3);
  EXPECT_EQ(p.menutest, 5);
  EXPECT_EQ(p.star2, 0);
}

TEST(Startup, DatabaseCaptionSelectsTheSecondSetAndBack) {
  Started s;
  Program& p = s.p;
  // A changed menu value shows that switching the set also restores the standards: menuc is back
  // at 300000 below.
  p.menuc = 5;
  p.FormControl.CommandDB.setCaption("Database 1");
  STARTUP(p);
  EXPECT_EQ(p.FormControl.TDB.text(), "Ephem1DB");
  EXPECT_EQ(p.progname, "TRAVEK5Y");
  EXPECT_EQ(p.FormControl.Tprogname.text(), "TRAVEK5Y");
  EXPECT_EQ(p.ephemname, "EPHEM1.DB");
  // The directory has 11 characters and the name 12, so one blank fills the path up to its 24
  // characters.
  EXPECT_EQ(p.cmpath, "C:\\NOW-NEW\\TRAVEK5Y.CM0 ");
  EXPECT_EQ(p.ephempath, "C:\\NOW-NEW\\EPHEM1.DB");
  EXPECT_EQ(p.menuc, 300000);
  p.FormControl.CommandDB.setCaption("DataBase 0");
  STARTUP(p);
  EXPECT_EQ(p.progname, "TRAVEK5X");
  EXPECT_EQ(p.FormControl.TDB.text(), "Ephem7DB");
  EXPECT_EQ(p.ephempath, "C:\\NOW-NEW\\EPHEM7.DB");
}

TEST(SetStandard, RestoresMenuValuesButNotStar2OrRunValues) {
  Started s;
  Program& p = s.p;
  p.menuc = 1;
  p.menuplanet = 3;
  // star2 and c belong to the run and must survive, while the menu values, subtest and dirname
  // return to their standards.
  p.star2 = 3;
  p.c = 7;
  p.subtest = 5;
  p.dirname = "X/";
  SETSTANDARD(p);
  EXPECT_EQ(p.menuc, 300000);
  EXPECT_EQ(p.menuplanet, 0);
  EXPECT_EQ(p.star2, 3);
  EXPECT_EQ(p.c, 7);
  EXPECT_EQ(p.subtest, 0);
  // The path shows the standard directory and sub-test 0 again, so SETSTANDARD rebuilds the paths
  // and does not only reset the values.
  EXPECT_EQ(p.cmpath, "C:\\NOW-NEW\\TRAVEK5X.CM0 ");
}

TEST(ProgramNameBox, ChangeSetsBaseNamesButNotPaths) {
  Started s;
  Program& p = s.p;
  p.FormControl.Tprogname.setText("ABC");
  EXPECT_EQ(p.progname, "ABC");
  EXPECT_EQ(p.cmname, "ABC.CM1");
  EXPECT_EQ(p.ouname, "ABC.OU1");
  EXPECT_EQ(p.docname, "ABC.DOC");
  EXPECT_EQ(p.dbname, "ABC.DB1");
  // Typing a name changes the base names only. The paths keep the old name until FILENAMES runs.
  EXPECT_EQ(p.cmpath, "C:\\NOW-NEW\\TRAVEK5X.CM0 ");
  FILENAMES(p);
  // A shorter name gets more blanks: 11 + 7 characters plus 6 blanks make 24. The TX path on the
  // next line is never padded.
  EXPECT_EQ(p.cmpath, "C:\\NOW-NEW\\ABC.CM0" + std::string(6, ' '));
  EXPECT_EQ(p.txpath, "C:\\NOW-NEW\\ABC.TX0");
}

TEST(SuffixCodes, FollowTheSubTestRanges) {
  // Up to 9 both codes are 48 + subtest, which gives the digits, and from 10 to 20 both are 55 +
  // subtest, which gives A to K. Above 20 the log code goes on with 55 + subtest, while the
  // command code changes to 28 + subtest and starts again at '1'. Sub-test 23 therefore gives 51,
  // '3', and 78, 'N'.
  const struct {
    int subtest, command, log;
  } cases[] = {
      {0, '0', '0'},  {9, '9', '9'},  {10, 'A', 'A'},  {20, 'K', 'K'},  {21, '1', 'L'},
      {23, '3', 'N'}, {29, '9', 'T'}, {30, ':', 'U'},  {35, '?', 'Z'},  {36, 64, 91},
      {-1, 47, 47},   {-3, 45, 45},   {-60, -12, -12}, {300, 328, 355},
  };
  // The codes are compared as plain numbers, since the functions also return values no character
  // can hold, such as -12 or 355. Rejecting those is left to FILENAMES.
  for (const auto& c : cases) {
    EXPECT_EQ(commandSuffixCode(c.subtest), c.command) << c.subtest;
    EXPECT_EQ(logSuffixCode(c.subtest), c.log) << c.subtest;
  }
}

TEST(FileNames, PathsForSubTestsAndDirectories) {
  // The CM and OU paths take the command code, DB and TX the log code, and DOC has no suffix. CM
  // is padded to 24 characters, OU, DOC and DB to 25, and TX not at all. Sub-test 23 shows the
  // split: CM3 and OU3, but DBN and TXN.
  const struct {
    std::string dirname;
    int subtest;
    std::string cm, ou, doc, db, tx;
  } cases[] = {
      {"C:\\NOW-NEW\\", 0, "C:\\NOW-NEW\\TRAVEK5X.CM0 ", "C:\\NOW-NEW\\TRAVEK5X.OU0  ",
       "C:\\NOW-NEW\\TRAVEK5X.DOC  ", "C:\\NOW-NEW\\TRAVEK5X.DB0  ", "C:\\NOW-NEW\\TRAVEK5X.TX0"},
      {"C:\\NOW-NEW\\", 12, "C:\\NOW-NEW\\TRAVEK5X.CMC ", "C:\\NOW-NEW\\TRAVEK5X.OUC  ",
       "C:\\NOW-NEW\\TRAVEK5X.DOC  ", "C:\\NOW-NEW\\TRAVEK5X.DBC  ", "C:\\NOW-NEW\\TRAVEK5X.TXC"},
      {"C:\\NOW-NEW\\", 23, "C:\\NOW-NEW\\TRAVEK5X.CM3 ", "C:\\NOW-NEW\\TRAVEK5X.OU3  ",
       "C:\\NOW-NEW\\TRAVEK5X.DOC  ", "C:\\NOW-NEW\\TRAVEK5X.DBN  ", "C:\\NOW-NEW\\TRAVEK5X.TXN"},
      {"C:\\NOW-NEW\\", -3, "C:\\NOW-NEW\\TRAVEK5X.CM- ", "C:\\NOW-NEW\\TRAVEK5X.OU-  ",
       "C:\\NOW-NEW\\TRAVEK5X.DOC  ", "C:\\NOW-NEW\\TRAVEK5X.DB-  ", "C:\\NOW-NEW\\TRAVEK5X.TX-"},
      {"C:\\NOW-NEW\\", 36, "C:\\NOW-NEW\\TRAVEK5X.CM@ ", "C:\\NOW-NEW\\TRAVEK5X.OU@  ",
       "C:\\NOW-NEW\\TRAVEK5X.DOC  ", "C:\\NOW-NEW\\TRAVEK5X.DB[  ", "C:\\NOW-NEW\\TRAVEK5X.TX["},
      // A directory without its separator is glued to the names as typed.
      {"D:\\DATA", 0, "D:\\DATATRAVEK5X.CM0" + std::string(5, ' '),
       "D:\\DATATRAVEK5X.OU0" + std::string(6, ' '), "D:\\DATATRAVEK5X.DOC" + std::string(6, ' '),
       "D:\\DATATRAVEK5X.DB0" + std::string(6, ' '), "D:\\DATATRAVEK5X.TX0"},
      // A long directory lengthens the paths; nothing is cut.
      {"/home/someone/.local/share/travek5/", 1, "/home/someone/.local/share/travek5/TRAVEK5X.CM1",
       "/home/someone/.local/share/travek5/TRAVEK5X.OU1",
       "/home/someone/.local/share/travek5/TRAVEK5X.DOC",
       "/home/someone/.local/share/travek5/TRAVEK5X.DB1",
       "/home/someone/.local/share/travek5/TRAVEK5X.TX1"},
      // Exactly filling the 24-character buffer: no blank left.
      {"C:\\NOW-NEW\\X", 2, "C:\\NOW-NEW\\XTRAVEK5X.CM2", "C:\\NOW-NEW\\XTRAVEK5X.OU2 ",
       "C:\\NOW-NEW\\XTRAVEK5X.DOC ", "C:\\NOW-NEW\\XTRAVEK5X.DB2 ", "C:\\NOW-NEW\\XTRAVEK5X.TX2"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh Program, so no path or setting of the case before can carry
    // over.
    Started s;
    Program& p = s.p;
    p.dirname = c.dirname;
    p.subtest = static_cast<Integer>(c.subtest);
    FILENAMES(p);
    EXPECT_EQ(p.cmpath, c.cm) << c.dirname << " " << c.subtest;
    EXPECT_EQ(p.oupath, c.ou) << c.dirname << " " << c.subtest;
    EXPECT_EQ(p.docpath, c.doc) << c.dirname << " " << c.subtest;
    EXPECT_EQ(p.dbpath, c.db) << c.dirname << " " << c.subtest;
    EXPECT_EQ(p.txpath, c.tx) << c.dirname << " " << c.subtest;
    // The ephemeris path depends on the directory alone: no suffix and no padding.
    EXPECT_EQ(p.ephempath, c.dirname + "EPHEM7.DB");
  }
}

TEST(FileNames, SuffixThatCannotNameAFileKeepsThePlaceholder) {
  Started s;
  Program& p = s.p;
  // -1 would give the path separator, -20 a control character, -60 a negative code, 201 a log
  // code of 256; 200 still gives one-byte characters (228 and 255).
  const struct {
    // The two suffixes fall back separately. For 201 the command code 28 + 201 = 229 still fits in
    // one byte and is used, while the log code 55 + 201 = 256 does not, so DB and TX keep the
    // placeholder 1.
    int subtest;
    char command, log;
  } cases[] = {
      {-1, '1', '1'},
      {-20, '1', '1'},
      {-60, '1', '1'},
      {201, static_cast<char>(229), '1'},
      {200, static_cast<char>(228), static_cast<char>(255)},
  };
  for (const auto& c : cases) {
    p.subtest = static_cast<Integer>(c.subtest);
    FILENAMES(p);
    // The cast characters above 127 are compared as single bytes, so the path grows by one
    // character whatever the suffix, and the padding stays at one blank.
    EXPECT_EQ(p.cmpath, std::string("C:\\NOW-NEW\\TRAVEK5X.CM") + c.command + " ") << c.subtest;
    EXPECT_EQ(p.dbpath, std::string("C:\\NOW-NEW\\TRAVEK5X.DB") + c.log + "  ") << c.subtest;
    EXPECT_EQ(p.txpath, std::string("C:\\NOW-NEW\\TRAVEK5X.TX") + c.log) << c.subtest;
  }
}

}  // namespace
}  // namespace travek5
