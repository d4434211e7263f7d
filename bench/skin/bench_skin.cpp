// The picture work of the browser: a page capture shrunk to a thumbnail (Lanczos3,
// 1290x780 -> 258x156) and encoded at quality 75, a skin picture decoded accurately, a
// button stretched with Mitchell; the whole thumbnail pipeline of the bookmarks command
// on a page-sized picture; applying the shipped skin to a main window at a screen width of
// 1024 beside decoding the same pictures alone; and the skin chooser's picture of the skin
// beside applying it.
//   bench_skin [--picture=FILE.ppm|png|jpg] [--page=FILE] [--skin=INDEX.dbr]
//              [google benchmark flags]
//   bench_skin --write-picture=FILE | --write-page=FILE
// --picture makes the resample benchmarks use that picture, --page the thumbnail pipeline
// (run.sh hands the same ones to ImageMagick). --skin names the skin to apply (default:
// belvane of the build's demo installation). The main window runs on the offscreen
// platform with fake browser controls in a private installation.
#include "BrowserTestEnv.h"
#include "FindChild.h"
#include "ShellRecorder.h"
#include "browser/TPageThumbnailer.h"
#include "browser/TVPrincipal.h"
#include "platform/jpeg.h"
#include "platform/resample.h"
#include "skin/SkinBudget.h"
#include "skin/SkinPreview.h"
#include "skin/SkinSettings.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing_helpers::Child;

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

// --- the thumbnail pipeline of the bookmarks command ------------------------------------

QImage& Page() {
    static QImage img;
    return img;
}

// A page as the browser shows it at a screen width of 1024: a dark header with a logo
// and menu, a grey side column of links, paragraphs of text-like glyph runs, a photo-like
// picture and a coloured footer.
QImage MakePage() {
    QImage img(1024, 600, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    QPainter p(&img);
    p.fillRect(0, 0, 1024, 70, QColor(24, 52, 96));
    p.fillRect(20, 15, 160, 40, QColor(230, 140, 30));
    for (int i = 0; i < 6; ++i) p.fillRect(420 + i * 95, 30, 70, 10, QColor(220, 225, 235));
    p.fillRect(0, 70, 200, 490, QColor(238, 240, 244));
    for (int i = 0; i < 18; ++i) p.fillRect(18, 95 + i * 24, 90 + (i * 37) % 70, 8, QColor(30, 80, 170));
    p.end();
    // Text: runs of dark glyph-like strokes of varying length with word gaps.
    for (int line = 0; line < 26; ++line) {
        const int y0 = 90 + line * 17 + (line / 6) * 14;
        if (y0 + 11 > 560) break;
        int x = 225;
        // Paragraph ends are short; lines beside the picture stop before it.
        const int right = line % 6 == 5 ? 560 : (y0 + 11 >= 300 && y0 < 520 ? 660 : 990);
        unsigned seed = 2166136261u ^ unsigned(line * 16777619);
        while (x < right) {
            seed = seed * 1103515245u + 12345u;
            const int word = 3 + int((seed >> 16) % 9);
            for (int c = 0; c < word && x < right; ++c, x += 7) {
                seed = seed * 1103515245u + 12345u;
                const int h = 6 + int((seed >> 16) % 5);
                for (int y = y0 + 11 - h; y < y0 + 11; ++y) {
                    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
                    for (int dx = 1; dx < 5; ++dx) px[x + dx] = qRgb(25, 25, 35);
                }
            }
            x += 7;
        }
    }
    // A photo-like picture beside the middle paragraphs.
    for (int y = 300; y < 520; ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 680; x < 990; ++x)
            px[x] = qRgb(int(120 + 90 * std::sin(x * 0.031 + y * 0.017)), int(140 + 80 * std::cos(y * 0.043)),
                         int(110 + 100 * std::sin((x + y) * 0.011)));
    }
    QPainter f(&img);
    f.fillRect(0, 560, 1024, 40, QColor(60, 60, 70));
    for (int i = 0; i < 5; ++i) f.fillRect(250 + i * 120, 576, 80, 7, QColor(200, 200, 200));
    return img;
}

