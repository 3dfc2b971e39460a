// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program through its real widgets: QTest mouse clicks on the line edits and push
// buttons that the views build from the form models, on the offscreen platform. Prompts are
// answered from the toolkit's script; messages are recorded instead of opening dialogs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QDialog>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <QXYSeries>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/numtext.h"
#include "qt/chart_view.h"
#include "qt/chart_window.h"
#include "qt/desktop.h"
#include "qt/formview.h"
#include "qt/qttoolkit.h"
#include "qt/screenshots.h"
#include "qt/study_chart.h"
#include "state/program.h"
#include "support/main_menu_texts.h"

namespace fs = std::filesystem;
using namespace travek5;
using travek5::qt::Desktop;
using travek5::qt::QtToolkit;

namespace {

std::string freshFolder() {
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() / ("travek5-gui-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int countPixelsUnlike(const QImage& image, QRgb background) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++n;
  return n;
}

class Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshFolder();
    fs::copy_file(fs::path(TRAVEK5_DATA_DIR) / "EPHEM7.DB", fs::path(dir_) / "EPHEM7.DB");
    tk_.scripted = true;
    p_ = std::make_unique<Program>(tk_);
    p_->standardDirectory = dir_ + "/";
    desktop_ = std::make_unique<Desktop>(*p_, tk_);
    desktop_->quitAction = [this] { ++quits_; };
    desktop_->start();
  }
  void TearDown() override {
    desktop_.reset();
    p_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Program& p() { return *p_; }
  QWidget* window(const Form& f) { return desktop_->window(f); }
  bool shown(const Form& f) { return window(f)->isVisible(); }
  QLineEdit* edit(const TextBox& box) { return qobject_cast<QLineEdit*>(desktop_->widget(box)); }
  QPushButton* button(const CommandButton& b) {
    return qobject_cast<QPushButton*>(desktop_->widget(b));
  }
  QString text(const TextBox& box) { return edit(box)->text(); }
  QColor colour(const TextBox& box) { return edit(box)->palette().color(QPalette::Text); }

  // A user's click: only on a widget that can be seen.
  void click(const Control& c) {
    QWidget* w = desktop_->widget(c);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << c.name() << "(" << c.index() << ") is not visible";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
  // Parameter-menu line answered through the prompt.
  void menuLine(int line, const std::string& answer) {
    tk_.answers.push_back(answer);
    click(p().FormMenu.Text1(line + 1));
  }
  void openMenu() { click(p().FormControl.Text1(1)); }
  void closeMenu() { click(p().FormMenu.Text1(1)); }

  std::string dir_;
  QtToolkit tk_;
  std::unique_ptr<Program> p_;
  std::unique_ptr<Desktop> desktop_;
  int quits_ = 0;
};

const QColor kQRed(255, 0, 0), kQBlack(0, 0, 0);

TEST_F(Gui, StartShowsTheMainMenuInBlack) {
  FormControlModel& f = p().FormControl;
  EXPECT_TRUE(shown(f));
  EXPECT_FALSE(shown(p().FormMenu));
  EXPECT_FALSE(shown(p().FormDisplay));
  EXPECT_FALSE(shown(p().FormFigure));
  EXPECT_EQ(window(f)->windowTitle(), "Control Form");
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(text(f.Text1(i)).toStdString(), travek5::testing::kMenuAtStart[i])
        << "Text1(" << i << ")";
    EXPECT_EQ(colour(f.Text1(i)), kQBlack) << "Text1(" << i << ")";
  }
  EXPECT_FALSE(button(f.CommandStart)->isVisible());
  EXPECT_TRUE(button(f.CommandStop)->isVisible());
  EXPECT_EQ(button(f.CommandDB)->text(), "DataBase 0");
  EXPECT_EQ(text(f.Tprogname), "TRAVEK5X");
  // Twips become pixels: 15 twips per pixel at 96 dpi.
  auto& view = desktop_->view(f);
  // The form keeps its size below the menu bar.
  EXPECT_EQ(view.canvas()->size(), QSize(view.px(6240), view.px(6195)));
  EXPECT_EQ(window(f)->size(), QSize(view.px(6240), view.px(6195) + desktop_->menuBar()->height()));
  EXPECT_EQ(view.canvas()->y(), desktop_->menuBar()->height());
  EXPECT_EQ(edit(f.Text1(4))->geometry(),
            QRect(view.px(240), view.px(1560), view.px(3495), view.px(285)));
  EXPECT_TRUE(tk_.messages.empty());
}

TEST_F(Gui, ChoosingATestTurnsItsLineRedAndOffersStart) {
  FormControlModel& f = p().FormControl;
  click(f.Text1(4));
  EXPECT_EQ(colour(f.Text1(4)), kQRed);
  EXPECT_EQ(text(f.Text2), "3");
  EXPECT_TRUE(button(f.CommandStart)->isVisible());
  // Drawn red, not only told so.
  const QImage line = edit(f.Text1(4))->grab().toImage();
  int red = 0;
  for (int y = 0; y < line.height(); ++y)
    for (int x = 0; x < line.width(); ++x) {
      const QColor c = line.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
    }
  EXPECT_GT(red, 20);

  click(f.Text1(5));
  EXPECT_EQ(colour(f.Text1(5)), kQRed);
  EXPECT_EQ(colour(f.Text1(4)), kQBlack);

  // A planet test without a planet hides Start again and asks for one.
  click(f.Text1(2));
  EXPECT_FALSE(button(f.CommandStart)->isVisible());
  EXPECT_EQ(text(f.Text3), "Select Planet 1 to 7");
  // The title line does nothing.
  click(f.Text1(0));
  EXPECT_EQ(text(f.Text2), "1");
}

TEST_F(Gui, ParameterMenuEditsAValueThroughThePrompt) {
  openMenu();
  FormMenuModel& m = p().FormMenu;
  ASSERT_TRUE(shown(m));
  EXPECT_FALSE(shown(p().FormControl));
  EXPECT_EQ(window(m)->windowTitle(), "Menu Form");
  EXPECT_EQ(text(m.Text1(4)), "3 Speed of gravity");
  EXPECT_EQ(text(m.Text2(4)), "300000");
  EXPECT_EQ(colour(m.Text2(4)), kQBlack);
  EXPECT_TRUE(edit(m.Text2(4))->isReadOnly());
  EXPECT_FALSE(edit(m.Text2(0))->isReadOnly());

  menuLine(3, "250000");
  ASSERT_FALSE(tk_.prompts.empty());
  EXPECT_EQ(tk_.prompts.back(), "Speed of gravity  Enter Value ");
  EXPECT_EQ(text(m.Text2(4)), "250000");
  EXPECT_EQ(colour(m.Text2(4)), kQRed);
  EXPECT_EQ(text(m.Text2(0)), "3");

  // Line 1 restores the standard values; its prompt's answer is ignored.
  menuLine(1, "123");
  EXPECT_EQ(tk_.prompts.back(), " Enter Value ");
  EXPECT_EQ(text(m.Text2(4)), "300000");
  EXPECT_EQ(colour(m.Text2(4)), kQBlack);

  // The Test button asks for a line number until it is 0 to 14; 0 goes back.
  tk_.answers = {"15", "0"};
  click(m.CommandTest);
  EXPECT_EQ(tk_.prompts.back(), "Enter Menu test ");
  EXPECT_FALSE(shown(m));
  EXPECT_TRUE(shown(p().FormControl));
}

TEST_F(Gui, AShortRunDrawsOrbitsAndFillsTheTable) {
  openMenu();
  menuLine(10, "1");   // one revolution of Mercury
  menuLine(8, "100");  // a refresh every 100 steps
  closeMenu();
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  click(f.Text1(4));
  click(f.CommandStart);  // returns when the run has ended

  EXPECT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  EXPECT_TRUE(shown(d));
  EXPECT_FALSE(shown(f));
  // The title and the status line say that the run has finished, and what it did.
  EXPECT_EQ(window(d)->windowTitle().toStdString(),
            "Display Form - Run finished: 1 revolution of Mercury, 0.4 years");
  EXPECT_EQ(desktop_->status(), "Run finished: 1 revolution of Mercury, 0.4 years");
  EXPECT_DOUBLE_EQ(p().endc[1], 1);
  EXPECT_GT(d.Picture1.pointsDrawn(), 100u);
  // The orbit picture shows dots on its background.
  QWidget* picture = desktop_->widget(d.Picture1);
  ASSERT_TRUE(picture->isVisible());
  desktop_->view(d).pictureFor(d.Picture1)->refreshNow();
  EXPECT_GT(countPixelsUnlike(picture->grab().toImage(), qRgb(255, 255, 255)), 100);
  EXPECT_FALSE(desktop_->widget(d.Picture2)->isVisible());

  // One table row per planet, filled with numbers.
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(edit(d.Trr1max(r))->isVisible()) << r;
    EXPECT_EQ(text(d.Ti1(r)).toStdString(), plain(r + 1));
    EXPECT_GT(text(d.Trr1max(r)).toDouble(), 1e7) << r;
    EXPECT_TRUE(text(d.Tecc(r)).startsWith("Ecc ")) << r;
  }
  EXPECT_FALSE(edit(d.Trr1max(3))->isVisible());
  EXPECT_EQ(text(d.Trij2(0)).toStdString(), "# planets " + Str(3));
  EXPECT_EQ(text(d.Trij1(0)).toStdString(), "test " + Str(3));
  EXPECT_FALSE(button(d.StartCommand)->isVisible());

