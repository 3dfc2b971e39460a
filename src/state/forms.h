// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four forms of the program as models: every control at its design position with its
// design text. Constructors lay the forms out; load() runs each form's load-time set-up.
#include "platform/controls.h"

namespace travek5 {

// "Control Form": the main menu.
class FormControlModel : public Form {
 public:
  FormControlModel();
  ControlArray<TextBox, 14> Text1{"Text1"};  // 0 title, 1..13 menu lines 0 to 12
  TextBox Text2{"Text2"};                    // selection box
  TextBox Text3{"Text3"};                    // message box
  CommandButton CommandStart{"CommandStart"};
  CommandButton CommandStop{"CommandStop"};
  CommandButton CommandDB{"CommandDB"};
  TextBox TDB{"TDB"};
  TextBox Tprogname{"Tprogname"};
  ControlArray<TextBox, 3> Tfname{"Tfname"};
  ControlArray<TextBox, 11> Trij1{"Trij1"};  // fields of the stored command
};

// "Menu Form": the parameter menu.
class FormMenuModel : public Form {
 public:
  FormMenuModel();
  void load();                               // locks the value boxes
  ControlArray<TextBox, 16> Text1{"Text1"};  // 0 title, 1..15 menu lines 0 to 14
  ControlArray<TextBox, 16> Text2{"Text2"};  // 0 selection box, 3..15 value boxes (1, 2 unused)
  CommandButton CommandTest{"CommandTest"};
};

// "Display Form": run view, results view and figure view.
class FormDisplayModel : public Form {
 public:
  FormDisplayModel();
  // Load-time set-up, the first time any procedure shows the form or touches one of its
  // controls. Does nothing when the form is loaded already, so callers simply call it first.
  void load();
  bool loaded = false;

  TextBox Tdirname{"Tdirname"};
  TextBox Ttitle{"Ttitle"};
  ControlArray<TextBox, 3> Trij0{"Trij0"};
  TextBox Tstop{"Tstop"};
  ControlArray<TextBox, 10> Trij1{"Trij1"};
  ControlArray<TextBox, 5> Trij2{"Trij2"};
  Label Label1{"Label1"};
  Label Label2{"Label2"};
  CommandButton StartCommand{"StartCommand"};
  CommandButton StopCommand{"StopCommand"};
  CommandButton MultiplyCommand{"MultiplyCommand"};
  PictureBox Picture1{"Picture1"};
  PictureBox Picture2{"Picture2"};
  // Result table: rows 0 to 7, row r shows planet r + 1.
  ControlArray<TextBox, 8> Ti1{"Ti1"}, Tecc{"Tecc"}, Trr1max{"Trr1max"}, Trrt0{"Trrt0"},
      Trr1min{"Trr1min"}, Tdate{"Tdate"};
  ControlArray<TextBox, 8> Ti2{"Ti2"}, Tomega{"Tomega"}, Tavgd{"Tavgd"}, Tincl{"Tincl"},
      Tphiend{"Tphiend"}, Tendc{"Tendc"};
  ControlArray<TextBox, 8> Ti3{"Ti3"}, Thoeki{"Thoeki"}, Thoek03{"Thoek03"}, Thoek23{"Thoek23"},
      Ttt103i{"Ttt103i"}, Ttt103{"Ttt103"};
  ControlArray<TextBox, 4> Trij29{"Trij29"};
  ControlArray<TextBox, 28> Trij30{"Trij30"};
};

// "Figure Form": the figure selection menu.
class FormFigureModel : public Form {
 public:
  FormFigureModel();
  ControlArray<TextBox, 15> Text1{"Text1"};  // 0 title, 1..13 figure lines 0 to 12, 14 unused
  TextBox Text2{"Text2"};                    // selection box: figure number
  TextBox Text3{"Text3"};                    // body to plot
  CommandButton CommandStart{"CommandStart"};
  CommandButton CommandReturn{"CommandReturn"};
};

struct Forms {
  FormControlModel FormControl;
  FormMenuModel FormMenu;
  FormDisplayModel FormDisplay;
  FormFigureModel FormFigure;
};

}  // namespace travek5
