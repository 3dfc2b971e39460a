#include "qt/screenshots.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "qt/desktop.h"
#include "qt/png_image.h"
#include "setup/setup.h"

namespace travek5::qt {

namespace {

// One scripted session. Clicks go through Desktop::click, exactly as a click on the widget.
class Session {
 public:
  explicit Session(const std::string& workDir) : p_(tk_) {
    tk_.scripted = true;
    p_.standardDirectory = workDir;
    desktop_ = std::make_unique<Desktop>(p_, tk_);
    desktop_->quitAction = [] {};
  }
  Program& p() { return p_; }
  Desktop& desktop() { return *desktop_; }
  void click(Control& c) { desktop_->click(c); }
  // A parameter-menu line answered with a value (the menu must be shown).
  void menuLine(int line, const std::string& answer) {
    tk_.answers.push_back(answer);
    click(p_.FormMenu.Text1(line + 1));
  }
  bool save(const Form& form, const QString& file) {
    std::string error;
    return writePngImage(desktop_->grabWindow(form), file.toStdString(), error);
  }
  const std::vector<std::string>& messages() const { return tk_.messages; }

 private:
  QtToolkit tk_;
  Program p_;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace

bool makeScreenshots(const std::string& outDir, std::string& error) {
  QTemporaryDir work;
  if (!work.isValid()) {
    error = "Cannot make a temporary working folder";
    return false;
  }
  const std::string workDir = QDir(work.path()).absolutePath().toStdString() + "/travek5/";
  if (!prepareWorkingDirectory(workDir, error) || !error.empty()) return false;
  const QDir out(QString::fromStdString(outDir));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    error = "Cannot create " + outDir;
    return false;
  }

  Session s(workDir);
  Program& p = s.p();
  bool ok = true;
  s.desktop().start();

  // Parameter menu: a few revolutions of Mercury with a refresh every 100 steps.
  s.click(p.FormControl.Text1(1));
  s.menuLine(10, "5");
  s.menuLine(8, "100");
  ok &= s.save(p.FormMenu, out.filePath("menu-form.png"));
  s.click(p.FormMenu.Text1(1));  // line 0: back to the main menu

  // Main menu with test 3 chosen.
  s.click(p.FormControl.Text1(4));
  ok &= s.save(p.FormControl, out.filePath("control-form.png"));

  // The run, until its end condition.
  s.click(p.FormControl.CommandStart);
  ok &= s.save(p.FormDisplay, out.filePath("display-form.png"));
  s.click(p.FormDisplay.StopCommand);  // Stop: becomes Exit
  s.click(p.FormDisplay.StopCommand);  // Exit: back to the main menu

  // A stored command for sub test 7 (Sun and Mercury), with a far lower speed of gravity so
  // that the turning of the aphelion shows at once, executed for 200 revolutions.
  s.click(p.FormControl.Text1(1));
  s.menuLine(12, "7");
  s.click(p.FormMenu.Text1(1));
  s.click(p.FormControl.Text1(10));  // 9 Command creation
  s.click(p.FormControl.Text1(1));
  s.menuLine(3, "100");
  s.menuLine(4, "500");
  s.menuLine(10, "500");  // rewrites the command file with all three changes
  s.click(p.FormMenu.Text1(1));
  s.click(p.FormControl.Text1(12));  // 11 Command execution
  s.click(p.FormControl.CommandStart);
  s.click(p.FormDisplay.StopCommand);
  s.click(p.FormDisplay.StopCommand);

  // Figure menu with figure 7 chosen, then the figure.
  s.click(p.FormControl.Text1(9));  // 8 Figure Selection Menu
  s.click(p.FormFigure.Text1(8));   // 7  Mercury as function of t
  ok &= s.save(p.FormFigure, out.filePath("figure-form.png"));
  s.click(p.FormFigure.CommandStart);
  ok &= s.save(p.FormDisplay, out.filePath("figure-view.png"));

  if (!ok) error = "Cannot write the screenshots into " + outDir;
  for (const std::string& m : s.messages())
    if (m.rfind("Run-time error", 0) == 0) {
      error = m;
      ok = false;
    }
  return ok;
}

}  // namespace travek5::qt