  // The run ended by itself: the button already reads Exit and leads back to the main menu.
  EXPECT_EQ(button(d.StopCommand)->text(), "Exit");
  EXPECT_EQ(text(d.Tstop), "1");
  click(d.StopCommand);
  EXPECT_FALSE(shown(d));
  EXPECT_TRUE(shown(f));
  EXPECT_EQ(colour(f.Text1(4)), kQRed);
}

TEST_F(Gui, StopAndExitClickedWhileTheRunYields) {
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  click(f.Text1(4));  // test 3, standard end condition: runs until stopped
  long clickedAt = 0;
  bool othersGreyed = false;
  tk_.onYield = [&](long n) {
    if (n != 4) return;
    othersGreyed = !window(p().FormMenu)->isEnabled() && !window(f)->isEnabled();
    ASSERT_TRUE(shown(d));
    QPushButton* stop = button(d.StopCommand);
    QTest::mouseClick(stop, Qt::LeftButton);  // Stop: at once
    EXPECT_EQ(stop->text(), "Exit");
    QTest::mouseClick(stop, Qt::LeftButton);  // Exit: once the run has returned
    EXPECT_TRUE(shown(d));
    EXPECT_FALSE(shown(f));
    clickedAt = n;
  };
  click(f.CommandStart);
  tk_.onYield = nullptr;
  EXPECT_EQ(clickedAt, 4);
  EXPECT_TRUE(othersGreyed);
  // The run left its loop at the end of the step after the refresh that saw the click.
  EXPECT_LE(tk_.yields, 6);
  EXPECT_EQ(d.Tstop.text(), "1");
  EXPECT_FALSE(shown(d));
  EXPECT_TRUE(shown(f));
  EXPECT_TRUE(window(f)->isEnabled());
  EXPECT_EQ(quits_, 0);
}

