// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace travek5 {

// Holds the state behind a small set of form controls and a pixel raster that plotted points are
// written into. Setters compare the new value with the stored one and return early when they
// match, so touch() follows a real change. Every position or size change passes through
// setGeometry, whose geometryChanged call lets a picture box refit its raster. Points arrive in
// twips and are stored per pixel, while undrawn cells stay marked as empty and take the background
// colour only when read.
Colour paletteColour(int number) {
  static constexpr Colour kPalette[16] = {
      rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
  };
  if (number < 0 || number > 15) return kBlack;
  return kPalette[number];
}

// ---- Control --------------------------------------------------------------------------------

Control::Control(ControlKind kind, std::string name, int index)
    : kind_(kind), name_(std::move(name)), index_(index) {}

void Control::setLeft(int v) { setGeometry(v, top_, width_, height_); }
void Control::setTop(int v) { setGeometry(left_, v, width_, height_); }
void Control::setWidth(int v) { setGeometry(left_, top_, v, height_); }
void Control::setHeight(int v) { setGeometry(left_, top_, width_, v); }

// The new values are stored before geometryChanged() runs, because PictureBox's version reads
// width() and height() to size its raster. A pure move calls it too, and the raster is then left
// alone.
void Control::setGeometry(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  touch();
  geometryChanged();
}

void Control::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  touch();
}

// ---- TextBox, CommandButton, Label --------------------------------------------------------

void TextBox::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  touch();
  // Runs after text_ is stored, so a handler that sets the same text again returns at the
  // comparison above instead of recursing.
  if (onChange) onChange();
}

void TextBox::setForeColour(Colour c) {
  if (c == fore_) return;
  fore_ = c;
  touch();
}

void TextBox::setLocked(bool v) {
  if (v == locked_) return;
  locked_ = v;
  touch();
}

void TextBox::setFontPoints(double pt) {
  if (pt == fontPoints_) return;
  fontPoints_ = pt;
  touch();
}

void CommandButton::setCaption(std::string c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  touch();
}

void Label::setCaption(std::string c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  touch();
}

// ---- PictureBox -------------------------------------------------------------------------------

namespace {
constexpr int kTwipsPerPixel = 15;
// Partial pixels are dropped: 100 twips give 6 pixels. Zero or negative sizes give 0, which keeps
// the size_t casts in geometryChanged from wrapping.
int pixelsFor(int twips) { return twips > 0 ? twips / kTwipsPerPixel : 0; }
}  // namespace

PictureBox::PictureBox(std::string name, int index)
    : Control(ControlKind::PictureBox, std::move(name), index) {}

void PictureBox::setBackColour(Colour c) {
  if (c == back_) return;
  back_ = c;
  touch();
}

void PictureBox::setForeColour(Colour c) {
  if (c == fore_) return;
  fore_ = c;
  touch();
}

void PictureBox::pset(float x, float y, Colour c) {
  // floor(x / 15) in double; points left of or above the box fail the tests below. NaN is
  // dropped first: an ordered comparison with it would raise the invalid-operation flag, which
  // the run takes for a fault of its own arithmetic.
  if (std::isnan(x) || std::isnan(y)) return;
  // Flooring matters just outside the edge: x = -1 gives -1 and is rejected, where truncation
  // would give 0 and paint column 0.
  const double fx = std::floor(static_cast<double>(x) / kTwipsPerPixel);
  const double fy = std::floor(static_cast<double>(y) / kTwipsPerPixel);
  if (!(fx >= 0.0 && fx < rasterWidth_ && fy >= 0.0 && fy < rasterHeight_)) return;
  const size_t px = static_cast<size_t>(fx);
  const size_t py = static_cast<size_t>(fy);
  // Cells are stored row by row: in a raster 100 wide, pixel (2, 3) is cell 302.
  raster_[py * static_cast<size_t>(rasterWidth_) + px] = c & 0xFFFFFFu;
  ++pointsDrawn_;
  touch();
}

// Cells become kEmpty rather than back_, so a later setBackColour shows through them. The
// pointsDrawn_ count is kept.
void PictureBox::clear() {
  std::fill(raster_.begin(), raster_.end(), kEmpty);
  touch();
}

Colour PictureBox::pixel(int px, int py) const {
  if (!drawn(px, py)) return back_;
  return raster_[static_cast<size_t>(py) * static_cast<size_t>(rasterWidth_) +
                 static_cast<size_t>(px)];
}

bool PictureBox::drawn(int px, int py) const {
  if (px < 0 || py < 0 || px >= rasterWidth_ || py >= rasterHeight_) return false;
  return raster_[static_cast<size_t>(py) * static_cast<size_t>(rasterWidth_) +
                 static_cast<size_t>(px)] != kEmpty;
}

void PictureBox::geometryChanged() {
  const int w = pixelsFor(width());
  const int h = pixelsFor(height());
  // A resize within the same pixel count, such as 100 to 104 twips, keeps the drawing untouched.
  if (w == rasterWidth_ && h == rasterHeight_) return;
  std::vector<uint32_t> next(static_cast<size_t>(w) * static_cast<size_t>(h), kEmpty);
  const int keepW = std::min(w, rasterWidth_);
  const int keepH = std::min(h, rasterHeight_);
  // Rows are copied singly because the row length changes: going from 10 to 20 wide, pixel (1, 2)
  // moves from cell 21 to 41. Whatever falls outside the new size is lost.
  for (int y = 0; y < keepH; ++y)
    std::copy_n(raster_.begin() + static_cast<std::ptrdiff_t>(y) * rasterWidth_, keepW,
                next.begin() + static_cast<std::ptrdiff_t>(y) * w);
  raster_ = std::move(next);
  rasterWidth_ = w;
  rasterHeight_ = h;
}

// ---- Form ---------------------------------------------------------------------------------------

Form::Form(std::string name, std::string caption)
    : name_(std::move(name)), caption_(std::move(caption)) {}

// Counts a change even when the form is already visible, unlike Control::setVisible.
void Form::show() {
  visible_ = true;
  ++changes_;
}

void Form::hide() {
  visible_ = false;
  ++changes_;
}

}  // namespace travek5
