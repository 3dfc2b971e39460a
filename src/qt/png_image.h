// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt images as PNG files through the same libpng writer as the figures (figures/png_writer.h),
// so that every PNG the programs make is encoded one way. For window grabs, charts and any
// other QImage.
#include <QImage>
#include <string>

#include "figures/png_writer.h"

namespace travek5::qt {

// The image's pixels as an opaque RGB image; transparent parts are laid on white.
Image rgbImage(const QImage& image);

// Writes the image as a PNG file, replacing path only by a complete file (see writePng). False,
// with the reason in error, when it fails.
bool writePngImage(const QImage& image, const std::string& path, std::string& error);

}  // namespace travek5::qt