TEST_F(Gui, ClosingAWindowDuringARunQuitsAfterTheRun) {
  FormControlModel& f = p().FormControl;
  click(f.Text1(4));
  bool stillRunning = false;
  tk_.onYield = [&](long n) {
    if (n == 4) {
      window(p().FormDisplay)->close();
      stillRunning = quits_ == 0 && shown(p().FormDisplay);
    }
  };
  click(f.CommandStart);
  tk_.onYield = nullptr;
  EXPECT_TRUE(stillRunning);
  EXPECT_LE(tk_.yields, 6);
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(desktop_->finished());
  EXPECT_FALSE(shown(p().FormDisplay));
  EXPECT_FALSE(shown(f));
}

TEST_F(Gui, ClosingTheControlFormEndsTheProgram) {
  EXPECT_TRUE(window(p().FormControl)->close());
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(desktop_->finished());
  EXPECT_FALSE(shown(p().FormControl));
}

TEST_F(Gui, ClosingTheMenuGoesBackToTheMainMenu) {
  openMenu();
  EXPECT_FALSE(window(p().FormMenu)->close());
  EXPECT_FALSE(shown(p().FormMenu));
  EXPECT_TRUE(shown(p().FormControl));
  EXPECT_EQ(quits_, 0);
}

TEST_F(Gui, RunTimeErrorsBecomeMessagesAndTheProgramGoesOn) {
  desktop_->call([] { raiseError(errDivisionByZero); });
  ASSERT_EQ(tk_.messages.size(), 1u);
  EXPECT_EQ(tk_.messages[0], runtimeErrorMessage(RuntimeError(errDivisionByZero)));
  desktop_->call([] { throw std::runtime_error("odd"); });
  EXPECT_EQ(tk_.messages.back(), "Run-time error: odd");
  // Still answering clicks.
  click(p().FormControl.Text1(4));
  EXPECT_EQ(colour(p().FormControl.Text1(4)), kQRed);
  EXPECT_EQ(quits_, 0);
}

TEST_F(Gui, ARunInAMissingFolderEndsWithAMessageAndTheProgramGoesOn) {
  openMenu();
  menuLine(2, dir_ + "/no-such-folder/");
  EXPECT_EQ(colour(p().FormMenu.Text2(3)), kQRed);
  closeMenu();
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  click(f.Text1(4));
  click(f.CommandStart);
  ASSERT_FALSE(tk_.messages.empty());
  EXPECT_EQ(tk_.messages.back().rfind("Run-time error ", 0), 0u) << tk_.messages.back();
  EXPECT_EQ(quits_, 0);
  ASSERT_TRUE(shown(d));
  click(d.StopCommand);
  click(d.StopCommand);
  EXPECT_TRUE(shown(f));
  EXPECT_TRUE(window(f)->isEnabled());
}

// The desktop program takes the sub test's lock too: with another process holding it, Start
// shows who holds it, runs nothing, and the program goes on.
TEST_F(Gui, ASubtestInUseByAnotherProcessIsShownAndNothingRuns) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const std::string lockFile = p().lockpath;
  const pid_t holder = ::fork();
  if (holder == 0) {
    SubtestLock lock;
    lock.acquire(lockFile, "sub test 0");
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(fromChild[1], "x", 1);
    n = ::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(fromChild[0], &got, 1), 1);
  FormControlModel& f = p().FormControl;
  click(f.Text1(4));
  click(f.CommandStart);
  [[maybe_unused]] ssize_t n = ::write(toChild[1], "g", 1);
  ::waitpid(holder, nullptr, 0);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  ASSERT_FALSE(tk_.messages.empty());
  EXPECT_NE(tk_.messages.back().find("sub test 0 is in use by pid " + std::to_string(holder)),
            std::string::npos)
      << tk_.messages.back();
  EXPECT_EQ(p().tcnt, 0);
  EXPECT_FALSE(fs::exists(p().txpath)) << "a refused run writes no log";
  EXPECT_EQ(quits_, 0);
}

TEST_F(Gui, TypingIntoABoxReachesTheModel) {
  QLineEdit* box = edit(p().FormControl.Text2);
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "5");
  EXPECT_EQ(p().FormControl.Text2.text(), "5");
}

