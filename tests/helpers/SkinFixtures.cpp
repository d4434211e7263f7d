/*
 * Encodes a real small picture and overwrites only the size in its frame header.
 */
#include "SkinFixtures.h"

#include "platform/jpeg.h"

#include <QImage>
#include <stdexcept>

namespace testing_helpers {

QByteArray JpegClaiming(int width, int height) {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray jpeg = platform::EncodeJpeg(small, 90);
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0 || sof + 9 > jpeg.size()) throw std::logic_error("no baseline frame header");
    // Sizes are two bytes, high byte first: a width of 5000 (0x1388) is stored as 13 88, and 65535
    // is the largest that fits.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace testing_helpers
