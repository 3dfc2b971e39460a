// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/png_image.h"

#include <QColor>
#include <QPainter>

namespace travek5::qt {

// Converts a QImage of any format into the plain Image that writePng takes, row by row from the
// top; a null image gives an empty one.
Image rgbImage(const QImage& image) {
  Image out;
  if (image.isNull()) return out;
  QImage opaque = image.convertToFormat(QImage::Format_RGB32);
  if (image.hasAlphaChannel()) {
    // Conversion alone would discard the alpha, so the original is painted again over white;
    // half-transparent black becomes mid grey.
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
  }
  out.width = opaque.width();
  out.height = opaque.height();
  out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back(rgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
  }
  return out;
}

bool writePngImage(const QImage& image, const std::string& path, std::string& error) {
  return writePng(rgbImage(image), path, error);
}

}  // namespace travek5::qt
