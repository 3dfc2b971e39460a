// The PNG writer: a decoder of its own (chunk walk, CRC check, zlib inflate of the image data)
// reads back what the writer made.
#include "figures/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace travek5 {
namespace {

uint32_t bigEndian32(const uint8_t* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// CRC-32 of the PNG standard (polynomial 0xEDB88320), computed bit by bit.
uint32_t referenceCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

struct Decoded {
  bool ok = false;
  std::string error;
  std::vector<std::string> chunkTypes;
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  Image image;
};

Decoded decode(const std::vector<uint8_t>& png) {
  Decoded d;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    d.error = "signature";
    return d;
  }
  std::vector<uint8_t> idat;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = bigEndian32(&png[at]);
    if (at + 12 + length > png.size()) {
      d.error = "chunk past the end";
      return d;
    }
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    const uint8_t* data = &png[at + 8];
    if (referenceCrc(&png[at + 4], 4 + length) != bigEndian32(data + length)) {
      d.error = "CRC of " + type;
      return d;
    }
    d.chunkTypes.push_back(type);
    if (type == "IHDR") {
      d.width = bigEndian32(data);
      d.height = bigEndian32(data + 4);
      d.bitDepth = data[8];
      d.colourType = data[9];
      d.interlace = data[12];
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    }
    at += 12 + length;
  }
  if (at != png.size()) {
    d.error = "trailing bytes";
    return d;
  }
  const size_t stride = 1 + 3 * size_t{d.width};
  std::vector<uint8_t> raw(stride * d.height + 1);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK ||
      rawSize != stride * d.height) {
    d.error = "image data";
    return d;
  }
  d.image.width = static_cast<int>(d.width);
  d.image.height = static_cast<int>(d.height);
  d.image.pixels.resize(size_t{d.width} * d.height);
  for (uint32_t y = 0; y < d.height; ++y) {
    const uint8_t* row = &raw[stride * y];
    if (row[0] != 0) {
      d.error = "filter";
      return d;
    }
    for (uint32_t x = 0; x < d.width; ++x)
      d.image.at(static_cast<int>(x), static_cast<int>(y)) =
          rgb(row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]);
  }
  d.ok = true;
  return d;
}

TEST(PngWriter, ImageSurvivesEncodeAndDecode) {
  Image image;
  image.width = 37;  // odd sizes catch stride mistakes
  image.height = 5;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(rgb(x * 7 % 256, y * 50, (x * y) % 256));
  const Decoded d = decode(encodePng(image));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(d.width, 37u);
  EXPECT_EQ(d.height, 5u);
  EXPECT_EQ(d.bitDepth, 8);
  EXPECT_EQ(d.colourType, 2);
  EXPECT_EQ(d.interlace, 0);
  EXPECT_EQ(d.image.pixels, image.pixels);
}

TEST(PngWriter, EmptyOrInconsistentImageGivesNoFile) {
  EXPECT_TRUE(encodePng(Image{}).empty());
  Image bad;
  bad.width = 3;
  bad.height = 3;
  bad.pixels.assign(4, kBlack);
  EXPECT_TRUE(encodePng(bad).empty());
}

PictureBox pictureWithPoints() {
  PictureBox box("Picture2");
  box.setBackColour(kWhite);
  box.setGeometry(0, 0, 15 * 20, 15 * 10);  // 20 x 10 pixels
  box.pset(15 * 3, 15 * 9, kRed);           // the zero line's row: 0.9 * 150 twips = pixel 9
  box.pset(15 * 19 + 7, 0, rgb(0, 0, 128));
  return box;
}

TEST(PngWriter, PictureRasterIsEnlargedPixelByPixel) {
  const PictureBox box = pictureWithPoints();
  const Image image = pictureImage(box, 2);
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 20);
  EXPECT_EQ(image.at(6, 18), kRed);
  EXPECT_EQ(image.at(7, 19), kRed);
  EXPECT_EQ(image.at(39, 0), rgb(0, 0, 128));
  EXPECT_EQ(image.at(38, 1), rgb(0, 0, 128));
  EXPECT_EQ(image.at(0, 0), kWhite);
  EXPECT_EQ(image.at(8, 18), kWhite);
}

TEST(PngWriter, AxesStayUnderThePoints) {
  const PictureBox box = pictureWithPoints();
  Image image = pictureImage(box, 1);
  // 500 revolutions span plotw = 150 twips (10 pixels): a tick every 2 pixels.
  drawFigureAxes(image, box, 150, 160, 1);
  EXPECT_EQ(image.at(3, 9), kRed);  // the point wins over the zero line
  EXPECT_NE(image.at(4, 9), kWhite);
  EXPECT_NE(image.at(0, 0), kWhite);  // left edge
  EXPECT_NE(image.at(2, 8), kWhite);  // a tick above the zero line
  EXPECT_EQ(image.at(3, 8), kWhite);
  EXPECT_EQ(image.at(19, 0), rgb(0, 0, 128));
}

TEST(PngWriter, FileIsWrittenWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("travek5-png-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Image image = pictureImage(pictureWithPoints(), 1);
  std::string error;
  const std::string path = (dir / "figure.png").string();
  ASSERT_TRUE(writePng(image, path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, encodePng(image));
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  EXPECT_FALSE(writePng(image, (dir / "missing" / "figure.png").string(), error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(writePng(Image{}, path, error));
  EXPECT_EQ(fs::file_size(path), bytes.size()) << "the old file stays";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace travek5
