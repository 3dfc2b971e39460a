// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/formview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "ui/box_help.h"

namespace travek5::qt {

namespace {

// Keeps Qt widgets in step with a form model and passes user actions back. The FormView
// constructor makes one widget per control and records the pairs in entries_; syncControls then
// copies whatever has changed in the model into the window and its widgets. In the other
// direction, typing, presses and closing reach the owner through the callbacks onEdit, onClick and
// onClose. Picture boxes are drawn by PictureView, which turns the raster into an image and limits
// how often painting rebuilds it. Colours arrive packed with red in the high byte, so 0xFF8000 has
// red 255, green 128 and blue 0.
QColor toQColor(Colour c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The old forms used an 8 pt sans-serif interface font: 11 pixels at 96 dpi.
constexpr int kBaseFontPixels = 11;
// Line edits lower than this many pixels lose their frame so that the text still fits.
constexpr int kFramelessBelow = 17;

}  // namespace

QImage pictureImage(const PictureBox& picture) {
  // Negative raster sizes count as zero. The image still gets at least one pixel, so a box without
  // a raster yields a valid image in the background colour.
  const int w = std::max(picture.rasterWidth(), 0), h = std::max(picture.rasterHeight(), 0);
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  image.fill(toQColor(picture.backColour()));
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // QRgb keeps alpha in its top byte, hence the 0xFF000000. Points that were not drawn keep
      // the colour from the fill above.
      if (picture.drawn(x, y)) line[x] = 0xFF000000u | picture.pixel(x, y);
    }
  }
  return image;
}

PictureView::PictureView(const PictureBox& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // Qt no longer erases the widget before painting, so paintEvent has to cover the whole rectangle
  // itself; its fillRect does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  pending_.setSingleShot(true);
  // The timer only asks for another paint. The rebuild happens in paintEvent, because dirty_ is
  // still set when the timer fires.
  connect(&pending_, &QTimer::timeout, this, [this] { update(); });
}

void PictureView::modelChanged() {
  // Nothing is rebuilt here, so many changes between two paints cost a single rebuild.
  dirty_ = true;
  update();
}

void PictureView::refreshNow() {
  image_ = pictureImage(model_);
  dirty_ = false;
  // A forced rebuild also restarts the interval, so the next change waits its turn in paintEvent.
  sinceRebuild_.restart();
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  constexpr qint64 kMinimumInterval = 50;  // ms between two rebuilds of the image
  if (dirty_) {
    // The timer is invalid until the first rebuild, so the first paint builds the image at once.
    if (!sinceRebuild_.isValid() || sinceRebuild_.elapsed() >= kMinimumInterval) {
      image_ = pictureImage(model_);
      dirty_ = false;
      sinceRebuild_.restart();
    } else if (!pending_.isActive()) {
      // Too early: the previous image is painted again and one later paint is booked. With 20 ms
      // elapsed the wait is 50 - 20 + 1 = 31 ms. dirty_ stays set, otherwise the last change would
      // never be shown.
      pending_.start(static_cast<int>(kMinimumInterval - sinceRebuild_.elapsed()) + 1);
    }
  }
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(model_.backColour()));
  if (!image_.isNull()) painter.drawImage(QRect(0, 0, width(), height()), image_);
}

FormView::FormView(Form& form, double scale)
    : QWidget(nullptr),
      form_(form),
      scale_(scale),
      baseFontPixels_(std::max(1, static_cast<int>(std::lround(kBaseFontPixels * scale)))) {
  setObjectName(QString::fromStdString(form.name()));
  setAutoFillBackground(true);
  // The old interface font was MS Sans Serif; Arial-like faces keep the menu lines inside their
  // boxes better than the wider default sans-serif faces.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), font.family()});
  font.setStyleHint(QFont::SansSerif);
  // A size in pixels keeps the text in proportion to the boxes whatever dpi the screen reports. At
  // scale 1.5 the base is 11 * 1.5 = 16.5, rounded to 17.
  font.setPixelSize(baseFontPixels_);
  setFont(font);

  // The controls sit on a canvas of the form's size, below a menu bar when the window has one.
  canvas_ = new QWidget(this);
  canvas_->setObjectName(QStringLiteral("Canvas"));
  const std::vector<std::string> designs = designTexts(form);
  for (Control* control : form.controls()) {
    QWidget* widget = nullptr;
    switch (control->kind()) {
      case ControlKind::TextBox: {
        auto* edit = new QLineEdit(canvas_);
        auto* box = static_cast<TextBox*>(control);
        // The lambda keeps the index rather than a pointer, because entries_ may move its elements
        // as it grows in this loop.
        const size_t entry = entries_.size();
        // textEdited fires for typing but not for setText, so copying the model into the box does
        // not come back as an edit. The flag is set before the callback so that a sync started
        // from there already sees it.
        connect(edit, &QLineEdit::textEdited, this, [this, box, entry](const QString& text) {
          entries_[entry].edited = true;
          if (onEdit) onEdit(*box, text.toStdString());
        });
        widget = edit;
        break;
      }
      case ControlKind::CommandButton: {
        auto* button = new QPushButton(canvas_);
        // A click on the button leaves the keyboard focus where it was; only the Tab key moves it
        // here.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, control] {
          if (onClick) onClick(*control);
        });
        widget = button;
        break;
      }
      case ControlKind::Label: widget = new QLabel(canvas_); break;
      case ControlKind::PictureBox:
        widget = new PictureView(*static_cast<PictureBox*>(control), canvas_);
        break;
    }
    std::string name = control->name();
    // Members of a control array get their index in the object name, as in "Text1(3)".
    if (control->index() >= 0) name += "(" + std::to_string(control->index()) + ")";
    widget->setObjectName(QString::fromStdString(name));
    byControl_[control] = entries_.size();
    // The design texts are matched by position, so designTexts must follow the order of
    // form.controls(). The all-ones counter differs from a control's real count, so the first sync
    // fills every widget.
    entries_.push_back({control, widget, ~uint64_t{0}, designs[entries_.size()]});
  }
  syncControls();
}

