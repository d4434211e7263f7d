#include "platform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// Weights are fixed-point with 22 fraction bits: 255 times the largest sum of absolute
// Lanczos weights still fits an int32 accumulator.
constexpr int kBits = 22;
constexpr int32_t kOne = 1 << kBits;

double Mitchell(double x) {
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
    return 0.0;
}

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double Lanczos3(double x) {
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// The taps of every output pixel along one axis: first source index, count, and their
// weights (normalised so that they sum to exactly kOne, which keeps flat areas flat).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<int32_t> weights;
    int maxCount = 0;
};

Taps ComputeTaps(int srcN, int dstN, ResampleFilter filter, double radius) {
    Taps t;
    t.first.resize(dstN);
    t.count.resize(dstN);
    t.offset.resize(dstN);
    const double scale = double(srcN) / dstN;
    const double fscale = std::max(1.0, scale); // shrinking widens the filter
    const double support = std::max(0.0, radius) * fscale;
    double (*f)(double) = filter == ResampleFilter::Mitchell ? Mitchell : Lanczos3;
    std::vector<double> w;
    for (int i = 0; i < dstN; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        int lo = int(std::ceil(center - support));
        int hi = int(std::floor(center + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, srcN - 1);
        w.clear();
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double v = f((j - center) / fscale);
            w.push_back(v);
            sum += v;
        }
        if (w.empty() || std::fabs(sum) < 1e-12) {
            // A radius too small to reach any pixel: take the nearest one.
            lo = std::clamp(int(std::lround(center)), 0, srcN - 1);
            w.assign(1, 1.0);
            sum = 1.0;
        }
        // Trim zero weights at both ends: fewer taps, same result.
        size_t a = 0, b = w.size();
        while (b - a > 1 && w[a] == 0.0) ++a;
        while (b - a > 1 && w[b - 1] == 0.0) --b;
        t.first[i] = lo + int(a);
        t.count[i] = int(b - a);
        t.offset[i] = int(t.weights.size());
        int32_t total = 0;
        size_t biggest = a;
        for (size_t k = a; k < b; ++k) {
            const int32_t q = int32_t(std::lround(w[k] / sum * kOne));
            t.weights.push_back(q);
            total += q;
            if (std::fabs(w[k]) > std::fabs(w[biggest])) biggest = k;
        }
        t.weights[t.offset[i] + (biggest - a)] += kOne - total;
        t.maxCount = std::max(t.maxCount, t.count[i]);
    }
    return t;
}

inline uint8_t Clamp8(int32_t acc) {
    acc = (acc + (1 << (kBits - 1))) >> kBits;
    return uint8_t(acc < 0 ? 0 : acc > 255 ? 255 : acc);
}

// Rows of 4-byte pixels, each output pixel a weighted sum of neighbours in its row.
void Horizontal(const uint8_t* src, qsizetype srcStride, int rows, uint8_t* dst, qsizetype dstStride, int dstW,
                const Taps& t) {
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = src + y * srcStride;
        uint8_t* out = dst + y * dstStride;
        for (int x = 0; x < dstW; ++x) {
            const uint8_t* p = in + qsizetype(t.first[x]) * 4;
            const int32_t* w = t.weights.data() + t.offset[x];
            const int n = t.count[x];
            int32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (int k = 0; k < n; ++k) {
                const int32_t wk = w[k];
                a0 += p[k * 4 + 0] * wk;
                a1 += p[k * 4 + 1] * wk;
                a2 += p[k * 4 + 2] * wk;
                a3 += p[k * 4 + 3] * wk;
            }
            out[x * 4 + 0] = Clamp8(a0);
            out[x * 4 + 1] = Clamp8(a1);
            out[x * 4 + 2] = Clamp8(a2);
            out[x * 4 + 3] = Clamp8(a3);
        }
    }
}

// Each output row a weighted sum of source rows, computed row by row so the inner loop
// runs over contiguous bytes.
void Vertical(const uint8_t* src, qsizetype srcStride, int widthBytes, uint8_t* dst, qsizetype dstStride, int dstH,
              const Taps& t) {
    std::vector<int32_t> acc(static_cast<size_t>(widthBytes));
    for (int y = 0; y < dstH; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t* w = t.weights.data() + t.offset[y];
        for (int k = 0; k < t.count[y]; ++k) {
            const uint8_t* in = src + qsizetype(t.first[y] + k) * srcStride;
            const int32_t wk = w[k];
            int32_t* a = acc.data();
            for (int i = 0; i < widthBytes; ++i) a[i] += in[i] * wk;
        }
        uint8_t* out = dst + y * dstStride;
        for (int i = 0; i < widthBytes; ++i) out[i] = Clamp8(acc[i]);
    }
}

} // namespace

double DefaultRadius(ResampleFilter filter) { return filter == ResampleFilter::Mitchell ? 2.0 : 3.0; }

void Resample(const QImage& source, QImage& target, ResampleFilter filter, double radius) {
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        throw ResampleError("Resample: the source picture is empty");
    const int dstW = target.width(), dstH = target.height();
    if (dstW <= 0 || dstH <= 0) return;
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    const int srcW = src.width(), srcH = src.height();
    QImage out(dstW, dstH, format);
    if (src.isNull() || out.isNull()) throw ResampleError("Resample: out of memory");

    const Taps tx = ComputeTaps(srcW, dstW, filter, radius);
    const Taps ty = ComputeTaps(srcH, dstH, filter, radius);
    // Either order gives the same picture up to rounding: take the one with less work.
    const double costHFirst = double(srcH) * dstW * tx.maxCount + double(dstH) * dstW * ty.maxCount;
    const double costVFirst = double(dstH) * srcW * ty.maxCount + double(dstH) * dstW * tx.maxCount;
    if (costHFirst <= costVFirst) {
        QImage mid(dstW, srcH, format);
        if (mid.isNull()) throw ResampleError("Resample: out of memory");
        Horizontal(src.constBits(), src.bytesPerLine(), srcH, mid.bits(), mid.bytesPerLine(), dstW, tx);
        Vertical(mid.constBits(), mid.bytesPerLine(), dstW * 4, out.bits(), out.bytesPerLine(), dstH, ty);
    } else {
        QImage mid(srcW, dstH, format);
        if (mid.isNull()) throw ResampleError("Resample: out of memory");
        Vertical(src.constBits(), src.bytesPerLine(), srcW * 4, mid.bits(), mid.bytesPerLine(), dstH, ty);
        Horizontal(mid.constBits(), mid.bytesPerLine(), dstH, out.bits(), out.bytesPerLine(), dstW, tx);
    }
    for (int y = 0; y < dstH; ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dstW; ++x) {
            if (!alpha) {
                px[x] |= 0xFF000000u;
            } else {
                // Negative lobes can push a colour above its alpha: not a valid
                // premultiplied pixel.
                const int a = qAlpha(px[x]);
                px[x] = qRgba(std::min(qRed(px[x]), a), std::min(qGreen(px[x]), a), std::min(qBlue(px[x]), a), a);
            }
        }
    }
    target = out;
}

QImage Resampled(const QImage& source, QSize size, ResampleFilter filter) {
    QImage target;
    if (!size.isEmpty()) target = QImage(size, QImage::Format_RGB32);
    Resample(source, target, filter, DefaultRadius(filter));
    return target;
}

} // namespace platform
