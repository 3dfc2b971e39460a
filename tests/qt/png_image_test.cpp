// SPDX-License-Identifier: GPL-3.0-or-later
// Qt images written through the libpng writer: the pixels read back as they were, transparent
// parts on white, and a failed write names the file and leaves no file behind.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>

#include "qt/png_image.h"

namespace fs = std::filesystem;

namespace {

TEST(QtPngImage, PixelsReadBackAndTransparencyLiesOnWhite) {
  QImage image(7, 3, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(6, 2, qRgba(0, 0, 128, 255));
  image.setPixel(3, 1, qRgba(10, 200, 30, 255));

  const fs::path dir = fs::temp_directory_path() / ("travek5-qtpng-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "picture.png").string();
  std::string error;
  ASSERT_TRUE(travek5::qt::writePngImage(image, path, error)) << error;

  QImage back;
  ASSERT_TRUE(back.load(QString::fromStdString(path)));
  ASSERT_EQ(back.size(), image.size());
  EXPECT_FALSE(back.hasAlphaChannel());
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(back.pixel(6, 2), qRgb(0, 0, 128));
  EXPECT_EQ(back.pixel(3, 1), qRgb(10, 200, 30));
  EXPECT_EQ(back.pixel(1, 0), qRgb(255, 255, 255)) << "a transparent pixel is laid on white";

  EXPECT_FALSE(travek5::qt::writePngImage(image, (dir / "missing" / "x.png").string(), error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(travek5::qt::writePngImage(QImage(), path, error)) << "an empty image";
  EXPECT_TRUE(back.load(QString::fromStdString(path))) << "the earlier file stays whole";
  fs::remove_all(dir);
}

}  // namespace
