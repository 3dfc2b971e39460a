// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer: libpng's reader, which checks the signature, every chunk's CRC and the
// compressed image data, reads back what the writer made, pixel for pixel.
#include "figures/png_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace travek5 {
namespace {

uint32_t bigEndian32(const uint8_t* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

struct Decoded {
  bool ok = false;
  std::string error;
  // From the header chunk, which must come first, right after the 8-byte signature.
  std::string firstChunk;
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  Image image;
};

Decoded decode(const std::vector<uint8_t>& png) {
  Decoded d;
  if (png.size() < 33) {
    d.error = "shorter than a signature and a header chunk";
    return d;
  }
  d.firstChunk.assign(png.begin() + 12, png.begin() + 16);
  d.width = bigEndian32(&png[16]);
  d.height = bigEndian32(&png[20]);
  d.bitDepth = png[24];
  d.colourType = png[25];
  d.interlace = png[28];

  png_image reader;
  std::memset(&reader, 0, sizeof reader);
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) {
    d.error = reader.message;
    return d;
  }
  reader.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rows(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, rows.data(), 0, nullptr)) {
    d.error = reader.message;
    png_image_free(&reader);
    return d;
  }
  d.image.width = static_cast<int>(reader.width);
  d.image.height = static_cast<int>(reader.height);
  for (size_t i = 0; i + 2 < rows.size(); i += 3)
    d.image.pixels.push_back(rgb(rows[i], rows[i + 1], rows[i + 2]));
  png_image_free(&reader);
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
  EXPECT_EQ(d.firstChunk, "IHDR");
  EXPECT_EQ(d.width, 37u);
  EXPECT_EQ(d.height, 5u);
  EXPECT_EQ(d.bitDepth, 8);
  EXPECT_EQ(d.colourType, 2);
  EXPECT_EQ(d.interlace, 0);
  EXPECT_EQ(d.image.width, 37);
  EXPECT_EQ(d.image.height, 5);
  EXPECT_EQ(d.image.pixels, image.pixels);
}

TEST(PngWriter, EnlargedFigurePictureReadsBackPixelForPixel) {
  // A large image with long runs of one colour, as a figure is, compresses and still reads back.
  Image image;
  image.width = 1200;
  image.height = 900;
  image.pixels.assign(size_t{1200} * 900, kWhite);
  for (int x = 0; x < image.width; ++x) image.at(x, (x * 7) % image.height) = kRed;
  const std::vector<uint8_t> png = encodePng(image);
  EXPECT_LT(png.size(), image.pixels.size()) << "the image data are compressed";
  const Decoded d = decode(png);
  ASSERT_TRUE(d.ok) << d.error;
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
  { std::ofstream(path) << "an older picture, longer than nothing"; }
  ASSERT_TRUE(writePng(image, path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, encodePng(image)) << "the older picture is replaced whole";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file is left beside the picture";

  // A link planted where the picture goes is replaced, not followed.
  const fs::path other = dir / "someone-elses-file";
  { std::ofstream(other) << "keep me"; }
  const std::string linked = (dir / "linked.png").string();
  fs::create_symlink(other, linked);
  ASSERT_TRUE(writePng(image, linked, error)) << error;
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(fs::file_size(other), 7u);
  EXPECT_EQ(fs::file_size(linked), bytes.size());

  EXPECT_FALSE(writePng(image, (dir / "missing" / "figure.png").string(), error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(writePng(Image{}, path, error));
  EXPECT_EQ(fs::file_size(path), bytes.size()) << "the old file stays";
  fs::remove_all(dir);
}

// An output that is, or through a link resolves to, a FIFO or a character device is written in
// place: the node stays what it was (a device node is never replaced by a file, which as root at
// /dev/null would break the machine), nothing is left beside it, and what is written arrives.
// A block device or a socket is refused and left alone. Device nodes are made in a temporary
// folder (as root only, which mknod needs); the real /dev is never touched.
TEST(PngWriter, StreamsAreWrittenInPlaceNeverReplaced) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("travek5-png-stream-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Image image = pictureImage(pictureWithPoints(), 1);
  const std::vector<uint8_t> expected = encodePng(image);
  std::string error;

  const fs::path fifo = dir / "picture.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir / "to-fifo.png";
  fs::create_symlink(fifo, link);
  for (const fs::path& out : {fifo, link}) {
    std::vector<uint8_t> received;
    // The reader does not wait for a writer to open the FIFO (a writer that never does, as one
    // that renames a file over it, would leave it waiting for ever): it takes what arrives
    // within 5 s, up to the writer's close.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::thread reader([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 100);
        uint8_t chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) received.insert(received.end(), chunk, chunk + n);
        if (n == 0 && !received.empty()) break;  // the writer closed its end
      }
    });
    const bool written = writePng(image, out.string(), error);
    reader.join();
    ::close(fd);
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(received, expected) << out;
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced by a file";
  }
  EXPECT_TRUE(fs::is_symlink(link)) << "a link to a FIFO stays a link";

  if (::geteuid() == 0) {
    // The null device's numbers (1, 3), as a node of its own in the temporary folder.
    const fs::path null = dir / "null";
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_TRUE(writePng(image, null.string(), error)) << error;
    struct stat st;
    ASSERT_EQ(::lstat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced by a file";
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    // A block device (a loop device number; never opened) is refused and stays.
    const fs::path block = dir / "block";
    ASSERT_EQ(::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
    EXPECT_FALSE(writePng(image, block.string(), error));
    EXPECT_NE(error.find("block device"), std::string::npos) << error;
    ASSERT_EQ(::lstat(block.c_str(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
  }
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++entries;
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos)
        << "left beside the output: " << entry.path();
  }
  EXPECT_EQ(entries, ::geteuid() == 0 ? 4u : 2u);
  fs::remove_all(dir);
}

// A new picture's name is claimed before it is written: names already taken, also by a link
// that points elsewhere (dangling or not), are skipped, and nothing behind a link is touched.
TEST(PngWriter, NewFileNamesNeverTakeAnExistingName) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("travek5-png-names-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string stem = (dir / "FIGURE7").string();
  std::string error;
  EXPECT_EQ(claimNewFileName(stem, ".png", error), stem + ".png") << error;
  EXPECT_EQ(fs::file_size(stem + ".png"), 0u);
  EXPECT_EQ(claimNewFileName(stem, ".png", error), stem + "-2.png") << error;
  const fs::path victim = dir / "someone-elses-file";
  { std::ofstream(victim) << "keep me"; }
  fs::create_symlink(victim, stem + "-3.png");
  fs::create_symlink(dir / "nothing-there", stem + "-4.png");
  EXPECT_EQ(claimNewFileName(stem, ".png", error), stem + "-5.png") << error;
  EXPECT_EQ(fs::file_size(victim), 7u);
  EXPECT_FALSE(fs::exists(dir / "nothing-there"));
  EXPECT_EQ(claimNewFileName(stem, ".svg", error), stem + ".svg") << error;

  EXPECT_EQ(claimNewFileName((dir / "missing" / "FIGURE7").string(), ".png", error), "");
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace travek5
