// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/qttoolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTime>
#include <QVBoxLayout>

#include "platform/fpfaults.h"
#include "qt/desktop.h"

namespace travek5::qt {

// Lets a long computation share its thread with the Qt windows, and asks the user questions
// through modal dialogs or a scripted queue. A yield notifies the desktop, processes the waiting
// events and then calls onYield. Floating-point flags are cleared last, so that those raised by
// event handlers or onYield go too. The dialogs clear them as well, since they run an event loop
// of their own.
void QtToolkit::yield() {
  ++yields;
  if (desktop_) desktop_->yieldBegins();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (onYield) onYield(yields);
  clearFloatingPointFaults();
}

std::string QtToolkit::inputBox(const std::string& prompt) { return askValue(prompt, ""); }

std::string QtToolkit::askValue(const std::string& prompt, const std::string& details) {
  prompts.push_back(prompt);
  this->details.push_back(details);
  // The prompt is already recorded here, and an empty queue answers just like a cancelled dialog.
  if (scripted) {
    if (answers.empty()) return std::string();
    std::string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  // The windows are brought up to date first, so the user answers with the current state in view.
  if (desktop_) desktop_->sync();
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Travek5"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
  label->setObjectName(QStringLiteral("PromptLabel"));
  layout->addWidget(label);
  if (!details.empty()) {
    auto* more = new QLabel(QString::fromStdString(details), &dialog);
    more->setObjectName(QStringLiteral("PromptDetails"));
    more->setWordWrap(true);
    layout->addWidget(more);
  }
  auto* edit = new QLineEdit(&dialog);
  label->setBuddy(edit);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  edit->setFocus();
  const bool ok = dialog.exec() == QDialog::Accepted;
  clearFloatingPointFaults();
  // Cancel and an empty entry look the same to the caller.
  return ok ? edit->text().toStdString() : std::string();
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
  // The value falls back to 0 at midnight, so a difference taken across it is negative.
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace travek5::qt