// At scale 1, 330 twips give 22 pixels; at scale 1.5 they give 33.
int FormView::px(int twips) const { return static_cast<int>(std::lround(twips * scale_ / 15.0)); }

void FormView::setClickableTextBoxes(const std::string& name) {
  // Control arrays share one name, so the loop goes on after a match and registers every box.
  for (Entry& entry : entries_) {
    if (entry.control->kind() != ControlKind::TextBox || entry.control->name() != name) continue;
    clickable_[entry.widget] = entry.control;
    entry.widget->installEventFilter(this);
    entry.widget->setCursor(Qt::PointingHandCursor);
  }
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto it = clickable_.find(watched);
    auto* widget = qobject_cast<QWidget*>(watched);
    // A filter sees mouse presses on disabled widgets too, so the enabled state is checked here.
    if (it != clickable_.end() && mouse->button() == Qt::LeftButton && widget &&
        widget->isEnabled() && onClick) {
      onClick(*it->second);
    }
  }
  // The press is not swallowed: the base class returns false and the line edit still handles it.
  return QWidget::eventFilter(watched, event);
}

void FormView::closeEvent(QCloseEvent* event) {
  // Without a handler the window simply closes.
  if (!onClose || onClose())
    event->accept();
  else
    event->ignore();
}

QWidget* FormView::widgetFor(const Control& control) const {
  const auto it = byControl_.find(&control);
  return it == byControl_.end() ? nullptr : entries_[it->second].widget;
}

PictureView* FormView::pictureFor(const PictureBox& picture) const {
  // The cast holds because the constructor makes a PictureView for every picture box; a control
  // from another form gives null.
  return static_cast<PictureView*>(widgetFor(picture));
}

void FormView::refreshHelp() {
  if (!helpFor) return;
  for (Entry& entry : entries_) {
    const QString help = QString::fromStdString(helpFor(*entry.control));
    if (entry.widget->toolTip() != help) entry.widget->setToolTip(help);
  }
}

void FormView::enableStatusLine() {
  if (statusLine_) return;
  auto* line = new QLabel(this);
  line->setObjectName(QStringLiteral("StatusLine"));
  line->setFrameShape(QFrame::StyledPanel);
  line->setFrameShadow(QFrame::Sunken);
  line->setContentsMargins(px(60), 0, px(60), 0);
  line->setToolTip(QStringLiteral("What runs, what has finished and what failed"));
  statusLine_ = line;
  statusHeight_ = px(330);
  width_ = height_ = -1;  // lay the window out again
  syncControls();
}

void FormView::setMenuBar(QMenuBar* bar) {
  if (menuBar_ || !bar) return;
  bar->setParent(this);
  menuBar_ = bar;
  // The height is taken once, here, and syncControls uses it to push the canvas down.
  menuHeight_ = bar->sizeHint().height();
  // setParent hides a widget, so the bar has to be shown again.
  bar->show();
  width_ = height_ = -1;  // lay the window out again
  syncControls();
}

void FormView::setStatus(const std::string& status) {
  if (status == status_) return;
  status_ = status;
  applyTitle();
  if (statusLine_) static_cast<QLabel*>(statusLine_)->setText(QString::fromStdString(status_));
}

void FormView::applyTitle() {
  std::string title = caption_;
  if (!status_.empty()) title += " - " + status_;
  const QString text = QString::fromStdString(title);
  if (windowTitle() != text) setWindowTitle(text);
}