// The batch workflow end to end: a stored command for sub test 7 (Sun and Mercury), executed
// for two revolutions, its records paged through and plotted as figure 7.
TEST_F(Gui, CommandCreationExecutionResultsAndFigure) {
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  FormFigureModel& g = p().FormFigure;
  FormMenuModel& m = p().FormMenu;

  openMenu();
  menuLine(12, "7");
  EXPECT_EQ(text(m.Text2(13)), "7");
  EXPECT_EQ(colour(m.Text2(13)), kQRed);
  closeMenu();

  click(f.Text1(10));  // 9 Command creation
  EXPECT_EQ(text(f.Text3).toStdString(), " Sub test = " + Str(7));
  const std::string cmpath = trimmed(p().cmpath);
  ASSERT_TRUE(fs::exists(cmpath)) << cmpath;

  openMenu();
  EXPECT_EQ(text(m.Text2(11)), "1000");  // the preset's end condition, in red
  EXPECT_EQ(colour(m.Text2(11)), kQRed);
  menuLine(10, "2");  // rewrites the command file
  closeMenu();

  click(f.Text1(11));  // 10 View commands
  EXPECT_EQ(text(f.Trij1(0)).toStdString(), "test " + Str(1));
  EXPECT_EQ(text(f.Trij1(3)).toStdString(), "end " + Str(2));

  click(f.Text1(12));  // 11 Command execution
  EXPECT_EQ(colour(f.Text1(12)), kQRed);
  click(f.CommandStart);
  ASSERT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  EXPECT_TRUE(shown(d));
  EXPECT_DOUBLE_EQ(p().endc[1], 2);
  EXPECT_EQ(button(d.StopCommand)->text(), "Exit");  // the command's run ended by itself
  click(d.StopCommand);
  ASSERT_TRUE(shown(f));

  const std::string oupath = trimmed(p().oupath);
  ASSERT_TRUE(fs::exists(oupath)) << oupath;
  const auto bytes = fs::file_size(oupath);
  EXPECT_EQ(bytes % 188, 0u);
  const int records = static_cast<int>(bytes / 188);
  EXPECT_GE(records, 2);

  // 12 View results: the display form opens beside the main menu with Continue and Exit.
  click(f.Text1(13));
  EXPECT_TRUE(shown(d));
  EXPECT_TRUE(shown(f));
  EXPECT_EQ(button(d.StartCommand)->text(), "Continue");
  EXPECT_EQ(button(d.StopCommand)->text(), "Exit");
  EXPECT_EQ(text(d.Trij1(0)).toStdString(), "rec # " + Str(1));
  click(d.StartCommand);
  EXPECT_EQ(text(d.Trij1(0)).toStdString(), "rec # " + Str(2));
  click(d.StopCommand);
  EXPECT_FALSE(shown(d));

  // 8 Figure Selection Menu, figure 7.
  click(f.Text1(9));
  ASSERT_TRUE(shown(g));
  EXPECT_EQ(window(g)->windowTitle(), "Figure Form");
  EXPECT_EQ(text(g.Text3), "1");
  click(g.Text1(8));
  EXPECT_EQ(text(g.Text2), "7");
  EXPECT_EQ(colour(g.Text1(8)), kQRed);
  const uint64_t before = d.Picture2.pointsDrawn();
  click(g.CommandStart);
  ASSERT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  EXPECT_TRUE(shown(d));
  EXPECT_FALSE(shown(g));
  EXPECT_EQ(button(d.StopCommand)->text(), "Stop F");
  EXPECT_TRUE(desktop_->widget(d.Picture2)->isVisible());
  EXPECT_FALSE(desktop_->widget(d.Picture1)->isVisible());
  // Four points per plotted record, every record of the file plotted.
  EXPECT_EQ(d.Picture2.pointsDrawn() - before, 4u * static_cast<unsigned>(records));
  EXPECT_EQ(text(d.Trij1(0)).toStdString(), "rec # " + Str(records));

  // Save the figure as a PNG file in the working directory.
  QPushButton* save = desktop_->savePictureButton();
  ASSERT_TRUE(save->isVisible());
  QTest::mouseClick(save, Qt::LeftButton);
  const std::string png = dir_ + "/FIGURE7.png";
  ASSERT_FALSE(tk_.messages.empty());
  EXPECT_EQ(tk_.messages.back(), "Picture saved as " + png);
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png)));
  EXPECT_EQ(image.size(), QSize(d.Picture2.rasterWidth(), d.Picture2.rasterHeight()));
  // A second save never overwrites the first.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(tk_.messages.back(), "Picture saved as " + dir_ + "/FIGURE7-2.png");

  click(d.StopCommand);  // Stop F: back to the figure menu
  EXPECT_TRUE(shown(g));
  EXPECT_FALSE(shown(d));
  click(g.CommandReturn);
  EXPECT_TRUE(shown(f));
  EXPECT_FALSE(shown(g));
}

