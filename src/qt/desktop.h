// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's four windows and their wiring to the form handlers.
//
// Every handler runs through call(): a run-time error becomes a message ("Run-time error N:
// text") and the program goes on; afterwards the windows are brought up to date. A run (or a
// figure) keeps control inside its click handler and yields; clicks that arrive during those
// yields are nested handler calls. While a handler holds control only the display form's
// buttons take part (Stop, Stop F and * 2 at once; Exit once the run has returned); the other
// windows are greyed until it returns. Closing a window during a run asks the run to stop and
// ends the program after the run has returned; it never ends mid-step.
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "qt/chart_window.h"
#include "qt/formview.h"
#include "qt/qttoolkit.h"
#include "qt/workbench.h"
#include "state/program.h"

class QMenuBar;
class QPushButton;

namespace travek5::qt {

class Desktop {
 public:
  Desktop(Program& p, QtToolkit& toolkit);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Loads the control form (start-up, main menu) and the parameter menu, and shows the windows.
  void start();

  // Brings every window up to date with its form model: changed controls, window captions and
  // sizes, shown and hidden windows.
  void sync();
  // Called by the toolkit at the start of every yield.
  void yieldBegins();

  // Runs one handler as the event loop does (see above).
  void call(const std::function<void()>& handler);
  // What a click on the control's widget does (used by the screenshot tool).
  void click(Control& control);
  // Typing into a box: the text goes into the model, which fires its change handler.
  void edited(TextBox& box, const std::string& text);
  // The window's close button.
  bool closeRequested(Form& form);

  // End of the program: at once when no handler is running, otherwise after it has returned
  // (a run is asked to stop first).
  void requestQuit();
  bool quitRequested() const { return quitPending_; }
  bool finished() const { return finished_; }
  // Replaces what finishing does after the windows are closed (default: leave the event loop).
  std::function<void()> quitAction;

  // Writes the display form's visible picture (the figure plot, or the orbit plot in the run
  // view) as a PNG file into the working directory and tells the user where. Returns the path,
  // empty when nothing was written.
  std::string savePicture();
  std::string savePicture(const PictureBox& picture);

  FormView& view(const Form& form) const;
  QWidget* window(const Form& form) const;
  QWidget* widget(const Control& control) const;
  QPushButton* savePictureButton() const { return saveButton_; }
  // The display form's status line: what runs, what has finished, what failed.
  const std::string& status() const;
  // Empties the orbit plot (its context menu's "Clear picture").
  void clearOrbitPicture();
  // Opens the chart window of a sub test's results for the body (1 to 10), in place of one
  // open before; a message says why when there is nothing to chart.
  void openChart(int subtest, int body);
  // What the Chart buttons chart. Beside the figures (the figure menu, the figure view) it is
  // the sub test of the chosen figure, as figure k plots sub test k, or the current sub test
  // when no figure is chosen; after a run, the run's sub test.
  int chartSubtest(bool besideFigures) const;
  // The figure menu's body box (1 when it holds none).
  int chartBody() const;
  ChartWindow* chartWindow() const { return chart_.get(); }
  QPushButton* figureChartButton() const { return figureChartButton_; }
  QPushButton* displayChartButton() const { return displayChartButton_; }

  // The workbench window beside the old forms (menu Experiment, Ctrl+Shift+E on every form,
  // travek5 --workbench), made on first use for the working folder and database in effect.
  Workbench& openWorkbench();
  Workbench* workbench() const { return workbench_.get(); }
  QMenuBar* menuBar() const { return menuBar_; }

  // The window as drawn, with a plain title bar carrying its caption on top.
  QImage grabWindow(const Form& form);

  Program& program() { return p_; }
  QtToolkit& toolkit() { return tk_; }

 private:
  std::function<void()> handlerFor(Form& form, Control& control);
  void report(const std::string& text);
  void setOthersEnabled(bool enabled);
  void finishQuit();
  void requestStop();
  bool inRunView() const;
  void runBegins();
  void runEnded();
  void refreshHelp();
  void buildMenuBar();
  // The database the main menu's button has chosen: 0 (EPHEM7.DB) or 1 (EPHEM1.DB).
  int database() const;

  std::string helpKey_;     // display use and Stop caption the tooltips were made for
  bool runActive_ = false;  // a run started from the control form has not returned yet

  Program& p_;
  QtToolkit& tk_;
  std::unique_ptr<FormView> control_, menu_, display_, figure_;
  QPushButton* saveButton_ = nullptr;
  QPushButton* figureChartButton_ = nullptr;   // on the figure menu
  QPushButton* displayChartButton_ = nullptr;  // on the display form, after a run or a figure
  std::unique_ptr<ChartWindow> chart_;
  std::unique_ptr<Workbench> workbench_;
  QMenuBar* menuBar_ = nullptr;  // on the control form
  int depth_ = 0;                // handlers running, nested ones included
  bool holding_ = false;  // the outermost handler has yielded: a run or a figure holds control
  bool quitPending_ = false;
  bool finished_ = false;
  std::function<void()> deferred_;  // a display-form click to carry out after the run returns
};

}  // namespace travek5::qt