void FormView::syncControls() {
  if (caption_ != form_.caption()) {
    caption_ = form_.caption();
    applyTitle();
  }
  if (width_ != form_.width || height_ != form_.height) {
    width_ = form_.width;
    height_ = form_.height;
    const int w = std::max(px(width_), 1), h = std::max(px(height_), 1);
    resize(w, menuHeight_ + h + statusHeight_);
    if (menuBar_) menuBar_->setGeometry(0, 0, w, menuHeight_);
    canvas_->setGeometry(0, menuHeight_, w, h);
    if (statusLine_) statusLine_->setGeometry(0, menuHeight_ + h, w, statusHeight_);
    left_ = -1;  // placed again below
  }
  // A window moves when its model is placed elsewhere; where the user moved it, it stays until
  // then.
  if (left_ != form_.left || top_ != form_.top) {
    left_ = form_.left;
    top_ = form_.top;
    move(px(left_), px(top_));
  }
  const QColor back = toQColor(form_.backColour);
  // The canvas paints no background of its own, so the window's colour shows through between the
  // controls.
  if (palette().color(QPalette::Window) != back) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
  }
  for (Entry& entry : entries_) {
    // An unchanged counter skips the control, so a sync costs little when few controls have
    // changed.
    if (entry.control->changes() == entry.seen) continue;
    entry.seen = entry.control->changes();
    apply(entry);
  }
}

void FormView::syncVisibility(bool showing) {
  // Each call works in one direction only, so a full update takes one call with true and one with
  // false.
  if (showing && form_.visible() && !isVisible()) {
    show();
    // Bring the window forward, as showing a form did; platforms without a window system
    // (offscreen) have nothing to raise.
    static const bool windowed = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                                 QGuiApplication::platformName() != QLatin1String("minimal");
    if (windowed) {
      raise();
      activateWindow();
    }
  } else if (!showing && !form_.visible() && isVisible()) {
    hide();
  }
}

void FormView::apply(Entry& entry) {
  const Control& c = *entry.control;
  QWidget* w = entry.widget;
  switch (c.kind()) {
    case ControlKind::TextBox: applyTextBox(entry); break;
    case ControlKind::CommandButton: {
      auto* button = static_cast<QPushButton*>(w);
      const QString caption =
          QString::fromStdString(static_cast<const CommandButton&>(c).caption());
      if (button->text() != caption) button->setText(caption);
      break;
    }
    case ControlKind::Label: {
      auto* label = static_cast<QLabel*>(w);
      const QString caption = QString::fromStdString(static_cast<const Label&>(c).caption());
      if (label->text() != caption) label->setText(caption);
      break;
    }
    // The counter does not tell what changed, so even a mere move of the box marks its image for a
    // rebuild.
    case ControlKind::PictureBox: static_cast<PictureView*>(w)->modelChanged(); break;
  }
  const QRect geometry(px(c.left()), px(c.top()), std::max(px(c.width()), 0),
                       std::max(px(c.height()), 0));
  if (w->geometry() != geometry) w->setGeometry(geometry);
  // isVisibleTo ignores whether the window itself is shown. Plain isVisible would report false for
  // every control of a hidden form.
  if (w->isVisibleTo(this) != c.visible()) w->setVisible(c.visible());
}

void FormView::applyTextBox(const Entry& entry) {
  const auto& box = static_cast<const TextBox&>(*entry.control);
  auto* edit = static_cast<QLineEdit*>(entry.widget);
  // A box that still holds its design text (its name, "Message", ...) shows nothing.
  const bool placeholder = !entry.edited && box.text() == entry.designText;
  // Once the user has typed, the text is shown even if it equals the design text.
  const QString text = placeholder ? QString() : QString::fromStdString(box.text());
  // setText drops the selection and the undo history, so a box that already agrees is left alone
  // while the user types.
  if (edit->text() != text) {
    edit->setText(text);
    edit->setCursorPosition(0);  // show the start of a long text, as the old text boxes did
  }
  const QColor fore = toQColor(box.foreColour());
  if (edit->palette().color(QPalette::Active, QPalette::Text) != fore) {
    QPalette pal = edit->palette();
    // Setting all three groups keeps the model's colour in disabled boxes and inactive windows as
    // well.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::Text, fore);
    edit->setPalette(pal);
  }
  if (edit->isReadOnly() != box.locked()) edit->setReadOnly(box.locked());

  const int height = px(box.height());
  // The limit grows with the scale, so the same boxes lose their frame on every screen: 17 pixels
  // at scale 1, 26 at 1.5.
  const bool framed = height >= static_cast<int>(std::lround(kFramelessBelow * scale_));
  if (edit->hasFrame() != framed) edit->setFrame(framed);
  int pixels = box.fontPoints() > 0
                   ? static_cast<int>(std::lround(box.fontPoints() * 96.0 / 72.0 * scale_))
                   : baseFontPixels_;
  // A frameless box 12 pixels high limits an 11 pixel font to 12 - 3 = 9; the limit never goes
  // below 6.
  if (!framed) pixels = std::min(pixels, std::max(6, height - 3));
  if (edit->font().pixelSize() != pixels) {
    QFont font = edit->font();
    font.setPixelSize(pixels);
    edit->setFont(font);
  }
}

}  // namespace travek5::qt
