// The picture work of the browser: a page capture shrunk to a thumbnail (Lanczos3,
// 1290x780 -> 258x156) and encoded at quality 75, a skin picture decoded accurately, a
// button stretched with Mitchell.
//   bench_skin [--picture=FILE.ppm|png|jpg] [google benchmark flags]
// --picture makes the resample benchmarks use that picture (run.sh hands the same one to
// ImageMagick).
#include "platform/jpeg.h"
#include "platform/resample.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

namespace {

QImage& Capture() {
    static QImage img;
    return img;
}

// Something like a page: text-like stripes, flat areas and a photo-like gradient.
QImage MakeCapture() {
    QImage img(1290, 780, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const bool text = (y / 14) % 2 == 0 && x > 100 && x < 900 && ((x * 7 + y * 3) % 11) < 4;
            if (text)
                px[x] = qRgb(20, 20, 30);
            else if (x >= 900)
                px[x] = qRgb(int(127 + 120 * std::sin(x * 0.02)), (y * 255) / 780, int(127 + 100 * std::cos(y * 0.03)));
            else
                px[x] = qRgb(250, 250, 245);
        }
    }
    return img;
}

void BM_ResampleLanczos3Thumbnail(benchmark::State& state) {
    const QImage& src = Capture();
    QImage target(258, 156, QImage::Format_RGB32);
    for (auto _ : state) {
        platform::Resample(src, target, platform::ResampleFilter::Lanczos3, 3.0);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ResampleLanczos3Thumbnail)->Unit(benchmark::kMillisecond);

void BM_ResampleMitchellButton(benchmark::State& state) {
    // A 40x30 button at 1.6, the largest scale of the skin layout.
    const QImage src = Capture().copy(0, 0, 40, 30);
    QImage target(64, 48, QImage::Format_RGB32);
    for (auto _ : state) {
        platform::Resample(src, target, platform::ResampleFilter::Mitchell, 2.0);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ResampleMitchellButton)->Unit(benchmark::kMicrosecond);

void BM_ResampleMitchellFrame(benchmark::State& state) {
    // The top frame piece of an 800-pixel skin stretched for a 1280-pixel screen.
    const QImage src = Capture().copy(0, 0, 800, 110);
    QImage target(1280, 176, QImage::Format_RGB32);
    for (auto _ : state) {
        platform::Resample(src, target, platform::ResampleFilter::Mitchell, 2.0);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ResampleMitchellFrame)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeSkinPictureAccurate(benchmark::State& state) {
    // A skin's biggest picture: the bookmarks window background, 501x350, or a frame piece.
    const QByteArray data = platform::EncodeJpeg(Capture().copy(600, 100, 800, 350), 90);
    for (auto _ : state) benchmark::DoNotOptimize(platform::DecodeJpeg(data, platform::JpegDecode::Accurate));
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_JpegDecodeSkinPictureAccurate)->Unit(benchmark::kMicrosecond);

void BM_JpegDecodeThumbnailFast(benchmark::State& state) {
    const QByteArray data =
        platform::EncodeJpeg(platform::Resampled(Capture(), QSize(258, 156), platform::ResampleFilter::Lanczos3), 75);
    for (auto _ : state) benchmark::DoNotOptimize(platform::DecodeJpeg(data, platform::JpegDecode::Fast));
}
BENCHMARK(BM_JpegDecodeThumbnailFast)->Unit(benchmark::kMicrosecond);

void BM_JpegEncodeThumbnail75(benchmark::State& state) {
    const QImage thumb = platform::Resampled(Capture(), QSize(258, 156), platform::ResampleFilter::Lanczos3);
    QByteArray out;
    for (auto _ : state) {
        out = platform::EncodeJpeg(thumb, 75);
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_JpegEncodeThumbnail75)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    Capture() = MakeCapture();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--picture=", 10) == 0) {
            QImage img(QString::fromLocal8Bit(argv[i] + 10));
            if (img.isNull()) {
                std::fprintf(stderr, "bench_skin: cannot read %s\n", argv[i] + 10);
                return 2;
            }
            Capture() = img.convertToFormat(QImage::Format_RGB32);
        } else if (std::strncmp(argv[i], "--write-picture=", 16) == 0) {
            if (!Capture().save(QString::fromLocal8Bit(argv[i] + 16))) return 2;
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