// Capture excluded: the page picture is there; Lanczos3 (radius 3.0) to 258x156 and JPEG
// quality 75, exactly as the bookmarks command makes PageThumbnail.
void BM_ThumbnailPipeline(benchmark::State& state) {
    QByteArray out;
    for (auto _ : state) {
        out = MakePageThumbnail(Page());
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_ThumbnailPipeline)->Unit(benchmark::kMillisecond);

// --- applying a skin at a screen width of 1024 ------------------------------------------

QString& SkinSource() {
    static QString path;
    return path;
}

// A private installation with the skin, a main window of fake browser controls opened
// (and shown) on a 1024 x 768 screen; the window applied the skin once while it was made.
struct SkinBench {
    SkinBench() {
        const QFileInfo source(SkinSource());
        base = skin::SkinBaseName(source.fileName());
        const QString dir = env.dir.file("skins");
        for (const QString& ext : {QStringLiteral(".dbr"), QStringLiteral(".mbr"), QStringLiteral(".ini")}) {
            const QString from = source.path() + '/' + base + ext;
            if (QFileInfo::exists(from) && !QFile::copy(from, dir + '/' + base + ext))
                throw std::runtime_error("cannot copy the skin file " + from.toStdString());
        }
        path = dir + '/' + base + ".dbr";
        if (!QFileInfo::exists(path)) throw std::runtime_error("no skin " + SkinSource().toStdString());
        testing_helpers::WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() +
                                                        "\r\nSkin=" + base.toUtf8() + "\r\n");
        // Nothing of the bench may reach the desktop's own settings.
        qputenv("XDG_DATA_HOME", env.dir.file("xdg-data").toUtf8());
        qputenv("XDG_CONFIG_HOME", env.dir.file("xdg-config").toUtf8());
        platform::DisplayInfo d;
        d.width = 1024;
        d.height = 768;
        d.bitsPerPixel = 24;
        d.logicalDpi = 96;
        platform::SetDisplayForTests(d);
        env.Open();
        if (!env.window->SkinLaidOut()) throw std::runtime_error("the window did not lay out the skin");
        QCoreApplication::processEvents();
        pictures = MainWindowPictures();
    }

    // Every picture entry ApplySkin loads for the main window, in its order: the frame and
    // the animation, the buttons' four (or three) states, the custom buttons the walk
    // reaches, and "ABAJO" once more for the tab background.
    std::vector<std::string> MainWindowPictures() const {
        std::vector<std::string> out = {"ANIM", "ARRIBA", "ABAJO", "IZQUIERDA", "DERECHA"};
        for (const char* b : {"BBACK", "BFORWARD", "BSTOP", "BHOME", "BRELOAD", "BVISUALBOOK", "BIMPRIMIR", "BMAIL",
                              "BPROPIE"})
            for (const char* s : {"_N", "_I", "_P", "_D"}) out.push_back(std::string(b) + s);
        for (const char* b : {"BZOOM", "BMASCARPET", "BMENOSCARPET", "BMIMIZAR", "BCERRAR", "BAYUDA", "BABRIR", "BSAVE",
                              "BSMS", "BBUSCADOR", "BFIND", "BSKINS"})
            for (const char* s : {"_N", "_I", "_P"}) out.push_back(std::string(b) + s);
        // The walk of ApplySkin gave the pictures "PERSO0<n>_N" to the buttons it reached.
        for (int n = 1;; ++n) {
            auto* b = Child<QWidget>(*env.window, "Parriba")
                          ->findChild<skin::TRecImagen*>(QStringLiteral("Boton%1").arg(n), Qt::FindDirectChildrenOnly);
            if (!b || b->INormalGraphic() != "PERSO0" + std::to_string(n) + "_N") break;
            for (const char* s : {"_N", "_I", "_P"}) out.push_back("PERSO0" + std::to_string(n) + s);
        }
        out.push_back("ABAJO");
        return out;
    }

    testing_helpers::ShellRecorder shell;
    testing_helpers::BrowserTestEnv env;
    QString base;
    QString path;
    std::vector<std::string> pictures;
};

std::unique_ptr<SkinBench>& SkinBenchInstance() {
    static std::unique_ptr<SkinBench> instance;
    return instance;
}

