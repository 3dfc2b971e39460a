// SPDX-License-Identifier: GPL-3.0-or-later
// Design-time layout of the four forms: every control at its position (twips) with its size,
// initial text or caption, colours and fonts. What the program does with them at run time
// (hiding buttons at load, writing menus) belongs to the handlers.
#include "state/forms.h"

namespace travek5 {

namespace {

// In twips, like the other sizes here. Rows 360 apart leave a gap of 75 between boxes of this
// height; rows 240 apart, as in the result table of the display form, overlap by 45 until load
// lowers them.
constexpr int kBoxHeight = 285;
constexpr double kMenuLineFont = 9.75;  // the standard sans-serif interface font, 9.75 pt

// Sets geometry and text only. Colours, fonts and visibility are set separately, and the control
// must still be passed to add by the constructor.
void place(TextBox& box, int left, int top, int width, int height, const char* text) {
  box.setGeometry(left, top, width, height);
  box.setText(text);
}

// The type of the control selects the overload, so one call form serves boxes, whose string is a
// text, and buttons and labels, whose string is a caption.
void place(CommandButton& button, int left, int top, int width, int height, const char* caption) {
  button.setGeometry(left, top, width, height);
  button.setCaption(caption);
}

void place(Label& label, int left, int top, int width, int height, const char* caption) {
  label.setGeometry(left, top, width, height);
  label.setCaption(caption);
}

}  // namespace

// Works in two passes: first the controls get their design-time places, then they are handed to
// the form with add. A new control needs both.
FormControlModel::FormControlModel() : Form("FormControl", "Control Form") {
  width = 6240;
  height = 6195;
  place(Text1[0], 240, 0, 2055, kBoxHeight, "Text1");
  place(Text1[1], 240, 360, 2775, 405, "Text1");
  Text1[1].setFontPoints(kMenuLineFont);
  // Rows 2 to 13 keep one pitch of 360: row 8 lies at 840 + 360 * 6 = 3000 and row 9 follows at
  // 3360. The loops are split only by width.
  for (int i = 2; i <= 8; ++i) place(Text1[i], 240, 840 + 360 * (i - 2), 3495, kBoxHeight, "Text1");
  // Narrower than the rows above, ending at 240 + 2055 = 2295. This leaves room for the Tfname
  // boxes, which start at 3000 beside these rows.
  for (int i = 9; i <= 13; ++i)
    place(Text1[i], 240, 3360 + 360 * (i - 9), 2055, kBoxHeight, "Text1");
  Text1[9].setForeColour(kBlack);
  place(Text2, 3960, 120, 1095, kBoxHeight, "Text2");
  place(Text3, 3960, 600, 2175, kBoxHeight, "Message");
  place(CommandStart, 3960, 1560, 1095, 495, "Start");
  place(CommandStop, 3960, 2160, 1095, 495, "Stop");
  place(CommandDB, 3960, 2760, 1095, 495, "DataBase 0");
  place(TDB, 5160, 2640, 975, kBoxHeight, "DB");
  place(Tprogname, 5160, 3000, 975, kBoxHeight, "Progname");
  for (int i = 0; i < 3; ++i) place(Tfname[i], 3000, 3720 + 360 * i, 2895, kBoxHeight, "fname");
  struct Field {
    int left, top, width;
    const char* text;
  };
  // The position in this table is the index in Trij1: entries 0 to 5 form the row at 5280, entries
  // 6 to 10 the row at 5640.
  static constexpr Field kFields[11] = {
      {0, 5280, 615, "Test"},     {720, 5280, 855, "phi"},      {1680, 5280, 615, "v"},
      {2400, 5280, 1575, "end"},  {4080, 5280, 1095, "tdelta"}, {5280, 5280, 735, "c"},
      {0, 5640, 975, "dispcond"}, {1080, 5640, 855, "save"},    {2160, 5640, 2055, "ec"},
      {4320, 5640, 735, "spec"},  {5160, 5640, 735, "star2"}};
  for (int i = 0; i < 11; ++i)
    place(Trij1[i], kFields[i].left, kFields[i].top, kFields[i].width, kBoxHeight, kFields[i].text);

  for (auto& box : Text1) add(box);
  add(Text2);
  add(Text3);
  add(CommandStart);
  add(CommandStop);
  add(CommandDB);
  add(TDB);
  add(Tprogname);
  for (auto& box : Tfname) add(box);
  for (auto& box : Trij1) add(box);
}

FormMenuModel::FormMenuModel() : Form("FormMenu", "Menu Form") {
  width = 5565;
  height = 6435;
  place(Text1[0], 0, 0, 1935, kBoxHeight, "Text1");
  place(Text1[1], 0, 360, 2295, 405, "Text1");
  Text1[1].setFontPoints(kMenuLineFont);
  place(Text1[2], 0, 960, 1935, kBoxHeight, "Text1");
  // Row 3 continues the pitch from row 2 at 960; row 15 ends at 5640 + 285 = 5925, inside the
  // form's height of 6435.
  for (int i = 3; i <= 15; ++i) place(Text1[i], 0, 1320 + 360 * (i - 3), 1935, kBoxHeight, "Text1");
  Text1[9].setForeColour(kBlack);
  place(Text2[0], 2400, 0, 1095, kBoxHeight, "Text2");
  // Uses the same tops as Text1, so that name and value with equal index share a line. Change both
  // loops together.
  for (int i = 3; i <= 15; ++i)
    place(Text2[i], 2400, 1320 + 360 * (i - 3), i <= 6 ? 1455 : 1095, kBoxHeight, "Text2");
  // Members 1 and 2 of the value boxes do not exist on this form (lines 0 and 1 have no value).
  Text2[1].setVisible(false);
  Text2[2].setVisible(false);
  place(CommandTest, 4320, 1800, 1095, 375, "Test");

  for (auto& box : Text1) add(box);
  add(Text2[0]);
  // Starts at 3 because members 1 and 2 exist only as array slots: they get no geometry and are
  // not added. A loop over the whole array, as for Text1, would put them on the form.
  for (int i = 3; i <= 15; ++i) add(Text2[i]);
  add(CommandTest);
}

void FormMenuModel::load() {
  for (int i = 3; i <= 15; ++i) Text2[i].setLocked(true);
}

FormDisplayModel::FormDisplayModel() : Form("FormDisplay", "Display Form") {
  width = 10935;
  height = 10050;
  place(Tdirname, 120, 0, 2055, kBoxHeight, "dirname");
  place(Ttitle, 2520, 0, 2535, kBoxHeight, "Title");
  {
    static constexpr int kLeft[3] = {5280, 6720, 8040}, kWidth[3] = {1335, 1215, 975};
    for (int i = 0; i < 3; ++i) place(Trij0[i], kLeft[i], 0, kWidth[i], kBoxHeight, "Trij0");
  }
  place(Tstop, 9360, 0, 975, kBoxHeight, "Stop");
  {
    // Parallel tables: element i of kLeft, kWidth and kText describes Trij1[i], so an entry must
    // be inserted at the same place in all three.
    static constexpr int kLeft[10] = {120, 960, 1920, 2640, 3360, 4320, 5640, 7080, 8160, 9120};
    static constexpr int kWidth[10] = {735, 855, 615, 615, 855, 1215, 1335, 975, 735, 1335};
    static constexpr const char* kText[10] = {"Testloc",  "subtest",  "rbase",  "phi",   "endmax",
                                              "savecond", "dispcond", "tdelta", "star2", "factor"};
    for (int i = 0; i < 10; ++i) place(Trij1[i], kLeft[i], 360, kWidth[i], kBoxHeight, kText[i]);
  }
  {
    static constexpr int kLeft[5] = {120, 1200, 2520, 4080, 5760};
    static constexpr int kWidth[5] = {975, 1215, 1455, 1575, 1575};
    static constexpr const char* kText[5] = {"Stars", "c", "tcnt", "endc(1)", "rrto(1)"};
    for (int i = 0; i < 5; ++i) place(Trij2[i], kLeft[i], 720, kWidth[i], kBoxHeight, kText[i]);
  }
  // The two labels share their left edges, 2160 and 4560, with the columns Trr1max and Trr1min of
  // the first block below them.
  place(Label1, 2160, 1080, 975, kBoxHeight, "rr1max");
  place(Label2, 4560, 1080, 975, kBoxHeight, "rr1min");
  place(StartCommand, 9960, 960, 855, 615, "Start");
  place(StopCommand, 9960, 2160, 855, 615, "Stop");
  place(MultiplyCommand, 9600, 6120, 855, 495, "* 2");
  // Fits between the first block, whose last column ends at 5760 + 1575 = 7335, and the buttons at
  // 9960; its lower edge at 3360 stays above the second block at 3480.
  Picture1.setGeometry(7440, 960, 2400, 2400);
  Picture2.setGeometry(8400, 7560, 2400, 2400);
  Picture2.setBackColour(kWhite);  // the title-bar text colour of the window system

  // Result table: three blocks of eight rows, 240 apart.
  struct Column {
    // Points to a member array of this form, so that the same table drives both the placing and
    // the later add calls.
    ControlArray<TextBox, 8>* boxes;
    int left, width;
    const char* text;
  };
  const Column block1[6] = {{&Ti1, 0, 255, "i1"},
                            {&Tecc, 360, 1695, "ecc"},
                            {&Trr1max, 2160, 1095, "rr1max"},
                            {&Trrt0, 3360, 1095, "rrt0"},
                            {&Trr1min, 4560, 1095, "rr1min"},
                            {&Tdate, 5760, 1575, "Date"}};
  const Column block2[6] = {{&Ti2, 0, 255, "i2"},
                            {&Tomega, 360, 2175, "omega"},
                            {&Tavgd, 2640, 1935, "Avg d"},
                            {&Tincl, 4680, 2175, "incl"},
                            {&Tphiend, 6960, 2415, "Phi end"},
                            {&Tendc, 9480, 1095, "endc"}};
  const Column block3[6] = {{&Ti3, 0, 255, "i3"},
                            {&Thoeki, 360, 1815, "hoeki"},
                            {&Thoek03, 2280, 1935, "hoek03"},
                            {&Thoek23, 4320, 1815, "hoek23"},
                            {&Ttt103i, 6240, 1455, "tt103i"},
                            {&Ttt103, 7800, 1575, "tt103"}};
  // Eight rows take 8 * 240 = 1920 and the tops differ by 2040, which leaves 120 between blocks.
  const struct {
    const Column* columns;
    int top;
  } blocks[3] = {{block1, 1440}, {block2, 3480}, {block3, 5520}};
  // For example, Tavgd[2] in the second block lands at left 2640 and top 3480 + 240 * 2 = 3960.
  for (const auto& block : blocks)
    for (int c = 0; c < 6; ++c)
      for (int r = 0; r < 8; ++r)
        place((*block.columns[c].boxes)[r], block.columns[c].left, block.top + 240 * r,
              block.columns[c].width, kBoxHeight, block.columns[c].text);

  {
    static constexpr int kLeft[4] = {0, 1800, 4080, 6480}, kWidth[4] = {1695, 2175, 2295, 1815};
    for (int i = 0; i < 4; ++i) place(Trij29[i], kLeft[i], 7560, kWidth[i], kBoxHeight, "Trij29");
  }
  {
    // Trij30 is a table of seven rows and four columns stored row by row: index 9 is q = 2, k = 1,
    // at left 1080 and top 8400.
    static constexpr int kLeft[4] = {0, 1080, 3240, 5640}, kWidth[4] = {975, 2055, 2295, 2415};
    for (int q = 0; q < 7; ++q)
      for (int k = 0; k < 4; ++k)
        place(Trij30[4 * q + k], kLeft[k], 7920 + 240 * q, kWidth[k], kBoxHeight, "Trij30");
  }

  add(Tdirname);
  add(Ttitle);
  for (auto& box : Trij0) add(box);
  add(Tstop);
  for (auto& box : Trij1) add(box);
  for (auto& box : Trij2) add(box);
  add(Label1);
  add(Label2);
  add(StartCommand);
  add(StopCommand);
  add(MultiplyCommand);
  add(Picture1);
  add(Picture2);
  // Adds column by column, not row by row: all eight Ti1 boxes, then all eight Tecc boxes, and so
  // on. Reordering the column tables changes this order.
  for (const auto& block : blocks)
    for (int c = 0; c < 6; ++c)
      for (auto& box : *block.columns[c].boxes) add(box);
  for (auto& box : Trij29) add(box);
  for (auto& box : Trij30) add(box);
}

// Takes effect once per object. Without the guard a second call would reset Tstop to "0" and show
// both buttons again, undoing what was set since.
void FormDisplayModel::load() {
  if (loaded) return;
  loaded = true;
  Tstop.setText("0");
  StopCommand.setVisible(true);
  StartCommand.setVisible(true);
  // Below the row pitch of 240, so the rows, which overlap at their design height of 285, come
  // apart with a gap of 65.
  for (auto& box : Trij30) box.setHeight(175);
  // The same 18 columns as in the constructor, whose tables are local to it. A column added there
  // must be listed here too, or its boxes stay overlapped.
  ControlArray<TextBox, 8>* rows[18] = {&Ti1, &Tecc,   &Trr1max, &Trrt0,   &Trr1min, &Tdate,
                                        &Ti2, &Tomega, &Tavgd,   &Tincl,   &Tphiend, &Tendc,
                                        &Ti3, &Thoeki, &Thoek03, &Thoek23, &Ttt103i, &Ttt103};
  for (int r = 0; r < 8; ++r) {
    for (auto* column : rows) (*column)[r].setHeight(175);
    Tomega[r].setWidth(2100);
  }
}

FormFigureModel::FormFigureModel() : Form("FormFigure", "Figure Form") {
  width = 5160;
  height = 5655;
  // Fifteen rows from the top edge; the last starts at 360 * 14 = 5040 and ends at 5325, within
  // the height of 5655.
  for (int i = 0; i <= 14; ++i) place(Text1[i], 0, 360 * i, 3135, kBoxHeight, "Text1");
  Text1[9].setForeColour(kBlack);
  place(Text2, 3600, 240, 1095, 375, "Text2");
  place(Text3, 3600, 720, 1095, 375, "Star 2");
  place(CommandStart, 3600, 2760, 1095, 495, "Start");
  place(CommandReturn, 3600, 3480, 1095, 495, "Return");

  for (auto& box : Text1) add(box);
  add(Text2);
  add(Text3);
  add(CommandStart);
  add(CommandReturn);
}

}  // namespace travek5
