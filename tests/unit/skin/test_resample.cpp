/*
 * Checks Resample and Resampled against a slow reference computed in double, and against results
 * that must hold exactly, such as flat colours staying flat. For the reference, Pattern draws a
 * source, AxisWeights works out what each source index gives to an output index, Reference sums
 * the pixels with those weights, and MaxDifference measures the worst channel error. Further tests
 * cover transparency, empty images and unusual window radii.
 */
#include "platform/resample.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

// The filters as published, written out again for the reference.
double RefMitchell(double x) {
    // With these values the curve is 8/9 at 0 and 1/18 at 1, so Mitchell softens a picture
    // slightly even when its size does not change.
    const double B = 1.0 / 3, C = 1.0 / 3;
    x = std::abs(x);
    if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2) return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0;
}
double RefLanczos3(double x) {
    x = std::abs(x);
    // The formula below would divide 0 by 0 here. At the other whole numbers a sine makes it zero,
    // so a pixel's neighbours add nothing when the sizes are equal.
    if (x == 0) return 1;
    if (x >= 3) return 0;
    return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * M_PI * x * x);
}

// Weights of one output position along an axis, over every source index (zeros outside
// the window), normalised over the pixels that exist.
std::vector<double> AxisWeights(int srcN, int dstN, int i, ResampleFilter f, double radius) {
    // scale is source pixels per output pixel. Shrinking stretches the filter by it: 129 to 26
    // gives 4.96, so radius 2 reaches 9.92 source pixels each way. Enlarging keeps fs at 1.
    const double scale = double(srcN) / dstN, fs = std::max(1.0, scale);
    // Pixel centres lie at half positions. Going from 40 to 64, output 0 falls at 0.5 * 0.625 -
    // 0.5 = -0.1875, just before the first source pixel.
    const double center = (i + 0.5) * scale - 0.5;
    std::vector<double> w(size_t(srcN), 0.0);
    double sum = 0;
    for (int j = 0; j < srcN; ++j) {
        const double d = (j - center) / fs;
        if (std::abs(d) >= radius) continue;
        w[size_t(j)] = f == ResampleFilter::Mitchell ? RefMitchell(d) : RefLanczos3(d);
        sum += w[size_t(j)];
    }
    // Near an edge part of the window has no pixels, and dividing by the sum makes up for it, or
    // borders would darken.
    for (double& v : w) v /= sum;
    return w;
}

// A direct two-dimensional float resample: no passes, no fixed point.
QImage Reference(const QImage& src, QSize size, ResampleFilter f) {
    const double radius = DefaultRadius(f);
    QImage out(size, QImage::Format_RGB32);
    std::vector<std::vector<double>> wx, wy;
    for (int x = 0; x < size.width(); ++x) wx.push_back(AxisWeights(src.width(), size.width(), x, f, radius));
    for (int y = 0; y < size.height(); ++y) wy.push_back(AxisWeights(src.height(), size.height(), y, f, radius));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double c[3] = {0, 0, 0};
            for (int sy = 0; sy < src.height(); ++sy) {
                if (wy[size_t(y)][size_t(sy)] == 0) continue;
                for (int sx = 0; sx < src.width(); ++sx) {
                    const double w = wy[size_t(y)][size_t(sy)] * wx[size_t(x)][size_t(sx)];
                    if (w == 0) continue;
                    const QRgb p = src.pixel(sx, sy);
                    c[0] += w * qRed(p);
                    c[1] += w * qGreen(p);
                    c[2] += w * qBlue(p);
                }
            }
            // Lanczos has negative weights, so a sum next to a sharp edge can leave 0 to 255 and
            // must be clamped before it is packed.
            auto clamp = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
            out.setPixel(x, y, qRgb(clamp(c[0]), clamp(c[1]), clamp(c[2])));
        }
    return out;
}

// Edges, lines and smooth parts: something the filters' lobes show up on.
QImage Pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = (x * 7 + y * 3) % 256;
            const int g = ((x / 5 + y / 3) % 2) ? 230 : 20;
            const int b = int(127 + 120 * std::sin(x * 0.3) * std::cos(y * 0.2));
            img.setPixel(x, y, qRgb(r, g, b));
        }
    return img;
}

// Compares red, green and blue but not alpha. It walks the size of a, so b must be at least as
// large.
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

const ResampleFilter kFilters[] = {ResampleFilter::Mitchell, ResampleFilter::Lanczos3};

} // namespace

