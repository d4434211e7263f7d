// Words typed in the address box: which texts are addresses, and the search address made
// for the others.
#include "TempDir.h"
#include "browser/TypedSearch.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(TypedSearch, WhatIsAnAddress) {
    struct Row {
        const char* typed;
        bool address;
    } rows[] = {
        {"http://ejemplo.es/", true},      {"HTTPS://EJEMPLO.ES", true},    {"about:blank", true},
        {"file:///home/a.html", true},     {"mailto:ana@ejemplo.es", true}, {"www.ejemplo.es", true},
        {"ejemplo.es/ruta?x=1", true},     {"127.0.0.1", true},             {"127.0.0.1:8080/a", true},
        {"localhost", true},               {"LOCALHOST:3000", true},        {"localhost/a", true},
        {"[::1]:8080", true},              {"/home/ana/mi pagina.html", true}, {"~/a.html", true},
        {"./a.html", true},                {"  www.ejemplo.es  ", true},
        {"hola", false},                   {"hola mundo", false},           {"tiempo en madrid", false},
        {"www.ejemplo.es y más", false},   {"fin.", false},                 {".oculto", false},
        {"ñandú", false},                  {"c++", false},                  {"", false},
        {"   ", false},                    {"palabra/otra", false},
    };
    // The rows share one assertion line, so the typed text is streamed to tell which row failed.
    for (const Row& r : rows) EXPECT_EQ(LooksLikeAddress(QString::fromUtf8(r.typed)), r.address) << r.typed;
}

TEST(TypedSearch, TheWordsGoIntoTheSearchAddressEncoded) {
    struct Row {
        const char* searchUrl;
        const char* query;
        const char* expected;
    } rows[] = {
        {"https://buscar.test/?q=%s", "hola", "https://buscar.test/?q=hola"},
        {"https://buscar.test/?q=%s", "  hola mundo ", "https://buscar.test/?q=hola%20mundo"},
        // Nothing of the words may end the parameter or start another.
        {"https://buscar.test/?q=%s&x=1", "a&b=c#d+e%f", "https://buscar.test/?q=a%26b%3Dc%23d%2Be%25f&x=1"},
        {"https://buscar.test/?q=%s", "ñandú", "https://buscar.test/?q=%C3%B1and%C3%BA"},
        {"http://buscar.test/%s/%s", "x y", "http://buscar.test/x%20y/x%20y"},
        // A setting that cannot search: the shipped engine does.
        {"https://buscar.test/", "hola", "https://duckduckgo.com/?q=hola"},
        {"", "hola", "https://duckduckgo.com/?q=hola"},
        {"javascript:alert('%s')", "hola", "https://duckduckgo.com/?q=hola"},
        {"file:///tmp/%s", "hola", "https://duckduckgo.com/?q=hola"},
    };
    // Each %s in the setting is replaced, so "x y" goes in twice for the address with two. A
    // setting without %s, or one whose scheme is javascript or file, gives way to the shipped
    // engine.
    for (const Row& r : rows)
        EXPECT_EQ(SearchAddress(QString::fromUtf8(r.searchUrl), QString::fromUtf8(r.query)), QString::fromUtf8(r.expected))
            << r.searchUrl << " " << r.query;
}

TEST(TypedSearch, EnterLoadsAnAddressAsTypedAndSearchesForWords) {
    const QString engine = "https://buscar.test/?q=%s";
    EXPECT_EQ(TypedToAddress("www.ejemplo.es", engine), "www.ejemplo.es");
    EXPECT_EQ(TypedToAddress("hola mundo", engine), "https://buscar.test/?q=hola%20mundo");
    // Blank text is neither an address nor a search: it comes back untrimmed, and no search with
    // an empty query is made.
    EXPECT_EQ(TypedToAddress("   ", engine), "   ");
}

TEST(TypedSearch, TheShippedEngineIsTheFirstSearchEngineOfTheShippedFolder) {
    // The shipped settings name it, and it is the first engine of "buscadores".
    QFile prefs(QStringLiteral(KORRIX_SOURCE_DIR "/data/Prefs.ini"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so its CRLF line ends survive. With one on each
    // side, the match covers the whole line and a longer address would not pass.
    EXPECT_TRUE(prefs.readAll().contains(QByteArray("\r\nBusqueda=") + kShippedSearchUrl + "\r\n"));
    QFile folder(QStringLiteral(KORRIX_SOURCE_DIR "/data/bookmarks/buscadores.txt"));
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    QByteArray first;
    while (!folder.atEnd()) {
        const QByteArray line = folder.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith('#')) {
            // The address is what follows the first bar. A line without a bar is taken whole,
            // since indexOf gives -1 and mid then starts at 0.
            first = line.mid(line.indexOf('|') + 1);
            break;
        }
    }
    // Only the hosts are compared, so the bookmark may have another path or query than the search
    // address.
    EXPECT_EQ(QUrl(QString::fromLatin1(first)).host(), QUrl(QString::fromLatin1(kShippedSearchUrl)).host());
}

} // namespace
