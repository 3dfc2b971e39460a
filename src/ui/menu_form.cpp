// The parameter menu: shows the menu values and edits one of them through an input prompt.
#include <cmath>

#include "figures/form_numbers.h"
#include "files/files.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "ui/ui.h"

namespace travek5 {

namespace {

// Line texts and prompt labels of menu lines 2 to 14.
struct MenuLine {
  const char* text;
  const char* label;
};
constexpr MenuLine kLines[15] = {
    {"0 Test Selection Menu", ""},
    {"1 Set Standard Parameters", ""},
    {"2 Directory Name ", "Directory Name "},
    {"3 Speed of gravity", "Speed of gravity "},
    {"4 Delta time", "Delta time "},
    {"5 Eccentricity", "Eccentricity "},
    {"6 V origin", "V origin "},
    {"7 Phi origin", "Phi origin "},
    {"8 Display condition", "Display condition "},
    {"9 Save condition", "Save condition "},
    {"10 End condition", "End condition "},
    {"11 Test", "Test "},
    {"12 Sub Test", "Sub Test "},
    {"13 # of print lines ", "# of print lines "},
    {"14 Planet # ", "Planet 2 "},
};

// A file-name suffix character that every file system here can hold.
bool fileNameCharacter(int code) {
  if (code < 33 || code > 126) return false;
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

// Sub tests 0 to 35 are the documented ones; others only when both suffixes make file names.
bool acceptableSubtest(int s) {
  if (s >= 0 && s <= 35) return true;
  return fileNameCharacter(commandSuffixCode(s)) && fileNameCharacter(logSuffixCode(s));
}

// A positive display or save condition is rounded to a whole number of steps or revolutions
// and used as a divisor, so it must not round to 0.
bool roundsToZeroDivisor(double v) { return v > 0 && v <= 0.5; }

// Why an answer for line k cannot be stored, or empty when it can.
std::string refusal(int k, double value) {
  if (k >= 3 && !std::isfinite(value))
    return "The value is too large. Enter a number of ordinary size.";
  switch (k) {
    case 8:
      if (roundsToZeroDivisor(value))
        return "A positive display condition must be above 0.5 (it counts whole steps). Enter a "
               "value above 0.5, 0, or a negative value.";
      break;
    case 9:
      if (roundsToZeroDivisor(value))
        return "A positive save condition must be above 0.5 (it counts whole revolutions). Enter "
               "a value above 0.5, 0, or a negative value.";
      break;
    case 10:
      if (!wholeNumber(value)) return "The end condition must lie between -32768 and 32767.";
      break;
    case 11:
      if (!wholeNumber(value)) return "The test number must lie between -32768 and 32767.";
      break;
    case 12: {
      const std::optional<Integer> s = wholeNumber(value);
      if (!s || !acceptableSubtest(*s))
        return "Sub tests are 0 to 35 (and a few more whose file-name suffixes are letters, "
               "digits or punctuation that file names allow). Enter a sub test from 0 to 35.";
      break;
    }
    case 14:
      if (!bodyIndex(value))
        return "Planet numbers are 0 to 10 (0 none, 1 Mercury ... 8 Neptunus, 10 the galaxy).";
      break;
    default: break;
  }
  return std::string();
}

void store(Program& p, int k, const std::string& answer, double value) {
  Command& cmd = p.cmd;
  // clang-format off
  switch (k) {
    case 2:
      p.dirname = answer;
      FILENAMES(p);
      break;
    case 3: p.menuc = value; cmd.c = value; break;
    case 4: p.menutdelta = value; cmd.tdelta = value; break;
    case 5: p.menuec = value; cmd.ec = value; break;
    case 6: p.menuv = value; cmd.v = value; break;
    case 7: p.menuphi = value; cmd.phi = value; break;
    case 8: p.menudispcond = value; cmd.dispcond = value; break;
    case 9: p.menusavecond = value; cmd.save = value; break;
    case 10:
      p.menuend = value;
      cmd.end = value;
      if (p.subtest > 0) {
        WRITECOM(p);
        if (p.fileerr > 0)
          p.tk->message("The command file " + trimmedPath(p.cmpath) + " was not written (Run-time error " +
                        std::to_string(p.fileerr) + ": " + errorText(p.fileerr) + ")");
      }
      break;
    case 11:
      p.menutest = *wholeNumber(value);
      cmd.Test = p.menutest;
      break;
    case 12:
      p.subtest = *wholeNumber(value);
      FILENAMES(p);
      p.test = 0;
      break;
    case 13: p.printlines = value; break;
    case 14: p.menuplanet = value; p.star2 = value; break;
    default: break;  // line 1 and numbers without a line store nothing
  }
  // clang-format on
}

// Back to the control form, which redraws the main menu.
void returnToControlForm(Program& p) {
  p.FormMenu.hide();
  p.FormControl.show();
  DISPLAY(p);
}

}  // namespace

void MenuFormLoad(Program& p) { p.FormMenu.load(); }

void MENU(Program& p) {
  FormMenuModel& f = p.FormMenu;
  f.Text1(0).setText(p.title);
  f.Text1(1).setText(kLines[0].text);
  f.Text1(2).setText(kLines[1].text);
  for (int k = 2; k <= 14; ++k) {
    f.Text1(k + 1).setText(kLines[k].text);
    TextBox& box = f.Text2(k + 1);
    bool red = false;
    std::string value;
    // clang-format off
    switch (k) {
      case 2: red = p.dirname != p.stddirname; value = p.dirname; break;
      case 3: red = p.menuc != p.stdc; value = plain(p.menuc); break;
      case 4: red = p.menutdelta != p.stdtdelta; value = plain(p.menutdelta); break;
      case 5: red = p.menuec != p.stdec; value = plain(p.menuec); break;
      case 6: red = p.menuv != p.stdv; value = plain(p.menuv); break;
      case 7: red = p.menuphi != p.stdphi; value = plain(p.menuphi); break;
      case 8: red = p.menudispcond != p.stddispcond; value = plain(p.menudispcond); break;
      case 9: red = p.menusavecond != p.stdsavecond; value = plain(p.menusavecond); break;
      case 10: red = p.menuend != p.stdend; value = plain(p.menuend); break;
      case 11: red = p.menutest != p.test; value = plain(p.menutest); break;
      case 12: red = p.subtest != p.stdsubtest; value = plain(p.subtest); break;
      case 13: red = p.printlines != p.stdprintlines; value = plain(p.printlines); break;
      case 14: {
        red = p.menuplanet != p.stdplanet;
        const std::optional<int> b = bodyIndex(p.menuplanet);
        value = b ? p.planetname[*b] : plain(p.menuplanet);
        break;
      }
      default: break;
    }
    // clang-format on
    setRed(box, red);
    box.setText(value);
  }
}

void MENU1(Program& p) {
  // Anything that is not a menu line number (including a number too large to round) asks for a
  // value and stores nothing.
  const int k = wholeNumberOf(p.FormMenu.Text2(0).text()).value_or(-1);
  if (k == 1) SETSTANDARD(p);
  const std::string prompt =
      std::string(k >= 2 && k <= 14 ? kLines[k].label : "") + " Enter Value ";
  for (;;) {
    const std::string answer = p.tk->inputBox(prompt);
    const double value = Val(answer);
    // A cancelled prompt reads 0, which every line accepts.
    const std::string why = refusal(k, value);
    if (why.empty()) {
      store(p, k, answer, value);
      return;
    }
    p.tk->message(why);
  }
}

void MenuText1Click(Program& p, int index) {
  if (index < 1 || index > 15) return;
  p.FormMenu.Text2(0).setText(plain(index - 1));
  if (index == 1) {
    returnToControlForm(p);
    return;
  }
  MENU1(p);
  MENU(p);
}

void MenuCommandTestClick(Program& p) {
  // The answer is rounded to a whole line number first, so 14.4 is line 14 and 14.6 asks again.
  std::optional<Integer> line;
  do {
    line = wholeNumberOf(p.tk->inputBox("Enter Menu test "));
  } while (!line || *line < 0 || *line > 14);
  const Integer k = *line;
  p.FormMenu.Text2(0).setText(plain(k));
  if (k != 0) {
    MENU1(p);
    MENU(p);
  } else {
    returnToControlForm(p);
  }
}

}  // namespace travek5
