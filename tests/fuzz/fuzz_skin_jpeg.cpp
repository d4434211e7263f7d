// Arbitrary bytes through the JPEG seam in both decoding modes: an exception or a picture
// within the size limits, never a crash or an exit.
#include "platform/jpeg.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (auto mode : {platform::JpegDecode::Accurate, platform::JpegDecode::Fast}) {
        try {
            const QImage img = platform::DecodeJpeg(bytes, mode);
            if (img.isNull() || img.width() > platform::kJpegMaxSide || img.height() > platform::kJpegMaxSide) abort();
            // A picture that decoded must encode again.
            platform::EncodeJpeg(img, 75);
        } catch (const platform::JpegError&) {
        }
    }
    return 0;
}
