// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Models of the old platform's forms and controls. The procedures write these models; a view
// (the Qt front end, or a test) reads them. Every change bumps the control's change counter, so
// a view redraws only what changed. Positions and sizes are in twips (1/1440 inch) from the
// top-left corner of the form; one picture-box pixel is 15 twips.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace travek5 {

using Colour = uint32_t;  // 0xRRGGBB
constexpr Colour rgb(int r, int g, int b) {
  return (static_cast<Colour>(r) << 16) | (static_cast<Colour>(g) << 8) | static_cast<Colour>(b);
}
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kWhite = rgb(255, 255, 255);
// The classic 16-colour palette, 0 to 15.
Colour paletteColour(int number);

enum class ControlKind { TextBox, CommandButton, Label, PictureBox };

class Control {
 public:
  Control(ControlKind kind, std::string name, int index = -1);
  virtual ~Control() = default;

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  int index() const { return index_; }  // member index of a control array, -1 otherwise

  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool visible() const { return visible_; }
  void setLeft(int v);
  void setTop(int v);
  void setWidth(int v);
  void setHeight(int v);
  void setGeometry(int left, int top, int width, int height);
  void setVisible(bool v);

  // Bumped by every change of any property (and by every point drawn into a picture box).
  uint64_t changes() const { return changes_; }

 protected:
  void touch() { ++changes_; }
  virtual void geometryChanged() {}

 private:
  ControlKind kind_;
  std::string name_;
  int index_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  uint64_t changes_ = 0;
};

class TextBox : public Control {
 public:
  explicit TextBox(std::string name, int index = -1)
      : Control(ControlKind::TextBox, std::move(name), index) {}
  const std::string& text() const { return text_; }
  void setText(std::string t);  // fires the change handler when the text changes
  Colour foreColour() const { return fore_; }
  void setForeColour(Colour c);
  bool locked() const { return locked_; }
  void setLocked(bool v);
  double fontPoints() const { return fontPoints_; }  // 0: the form's standard font
  void setFontPoints(double pt);
  // Change handler (the old platform's Change event), called after the text has changed.
  std::function<void()> onChange;

 private:
  std::string text_;
  Colour fore_ = kBlack;
  bool locked_ = false;
  double fontPoints_ = 0;
};

class CommandButton : public Control {
 public:
  explicit CommandButton(std::string name, int index = -1)
      : Control(ControlKind::CommandButton, std::move(name), index) {}
  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);

 private:
  std::string caption_;
};

class Label : public Control {
 public:
  explicit Label(std::string name, int index = -1)
      : Control(ControlKind::Label, std::move(name), index) {}
  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);

 private:
  std::string caption_;
};

// A picture box with a raster of one pixel per 15 twips. pset draws one point at (x, y) twips
// from the box's top-left corner; points outside the raster are dropped. Resizing keeps the
// points that still fit. Nothing clears the raster except clear().
class PictureBox : public Control {
 public:
  explicit PictureBox(std::string name, int index = -1);
  Colour backColour() const { return back_; }
  void setBackColour(Colour c);
  Colour foreColour() const { return fore_; }
  void setForeColour(Colour c);
  void pset(float x, float y, Colour c);
  void pset(float x, float y) { pset(x, y, fore_); }
  void clear();
  int rasterWidth() const { return rasterWidth_; }
  int rasterHeight() const { return rasterHeight_; }
  // Pixel colour at raster position (px, py); the background where nothing was drawn.
  Colour pixel(int px, int py) const;
  bool drawn(int px, int py) const;
  uint64_t pointsDrawn() const { return pointsDrawn_; }

 protected:
  void geometryChanged() override;

 private:
  static constexpr uint32_t kEmpty = 0xFF000000u;  // marks a pixel never drawn
  Colour back_ = kWhite;
  Colour fore_ = kBlack;
  int rasterWidth_ = 0, rasterHeight_ = 0;
  std::vector<uint32_t> raster_;
  uint64_t pointsDrawn_ = 0;
};

// A form: caption, geometry, visibility, and the list of its controls for a view to walk.
class Form {
 public:
  Form(std::string name, std::string caption);
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  int left = 60, top = 345, width = 0, height = 0;
  Colour backColour = rgb(212, 208, 200);
  bool visible() const { return visible_; }
  // Both bump the form's change counter at every call (a shown form is also brought forward).
  void show();
  void hide();
  uint64_t changes() const { return changes_; }
  const std::vector<Control*>& controls() const { return controls_; }

 protected:
  // Registers a control (in declaration order) so that views can find it.
  template <class C>
  C& add(C& control) {
    controls_.push_back(&control);
    return control;
  }

 private:
  std::string name_, caption_;
  bool visible_ = false;
  uint64_t changes_ = 0;
  std::vector<Control*> controls_;
};

}  // namespace travek5

namespace travek5 {

// A control array: members share a name and are told apart by their index, 0 to N - 1.
// operator() checks the index (error 9, subscript out of range); operator[] does not.
template <class C, int N>
class ControlArray {
 public:
  explicit ControlArray(const std::string& name) {
    items_.reserve(N);
    for (int i = 0; i < N; ++i) items_.emplace_back(name, i);
  }
  static constexpr int size() { return N; }
  C& operator()(int i);
  const C& operator()(int i) const;
  C& operator[](int i) { return items_[static_cast<size_t>(i)]; }
  const C& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<C> items_;
};

[[noreturn]] void raiseSubscriptError();

template <class C, int N>
C& ControlArray<C, N>::operator()(int i) {
  if (i < 0 || i >= N) raiseSubscriptError();
  return items_[static_cast<size_t>(i)];
}
template <class C, int N>
const C& ControlArray<C, N>::operator()(int i) const {
  if (i < 0 || i >= N) raiseSubscriptError();
  return items_[static_cast<size_t>(i)];
}

// Sets a text box's fore colour: red when the condition holds, black otherwise.
inline void setRed(TextBox& box, bool red) { box.setForeColour(red ? kRed : kBlack); }

}  // namespace travek5