SkinBench* Skins(benchmark::State& state) {
    auto& b = SkinBenchInstance();
    try {
        if (!b) b = std::make_unique<SkinBench>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    return b.get();
}

// ApplySkin of the same skin again, as the skin chooser does it: undo and scaling passes,
// pictures, layout, settings file, tab background, the 4 ms wait and the user-agent token.
void BM_ApplySkin1024(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    for (auto _ : state) b->env.window->ApplySkin(b->path);
    state.counters["pictures"] = double(b->pictures.size());
}
BENCHMARK(BM_ApplySkin1024)->Unit(benchmark::kMillisecond);

// The same, then the window's first repaint (every stretched control resampled to its size):
// what the user waits for until the new skin is on the screen.
void BM_ApplySkin1024AndPaint(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    for (auto _ : state) {
        b->env.window->ApplySkin(b->path);
        b->env.window->repaint();
    }
}
BENCHMARK(BM_ApplySkin1024AndPaint)->Unit(benchmark::kMillisecond);

// Decoding alone: the skin opened through TRecFile, every picture ApplySkin loads for the
// main window read with LoadEntry and decoded with the skins' accurate setting.
void BM_DecodeSkinPictures(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    int decoded = 0;
    for (auto _ : state) {
        skin::TRecFile file;
        file.SetFilename(b->path);
        file.SetActive(true);
        decoded = 0;
        for (const std::string& name : b->pictures) {
            QByteArray data;
            std::string info;
            file.LoadEntry(name, skin::kPictureKind, data, info);
            if (data.isEmpty()) continue;
            benchmark::DoNotOptimize(platform::DecodeJpeg(data, platform::JpegDecode::Accurate));
            ++decoded;
        }
    }
    state.counters["pictures"] = double(b->pictures.size());
    state.counters["decoded"] = double(decoded);
}
BENCHMARK(BM_DecodeSkinPictures)->Unit(benchmark::kMillisecond);

// For the split of the line above: the same pictures read once beforehand, only decoded.
void BM_DecodeSkinPicturesInMemory(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    std::vector<QByteArray> streams;
    skin::TRecFile file;
    file.SetFilename(b->path);
    file.SetActive(true);
    for (const std::string& name : b->pictures) {
        QByteArray data;
        std::string info;
        file.LoadEntry(name, skin::kPictureKind, data, info);
        if (!data.isEmpty()) streams.push_back(data);
    }
    for (auto _ : state)
        for (const QByteArray& data : streams)
            benchmark::DoNotOptimize(platform::DecodeJpeg(data, platform::JpegDecode::Accurate));
    state.counters["decoded"] = double(streams.size());
}
BENCHMARK(BM_DecodeSkinPicturesInMemory)->Unit(benchmark::kMillisecond);

// The skin chooser's picture of a skin on a screen 1024 wide, made the first time its line
// is shown: the check that the window would wear it (every picture decoded), the main
// window composed from its pictures at 1024 x 768 and shrunk into the chooser's frame.
// Beside ApplySkin above, which the same move through the list runs.
void BM_SkinPreview1024(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    for (auto _ : state) benchmark::DoNotOptimize(skin::SkinPreview(b->path, QSize(1024, 768), QSize(236, 204)));
}
BENCHMARK(BM_SkinPreview1024)->Unit(benchmark::kMillisecond);

// Its first part alone: whether the window would wear the skin.
void BM_SkinApplicable(benchmark::State& state) {
    SkinBench* b = Skins(state);
    if (!b) return;
    for (auto _ : state) benchmark::DoNotOptimize(skin::SkinApplicable(b->path));
}
BENCHMARK(BM_SkinApplicable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The main window runs on the offscreen platform unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Capture() = MakeCapture();
    Page() = MakePage();
    SkinSource() = QStringLiteral(KORRIX_BENCH_DEMO_DIR "/skins/belvane.dbr");
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const bool picture = std::strncmp(argv[i], "--picture=", 10) == 0;
        if (picture || std::strncmp(argv[i], "--page=", 7) == 0) {
            const char* file = std::strchr(argv[i], '=') + 1;
            QImage img(QString::fromLocal8Bit(file));
            if (img.isNull()) {
                std::fprintf(stderr, "bench_skin: cannot read %s\n", file);
                return 2;
            }
            (picture ? Capture() : Page()) = img.convertToFormat(QImage::Format_RGB32);
        } else if (std::strncmp(argv[i], "--skin=", 7) == 0) {
            SkinSource() = QString::fromLocal8Bit(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--write-picture=", 16) == 0) {
            if (!Capture().save(QString::fromLocal8Bit(argv[i] + 16))) return 2;
            return 0;
        } else if (std::strncmp(argv[i], "--write-page=", 13) == 0) {
            if (!Page().save(QString::fromLocal8Bit(argv[i] + 13))) return 2;
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window goes before the application.
    SkinBenchInstance().reset();
    return 0;
}
