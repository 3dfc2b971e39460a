// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop program entry point: the four forms as Qt windows.
//
//   travek5                     start in the standard working folder
//   travek5 --dir DIR           start with DIR as the working folder
//   travek5 --workbench         open the workbench window beside the main menu at start
//   travek5 --screenshots DIR   render the windows of a short session into DIR and exit
//   travek5 --help, --version   answer on standard output and exit, with no display needed
#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <string>

#include "qt/desktop.h"
#include "qt/qttoolkit.h"
#include "qt/screenshots.h"
#include "setup/setup.h"
#include "state/program.h"

// The program's version, the CMake project version (set by the build).
#ifndef TRAVEK5_VERSION
#error "TRAVEK5_VERSION is set by the build from the CMake project version"
#endif

namespace {

std::string withSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The command line of the desktop program. It is read twice: once before any window exists,
// so that --help, --version and a missing option value are answered without a display, and
// once more after QApplication has taken out the options of its own (-platform, -style, ...),
// which the first reading does not know.
struct CommandLine {
  QCommandLineParser parser;
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Show this help and exit.")};
  QCommandLineOption version{QStringLiteral("version"),
                             QStringLiteral("Show the program's version and exit.")};
  QCommandLineOption dir{QStringLiteral("dir"),
                         QStringLiteral("Working folder for this session (created with the start "
                                        "ephemerides when missing; standard: the per-user data "
                                        "folder, $XDG_DATA_HOME/travek5/)."),
                         QStringLiteral("DIR")};
  QCommandLineOption workbench{
      QStringLiteral("workbench"),
      QStringLiteral("Open the workbench beside the main menu: experiments in one window, run, "
                     "stopped and resumed on the sub tests' stored commands (also Experiment > "
                     "Open the workbench, or Ctrl+Shift+E).")};
  QCommandLineOption screenshots{
      QStringLiteral("screenshots"),
      QStringLiteral("Play a short scripted session in a temporary folder, write PNG pictures of "
                     "the four windows into DIR and exit."),
      QStringLiteral("DIR")};

  CommandLine() {
    parser.setApplicationDescription(QStringLiteral(
        "Travek5: numerical experiments with the Sun and planets under Newtonian gravity\n"
        "that travels at a finite speed c. The desktop program shows the menus, the runs\n"
        "and their figures in four windows; travek5-cli runs the same experiments without\n"
        "windows. Qt's own options (-platform NAME, -style NAME, ...) are taken as well."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({help, version, dir, workbench, screenshots});
  }

  QString helpText() const {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("travek5"));
    return text;
  }
};

QStringList argumentList(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

// The options that QGuiApplication and QApplication take out of the command line themselves
// (single or double dash); the first reading leaves them to Qt.
bool isQtOption(const QString& name) {
  static const QStringList kQtOptions = {
      QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
      QStringLiteral("platformtheme"), QStringLiteral("plugin"),
      QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
      QStringLiteral("geometry"),      QStringLiteral("qwindowicon"),
      QStringLiteral("icon"),          QStringLiteral("qwindowtitle"),
      QStringLiteral("title"),         QStringLiteral("reverse"),
      QStringLiteral("session"),       QStringLiteral("display"),
      QStringLiteral("name"),          QStringLiteral("visual"),
      QStringLiteral("ncols"),         QStringLiteral("cmap"),
      QStringLiteral("nograb"),        QStringLiteral("dograb"),
      QStringLiteral("style"),         QStringLiteral("stylesheet"),
      QStringLiteral("widgetcount"),   QStringLiteral("testability")};
  return kQtOptions.contains(name);
}

void printUsageError(const CommandLine& line, const QString& error) {
  std::fprintf(stderr, "travek5: %s\n\n%s", error.toLocal8Bit().constData(),
               line.helpText().toLocal8Bit().constData());
}

// The desktop program takes no arguments besides options: reports the first one, if any.
bool reportStrayArgument(const CommandLine& line) {
  const QStringList stray = line.parser.positionalArguments();
  if (stray.isEmpty()) return false;
  printUsageError(line, QStringLiteral("unknown argument ") + stray.constFirst());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  {
    const bool parsed = line.parser.parse(argumentList(argc, argv));
    if (line.parser.isSet(line.help)) {
      std::fputs(line.helpText().toLocal8Bit().constData(), stdout);
      return 0;
    }
    if (line.parser.isSet(line.version)) {
      std::fputs("travek5 " TRAVEK5_VERSION "\n", stdout);
      return 0;
    }
    // Qt's own options are judged after QApplication has taken them; any other fault of the
    // command line is reported now, with no display needed.
    if (!parsed) {
      QStringList unknown = line.parser.unknownOptionNames();
      unknown.removeIf(isQtOption);
      if (!unknown.isEmpty()) {
        const char* const format =
            unknown.size() == 1 ? "Unknown option '%1'." : "Unknown options '%1'.";
        printUsageError(line,
                        QString::fromLatin1(format).arg(unknown.join(QStringLiteral("', '"))));
        return 2;
      }
      if (line.parser.unknownOptionNames().isEmpty()) {
        printUsageError(line, line.parser.errorText());
        return 2;
      }
    } else if (reportStrayArgument(line)) {
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Travek5"));
  QApplication::setApplicationVersion(QStringLiteral(TRAVEK5_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);
  if (!line.parser.parse(QApplication::arguments())) {
    printUsageError(line, line.parser.errorText());
    return 2;
  }
  if (reportStrayArgument(line)) return 2;
  const std::string dir = line.parser.value(line.dir).toStdString();
  const std::string screenshots = line.parser.value(line.screenshots).toStdString();

  if (!screenshots.empty()) {
    std::string error;
    if (!travek5::qt::makeScreenshots(screenshots, error)) {
      std::fprintf(stderr, "travek5: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }

  travek5::qt::QtToolkit toolkit;
  travek5::Program p(toolkit);
  // A folder given on the command line stands in for the standard folder during this session,
  // so that restoring the standard values keeps it.
  p.standardDirectory = dir.empty() ? travek5::standardDirectory() : withSeparator(dir);
  std::string error;
  travek5::prepareWorkingDirectory(p.standardDirectory, error);
  travek5::qt::Desktop desktop(p, toolkit);
  if (!error.empty()) toolkit.message(error);
  desktop.start();
  if (desktop.finished()) return 0;
  if (line.parser.isSet(line.workbench)) desktop.openWorkbench();
  return QApplication::exec();
}
