// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One top-level window per form model. Every control of the model becomes a widget at its twip
// position (15 twips per pixel at 96 dpi, scaled on high-dpi screens): text boxes are line
// edits, command buttons push buttons, labels labels, picture boxes a widget that paints the
// model's raster. sync() copies the controls whose change counter moved into their widgets.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls.h"

class QMenuBar;

namespace travek5::qt {

// The raster of a picture box as an image, one pixel per 15 twips, background where nothing
// was drawn.
QImage pictureImage(const PictureBox& picture);

// Paints a picture box's raster, scaled to the widget, on the box's background colour.
class PictureView : public QWidget {
 public:
  PictureView(const PictureBox& model, QWidget* parent);
  const PictureBox& model() const { return model_; }
  // The model drew points or changed colour: repaint soon. Rebuilding the image is limited to
  // a few times a second, because a figure yields after every record.
  void modelChanged();
  // Rebuilds the image now (before grabbing the window).
  void refreshNow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PictureBox& model_;
  QImage image_;
  bool dirty_ = true;
  QElapsedTimer sinceRebuild_;
  QTimer pending_;
};

class FormView : public QWidget {
 public:
  FormView(Form& form, double scale);
  Form& form() const { return form_; }
  double scale() const { return scale_; }
  int px(int twips) const;

  // Text boxes of this name take clicks: a mouse press calls onClick.
  void setClickableTextBoxes(const std::string& name);

  std::function<void(Control&)> onClick;                     // button click, menu-line press
  std::function<void(TextBox&, const std::string&)> onEdit;  // the user typed into a box
  std::function<bool()> onClose;                             // true: the window may close
  // The tooltip of a control (its meaning and unit); see refreshHelp().
  std::function<std::string(const Control&)> helpFor;

  // Sets every widget's tooltip from helpFor.
  void refreshHelp();
  // A menu bar above the form's controls: the window grows by its height, the controls keep
  // their places on the form (the view takes the bar over).
  void setMenuBar(QMenuBar* bar);
  QWidget* canvas() const { return canvas_; }
  // A status line below the form's controls (the window grows by one line; no control moves).
  void enableStatusLine();
  // What the window's title and status line say besides the form's caption: the title reads
  // "caption - status" while the status is not empty.
  void setStatus(const std::string& status);
  const std::string& status() const { return status_; }
  QWidget* statusLine() const { return statusLine_; }

  // Copies the changed controls into their widgets and the caption and size into the window.
  void syncControls();
  // Shows (showing = true) or hides (false) the window when the model says so.
  void syncVisibility(bool showing);

  QWidget* widgetFor(const Control& control) const;
  PictureView* pictureFor(const PictureBox& picture) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    Control* control;
    QWidget* widget;
    uint64_t seen;
    std::string
        designText;       // a text box's initial text: shown blank until something else is written
    bool edited = false;  // the user typed into the box
  };
  void apply(Entry& entry);
  void applyTextBox(const Entry& entry);
  void applyTitle();

  Form& form_;
  double scale_;
  int baseFontPixels_;
  std::vector<Entry> entries_;
  std::unordered_map<const Control*, size_t> byControl_;
  std::unordered_map<const QObject*, Control*> clickable_;
  std::string caption_;
  std::string status_;
  QWidget* canvas_ = nullptr;  // holds the controls, at the form's twip positions
  QMenuBar* menuBar_ = nullptr;
  int menuHeight_ = 0;  // pixels above the form for the menu bar
  QWidget* statusLine_ = nullptr;
  int statusHeight_ = 0;  // pixels below the form for the status line
  int width_ = -1, height_ = -1;
  int left_ = -1, top_ = -1;  // the model's position the window was last moved to, twips
};

}  // namespace travek5::qt