// The boxes explain themselves: tooltips with meaning and unit on the display form and the
// parameter menu, blank boxes where only a design name stood.
TEST_F(Gui, BoxesCarryTooltipsAndHideTheirDesignNames) {
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  FormMenuModel& m = p().FormMenu;
  // Design names stay in the models and are not shown.
  EXPECT_EQ(f.Text3.text(), "Message");
  EXPECT_EQ(text(f.Text3), "");
  EXPECT_EQ(f.Tfname(0).text(), "fname");
  EXPECT_EQ(text(f.Tfname(0)), "");
  EXPECT_EQ(text(f.Text2), "");
  EXPECT_EQ(text(f.Tprogname), "TRAVEK5X");  // written at load: shown
  openMenu();
  EXPECT_EQ(text(m.Text2(0)), "");
  EXPECT_TRUE(edit(m.Text2(4))->toolTip().contains("km/s"))
      << edit(m.Text2(4))->toolTip().toStdString();
  EXPECT_TRUE(edit(m.Text1(5))->toolTip().contains("Time step (s)"));
  menuLine(10, "1");
  menuLine(8, "100");
  EXPECT_EQ(text(m.Text2(0)), "8");
  closeMenu();
  click(f.Text1(4));
  click(f.CommandStart);
  ASSERT_TRUE(shown(d));
  EXPECT_EQ(d.Trij0[0].text(), "Trij0");  // no database save in this run
  EXPECT_EQ(text(d.Trij0[0]), "");
  EXPECT_TRUE(edit(d.Trr1max(0))->toolTip().contains("km"));
  EXPECT_TRUE(edit(d.Tavgd(0))->toolTip().contains("AU"));
  EXPECT_TRUE(edit(d.Trij1(9))->toolTip().contains("years per two minutes"));
  EXPECT_TRUE(edit(d.Thoek23(0))->toolTip().contains("arcsec per century"));
  EXPECT_TRUE(button(d.StopCommand)->toolTip().contains("main menu"));
  for (const Control* c : d.controls()) {
    QWidget* w = desktop_->widget(*c);
    if (w->isVisible() && c->kind() != ControlKind::Label) {
      EXPECT_FALSE(w->toolTip().isEmpty()) << c->name() << "(" << c->index() << ")";
    }
  }
  // The tooltip shows on hovering, as a tooltip does.
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), edit(d.Trr1max(0))->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(edit(d.Trr1max(0)), &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), edit(d.Trr1max(0))->toolTip());
  QToolTip::hideText();
}

// The old forms' mends as the windows show them: tooltips on the main menu and the figure menu,
// the stored-command row after creation, the prompt's details beside its unchanged label, and
// the results view beside the main window.
TEST_F(Gui, OldFormsExplainThemselvesAndKeepOutOfEachOthersWay) {
  FormControlModel& f = p().FormControl;
  for (const Control* c : f.controls()) {
    QWidget* w = desktop_->widget(*c);
    EXPECT_FALSE(w->toolTip().isEmpty()) << c->name() << "(" << c->index() << ")";
  }
  openMenu();
  menuLine(12, "7");
  closeMenu();
  click(f.Text1(10));  // 9 Command creation: the row shows the command at once
  EXPECT_EQ(text(f.Trij1(10)), "star2  1");
  EXPECT_EQ(text(f.Trij1(3)), "end  1000");

  click(f.Text1(9));  // 8 Figure Selection Menu
  FormFigureModel& g = p().FormFigure;
  ASSERT_TRUE(shown(g));
  for (const Control* c : g.controls()) {
    QWidget* w = desktop_->widget(*c);
    const bool neverWritten = c->name() == "Text1" && c->index() == 14;
    if (w->isVisible() && !neverWritten) {
      EXPECT_FALSE(w->toolTip().isEmpty()) << c->name() << "(" << c->index() << ")";
    }
  }
  click(g.CommandReturn);

  // A real prompt: its label is the old text, the details stand beside it.
  openMenu();
  tk_.scripted = false;
  QString label, details;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    label = dialog->findChild<QLabel*>(QStringLiteral("PromptLabel"))->text();
    details = dialog->findChild<QLabel*>(QStringLiteral("PromptDetails"))->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  click(p().FormMenu.Text1(4));
  tk_.scripted = true;
  EXPECT_EQ(label.toStdString(), "Speed of gravity  Enter Value ");
  // The created command set c to 0.
  EXPECT_TRUE(details.contains("km/s") && details.contains("now 0")) << details.toStdString();
  closeMenu();

  // Records for the results view, from a short execution of the created command.
  openMenu();
  menuLine(10, "2");
  closeMenu();
  click(f.Text1(12));  // 11 Command execution
  click(f.CommandStart);
  ASSERT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  click(p().FormDisplay.StopCommand);  // Exit
  click(f.Text1(13));                  // 12 View results
  ASSERT_TRUE(shown(p().FormDisplay));
  ASSERT_TRUE(shown(f));
  const QRect menuFrame = window(f)->geometry(), results = window(p().FormDisplay)->geometry();
  EXPECT_FALSE(menuFrame.intersects(results))
      << "main menu at " << menuFrame.x() << "," << menuFrame.y() << " " << menuFrame.width() << "x"
      << menuFrame.height() << ", results view at " << results.x() << "," << results.y();
}

// While a run goes on the title says what runs; a failed run says so.
TEST_F(Gui, TheStatusLineSaysWhatRunsAndWhatFailed) {
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  click(f.Text1(4));
  std::string during;
  tk_.onYield = [&](long n) {
    if (n != 3) return;
    during = window(d)->windowTitle().toStdString();
    QTest::mouseClick(button(d.StopCommand), Qt::LeftButton);
  };
  click(f.CommandStart);
  tk_.onYield = nullptr;
  EXPECT_EQ(during.rfind("Display Form - Running: test 3, Mercury revolution ", 0), 0u) << during;
  EXPECT_EQ(desktop_->status().rfind("Run stopped: ", 0), 0u) << desktop_->status();
  auto* line = desktop_->view(d).statusLine();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(qobject_cast<QLabel*>(line)->text().toStdString(), desktop_->status());
  // No control moved: the status line lies below the form's own area.
  EXPECT_GE(line->y(), desktop_->view(d).px(d.height));
  click(d.StopCommand);  // Exit

  openMenu();
  menuLine(2, dir_ + "/no-such-folder/");
  closeMenu();
  click(f.CommandStart);
  ASSERT_TRUE(shown(d));
  EXPECT_EQ(desktop_->status().rfind("Run failed: Run-time error ", 0), 0u) << desktop_->status();
  EXPECT_EQ(button(d.StopCommand)->text(), "Stop");
}

