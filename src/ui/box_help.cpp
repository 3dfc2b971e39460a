// SPDX-License-Identifier: GPL-3.0-or-later
// Help texts of the display form's and the parameter menu's boxes, their design texts, and the
// status lines of a run.
#include "ui/box_help.h"

#include "figures/figures.h"
#include "setup/parameters.h"

#include "state/program.h"
#include "state/units.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace travek5 {

namespace {

// One column of the result table: the boxes and what a row of them shows (row r: planet r + 1).
struct ColumnHelp {
  // A pointer to member, so the table is tied to no particular form: displayBoxHelp applies it to
  // the form it was given. The eight rows of a column share one help text.
  ControlArray<TextBox, 8> FormDisplayModel::*boxes;
  const char* help;
};

// displayBoxHelp searches this table by control name. The order of the entries is free as long as
// no two of them name the same array.
const ColumnHelp kColumns[] = {
    {&FormDisplayModel::Ti1, "Planet number (row r shows planet r + 1)"},
    {&FormDisplayModel::Tecc,
     "Ecc: eccentricity from the latest aphelion and perihelion distances, (max - min) / (max + "
     "min)"},
    {&FormDisplayModel::Trr1max,
     "Aphelion distance of the latest aphelion, km (refined between steps)"},
    {&FormDisplayModel::Trrt0, "Present distance from the Sun, km"},
    {&FormDisplayModel::Trr1min,
     "Perihelion distance of the latest perihelion, km (refined between steps)"},
    {&FormDisplayModel::Tdate,
     "Date of the latest apsidal passage: a = aphelion, p = perihelion, then day, month, year, "
     "hour, "
     "minute"},
    {&FormDisplayModel::Ti2, "Planet number (row r shows planet r + 1)"},
    {&FormDisplayModel::Tomega,
     "Omega: longitude of the ascending node on the x-y plane, degrees (0 until the planet has "
     "crossed the plane upwards)"},
    {&FormDisplayModel::Tavgd, "Avg dist: mean of the aphelion and perihelion distances, AU"},
    {&FormDisplayModel::Tincl, "Incl: inclination of the orbit to the x-y plane, degrees"},
    {&FormDisplayModel::Tphiend, "Mean L: longitude of the planet at the marked step, degrees"},
    {&FormDisplayModel::Tendc, "endc: revolutions completed (aphelia passed)"},
    {&FormDisplayModel::Ti3, "Planet number (row r shows planet r + 1)"},
    {&FormDisplayModel::Thoeki,
     "Longitude of the first aphelion, measured in the planet's orbital plane from its node line, "
     "degrees"},
    {&FormDisplayModel::Thoek03, "Longitude of the latest aphelion in the orbital plane, degrees"},
    {&FormDisplayModel::Thoek23,
     "Apsidal turning rate: turn of the aphelion since the first one over the time between them, "
     "arcsec per century"},
    {&FormDisplayModel::Ttt103i, "Time of the first aphelion, s of simulated time"},
    {&FormDisplayModel::Ttt103, "Time of the latest aphelion, s of simulated time"},
};

// Planet 1's report grid, four boxes a row: the row's name, then three values.
const char* const kGridRows[7][4] = {
    {"Report of planet 1 at its latest apsidal passage: the current step (t 0)",
     "Simulated time of the current step, s",
     "Longitude in the orbital plane at the current step, degrees",
     "Distance from the Sun at the current step, km"},
    {"One step back (t -1)", "Simulated time one step back, s", "Longitude one step back, degrees",
     "Distance one step back, km"},
    {"Two steps back (t -2)", "Simulated time two steps back, s",
     "Longitude two steps back, degrees", "Distance two steps back, km"},
    {"The refined aphelion (t max)", "Time of the aphelion, s",
     "Longitude of the aphelion, degrees", "Aphelion distance, km"},
    {"Turn over the last revolution (p03)",
     "Turn of the aphelion over the last revolution, degrees",
     "Turning rate over the last revolution, degrees per century",
     "Turning rate over the last revolution, arcsec per century"},
    {"Since the first aphelion", "Longitude of the first aphelion, degrees",
     "Turn of the aphelion since the first one, degrees", "Time since the first aphelion, s"},
    {"Rate since the first aphelion", "Longitude of the latest aphelion, degrees",
     "Turning rate since the first aphelion, degrees per century",
     "Turning rate since the first aphelion, arcsec per century"},
};

// A header box: the label it shows, and either the parameter-menu line whose run parameter
// it shows (its meaning and unit come from the run parameter table) or its own help text.
struct HeaderHelp {
  // Comes first in the help text, before a colon. An empty label marks a box without a meaning in
  // this use, and headerHelp then gives no help at all.
  const char* label;
  int menuLine;      // 0: none
  const char* help;  // when menuLine is 0
};

// The three ten-entry tables describe the same Trij1 boxes, one table for each use of the display
// form. The position in the table is the box index, so an entry moved here describes the wrong
// box.
const HeaderHelp kRunHeader1[10] = {
    {"test", 11, ""},
    {"subtest", 12, ""},
    {"v", 6, ""},
    {"phi", 7, ""},
    {"max cycle", 10, ""},
    {"save", 9, ""},
    {"disp", 8, ""},
    {"dtime", 4, ""},
    {"star2", 14, ""},
    {"Speed factor", 0, "simulated years per two minutes of wall-clock time"},
};
// The Trij2 boxes during a run, again by box index. The other two uses take their texts from
// kRecordHeader2 instead.
const HeaderHelp kRunHeader2[5] = {
    {"# planets", 0, "number of planets in the run"},
    {"c", 3, ""},
    {"cycle", 0, "time steps so far"},
    {"rev", 0, "revolutions completed by planet 1"},
    {"rr", 0, "present distance of planet 1 from the Sun (km)"},
};
const HeaderHelp kResultsHeader1[10] = {
    {"rec #", 0, "number of the revolution record shown, from 1"},
    {"pl #", 0, "the body the record belongs to"},
    {"rev", 0, "revolutions the body had completed at the record"},
    {"subtest", 12, ""},
    {"v", 6, ""},
    {"# stars", 0, "number of planets in the run"},
    {"star2", 14, ""},
    {"dtime", 4, ""},
    {"c", 3, ""},
    {"", 0, ""},
};
const HeaderHelp kFigureHeader1[10] = {
    {"rec #", 0, "number of the latest record plotted, from 1"},
    {"pl #", 0, "the body plotted"},
    {"rev", 0, "revolutions the body had completed at that record"},
    {"v", 6, ""},
    {"phi", 7, ""},
    {"c", 3, ""},
    {"dtime", 4, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"Program name", 0, "the base name of the result files"},
};

std::string headerHelp(const HeaderHelp& h) {
  if (!*h.label) return "";
  std::string help = std::string(h.label) + ": ";
  const RunParameter* row = h.menuLine > 0 ? parameterOfMenuLine(h.menuLine) : nullptr;
  if (!row) return help + h.help;
  help += row->meaning;
  if (*row->unit) help += std::string(" (") + row->unit + ")";
  return help;
}

// The Trij2 boxes 0 to 3 while stored records are paged or plotted. In a figure, displayBoxHelp
// replaces the text of box 0. The fifth box has no entry, so the caller has to check the index
// against 4, not 5.
const char* const kRecordHeader2[4] = {
    "Longitude of the aphelion at this record in the orbital plane, degrees",
    "Apsidal turning rate since the first aphelion, arcsec per century",
    "Fitted turn at this record: least-squares line of the turn against the revolution count, "
    "degrees",
    "Fitted turning rate: the fitted turn over the simulated time, arcsec per century",
};

// The button's caption tells what it will do, so the texts compared here must match the captions
// the forms set. A caption other than the two tested is taken as the way back to the main menu.
std::string stopButtonHelp(const std::string& caption) {
  if (caption == "Stop")
    return "Stop the run after the current time step; then Exit returns to the main menu";
  if (caption == "Stop F") return "Back to the figure menu";
  return "Back to the main menu";
}

// The test that runs: while a stored command executes, the command's test.
int testOf(const Program& p) {
  // A stored command is executing when the chosen test equals the execution choice. The test
  // number then comes from the command, rounded to a whole number. An execution choice of 0 does
  // not count, otherwise test 0 would be taken for a stored command.
  return p.test == p.choiceexec && p.choiceexec != 0 ? static_cast<int>(std::lround(p.cmd.Test))
                                                     : p.test;
}

// The name of body 1 of the run: test 1 puts the chosen planet (star2) in its place.
std::string planetName(const Program& p) {
  // Starts from the name in place 1 and replaces it for test 1 if star2 stands for a body. If
  // bodyIndex finds none, the name in place 1 stays. Because testOf is asked, this also holds for
  // a stored command that runs test 1.
  std::string name = p.planetname[1];
  if (testOf(p) == 1)
    if (const std::optional<int> k = bodyIndex(p.star2)) name = p.planetname[*k];
  // Names may be padded with blanks on both sides. A name of blanks alone becomes "planet 1", so
  // the status line still has a subject and the trimming below has a non-blank character to stop
  // at.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "planet 1";
  name.erase(0, first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string oneDecimal(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

// The part of the closing status line that tells how far the run came: with a count of 1, Mercury
// as body 1 and 0.24 years simulated it reads "1 revolution of Mercury, 0.2 years". The singular
// is used for exactly 1, so 0 gives "0 revolutions of".
std::string revolutionsAndYears(const Program& p) {
  const double revolutions = p.endc[1];
  // lround has no defined result for NaN or infinity, so a count that is not finite is shown as 0.
  const long whole = std::isfinite(revolutions) ? std::lround(revolutions) : 0;
  return std::to_string(whole) + (whole == 1 ? " revolution of " : " revolutions of ") +
         planetName(p) + ", " + oneDecimal(p.tsim / kSecondsPerJulianYear) + " years";
}

// What a drifting run's status says of the display form's apsidal boxes: they measure the
// in-plane angle from the node line of the absolute positions seen from the frame's origin,
// which a drift carries away from the orbit's node; the chart view uses the Sun's.
std::string driftNote(const Program& p) {
  // The comparison is exact, so even a tiny or negative v adds the note. The text brings its own
  // leading "; ", which lets the callers append it without asking whether the run drifts.
  if (p.v == 0) return "";
  return "; drifting: the apsidal boxes use the old origin-fixed node, the chart view has the "
         "Sun-frame angle";
}

}  // namespace

// The use is read from the buttons, not from a state of its own, so a changed caption must be
// changed here too. "Stop F" is tested first and wins over a visible "Continue". A Continue button
// that is hidden does not count, and the form is then taken to show a run.
DisplayUse displayUse(const FormDisplayModel& d) {
  if (d.StopCommand.caption() == "Stop F") return DisplayUse::Figure;
  if (d.StartCommand.visible() && d.StartCommand.caption() == "Continue")
    return DisplayUse::Results;
  return DisplayUse::Run;
}

// Single controls are recognized by address and control arrays by name plus index. The control
// must therefore belong to d itself: one from another form object would fail the address tests.
// The first match returns, and a box that no test knows gets an empty text, as does an index
// outside its array's range.
std::string displayBoxHelp(const FormDisplayModel& d, const Control& c, DisplayUse use) {
  const int i = c.index();
  if (&c == &d.Tdirname)
    return "Working folder: every file is read from and written to this folder";
  if (&c == &d.Ttitle)
    return use == DisplayUse::Figure ? "The plotted body and figure" : "Title of the program";
  if (&c == &d.Tstop)
    return "Stop flag: 0 while the run goes on, 1 once Stop was clicked (the run ends after the "
           "current time step)";
  if (c.name() == "Trij0") {
    static const char* const kHelp[3] = {
        "Results database: WRITEDB once the run's state was saved for a later resumption",
        "Time steps of the run at the latest save of the results database",
        "File error number of that save (0: none)"};
    return i >= 0 && i < 3 ? kHelp[i] : "";
  }
  // The same ten boxes carry other values in each use, hence one table per use. The range test in
  // the condition protects the table access.
  if (c.name() == "Trij1" && i >= 0 && i < 10) {
    switch (use) {
      case DisplayUse::Run: return headerHelp(kRunHeader1[i]);
      case DisplayUse::Results: return headerHelp(kResultsHeader1[i]);
      case DisplayUse::Figure: return headerHelp(kFigureHeader1[i]);
    }
  }
  // Five boxes have a meaning during a run but four in the other uses, so the index is checked
  // again below, and box 4 then gives an empty text.
  if (c.name() == "Trij2" && i >= 0 && i < 5) {
    if (use == DisplayUse::Run) return headerHelp(kRunHeader2[i]);
    // The figure shows a distance in box 0 where paging through the records shows a longitude.
    // Boxes 1 to 3 mean the same in both uses.
    if (i == 0 && use == DisplayUse::Figure)
      return "Aphelion distance at the latest record plotted, km";
    return i < 4 ? kRecordHeader2[i] : "";
  }
  if (&c == &d.Label1) return "Column: aphelion distance, km";
  if (&c == &d.Label2) return "Column: perihelion distance, km";
  if (&c == &d.StartCommand) return "Show the next stored revolution record";
  if (&c == &d.StopCommand) return stopButtonHelp(d.StopCommand.caption());
  if (&c == &d.MultiplyCommand)
    return "Doubles the horizontal scale of the orbit plot (after 64 times it starts again at 1)";
  if (&c == &d.Picture1)
    return "Orbit plot: one dot per body at every display refresh, positions relative to the Sun. "
           "Right-click to save or clear it";
  if (&c == &d.Picture2)
    return "Figure: red turn of the aphelion since the first one, blue its rate, yellow the fitted "
           "turn, magenta the fitted rate, against revolutions";
  // The name of element 0 stands for the whole array, which relies on the elements of an array
  // sharing one name. The index plays no part, so each row of a column gets the same help.
  for (const ColumnHelp& column : kColumns)
    if (c.name() == (d.*column.boxes)[0].name()) return column.help;
  if (c.name() == "Trij29" && i >= 0 && i < 4) {
    static const char* const kHelp[4] = {"cycle: time step count at the latest apsidal passage",
                                         "time: simulated time at that passage, s",
                                         "Year: simulated time at that passage, years",
                                         "dmax: refined extreme distance of that passage, km"};
    return kHelp[i];
  }
  // The 28 boxes run row by row through the 7 by 4 table. Box 21 is row 21 / 4 = 5 and column 21 %
  // 4 = 1, the longitude of the first aphelion.
  if (c.name() == "Trij30" && i >= 0 && i < 28) {
    std::string help = kGridRows[i / 4][i % 4];
    // A figure shows fitted values in boxes 25 to 27, the three values of the last row (row 6,
    // columns 1 to 3), where a run shows the latest aphelion and the rates since the first. Boxes
    // not named here keep the table's text.
    if (use == DisplayUse::Figure) {
      if (i == 21) help = "Longitude of the first aphelion, degrees";
      if (i == 22) help = "Turn of the aphelion since the first one, degrees";
      if (i == 25) help = "Fitted turn at the latest record, degrees";
      if (i == 26) help = "Fitted turning rate, degrees per century";
      if (i == 27) help = "Fitted turning rate, arcsec per century";
    }
    return help;
  }
  return "";
}

namespace {

// A parameter-menu value from the run parameter table: its meaning, unit and standard value.
std::string parameterHelp(int line) {
  // Builds sentences such as "Meaning (unit). Standard value: x." and leaves out the unit or the
  // standard value when the table has none. A line without a table row gives an empty text, which
  // menuBoxHelp can append as it is.
  const RunParameter* row = parameterOfMenuLine(line);
  if (!row) return "";
  std::string help = row->meaning;
  // The table's meanings are written to follow a label, as in headerHelp, so the first letter is
  // raised here where they open a sentence. The cast to unsigned char is needed because toupper is
  // undefined for negative char values.
  if (!help.empty()) help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  if (*row->unit) help += std::string(" (") + row->unit + ")";
  help += ".";
  const std::string standard = standardText(*row);
  if (!standard.empty()) help += " Standard value: " + standard + ".";
  // What the table's words cannot say: the shipped ephemerides list every planet, so the
  // synthetic outer orbit is replaced by the ephemeris and only sizes the orbit plot.
  if (row->commandField == &Command::ec)
    help +=
        " The shipped ephemerides list every planet, so with them it sets only the scale of "
        "the orbit plot.";
  return help;
}

}  // namespace

std::string menuBoxHelp(const FormMenuModel& m, const Control& c) {
  const int i = c.index();
  if (c.name() == "Text2") {
    if (i == 0)
      return "Number of the chosen menu line; type a number and press Test, or click a line";
    if (i >= 3 && i <= 15) return parameterHelp(i - 1);  // value box k + 1 of menu line k
  }
  if (c.name() == "Text1") {
    if (i == 0) return "Title of the program";
    if (i == 1) return "Click to go back to the main menu";
    if (i == 2) return "Click to restore every standard value";
    // If the line has no row in the parameter table, the second part is empty and the click hint
    // stands alone.
    if (i >= 3 && i <= 15) return "Click to enter a new value. " + parameterHelp(i - 1);
  }
  if (&c == &m.CommandTest) return "Asks for a menu line number (0 to 14) and performs that line";
  return "";
}

namespace {

// The main menu's lines 0 to 12 (boxes 1 to 13).
const char* const kControlLines[13] = {
    "Click to open the parameter menu, where the values of the runs are set",
    "Click to choose test 1: the Sun and the planet of parameter-menu line 14; then Start",
    "Click to choose test 2: the Sun, Mercury and the planet of parameter-menu line 14; then "
    "Start",
    "Click to choose test 3: the Sun, Mercury, Venus and Earth; then Start",
    "Click to choose test 4: the Sun, Mercury, Venus, Earth and Mars; then Start",
    "Click to choose test 5: the Sun, Mercury, Venus, Earth, Mars and Jupiter; then Start",
    "Click to choose test 6: the Sun and six planets; then Start",
    "Click to choose test 7: the Sun and seven planets; then Start",
    "Click to open the figure menu: figures of the stored revolution records",
    "Click to create the preset stored command of the sub test (parameter-menu line 12) and "
    "write its command file",
    "Click to show the sub test's stored command in the row at the bottom",
    "Click to choose the execution of the sub test's stored command; Start runs it, continuing "
    "from its latest snapshot",
    "Click to page through the sub test's stored revolution records of planet 1",
};

// The figure menu's lines 1 to 12 (boxes 2 to 13): figure k plots sub test k.
std::string figureLineHelp(int k) {
  // Called with k from 1 to 12. The number names both the figure and the sub test, and
  // figureLineText adds the words for it.
  return "Click to choose figure " + std::to_string(k) +
         ": the stored revolution records of sub "
         "test " +
         std::to_string(k) + " (" + figureLineText(k) + "); then Start";
}

}  // namespace

std::string controlBoxHelp(const FormControlModel& f, const Control& c) {
  const int i = c.index();
  if (c.name() == "Text1") {
    if (i == 0) return "Title of the program";
    if (i >= 1 && i <= 13) return kControlLines[i - 1];
  }
  if (&c == &f.Text2) return "Number of the chosen menu line; clicking a line writes it here";
  if (&c == &f.Text3) return "Messages of the main menu: what a choice needs, the sub test";
  if (&c == &f.CommandStart) return "Starts the chosen test or the stored command's execution";
  if (&c == &f.CommandStop) return "Ends the program";
  if (&c == &f.CommandDB)
    return "Switches between the ephemeris EPHEM7.DB with the TRAVEK5X files (DataBase 0) and "
           "EPHEM1.DB with the TRAVEK5Y files (Database 1)";
  if (&c == &f.TDB) return "The start ephemeris in use";
  if (&c == &f.Tprogname) return "Program name: the base name of the result files";
  if (c.name() == "Tfname") {
    static const char* const kFiles[3] = {
        "Sub test and its command file (the stored command)",
        "Sub test and its record file (a revolution record of every body at every aphelion)",
        "Sub test and its results database (the snapshot a command execution resumes from)"};
    if (i >= 0 && i < 3) return kFiles[i];
  }
  if (c.name() == "Trij1" && i >= 0 && i <= 10) {
    // Box 9 has its own text and is answered before the search through the run parameters.
    if (i == 9) return "Stored command: special flag (spec)";
    // A box is matched through commandViewLine, the place of a parameter in the stored command's
    // row, which differs from its menu line. If no parameter claims the box, the loop ends and the
    // help is empty.
    for (const RunParameter& row : runParameters()) {
      if (row.commandViewLine != i) continue;
      std::string help = std::string("Stored command: ") + row.meaning;
      if (*row.unit) help += std::string(" (") + row.unit + ")";
      return help;
    }
  }
  return "";
}

// The title and the hint take boxes 0 and 1, so figure k is in box k + 1: box 2 chooses figure 1
// and box 13 figure 12.
std::string figureBoxHelp(const FormFigureModel& f, const Control& c) {
  const int i = c.index();
  if (c.name() == "Text1") {
    if (i == 0) return "Title of the program";
    if (i == 1) return "Choose a figure below, then the body, then Start";
    if (i >= 2 && i <= 13) return figureLineHelp(i - 1);
  }
  if (&c == &f.Text2) return "Number of the chosen figure (the sub test whose records it plots)";
  if (&c == &f.Text3) return "Body to plot, 1 to 10 (1 is planet 1 of the run)";
  if (&c == &f.CommandStart) return "Plots the chosen figure on the display form";
  if (&c == &f.CommandReturn) return "Back to the main menu";
  return "";
}

// Finds the form by its address, which also gives the concrete model type without a cast. The form
// must be one of p's own, and another object of the same type gets an empty text. Choosing the
// form first matters because names repeat between forms: Text1 and Trij1 each mean something else
// on another form.
std::string boxHelp(const Program& p, const Form& form, const Control& control) {
  if (&form == &p.FormDisplay)
    return displayBoxHelp(p.FormDisplay, control, displayUse(p.FormDisplay));
  if (&form == &p.FormMenu) return menuBoxHelp(p.FormMenu, control);
  if (&form == &p.FormControl) return controlBoxHelp(p.FormControl, control);
  if (&form == &p.FormFigure) return figureBoxHelp(p.FormFigure, control);
  return "";
}

// Gives what a prompt for a new value should tell the user, in this order: the unit, the usable
// values and the present value, joined by "; ". A line without a table row gives an empty text.
std::string promptDetails(const Program& p, int line) {
  const RunParameter* row = parameterOfMenuLine(line);
  if (!row) return "";
  std::string details;
  // Empty parts are skipped before the separator is written, so a parameter without a unit does
  // not start with "; ".
  auto add = [&details](const std::string& part) {
    if (part.empty()) return;
    if (!details.empty()) details += "; ";
    details += part;
  };
  if (*row->unit) add(std::string("unit ") + row->unit);
  add(usableWords(*row));
  std::string now = row->menuMember.text(p);
  // For a parameter that stands for a body, the name is put after the number, as in "now 4
  // (name)". A number that is no body, or a body whose name is blank, leaves the number alone.
  if (row->shows == MenuShows::BodyName)
    if (const std::optional<int> b = bodyIndex(row->menuMember.number(p))) {
      std::string name = p.planetname[*b];
      const size_t first = name.find_first_not_of(' ');
      if (first != std::string::npos) now += " (" + name.substr(first) + ")";
    }
  add("now " + now);
  return details;
}

// Builds a new form of the same kind and reads the texts its boxes have before a program writes to
// them. The result runs parallel to form.controls(): entry k belongs to control k and is empty
// when that control is no text box. The texts are copied, since the new form is destroyed on
// return.
std::vector<std::string> designTexts(const Form& form) {
  std::unique_ptr<Form> fresh;
  if (form.name() == "FormControl")
    fresh = std::make_unique<FormControlModel>();
  else if (form.name() == "FormMenu")
    fresh = std::make_unique<FormMenuModel>();
  else if (form.name() == "FormDisplay")
    fresh = std::make_unique<FormDisplayModel>();
  else if (form.name() == "FormFigure")
    fresh = std::make_unique<FormFigureModel>();
  std::vector<std::string> texts(form.controls().size());
  // The pairing is by position and relies on both forms creating their controls in the same order.
  // With an unknown form name or a different number of controls there is nothing to pair, and the
  // caller gets empty texts in the expected number.
  if (!fresh || fresh->controls().size() != texts.size()) return texts;
  for (size_t k = 0; k < texts.size(); ++k) {
    const Control* c = fresh->controls()[k];
    // The cast to TextBox is valid because the kind is tested first.
    if (c->kind() == ControlKind::TextBox) texts[k] = static_cast<const TextBox*>(c)->text();
  }
  return texts;
}

std::string runningText(const Program& p) {
  return "Running: test " + std::to_string(testOf(p)) + ", " + planetName(p) + " revolution " +
         std::to_string(std::lround(p.endc[1])) + ", " +
         oneDecimal(p.tsim / kSecondsPerJulianYear) + " years" + driftNote(p);
}

// Both endings report the same progress and differ in the first words, so a run stopped early
// still tells how far it came.
std::string finishedText(const Program& p, bool stoppedByUser) {
  return (stoppedByUser ? "Run stopped: " : "Run finished: ") + revolutionsAndYears(p) +
         driftNote(p);
}

// A failure without a message of its own is still reported, with a general text in its place.
std::string failedText(const Program& p) {
  return "Run failed: " +
         (p.runErrorMessage.empty() ? std::string("run-time error") : p.runErrorMessage);
}

}  // namespace travek5
