#include "platform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Fixed point. The first pass reads bytes with 22-bit weights and keeps its result with
// 6 fraction bits in 16-bit integers, unclamped, so the second pass sees the lobes'
// overshoot as a float filter would; the second pass uses 14-bit weights. Both
// accumulators stay inside int32 for every weight set the filters give.
constexpr int kFirstBits = 22;
constexpr int kSecondBits = 14;
constexpr int kMidFrac = 6;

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
// weights (normalised so that they sum to exactly 1 << bits, which keeps flat areas flat).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<int32_t> weights;
    int maxCount = 0;
};

Taps ComputeTaps(int srcN, int dstN, ResampleFilter filter, double radius, int bits) {
    const int32_t one = int32_t(1) << bits;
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
            const int32_t q = int32_t(std::lround(w[k] / sum * one));
            t.weights.push_back(q);
            total += q;
            if (std::fabs(w[k]) > std::fabs(w[biggest])) biggest = k;
        }
        t.weights[t.offset[i] + (biggest - a)] += one - total;
        t.maxCount = std::max(t.maxCount, t.count[i]);
    }
    return t;
}

// What a pass stores: the first pass 16-bit values with kMidFrac fraction bits, the
// second bytes clamped to 0..255.
template <typename Out> inline Out Store(int32_t acc, int shift);
template <> inline int16_t Store<int16_t>(int32_t acc, int shift) {
    acc = (acc + (1 << (shift - 1))) >> shift;
    return int16_t(acc < -32768 ? -32768 : acc > 32767 ? 32767 : acc);
}
template <> inline uint8_t Store<uint8_t>(int32_t acc, int shift) {
    acc = (acc + (1 << (shift - 1))) >> shift;
    return uint8_t(acc < 0 ? 0 : acc > 255 ? 255 : acc);
}

// Rows of 4-channel pixels, each output pixel a weighted sum of neighbours in its row.
template <typename In, typename Out>
void Horizontal(const uchar* srcBits, qsizetype srcStride, int rows, uchar* dstBits, qsizetype dstStride, int dstW,
                const Taps& t, int shift) {
    for (int y = 0; y < rows; ++y) {
        const In* in = reinterpret_cast<const In*>(srcBits + y * srcStride);
        Out* out = reinterpret_cast<Out*>(dstBits + y * dstStride);
        for (int x = 0; x < dstW; ++x) {
            const In* p = in + qsizetype(t.first[x]) * 4;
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
            out[x * 4 + 0] = Store<Out>(a0, shift);
            out[x * 4 + 1] = Store<Out>(a1, shift);
            out[x * 4 + 2] = Store<Out>(a2, shift);
            out[x * 4 + 3] = Store<Out>(a3, shift);
        }
    }
}

// Each output row a weighted sum of source rows, computed row by row so the inner loop
// runs over contiguous values.
template <typename In, typename Out>
void Vertical(const uchar* srcBits, qsizetype srcStride, int values, uchar* dstBits, qsizetype dstStride, int yBegin,
              int yEnd, const Taps& t, int shift) {
    std::vector<int32_t> acc(static_cast<size_t>(values));
    for (int y = yBegin; y < yEnd; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t* w = t.weights.data() + t.offset[y];
        for (int k = 0; k < t.count[y]; ++k) {
            const In* in = reinterpret_cast<const In*>(srcBits + qsizetype(t.first[y] + k) * srcStride);
            const int32_t wk = w[k];
            int32_t* a = acc.data();
            for (int i = 0; i < values; ++i) a[i] += in[i] * wk;
        }
        Out* out = reinterpret_cast<Out*>(dstBits + y * dstStride);
        for (int i = 0; i < values; ++i) out[i] = Store<Out>(acc[i], shift);
    }
}

// Output pictures of at least this many pixels are made on several threads, each pass
// split into bands of rows; every row is computed as it would be on one thread.
constexpr double kBandedPixels = 32768;
constexpr int kMaxBands = 4;

// Runs work(begin, end) over [0, rows) in bands, one band on this thread and the others
// on threads of their own; returns when all are done.
template <typename Work>
void InBands(int rows, int bands, const Work& work) {
    bands = std::clamp(bands, 1, std::max(1, rows));
    if (bands == 1) {
        work(0, rows);
        return;
    }
    const auto band = [rows, bands](int b) { return int(qint64(rows) * b / bands); };
    std::vector<std::thread> threads;
    threads.reserve(size_t(bands - 1));
    int started = 1;
    try {
        for (; started < bands; ++started)
            threads.emplace_back([&work, &band, started] { work(band(started), band(started + 1)); });
    } catch (const std::system_error&) {
        // No thread to be had: this one makes the bands no thread took.
    }
    work(0, band(1));
    for (int b = started; b < bands; ++b) work(band(b), band(b + 1));
    for (std::thread& t : threads) t.join();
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

    // Either order gives the same picture up to rounding: take the one with less work.
    const Taps probeX = ComputeTaps(srcW, dstW, filter, radius, kSecondBits);
    const Taps probeY = ComputeTaps(srcH, dstH, filter, radius, kSecondBits);
    const double costHFirst = double(srcH) * dstW * probeX.maxCount + double(dstH) * dstW * probeY.maxCount;
    const double costVFirst = double(dstH) * srcW * probeY.maxCount + double(dstH) * dstW * probeX.maxCount;
    constexpr int firstShift = kFirstBits - kMidFrac, secondShift = kSecondBits + kMidFrac;
    const int bands = double(dstW) * dstH >= kBandedPixels
                          ? int(std::min<unsigned>(kMaxBands, std::max(1u, std::thread::hardware_concurrency())))
                          : 1;
    const uchar* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    uchar* outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    if (costHFirst <= costVFirst) {
        const Taps tx = ComputeTaps(srcW, dstW, filter, radius, kFirstBits);
        std::vector<int16_t> mid(size_t(dstW) * 4 * size_t(srcH));
        const qsizetype midStride = qsizetype(dstW) * 4 * qsizetype(sizeof(int16_t));
        auto* midBits = reinterpret_cast<uchar*>(mid.data());
        InBands(srcH, bands, [&](int a, int b) {
            Horizontal<uint8_t, int16_t>(srcBits + a * srcStride, srcStride, b - a, midBits + a * midStride, midStride,
                                         dstW, tx, firstShift);
        });
        InBands(dstH, bands, [&](int a, int b) {
            Vertical<int16_t, uint8_t>(midBits, midStride, dstW * 4, outBits, outStride, a, b, probeY, secondShift);
        });
    } else {
        const Taps ty = ComputeTaps(srcH, dstH, filter, radius, kFirstBits);
        std::vector<int16_t> mid(size_t(srcW) * 4 * size_t(dstH));
        const qsizetype midStride = qsizetype(srcW) * 4 * qsizetype(sizeof(int16_t));
        auto* midBits = reinterpret_cast<uchar*>(mid.data());
        InBands(dstH, bands, [&](int a, int b) {
            Vertical<uint8_t, int16_t>(srcBits, srcStride, srcW * 4, midBits, midStride, a, b, ty, firstShift);
        });
        InBands(dstH, bands, [&](int a, int b) {
            Horizontal<int16_t, uint8_t>(midBits + a * midStride, midStride, b - a, outBits + a * outStride, outStride,
                                         dstW, probeX, secondShift);
        });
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