TEST(Resample, MatchesAFloatReference) {
    struct {
        QSize from, to;
    } cases[] = {
        {{129, 78}, {26, 16}},  // 5x shrink, the thumbnail's ratio
        {{40, 30}, {51, 38}},   // a button at 1.28
        {{40, 30}, {64, 48}},   // a button at 1.6
        {{7, 5}, {31, 23}},     // strong enlargement
        {{60, 20}, {17, 45}},   // shrink one way, enlarge the other
        {{1, 9}, {4, 3}},       // a one-pixel-wide source
        {{33, 33}, {33, 33}},   // same size
        // Large enough to be made in bands of rows on several threads, rows first and
        // columns first.
        {{100, 12}, {256, 131}},
        {{12, 100}, {131, 256}},
    };
    for (const auto& c : cases)
        for (ResampleFilter f : kFilters) {
            const QImage src = Pattern(c.from.width(), c.from.height());
            const QImage ours = Resampled(src, c.to, f);
            ASSERT_EQ(ours.size(), c.to);
            EXPECT_LE(MaxDifference(ours, Reference(src, c.to, f)), 2)
                << c.from.width() << "x" << c.from.height() << " -> " << c.to.width() << "x" << c.to.height()
                << " filter " << int(f);
        }
}

TEST(Resample, FlatStaysFlatEverywhereIncludingEdges) {
    const QSize sizes[] = {{1, 1}, {3, 2}, {258, 156}, {1290, 780}, {17, 400}};
    for (QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(12, 200, 99)})
        for (ResampleFilter f : kFilters)
            for (QSize to : sizes) {
                QImage src(129, 78, QImage::Format_RGB32);
                src.fill(colour);
                // No tolerance is allowed on the result: weights that add up to slightly less than
                // one could already turn 255 into 254.
                const QImage out = Resampled(src, to, f);
                bool flat = true;
                for (int y = 0; y < out.height() && flat; ++y)
                    for (int x = 0; x < out.width() && flat; ++x) flat = out.pixel(x, y) == (colour | 0xFF000000u);
                EXPECT_TRUE(flat) << to.width() << "x" << to.height() << " filter " << int(f);
            }
}

TEST(Resample, Lanczos3AtTheSameSizeIsTheIdentity) {
    const QImage src = Pattern(50, 40);
    EXPECT_EQ(MaxDifference(Resampled(src, src.size(), ResampleFilter::Lanczos3), src), 0);
}

TEST(Resample, AlphaIsFilteredPremultiplied) {
    QImage src(20, 20, QImage::Format_ARGB32);
    // The right half is green with alpha 0. Premultiplying turns it to zero in all channels before
    // the weights apply, so none of it can reach the red.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) src.setPixel(x, y, x < 10 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    QImage target(7, 7, QImage::Format_ARGB32);
    Resample(src, target, ResampleFilter::Lanczos3, 3.0);
    ASSERT_EQ(target.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = target.pixel(x, y); // unpremultiplied by pixel()
            EXPECT_EQ(qGreen(p), 0) << "invisible green must not bleed in at " << x;
        }
    // The scale is 20/7, so radius 3 reaches 8.57 source pixels. Output 0 is centred at 0.93 and
    // sees columns 0 to 9, all opaque; output 6 at 18.07 sees 10 to 19, all clear.
    EXPECT_EQ(qAlpha(target.pixel(0, 3)), 255);
    EXPECT_EQ(qAlpha(target.pixel(6, 3)), 0);
}

TEST(Resample, EmptySourceIsRefusedEmptyTargetIsLeft) {
    QImage target(10, 10, QImage::Format_RGB32);
    for (ResampleFilter f : kFilters) {
        EXPECT_THROW(Resample(QImage(), target, f, 2.0), ResampleError);
        EXPECT_THROW(Resample(QImage(0, 5, QImage::Format_RGB32), target, f, 2.0), ResampleError);
        EXPECT_THROW(Resampled(QImage(), QSize(3, 3), f), ResampleError);
    }
    QImage empty;
    Resample(Pattern(4, 4), empty, ResampleFilter::Mitchell, 2.0);
    EXPECT_TRUE(empty.isNull());
}

TEST(Resample, ExtremeRatiosAndRadiiStayInRange) {
    const QImage src = Pattern(300, 2);
    struct {
        QSize to;
        // At 1 x 1 the horizontal scale is 300, so radius 3 reaches 900 pixels each way, far past
        // the source. With radius 0.2, output row 0 is centred at -0.3 and no source row lies
        // within reach.
        double radius;
    } cases[] = {{{1, 1}, 3.0}, {{2000, 1}, 3.0}, {{5, 5}, 0.0}, {{5, 5}, 0.2}, {{5, 5}, 50.0}};
    for (const auto& c : cases) {
        QImage target(c.to, QImage::Format_RGB32);
        Resample(src, target, ResampleFilter::Lanczos3, c.radius);
        EXPECT_EQ(target.size(), c.to);
    }
    // A radius too small to reach a pixel falls back to the nearest one.
    QImage nearest(3, 2, QImage::Format_RGB32);
    // At equal size the nearest pixel is the one at the same place, so even Mitchell, which would
    // blur with a radius of 2, must return an exact copy.
    Resample(Pattern(3, 2), nearest, ResampleFilter::Mitchell, 0.0);
    EXPECT_EQ(MaxDifference(nearest, Pattern(3, 2)), 0);
}
