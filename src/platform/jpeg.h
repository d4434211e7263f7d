#pragma once
// The JPEG seam over libjpeg-turbo: skin pictures and bookmark thumbnails are decoded
// and page thumbnails encoded here. Bad data is an exception, never a process exit.
#include "platform/errors.h"

#include <QByteArray>
#include <QImage>

namespace platform {

// Data that is not a complete, valid JPEG image (corrupt, truncated, warnings included),
// a picture larger than the limits below, or an encoder failure.
class JpegError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

// Pictures wider or taller than this, or with more pixels in all, are refused from the
// header, before anything is allocated for them.
inline constexpr int kJpegMaxSide = 16384;
inline constexpr long long kJpegMaxPixels = 64LL * 1024 * 1024;

enum class JpegDecode {
    Accurate, // accurate integer DCT and fancy upsampling: skin pictures
    Fast,     // fast integer DCT, plain upsampling: bookmark thumbnails
};

// Decodes one whole JPEG (JFIF/Adobe, grey, YCbCr, RGB or CMYK) into an RGB32 image.
// Throws JpegError for empty, corrupt or truncated data and for oversized pictures.
QImage DecodeJpeg(const QByteArray& data, JpegDecode mode = JpegDecode::Accurate);

// The width and height a picture's header gives, read without decoding it (what
// DecodeJpeg would make, before its limits). Throws JpegError when no header can be read.
QSize JpegSize(const QByteArray& data);

// Encodes image (any format; alpha is dropped onto black) as a baseline JFIF JPEG at
// quality 1..100 (clamped). Throws JpegError for an empty image.
QByteArray EncodeJpeg(const QImage& image, int quality = 75);

} // namespace platform