TEST_F(Gui, ClearPictureEmptiesTheOrbitPlot) {
  openMenu();
  menuLine(10, "1");
  menuLine(8, "100");
  closeMenu();
  FormDisplayModel& d = p().FormDisplay;
  click(p().FormControl.Text1(4));
  click(p().FormControl.CommandStart);
  QWidget* picture = desktop_->widget(d.Picture1);
  QAction* clear = picture->findChild<QAction*>("ClearPicture");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(picture->actions().contains(clear));
  EXPECT_EQ(clear->text(), "Clear picture");
  desktop_->view(d).pictureFor(d.Picture1)->refreshNow();
  ASSERT_GT(countPixelsUnlike(picture->grab().toImage(), qRgb(255, 255, 255)), 100);
  clear->trigger();
  EXPECT_EQ(countPixelsUnlike(picture->grab().toImage(), qRgb(255, 255, 255)), 0);
  for (int y = 0; y < d.Picture1.rasterHeight(); y += 7)
    for (int x = 0; x < d.Picture1.rasterWidth(); x += 7) ASSERT_FALSE(d.Picture1.drawn(x, y));
}

// What travek5-cli apsides --json says of a sub test: the summary's number after "key":.
double jsonSummaryNumber(const std::string& json, const std::string& key) {
  const std::string summary = json.substr(json.find("\"summary\""));
  const size_t at = summary.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nan("");
  const char* value = summary.c_str() + at + key.size() + 3;
  if (std::strncmp(value, "null", 4) == 0) return std::nan("");
  return std::strtod(value, nullptr);
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Sub test 7 (Sun and Mercury, from its preset) executed for a few revolutions, with a
// record at every aphelion; the chart opens from the display form after the run and from the
// figure menu, and shows what travek5-cli apsides gives for the same records.
TEST_F(Gui, ChartOpensAfterARunAndFromTheFigureMenu) {
  FormControlModel& f = p().FormControl;
  FormDisplayModel& d = p().FormDisplay;
  openMenu();
  menuLine(12, "7");
  closeMenu();
  click(f.Text1(10));  // 9 Command creation
  openMenu();
  menuLine(10, "6");  // six revolutions
  closeMenu();
  click(f.Text1(12));  // 11 Command execution
  QPushButton* chartButton = desktop_->displayChartButton();
  bool hiddenDuringTheRun = true;
  tk_.onYield = [&](long) { hiddenDuringTheRun = hiddenDuringTheRun && !chartButton->isVisible(); };
  click(f.CommandStart);
  tk_.onYield = nullptr;
  ASSERT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  EXPECT_TRUE(hiddenDuringTheRun);
  ASSERT_TRUE(chartButton->isVisible());
  // Beside the Stop button, clear of every box of the form.
  for (const Control* c : d.controls()) {
    QWidget* w = desktop_->widget(*c);
    if (w->isVisible()) {
      EXPECT_FALSE(w->geometry().intersects(chartButton->geometry())) << c->name();
    }
  }
  QTest::mouseClick(chartButton, Qt::LeftButton);
  ASSERT_TRUE(tk_.messages.empty()) << tk_.messages.front();
  qt::ChartWindow* chart = desktop_->chartWindow();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ(chart->windowTitle(), "Chart - sub test 7, Mercury");

  const std::string json =
      commandOutput(std::string(TRAVEK5_CLI_PATH) + " apsides --subtest 7 --json --dir '" + dir_ +
                    "' 2>/dev/null");
  const double rate = jsonSummaryNumber(json, "rate_arcsec_per_century");
  const double stderr_ = jsonSummaryNumber(json, "rate_stderr_arcsec_per_century");
  const double varpi = jsonSummaryNumber(json, "varpi_rate_arcsec_per_century");
  const long records = std::lround(jsonSummaryNumber(json, "records"));
  ASSERT_TRUE(std::isfinite(rate)) << json.substr(0, 400);
  qt::ChartPanel& panel = chart->panel();
  EXPECT_EQ(panel.apsidalFit.slope, rate);
  if (std::isnan(stderr_))  // a run too short for the batch-means error
    EXPECT_TRUE(std::isnan(panel.apsidalFit.standardError));
  else
    EXPECT_EQ(panel.apsidalFit.standardError, stderr_);
  EXPECT_EQ(panel.varpiFit.slope, varpi);
  EXPECT_TRUE(panel.title().startsWith("Sub test 7, Mercury: test 1, "))
      << panel.title().toStdString();
  ASSERT_EQ(panel.views().size(), 4u);
  // The first chart: one point per record of the run, and the fitted line whose legend entry
  // carries the rate with its standard error.
  QChart* turn = panel.views()[0]->chart();
  const QList<QAbstractSeries*> series = turn->series();
  ASSERT_EQ(series.size(), 2);
  EXPECT_EQ(static_cast<QXYSeries*>(series[0])->count(), records);
  const std::string error =
      std::isnan(stderr_) ? "" : " \u00b1 " + QString::number(stderr_, 'g', 2).toStdString();
  EXPECT_EQ(series[1]->name().toStdString(),
            "least squares: " + QString::number(rate, 'g', 6).toStdString() + error +
                " arcsec/century (batch means)");
  for (QAbstractAxis* axis : turn->axes()) EXPECT_FALSE(axis->titleText().isEmpty());
  // The points lie inside the autoscaled axes.
  auto* x = static_cast<QValueAxis*>(turn->axes(Qt::Horizontal).front());
  auto* y = static_cast<QValueAxis*>(turn->axes(Qt::Vertical).front());
  for (const QPointF& point : static_cast<QXYSeries*>(series[0])->points()) {
    EXPECT_GE(point.x(), x->min());
    EXPECT_LE(point.x(), x->max());
    EXPECT_GE(point.y(), y->min());
    EXPECT_LE(point.y(), y->max());
  }
  // Zoom with the wheel, then Show all.
  const double span = x->max() - x->min();
  QWheelEvent wheel(QPointF(50, 50), panel.views()[0]->mapToGlobal(QPoint(50, 50)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(panel.views()[0]->viewport(), &wheel);
  EXPECT_LT(x->max() - x->min(), span * 0.9);
  QTest::mouseClick(chart->findChild<QPushButton*>("ShowAll"), Qt::LeftButton);
  EXPECT_NEAR(x->max() - x->min(), span, span * 1e-9);
  // Pan with the arrow keys and by dragging with the right button: the span stays.
  const double left = x->min();
  QTest::keyClick(panel.views()[0], Qt::Key_Right);
  EXPECT_GT(x->min(), left);
  EXPECT_NEAR(x->max() - x->min(), span, span * 1e-9);
  const double keyed = x->min();
  QWidget* viewport = panel.views()[0]->viewport();
  QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(200, 100));
  QMouseEvent drag(QEvent::MouseMove, QPointF(150, 100), viewport->mapToGlobal(QPointF(150, 100)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drag);
  QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, QPoint(150, 100));
  EXPECT_GT(x->min(), keyed);  // dragged to the left: later times come into view
  EXPECT_NEAR(x->max() - x->min(), span, span * 1e-9);
  QTest::keyClick(panel.views()[0], Qt::Key_Home);
  EXPECT_EQ(x->min(), left);

  // Export as PNG and SVG into the working folder.
  QTest::mouseClick(chart->findChild<QPushButton*>("SavePng"), Qt::LeftButton);
  ASSERT_FALSE(tk_.messages.empty());
  EXPECT_EQ(tk_.messages.back(), "Chart saved as " + dir_ + "/CHART7-1.png");
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(dir_ + "/CHART7-1.png")));
  EXPECT_EQ(png.size(), panel.size());
  QTest::mouseClick(chart->findChild<QPushButton*>("SaveSvg"), Qt::LeftButton);
  EXPECT_EQ(tk_.messages.back(), "Chart saved as " + dir_ + "/CHART7-1.svg");
  QFile svg(QString::fromStdString(dir_ + "/CHART7-1.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray drawing = svg.readAll();
  EXPECT_TRUE(drawing.contains("<text")) << "no text in the SVG";
  EXPECT_TRUE(drawing.contains("Apsidal turn since the first aphelion"));
  QTest::mouseClick(chart->findChild<QPushButton*>("SavePng"), Qt::LeftButton);
  EXPECT_EQ(tk_.messages.back(),
            "Chart saved as " + dir_ + "/CHART7-1-2.png");  // never over the first

  // The same chart from the figure menu; the old figure view is untouched by it.
  click(d.StopCommand);  // Exit
  click(f.Text1(9));     // 8 Figure Selection Menu
  FormFigureModel& g = p().FormFigure;
  ASSERT_TRUE(shown(g));
  const uint64_t figurePoints = d.Picture2.pointsDrawn();
  QPushButton* figureChart = desktop_->figureChartButton();
  ASSERT_TRUE(figureChart->isVisible());
  chart->close();
  QTest::mouseClick(figureChart, Qt::LeftButton);
  ASSERT_NE(desktop_->chartWindow(), nullptr);
  EXPECT_TRUE(desktop_->chartWindow()->isVisible());
  EXPECT_EQ(desktop_->chartWindow()->panel().apsidalFit.slope, rate);
  EXPECT_EQ(d.Picture2.pointsDrawn(), figurePoints);
  EXPECT_TRUE(shown(g));

  // Beside figure 7, which plots sub test 7 and then restores the standard values (sub test 0):
  // the display form's Chart button charts the figure's sub test.
  click(g.Text1(8));  // 7 Mercury as function of t
  click(g.CommandStart);
  ASSERT_EQ(button(d.StopCommand)->text(), "Stop F");
  EXPECT_EQ(p().subtest, 0);
  ASSERT_TRUE(chartButton->isVisible());
  desktop_->chartWindow()->close();
  QTest::mouseClick(chartButton, Qt::LeftButton);
  ASSERT_NE(desktop_->chartWindow(), nullptr);
  EXPECT_EQ(desktop_->chartWindow()->windowTitle(), "Chart - sub test 7, Mercury");
  EXPECT_EQ(desktop_->chartWindow()->panel().apsidalFit.slope, rate);
}

TEST_F(Gui, ChartWithoutRecordsSaysWhy) {
  click(p().FormControl.Text1(9));  // figure menu, sub test 0 has no records
  QTest::mouseClick(desktop_->figureChartButton(), Qt::LeftButton);
  EXPECT_EQ(desktop_->chartWindow(), nullptr);
  ASSERT_FALSE(tk_.messages.empty());
  EXPECT_EQ(
      tk_.messages.back().rfind("No chart of sub test 0: there is no revolution record file ", 0),
      0u)
      << tk_.messages.back();
  EXPECT_TRUE(shown(p().FormFigure));
}

// The error bars of the study chart that plot --sweep draws are one series per line, and its
// markers one image per point on the line itself, whatever the number of points (a series per
// bar made the chart's cost grow with the cube of the points); and they are drawn, on linear
// and on logarithmic axes: the stem of a bar is coloured between its marker and its end, also
// where two bars at one x overlap.
TEST(StudyChart, ErrorBarsAreOneSeriesPerLineAndDrawn) {
  const std::string folder = freshFolder();
  const QSize size(900, 600);
  const struct { bool logx, logy; } axes[] = {{false, false}, {true, true}, {false, true}};
  for (const auto& a : axes)
    for (const int n : {2, 300, 3000}) {
      SCOPED_TRACE(::testing::Message() << n << " points, logx " << a.logx << ", logy " << a.logy);
      StudyPlot plot;
      plot.logx = a.logx;
      plot.logy = a.logy;
      plot.xTitle = "speed of gravity c (km/s)";
      plot.yTitle = "apsidal rate (arcsec/century)";
      // Line one: two points at x = 1 whose bars overlap from 50 to 150; line two far below
      // the bars, on both sides of them.
      StudySeries one{1, "v = 1 km/s", {{1, 100, 60}, {1, 100, 50}}};
      StudySeries two{2, "v = 2 km/s", {{0.5, 12, 1}}};
      for (int k = 1; k < n; ++k) two.points.push_back({1.0 + k, 12, 1});
      plot.lines = {one, two};
      std::unique_ptr<qt::ChartPanel> panel(qt::makeStudyPanel(plot));
      panel->resize(size);
      const std::string png = folder + "/bars.png";
      std::string error;
      ASSERT_TRUE(qt::exportChart(*panel, png, size, error)) << error;
      QChart* chart = panel->views().at(0)->chart();
      int areas = 0, others = 0;
      QAreaSeries* bars = nullptr;
      for (QAbstractSeries* series : chart->series()) {
        if (auto* area = qobject_cast<QAreaSeries*>(series)) {
          ++areas;
          if (area->upperSeries()->count() > 0 && !bars) bars = area;
        } else {
          ++others;
        }
      }
      EXPECT_EQ(areas, 2) << "one series of error bars per line";
      EXPECT_EQ(others, 2) << "one series per line for the line and its markers";
      ASSERT_NE(bars, nullptr);
      QImage image;
      ASSERT_TRUE(image.load(QString::fromStdString(png)));
      ASSERT_EQ(image.size(), size);
      // A pixel of the picture at a point of the chart's values.
      QChartView* view = panel->views().at(0);
      // The stem is 1 pixel wide: of the pixels beside the point too, the bluest.
      auto pixel = [&](double x, double y) {
        const QPointF scene = chart->mapToPosition(QPointF(x, y), bars);
        const QPoint at = view->mapTo(panel.get(), view->mapFromScene(scene));
        QColor bluest = image.pixelColor(at);
        for (const int dx : {-1, 1}) {
          const QColor c = image.pixelColor(at + QPoint(dx, 0));
          if (c.blue() - c.red() > bluest.blue() - bluest.red()) bluest = c;
        }
        return bluest;
      };
      for (const double y : {45.0, 70.0, 130.0, 155.0}) {  // stems: below, in the overlap, above
        const QColor colour = pixel(1, y);
        // The palette's first colour, #0072b2.
        EXPECT_GT(colour.blue(), 120) << "y " << y << ": " << colour.name().toStdString();
        EXPECT_LT(colour.red(), 100) << "y " << y << ": " << colour.name().toStdString();
      }
      const QColor below = pixel(1, 30);  // white, or the grey of a grid line
      EXPECT_EQ(below.red(), below.blue()) << "below the bars: " << below.name().toStdString();
    }
  fs::remove_all(folder);
}

// Writes the user guide's pictures when TRAVEK5_SCREENSHOT_DIR names a folder; skipped
// otherwise (it runs longer simulations than the other tests).
TEST(GuiScreenshots, WritesThePicturesOfTheFourWindows) {
  const QByteArray out = qgetenv("TRAVEK5_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set TRAVEK5_SCREENSHOT_DIR to write the screenshots";
  std::string error;
  ASSERT_TRUE(travek5::qt::makeScreenshots(out.toStdString(), error)) << error;
  for (const char* name :
       {"control-form.png", "menu-form.png", "display-form.png", "display-tooltip.png",
        "chart-view.png", "figure-form.png", "figure-view.png"}) {
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(out.toStdString() + "/" + name))) << name;
  }
}

}  // namespace
