// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/wholefile.h"

namespace travek5 {

namespace {

// Copies a picture box's raster into an RGB pixel buffer, overlays axes, and compresses the result
// to PNG bytes that are written to disk. The axis step compares the image's size with raster size
// times scale and draws nothing on a mismatch, so it needs the same scale the image was built
// with, after clamping to 1 to 8. Encoding reports failure as an empty vector, which the writing
// step turns into false and an error text. A claimed file name already exists as an empty file
// before the picture replaces it.
constexpr int kTwipsPerPixel = 15;
constexpr Colour kAxisColour = rgb(160, 160, 160);

}  // namespace

Image pictureImage(const PictureBox& box, int scale) {
  if (scale < 1) scale = 1;
  if (scale > 8) scale = 8;
  Image image;
  image.width = box.rasterWidth() * scale;
  image.height = box.rasterHeight() * scale;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height),
                      box.backColour());
  for (int py = 0; py < box.rasterHeight(); ++py)
    for (int px = 0; px < box.rasterWidth(); ++px) {
      const Colour c = box.pixel(px, py);
      // One raster pixel fills a square block: at scale 3, px = 2 covers image columns 6 to 8.
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) image.at(px * scale + dx, py * scale + dy) = c;
    }
  return image;
}

void drawFigureAxes(Image& image, const PictureBox& box, double plotw, double ploth, int scale) {
  if (scale < 1 || image.width != box.rasterWidth() * scale ||
      image.height != box.rasterHeight() * scale)
    return;
  auto mark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    // Dividing by scale leads back to the raster pixel this image pixel was copied from.
    if (box.drawn(x / scale, y / scale)) return;  // points stay on top
    image.at(x, y) = kAxisColour;
  };
  // Zero line of the quantities: y = 0.9 × ploth twips.
  const double zeroTwips = 0.9 * ploth;
  // This is the height plotBodyReport gives a quantity of 0. With ploth = 5500 it is 4950 twips,
  // raster row 330, and image row 660 at scale 2.
  if (std::isfinite(zeroTwips) && zeroTwips >= 0) {
    const int zy = static_cast<int>(std::floor(zeroTwips / kTwipsPerPixel)) * scale;
    if (zy < image.height) {
      for (int x = 0; x < image.width; ++x) mark(x, zy);
      // A tick every 100 revolutions.
      const double tickTwips = 100.0 * plotw / 500.0;
      // The lower bound keeps ticks at least one raster pixel apart and guarantees that the loop
      // ends; a zero or negative spacing would never reach the right edge.
      if (std::isfinite(tickTwips) && tickTwips >= kTwipsPerPixel) {
        for (int n = 1;; ++n) {
          // Multiplying by n before rounding down keeps errors from adding up: plotw = 5500 gives
          // 73.33 pixels per tick, hence columns 73, 146 and 220.
          const double tx = n * tickTwips / kTwipsPerPixel;
          if (tx >= box.rasterWidth()) break;
          const int x = static_cast<int>(std::floor(tx)) * scale;
          for (int dy = 1; dy <= 4 * scale; ++dy) mark(x, zy - dy);
        }
      }
    }
  }
  for (int y = 0; y < image.height; ++y) mark(0, y);
}

std::vector<uint8_t> encodePng(const Image& image) {
  std::vector<uint8_t> out;
  // The size check also protects the loop below, which writes three bytes per pixel into a buffer
  // sized from width and height.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return out;
  // libpng's simplified interface takes packed 8-bit RGB rows.
  const size_t stride = 3 * static_cast<size_t>(image.width);
  std::vector<uint8_t> rows(stride * static_cast<size_t>(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // For example, 0xFF8000 becomes the bytes 255, 128, 0.
    const Colour c = image.pixels[i];
    rows[3 * i] = static_cast<uint8_t>(c >> 16);
    rows[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rows[3 * i + 2] = static_cast<uint8_t>(c);
  }
  png_image png;
  // libpng expects the control structure zeroed, apart from the version, before its first use.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // First call: the size of the encoded file; second call: the encoding itself.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(),
                                 static_cast<png_int_32>(stride), nullptr)) {
    png_image_free(&png);
    return out;
  }
  out.resize(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rows.data(),
                                 static_cast<png_int_32>(stride), nullptr)) {
    png_image_free(&png);
    out.clear();
    return out;
  }
  // The second call stores the number of bytes really written in size, so the vector is cut to
  // that.
  out.resize(size);
  png_image_free(&png);
  return out;
}

bool writePng(const Image& image, const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = encodePng(image);
  if (bytes.empty()) {
    error = "the picture is empty";
    return false;
  }
  // The usual permissions of a new file (0666 less the umask).
  return replaceWholeFile(path, bytes.data(), bytes.size(), 0666, error);
}

std::string claimNewFileName(const std::string& stem, const std::string& ending,
                             std::string& error) {
  for (int k = 1; k < 10000; ++k) {
    std::string path = stem;
    if (k != 1) path += "-" + std::to_string(k);
    path += ending;
    // O_EXCL makes the existence test and the creation a single step; a taken name fails with
    // EEXIST and the next number is tried.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Other errors, such as a missing folder, would recur for every number, so the search stops
    // here.
    if (errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return std::string();
    }
  }
  error = stem + ending + ": every name up to -9999 is taken";
  return std::string();
}

}  // namespace travek5
