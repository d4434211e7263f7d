// Importing another browser's bookmark file beside a plain reading of the same file.
//   BM_PlainScan   the file decoded and every <A HREF=...>title</A> found with one regular
//                  expression: the least any reader of the file does
//   BM_Parse       the Netscape reader (folders, entities, descriptions, quirks)
//   BM_Import      the whole import into an empty bookmarks folder: reading, then 20
//                  folders of 500 bookmarks written and put in place
// The file: 10,000 links in 20 folders, each with a description, as browsers export them.
#include "bookmarks/store/NetscapeBookmarks.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace bookmarks;

namespace {

constexpr int kFolders = 20;
constexpr int kLinksPerFolder = 500;

const QByteArray& TestFile() {
    static const QByteArray file = [] {
        QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                         "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
        for (int f = 0; f < kFolders; ++f) {
            out += "    <DT><H3 ADD_DATE=\"1700000000\">Carpeta " + QByteArray::number(f) + "</H3>\n    <DL><p>\n";
            for (int k = 0; k < kLinksPerFolder; ++k) {
                const QByteArray n = QByteArray::number(f * kLinksPerFolder + k);
                out += "        <DT><A HREF=\"https://sitio" + n + ".example/ruta?a=1&amp;b=" + n +
                       "\" ADD_DATE=\"1700000000\" ICON=\"data:image/png;base64,iVBORw0KGgo=\">P\xC3\xA1gina " + n +
                       " &amp; m\xC3\xA1s</A>\n        <DD>Una descripci\xC3\xB3n de la p\xC3\xA1gina " + n + "\n";
            }
            out += "    </DL><p>\n";
        }
        out += "</DL><p>\n";
        return out;
    }();
    return file;
}

void BM_PlainScan(benchmark::State& state) {
    static const QRegularExpression link(QStringLiteral("<A\\s[^>]*HREF=\"([^\"]*)\"[^>]*>([^<]*)</A>"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto _ : state) {
        const QString text = QString::fromUtf8(TestFile());
        int found = 0;
        for (auto it = link.globalMatch(text); it.hasNext(); it.next()) ++found;
        if (found != kFolders * kLinksPerFolder) state.SkipWithError("the scan missed links");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        const TTravelFile file = ParseNetscapeBookmarks(TestFile());
        if (file.Folders.size() != size_t(kFolders)) state.SkipWithError("the reader missed folders");
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        const TImportReport report = ImportNetscapeBookmarks(dir.path(), TestFile());
        if (report.Imported != kFolders * kLinksPerFolder) state.SkipWithError("the import missed links");
        state.PauseTiming();
        dir.remove();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
