// Desktop program entry point: the four forms as Qt windows.
//
//   travek5                     start in the standard working folder
//   travek5 --dir DIR           start with DIR as the working folder
//   travek5 --screenshots DIR   render the windows of a short session into DIR and exit
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>

#include "qt/desktop.h"
#include "qt/qttoolkit.h"
#include "qt/screenshots.h"
#include "setup/setup.h"
#include "state/program.h"

namespace {

const char* const kUsage =
    "usage: travek5 [--dir DIR] [--screenshots DIR]\n"
    "  --dir DIR          working folder (default: the per-user data folder)\n"
    "  --screenshots DIR  write PNG pictures of the four windows into DIR and exit\n";

std::string withSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Travek5"));
  QApplication::setQuitOnLastWindowClosed(false);

  std::string dir, screenshots;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if ((a == "--dir" || a == "--screenshots") && i + 1 < args.size()) {
      (a == "--dir" ? dir : screenshots) = args[++i].toStdString();
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "travek5: unknown argument %s\n%s", a.toLocal8Bit().constData(), kUsage);
      return 2;
    }
  }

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
  return app.exec();
}
