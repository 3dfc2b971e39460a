#include "qt/qttoolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTime>

#include "platform/fpfaults.h"
#include "qt/desktop.h"

namespace travek5::qt {

void QtToolkit::yield() {
  ++yields;
  if (desktop_) desktop_->yieldBegins();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (onYield) onYield(yields);
  clearFloatingPointFaults();
}

std::string QtToolkit::inputBox(const std::string& prompt) {
  prompts.push_back(prompt);
  if (scripted) {
    if (answers.empty()) return std::string();
    std::string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  if (desktop_) desktop_->sync();
  bool ok = false;
  const QString text =
      QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Travek5"),
                            QString::fromStdString(prompt), QLineEdit::Normal, QString(), &ok);
  clearFloatingPointFaults();
  return ok ? text.toStdString() : std::string();
}

void QtToolkit::message(const std::string& text) {
  messages.push_back(text);
  if (scripted) return;
  if (desktop_) desktop_->sync();
  QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Travek5"),
                           QString::fromStdString(text));
  clearFloatingPointFaults();
}

void QtToolkit::endProgram() {
  if (desktop_) desktop_->requestQuit();
}

double QtToolkit::secondsSinceMidnight() {
  if (clock) return clock();
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace travek5::qt
