/*
 * Exercises the JPEG wrapper: EncodeJpeg makes most of the input, DecodeJpeg turns it back into
 * RGB32 pixels in an accurate or a fast mode, and JpegSize reads the dimensions without decoding.
 * Lossy results are compared within tolerances. Damaged or oversized input is made by cutting or
 * patching good files, and has to end in JpegError rather than in a partial picture.
 */
#include "platform/jpeg.h"

#include "TempDir.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A picture with smooth colour ramps, so JPEG keeps it close.
QImage Ramp(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // The divisor is kept at 1 or more so that a picture one pixel wide or high does not divide by
    // zero. With w = 8, x runs from 0 to 7 and red from 0 to 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 128));
    return img;
}

// Gives the largest difference found in a single colour channel; alpha is ignored. The loops
// follow the size of a, so b must be at least as large, which is why callers compare sizes first.
int MaxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// A minimal baseline JPEG header (SOI, DQT, SOF0, DHT x2, SOS) for a picture of the given
// size; the scan data is whatever the caller appends.
QByteArray Header(int w, int h) {
    // The scan of the 8x8 picture stays in the result, so any larger size patched in below
    // promises more pixels than the data holds.
    QByteArray j = EncodeJpeg(Ramp(8, 8), 90);
    // Patch the SOF0 frame size in an encoder-made file: FF C0, length(2), precision(1), h(2), w(2).
    const qsizetype sof = j.indexOf(QByteArray("\xFF\xC0", 2));
    // JPEG stores sizes high byte first: 16385 is 0x4001 and becomes 40 01. Two bytes hold at most
    // 65535.
    j[sof + 5] = char(h >> 8);
    j[sof + 6] = char(h & 0xFF);
    j[sof + 7] = char(w >> 8);
    j[sof + 8] = char(w & 0xFF);
    return j;
}

} // namespace

TEST(Jpeg, RoundTripInBothModes) {
    const QImage src = Ramp(258, 156);
    const QByteArray data = EncodeJpeg(src, 95);
    ASSERT_TRUE(data.startsWith("\xFF\xD8"));
    for (JpegDecode mode : {JpegDecode::Accurate, JpegDecode::Fast}) {
        const QImage back = DecodeJpeg(data, mode);
        ASSERT_EQ(back.size(), src.size());
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        EXPECT_LE(MaxDifference(back, src), 12);
    }
    // The accurate mode decodes like Qt's own reader (libjpeg defaults: accurate DCT).
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(data, "JPG"));
    EXPECT_LE(MaxDifference(DecodeJpeg(data, JpegDecode::Accurate), qt.convertToFormat(QImage::Format_RGB32)), 1);
}

TEST(Jpeg, QualityChangesSizeAndEncodingIsBaseline) {
    const QImage src = Ramp(258, 156);
    const QByteArray q75 = EncodeJpeg(src, 75), q20 = EncodeJpeg(src, 20);
    EXPECT_LT(q20.size(), q75.size());
    // Inside scan data a 0xFF byte is followed by a zero or a restart marker, so compressed pixels
    // cannot be mistaken for a frame marker.
    EXPECT_GE(q75.indexOf(QByteArray("\xFF\xC0", 2)), 0) << "baseline frame marker";
    EXPECT_LT(q75.indexOf(QByteArray("\xFF\xC2", 2)), 0) << "no progressive frame";
    // Equal bytes show that a quality above 100 is treated as 100.
    EXPECT_EQ(EncodeJpeg(src, 500), EncodeJpeg(src, 100));
}

TEST(Jpeg, AlphaIsDroppedOntoBlackAndOtherFormatsAreTaken) {
    QImage clear(16, 16, QImage::Format_ARGB32);
    // The colour channels are full white and only alpha is zero, so a near-black result proves
    // that alpha is applied rather than stripped.
    clear.fill(qRgba(255, 255, 255, 0));
    EXPECT_LE(qRed(DecodeJpeg(EncodeJpeg(clear, 90)).pixel(8, 8)), 3);
    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(200);
    EXPECT_NEAR(qRed(DecodeJpeg(EncodeJpeg(grey, 90)).pixel(8, 8)), 200, 3);
    EXPECT_THROW(EncodeJpeg(QImage(), 75), JpegError);
}

