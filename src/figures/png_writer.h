// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures as PNG files: a picture box's raster (background plus the points drawn) as an RGB
// image, optionally enlarged and with light axes for a figure, encoded by libpng as an 8-bit
// truecolour PNG (no alpha, no interlace). Every PNG the programs write goes through encodePng.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace travek5 {

struct Image {
  int width = 0, height = 0;
  std::vector<Colour> pixels;  // row by row, 0xRRGGBB
  Colour at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  Colour& at(int x, int y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The raster of a picture box, each pixel repeated scale × scale times (scale 1 to 8).
Image pictureImage(const PictureBox& box, int scale = 1);

// Light grey axes of a figure on the pixels where nothing was drawn: the zero line of the
// plotted quantities at nine tenths of ploth, the left edge, and a tick every 100 revolutions
// (500 revolutions span plotw). plotw and ploth are in twips, as the figure plotting uses them.
void drawFigureAxes(Image& image, const PictureBox& box, double plotw, double ploth, int scale);

// The PNG file's bytes. An empty image, or one whose pixel count does not match its size, gives
// an empty vector.
std::vector<uint8_t> encodePng(const Image& image);

// Writes the PNG to path through a new temporary file of a unique name in the same folder, so an
// existing file is replaced only by a complete one. False, with the reason in error, when it
// fails; the temporary file is then removed.
bool writePng(const Image& image, const std::string& path, std::string& error);

// Claims the first unused name of stem + ending, stem + "-2" + ending, ... (up to -9999) by
// creating it empty and exclusively (never through a link standing in its place), so that no
// other writer can take the same name in between; the picture is then written over this empty
// file. Returns the path, or "" with the reason in error. A caller whose writing fails removes
// the empty file again (std::remove).
std::string claimNewFileName(const std::string& stem, const std::string& ending,
                             std::string& error);

}  // namespace travek5
