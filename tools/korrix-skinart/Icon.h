#pragma once
// The application icon: the product's mark of a skin's theme (PaintEmblem) on a transparent
// square, as a scalable SVG and as PNG pictures in the sizes of the desktop's icon theme.
#include "Theme.h"

#include <QByteArray>
#include <QImage>
#include <vector>

namespace skinart {

// The pixel sizes of the PNG icons (hicolor's NxN/apps folders).
const std::vector<int>& IconSizes();

// The icon as an SVG document of 256 x 256 user units. Throws std::runtime_error when the
// theme lacks a colour of the mark.
QByteArray IconSvg(const Theme& theme);

// The icon as a size x size picture with an alpha channel. Same failure as IconSvg.
QImage IconImage(const Theme& theme, int size);

} // namespace skinart
