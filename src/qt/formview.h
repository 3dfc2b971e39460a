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
  };
  void apply(Entry& entry);
  void applyTextBox(const TextBox& box, QWidget* widget);

  Form& form_;
  double scale_;
  int baseFontPixels_;
  std::vector<Entry> entries_;
  std::unordered_map<const Control*, size_t> byControl_;
  std::unordered_map<const QObject*, Control*> clickable_;
  std::string caption_;
  int width_ = -1, height_ = -1;
};

}  // namespace travek5::qt
