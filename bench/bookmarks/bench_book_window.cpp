// The bookmarks window opened on a folder of 5,000 bookmarks beside the least a window
// listing them does.
//   BM_OpenBookWindow  the window shown (offscreen) on the folder shown last, its list
//                      filled and the first bookmark's picture and notes shown, then
//                      closed: what a person waits for after pressing the button
//   BM_PlainList       the folder's records read and their descriptions put in a plain
//                      QListWidget that is shown: the peer
// The folder: 5,000 bookmarks in description order, each with notes and a thumbnail.
// Run with QT_QPA_PLATFORM=offscreen (bench/bookmarks/window.sh sets it).
#include "bookmarks/TBook.h"
#include "bookmarks/TBookHost.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/jpeg.h"
#include "skin/TRecFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace bookmarks;

namespace {

constexpr int kBookmarks = 5000;

class BenchHost : public TBookHost {
public:
    QString CurrentLocation() const override { return QStringLiteral("http://otra.example/"); }
    QString CurrentCaption() const override { return QStringLiteral("Otra"); }
    void NavigateCurrent(const QString&) override {}
    void NavigateNewest(const QString&) override {}
    void NewTab() override {}
};

struct Fixture {
    QTemporaryDir tmp;
    QString dir, prefs;
    QByteArray thumbnail;
    skin::TRecFile recursos;

    Fixture() {
        dir = tmp.filePath("bookmarks");
        prefs = tmp.filePath("Prefs.ini");
        QDir().mkpath(dir);
        QFile f(prefs);
        f.open(QIODevice::WriteOnly);
        f.write("[Korrix]\r\nPath=x\r\nBookmark Updates=3\r\n");
        f.close();
        QImage picture(258, 156, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        thumbnail = platform::EncodeJpeg(picture, 75);
        const std::string jpeg(thumbnail.constData(), size_t(thumbnail.size()));
        TBookmarkFolder folder(dir);
        TFolderWrite write(folder);
        folder.OpenFolder(QStringLiteral("Grande"));
        for (int i = 0; i < kBookmarks; ++i) {
            char n[16];
            std::snprintf(n, sizeof n, "%05d", i);
            TBookmarkRecord r = BlankRecord();
            r.Description = std::string("Sitio ") + n;
            r.Address = std::string("http://sitio") + n + ".example/";
            folder.StoreBlob(TBlobKind::Notes, std::string("Notas del sitio ") + n + "\r\n", r);
            folder.StoreBlob(TBlobKind::Picture, jpeg, r);
            folder.WriteRecord(i, r);
        }
        folder.CloseFolder();
        // The shipped skin when the build laid it out (BENCH_SKIN), else no pictures.
        const QByteArray skin = qgetenv("BENCH_SKIN");
        if (!skin.isEmpty()) {
            recursos.SetFilename(QString::fromLocal8Bit(skin));
            recursos.SetActive(true);
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_OpenBookWindow(benchmark::State& state) {
    Fixture& f = TheFixture();
    BenchHost host;
    TBookSession session(f.dir, f.prefs);
    TBook book(&session, &host, f.recursos.Active() ? &f.recursos : nullptr);
    if (f.recursos.Active()) book.ApplySkinPictures();
    for (auto _ : state) {
        book.OpenModeless(f.thumbnail);
        QCoreApplication::processEvents();
        if (book.BookmarkLines().size() != kBookmarks) state.SkipWithError("the window did not list the folder");
        state.PauseTiming();
        book.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBookWindow)->Unit(benchmark::kMillisecond);

void BM_PlainList(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        QListWidget list;
        list.resize(400, 500);
        for (const TBookmarkRecord& r : ReadFolderRecords(f.dir, QStringLiteral("Grande")))
            list.addItem(QString::fromLatin1(r.Description.data(), qsizetype(r.Description.size())));
        list.setCurrentRow(0);
        list.show();
        QCoreApplication::processEvents();
        if (list.count() != kBookmarks) state.SkipWithError("the list missed records");
    }
}
BENCHMARK(BM_PlainList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
