#include "figures/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace travek5 {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr Colour kAxisColour = rgb(160, 160, 160);

void putBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// One chunk: length, type, data, CRC-32 of type and data.
void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  putBigEndian32(out, static_cast<uint32_t>(size));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + size));
  putBigEndian32(out, static_cast<uint32_t>(crc));
}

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
    if (box.drawn(x / scale, y / scale)) return;  // points stay on top
    image.at(x, y) = kAxisColour;
  };
  // Zero line of the quantities: y = 0.9 × ploth twips.
  const double zeroTwips = 0.9 * ploth;
  if (std::isfinite(zeroTwips) && zeroTwips >= 0) {
    const int zy = static_cast<int>(std::floor(zeroTwips / kTwipsPerPixel)) * scale;
    if (zy < image.height) {
      for (int x = 0; x < image.width; ++x) mark(x, zy);
      // A tick every 100 revolutions.
      const double tickTwips = 100.0 * plotw / 500.0;
      if (std::isfinite(tickTwips) && tickTwips >= kTwipsPerPixel) {
        for (int n = 1;; ++n) {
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
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return out;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);

  std::vector<uint8_t> header;
  putBigEndian32(header, static_cast<uint32_t>(image.width));
  putBigEndian32(header, static_cast<uint32_t>(image.height));
  header.push_back(8);  // bit depth
  header.push_back(2);  // colour type: truecolour
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  putChunk(out, "IHDR", header.data(), header.size());

  // Scan lines, each with filter type 0 (none) before its RGB triples.
  const size_t stride = 1 + 3 * static_cast<size_t>(image.width);
  std::vector<uint8_t> raw(stride * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = raw.data() + stride * static_cast<size_t>(y);
    row[0] = 0;
    for (int x = 0; x < image.width; ++x) {
      const Colour c = image.at(x, y);
      row[1 + 3 * x] = static_cast<uint8_t>(c >> 16);
      row[2 + 3 * x] = static_cast<uint8_t>(c >> 8);
      row[3 + 3 * x] = static_cast<uint8_t>(c);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    out.clear();
    return out;
  }
  putChunk(out, "IDAT", packed.data(), packedSize);
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool writePng(const Image& image, const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = encodePng(image);
  if (bytes.empty()) {
    error = "the picture is empty";
    return false;
  }
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = temporary + ": " + std::strerror(written ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace travek5