TEST(Jpeg, GreyscaleJpegDecodesToRgb) {
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(90);
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    // Qt's writer stores a Grayscale8 image with a single component, which the decoder has to
    // expand to three equal channels.
    ASSERT_TRUE(QImageWriter(&buf, "jpeg").write(grey));
    const QImage back = DecodeJpeg(data);
    EXPECT_EQ(back.size(), QSize(20, 10));
    EXPECT_NEAR(qGreen(back.pixel(5, 5)), 90, 2);
}

TEST(Jpeg, BadDataThrows) {
    const QByteArray good = EncodeJpeg(Ramp(64, 48), 80);
    QByteArray flipped = good;
    // The damage starts at the middle of the file and leaves the header intact, so only decoding
    // the scan can reveal it.
    for (qsizetype i = good.size() / 2; i < good.size() / 2 + 40; ++i) flipped[i] = char(0xFF);
    QByteArray noMarkers = good;
    noMarkers[0] = 'X';
    struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a picture at all")},
        {"only SOI", QByteArray("\xFF\xD8", 2)},
        {"no SOI", noMarkers},
        {"cut in the header", good.left(100)},
        {"cut in the scan", good.left(good.size() / 2)},
        {"cut before EOI", good.left(good.size() - 2)},
        {"scan overwritten", flipped},
        {"header only, no scan", Header(64, 48).left(Header(64, 48).indexOf(QByteArray("\xFF\xDA", 2)))},
    };
    // libjpeg treats damaged or truncated scan data as a warning and fills in the rest, so these
    // rows hold only while the decoder turns such warnings into errors. Even the row that lacks
    // nothing but the two-byte end marker must throw, in both modes.
    for (const auto& c : cases)
        for (JpegDecode mode : {JpegDecode::Accurate, JpegDecode::Fast})
            EXPECT_THROW(DecodeJpeg(c.data, mode), JpegError) << c.what;
}

TEST(Jpeg, AbsurdSizesAreRefusedFromTheHeader) {
    struct {
        int w, h;
    } sizes[] = {{16385, 8}, {8, 16385}, {16384, 4097}, {60000, 60000}};
    // The rows cover each side alone and then the area: 16384 is accepted as a side further down,
    // so 16384 x 4097 is refused for its 67,125,248 pixels. The message is checked because the
    // short scan would raise JpegError anyway.
    for (const auto& s : sizes) {
        try {
            DecodeJpeg(Header(s.w, s.h));
            ADD_FAILURE() << s.w << "x" << s.h;
        } catch (const JpegError& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
    // libjpeg itself stops above 65500 pixels a side.
    EXPECT_THROW(DecodeJpeg(Header(65535, 65535)), JpegError);
    // At the limit the header passes and the missing scan data is what fails.
    try {
        DecodeJpeg(Header(16384, 16));
        ADD_FAILURE();
    } catch (const JpegError& e) {
        EXPECT_EQ(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

TEST(Jpeg, SizeIsReadFromTheHeaderAlone) {
    EXPECT_EQ(JpegSize(EncodeJpeg(Ramp(64, 48), 90)), QSize(64, 48));
    // Nothing is decoded: neither the missing scan data nor the decoder's limits count.
    EXPECT_EQ(JpegSize(Header(8192, 8192)), QSize(8192, 8192));
    EXPECT_EQ(JpegSize(Header(20000, 30)), QSize(20000, 30));
    const QByteArray good = EncodeJpeg(Ramp(64, 48), 90);
    const struct {
        const char* what;
        QByteArray data;
    } bad[] = {
        {"empty", QByteArray()},
        {"no jpeg", QByteArray("GIF89a and more")},
        {"cut before the frame header", good.left(good.indexOf(QByteArray("\xFF\xC0", 2)))},
    };
    // The last row begins like a proper JPEG but ends before the size is stated, so a valid start
    // alone must not yield a size.
    for (const auto& c : bad) EXPECT_THROW(JpegSize(c.data), JpegError) << c.what;
}

TEST(Jpeg, CmykJpegDecodesToRgb) {
    const QByteArray cyan = testing_helpers::ReadFile(testing_helpers::TestData("skin/cyan_cmyk.jpg"));
    ASSERT_FALSE(cyan.isEmpty());
    const QImage img = DecodeJpeg(cyan);
    ASSERT_EQ(img.size(), QSize(8, 8));
    const QRgb p = img.pixel(4, 4);
    // The bounds leave room for compression loss, yet fail if the inks are read inverted, which
    // would turn cyan dark.
    EXPECT_LE(qRed(p), 30);
    EXPECT_GE(qGreen(p), 225);
    EXPECT_GE(qBlue(p), 225);
}
