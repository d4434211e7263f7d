// Netscape bookmark files: reading them as browsers write them, importing into the store,
// exporting, and the round trip of our own export.
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/text.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace bookmarks;
using testing_helpers::TempDir;

namespace {

// A folder's links as "title|address" lines.
std::vector<std::string> Lines(const TTravelFolder& folder) {
    // The order of the links is kept, so a comparison with an expected list checks order as well
    // as content. A link with an empty title gives a line that starts with "|".
    std::vector<std::string> out;
    for (const TTravelLink& l : folder.Links) out.push_back((l.Title + "|" + l.Address).toStdString());
    return out;
}

// The result points into file.Folders, so it may be used only while file lives and its vector is
// unchanged. Paths are compared whole: {"Barra", "Noticias"} does not match a folder whose path is
// {"Noticias"}.
const TTravelFolder* FindFolder(const TTravelFile& file, const QStringList& path) {
    for (const TTravelFolder& f : file.Folders)
        if (f.Path == path) return &f;
    return nullptr;
}

// The comment segment's length field, 0004, counts its own two bytes and the two that follow, 41
// 42. The picture is ten bytes in all.
QByteArray SmallJpeg() {
    // SOI, a comment segment, EOI: enough for the store and the data: address.
    return QByteArray::fromHex("FFD8FFFE00044142FFD9");
}

// A UTF-8 literal as the store keeps text (Windows-1252).
std::string Ansi(const char* utf8) { return platform::ToAnsi(QString::fromUtf8(utf8)); }

// What lies in a bookmarks folder besides the writers' lock file.
QStringList FolderFiles(const QString& dir) {
    // Hidden is needed to see names that start with a dot, the lock file and an import's work
    // folder among them. Without it a work folder left behind would go unnoticed by the tests that
    // compare this list. The names come sorted, QDir's default, so the expected lists are written
    // in that order.
    QStringList files = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    files.removeAll(".korrix-lock");
    return files;
}

// A folder "Viajes" in dir with one bookmark, "Tren".
void MakeViajes(const QString& dir) {
    TBookmarkFolder f(dir);
    // The folder does not exist yet in a new TempDir; opening it by name creates it, and index 0
    // is then the end of an empty folder.
    f.OpenFolder("Viajes");
    TBookmarkRecord r = BlankRecord();
    r.Description = "Tren";
    r.Address = "http://tren.example/";
    f.PutRecord(r, 0);
}

// True when no writer holds the writers' lock of dir at this moment.
bool WritersLockFree(const QString& dir) {
    // O_CREAT lets the probe work before any writer has made the lock file.
    const int fd = ::open(QFile::encodeName(dir + "/.korrix-lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file that cannot be opened counts as held, so the caller takes the path that waits on
    // a thread of its own.
    if (fd < 0) return false;
    // An flock lock belongs to the open file description, so this new descriptor conflicts even
    // with a lock held elsewhere in the same process. LOCK_NB makes the call fail at once instead
    // of waiting. A lock gained here goes again with the close, so the answer holds only for the
    // moment of the call.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Adds the bookmark "Barco" to folder Viajes of dir, as another writer does.
void AddBarco(const QString& dir) {
    TBookmarkFolder f(dir);
    f.OpenFolder("Viajes");
    TBookmarkRecord r = BlankRecord();
    r.Description = "Barco";
    r.Address = "http://barco.example/";
    // Count() is one past the last index, so the record is added and replaces none.
    f.PutRecord(r, f.Count());
}

} // namespace

TEST(NetscapeParse, FilesAsBrowsersWriteThem) {
    struct Case {
        const char* what;
        QByteArray file;
        // The names from the outermost heading inwards. An empty path stands for the links that
        // lie outside any folder heading.
        QStringList path;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"upper case, unclosed DT and p, nested folder",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
         "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
         "    <DT><H3 ADD_DATE=\"1\" PERSONAL_TOOLBAR_FOLDER=\"true\">Barra</H3>\n    <DL><p>\n"
         "        <DT><H3>Noticias</H3>\n        <DL><p>\n"
         "            <DT><A HREF=\"https://a.example/\" ADD_DATE=\"1\">Diario A</A>\n"
         "        </DL><p>\n    </DL><p>\n</DL><p>\n",
         {"Barra", "Noticias"},
         {"Diario A|https://a.example/"}},
        {"lower case tags, single quotes, unquoted values",
         "<dl><p><dt><h3>Viajes</h3><dl><p><dt><a href='http://b.example/x?a=1&amp;b=2' add_date=5>Tren</a>"
         "<dt><a HREF=http://c.example/>Avión</a></dl></dl>",
         {"Viajes"},
         {"Tren|http://b.example/x?a=1&b=2", "Avión|http://c.example/"}},
        {"entities in titles, numeric and named",
         "<DL><DT><H3>Caf&eacute; &amp; t&#233;</H3><DL><DT><A HREF=\"http://d.example/\">&lt;b&gt; &#x3A9; &quot;q&quot;</A></DL></DL>",
         {"Café & té"},
         {"<b> Ω \"q\"|http://d.example/"}},
        {"links outside any folder are named by the heading",
         "<H1>Menú de marcadores</H1><DL><p><DT><A HREF=\"http://e.example/\">E</A></DL>",
         {},
         {"E|http://e.example/"}},
        {"a title left open ends at the next item",
         "<DL><DT><H3>F</H3><DL><DT><A HREF=\"http://f.example/\">Uno<DT><A HREF=\"http://g.example/\">Dos</A></DL></DL>",
         {"F"},
         {"Uno|http://f.example/", "Dos|http://g.example/"}},
        {"separators, comments and bookmarklets are read as they are",
         "<DL><DT><H3>G</H3><DL><!-- <A HREF=\"http://no/\">no</A> --><HR>"
         "<DT><A HREF=\"javascript:alert(1)\">Script</A><DT><A HREF=\"http://h.example/\"></A></DL></DL>",
         {"G"},
         {"Script|javascript:alert(1)", "|http://h.example/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TTravelFile file = ParseNetscapeBookmarks(c.file);
        const TTravelFolder* folder = FindFolder(file, c.path);
        // Must be an ASSERT: the next line dereferences the pointer. The trace above names the
        // case that failed.
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(Lines(*folder), c.links);
    }
}

TEST(NetscapeParse, DescriptionsBecomeNotes) {
    // The first DD follows a heading, not a link, and its text must not turn up in the notes of
    // link A. The other three cover a single line, several lines and lines parted by <BR>; D has
    // no DD at all and must get empty notes.
    const QByteArray file =
        "<DL><DT><H3>N</H3><DD>about the folder<DL>"
        "<DT><A HREF=\"http://a/\">A</A>\n<DD>Una línea\n"
        "<DT><A HREF=\"http://b/\">B</A>\n<DD>primera\n    segunda &amp; más\n\n"
        "<DT><A HREF=\"http://c/\">C</A><DD>uno<BR>  dos <BR><BR>tres\n"
        "<DT><A HREF=\"http://d/\">D</A></DL></DL>";
    const TTravelFile parsed = ParseNetscapeBookmarks(file);
    ASSERT_EQ(parsed.Folders.size(), 1u);
    const auto& links = parsed.Folders[0].Links;
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].Notes, "Una línea");
    // The newlines after the last text are dropped, while the line break and the four spaces
    // inside stay as written.
    EXPECT_EQ(links[1].Notes, "primera\n    segunda & más");
    // Each <BR> becomes one newline, so the pair gives an empty line, and the blanks on either
    // side of a <BR> are kept.
    EXPECT_EQ(links[2].Notes, "uno\n  dos \n\ntres"); // one line with <BR>: exact
    EXPECT_EQ(links[3].Notes, "");
}

TEST(NetscapeParse, DeclaredCharsets) {
    // The first two files declare their charset, in either form of the META tag; byte F1 is ñ in
    // both, and 80 is the euro sign in Windows-1252. The third has a UTF-8 byte-order mark and the
    // fourth declares nothing: both are read as UTF-8. The literals are split before "a" because a
    // hex escape takes every hex digit that follows, so \xF1a would be one escape.
    const struct {
        QByteArray file;
        QString title;
    } cases[] = {
        {"<META CONTENT=\"text/html; charset=windows-1252\"><DL><DT><H3>x</H3><DL><DT><A HREF=\"http://a/\">Espa\xF1" "a \x80</A></DL></DL>",
         QString::fromUtf8("España €")},
        {"<meta charset=\"ISO-8859-1\"><DL><DT><H3>x</H3><DL><DT><A HREF=\"http://a/\">Espa\xF1" "a</A></DL></DL>",
         QString::fromUtf8("España")},
        {"\xEF\xBB\xBF<DL><DT><H3>x</H3><DL><DT><A HREF=\"http://a/\">Espa\xC3\xB1" "a</A></DL></DL>", QString::fromUtf8("España")},
        {"<DL><DT><H3>x</H3><DL><DT><A HREF=\"http://a/\">\xE6\x97\xA5\xE6\x9C\xAC</A></DL></DL>", QString::fromUtf8("日本")},
    };
    for (const auto& c : cases) {
        const TTravelFile file = ParseNetscapeBookmarks(c.file);
        ASSERT_EQ(file.Folders.size(), 1u);
        EXPECT_EQ(file.Folders[0].Links.at(0).Title, c.title);
    }
}

TEST(NetscapeParse, BrokenInputEndsCleanly) {
    // Each input must come to an end without an exception. Among them are a tag and a comment cut
    // off by the end of the file, more closing tags than opening ones, and references to values
    // that are not characters: 99999999 lies beyond the last Unicode code point, 10FFFF, and D800
    // is half of a surrogate pair.
    for (const QByteArray& junk : {QByteArray(), QByteArray("<"), QByteArray("<DL><DT><A HREF=\"http://x/"),
                                   QByteArray("</DL></DL></DL><DL><DL><DL>"), QByteArray("<!-- never closed <A HREF=x>"),
                                   QByteArray("&#99999999; &#xD800; &bogus; <A HREF=\"&#0;\">t</A>"),
                                   QByteArray(100000, '<')}) {
        const TTravelFile file = ParseNetscapeBookmarks(junk);
        // Input without links may give no folders at all, and then nothing is checked here; what
        // is ruled out is a folder listed with no links in it.
        for (const TTravelFolder& f : file.Folders) EXPECT_FALSE(f.Links.empty());
    }
}

TEST(NetscapeParse, FoldersDeeperThanTheLimitGoIntoTheirParent) {
    // 40 levels, a link at each: levels 1 to 32 are folders, the links of the deeper ones
    // go into the folder of level 32.
    auto nested = [](int levels) {
        QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 1; i <= levels; ++i)
            file += "<DT><H3>n" + QByteArray::number(i) + "</H3>\n<DL><p>\n<DT><A HREF=\"https://n" +
                    QByteArray::number(i) + ".example/\">l" + QByteArray::number(i) + "</A>\n";
        // One closing tag more than there are levels, for the outer DL that opens the file.
        for (int i = 0; i <= levels; ++i) file += "</DL><p>\n";
        return file;
    };
    const TTravelFile file = ParseNetscapeBookmarks(nested(40));
    ASSERT_EQ(file.Folders.size(), 32u);
    // Folders are listed in the order their headings open, so index i holds level i + 1. The loop
    // stops at level 31, the last folder with just its own link; level 32 also takes in the deeper
    // ones and is checked apart.
    for (int i = 0; i < 31; ++i) {
        ASSERT_EQ(file.Folders[size_t(i)].Path.size(), qsizetype(i + 1));
        EXPECT_EQ(file.Folders[size_t(i)].Path.back(), "n" + QString::number(i + 1));
        EXPECT_EQ(Lines(file.Folders[size_t(i)]), std::vector<std::string>({"l" + std::to_string(i + 1) + "|https://n" +
                                                                         std::to_string(i + 1) + ".example/"}));
    }
    const TTravelFolder& deepest = file.Folders.back();
    EXPECT_EQ(deepest.Path.size(), 32);
    EXPECT_EQ(deepest.Path.back(), "n32");
    // The links of levels 32 to 40, in file order: 40 - 31 = 9. The same sum gives the 100000 - 31
    // below.
    ASSERT_EQ(deepest.Links.size(), 9u);
    EXPECT_EQ(deepest.Links.front().Title, "l32");
    EXPECT_EQ(deepest.Links.back().Title, "l40");
    // A hundred thousand levels: read in linear memory (every level holding its whole path
    // would take gigabytes; the test would not end).
    const TTravelFile deep = ParseNetscapeBookmarks(nested(100000));
    ASSERT_EQ(deep.Folders.size(), 32u);
    EXPECT_EQ(deep.Folders.back().Links.size(), size_t(100000 - 31));
}

TEST(NetscapeParse, CharacterReferencesAreReadInOnePass) {
    // Replaced text is not read again, and whatever is no complete known reference stays as
    // written. In "&&amp;;" the first '&' stays, "&amp;" becomes '&' and the last ';' is plain
    // text, giving "&&;". As for the length limit, ten digits put the ';' twelfth after the '&'
    // and the reference is read; one more zero puts it thirteenth and the text is left alone.
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"a &amp; b", "a & b"},
        {"&#xE9;&#233;&eacute;", "\u00e9\u00e9\u00e9"},
        // At most 12 characters from '&' to ';'.
        {"&#0000000233;", "\u00e9"},
        {"&#00000000233;", "&#00000000233;"},
        {"& amp; &amp &bogus; &", "& amp; &amp &bogus; &"},
        {"&&amp;;", "&&;"},
    };
    for (const auto& c : cases) {
        const TTravelFile file =
            ParseNetscapeBookmarks(QByteArray("<DL><DT><A HREF=\"https://x/\">") + c.title + "</A></DL>");
        ASSERT_EQ(file.Folders.size(), 1u) << c.title;
        EXPECT_EQ(file.Folders[0].Links.at(0).Title, QString::fromUtf8(c.text)) << c.title;
    }
    // Ten million bare '&' (each looking to the end of the file for its ';' would keep
    // this test for hours): each looks no further than its reference could reach.
    const QByteArray ampersands(10000000, '&');
    const TTravelFile file = ParseNetscapeBookmarks("<DL><DT><A HREF=\"https://x/\">" + ampersands + "</A></DL>");
    ASSERT_EQ(file.Folders.size(), 1u);
    EXPECT_EQ(file.Folders[0].Links.at(0).Title, QString::fromLatin1(ampersands));
}

TEST(NetscapeFolderName, PathsWithinTheStoreRules) {
    // The parts of a path are joined with " - ", and the heading serves only when there is no
    // path. Slashes, backslashes and control characters such as a tab become "_". An empty part
    // goes together with its separator, so {"", "x"} gives "x". When no usable name remains, as
    // with "..", the default name is taken.
    const struct {
        QStringList path;
        QString heading;
        QString name;
    } cases[] = {
        {{"Barra", "Noticias"}, "", "Barra - Noticias"},
        {{}, "Menú de marcadores", "Menú de marcadores"},
        {{}, "", "Favoritos importados"},
        {{"a/b", "c\\d", "e\tf"}, "", "a_b - c_d - e_f"},
        {{".."}, "", "Favoritos importados"},
        {{"", "x"}, "", "x"},
    };
    for (const auto& c : cases) {
        const QString name = TravelFolderName(c.path, c.heading);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(IsValidFolderName(name));
    }
    const QString longName = TravelFolderName({QString(300, QChar(0x00F1))}, "");
    EXPECT_TRUE(IsValidFolderName(longName));
    // The limit is in bytes, not characters: 300 times ñ is 600 bytes in UTF-8, so at most 120 of
    // them can remain.
    EXPECT_LE(longName.toUtf8().size(), 240);
}

TEST(NetscapeImport, MergesSkipsAndCounts) {
    TempDir dir;
    // An existing folder with one bookmark that the file holds again.
    MakeViajes(dir.path());
    const QByteArray file =
        "<DL><DT><H3>Viajes</H3><DL>"
        "<DT><A HREF=\"http://tren.example/\">Tren otra vez</A>"
        "<DT><A HREF=\"http://avion.example/\">Avión</A><DD>notas\n"
        "<DT><A HREF=\"javascript:void(0)\">Script</A>"
        "<DT><A HREF=\"place:sort=8\">Recientes</A>"
        "<DT><A HREF=\"data:text/html,<b>hola</b>\">Datos</A>"
        "<DT><A HREF=\" DATA:text/plain,x\">Datos con blanco</A>"
        "<DT><A HREF=\"vbscript:msgbox(1)\">VB</A>"
        "<DT><A HREF=\"http://avion.example/\">Avión dos</A>"
        "<DT><A HREF=\"http://x.example/" + QByteArray(300, 'a') + "\">Larga</A>"
        "<DT><A HREF=\"\">Vacía</A>"
        "<DT><A HREF=\"http://sin-titulo.example/\"></A>"
        "</DL><DT><H3>Solo scripts</H3><DL><DT><A HREF=\"javascript:1\">s</A></DL>"
        "<DT><H3>Nueva</H3><DL><DT><A HREF=\"http://n.example/\">N</A></DL></DL>";
    const TImportReport report = ImportNetscapeBookmarks(dir.path(), file);
    // The three are avion.example, sin-titulo.example and n.example.
    EXPECT_EQ(report.Imported, 3);
    // Only folders that received a bookmark count: Viajes and Nueva, not Solo scripts.
    EXPECT_EQ(report.Folders, 2);
    // Nine in Viajes: the two addresses already there (tren.example from the store, avion.example
    // from earlier in the file), the five javascript, place, data and vbscript links, the address
    // of 317 characters and the empty one. The tenth is the script in Solo scripts. The scheme is
    // recognised in capitals and after a leading blank.
    EXPECT_EQ(report.Skipped, 10);
    EXPECT_EQ(report.Text(), "3 favoritos en 2 carpetas; 10 omitidos");

    std::vector<std::string> viajes;
    for (const TBookmarkRecord& r : ReadFolderRecords(dir.path(), "Viajes")) viajes.push_back(r.Description + "|" + r.Address);
    // Duplicates are told by address, and the first title wins: "Tren otra vez" and "Avión dos" do
    // not appear. A link without a title takes its address as description. The records come back
    // ordered by description, not in file order, with capitals before small letters.
    EXPECT_EQ(viajes, (std::vector<std::string>{"Avi\xF3n|http://avion.example/", "Tren|http://tren.example/",
                                                "http://sin-titulo.example/|http://sin-titulo.example/"}));
    // A folder whose links are all skipped is not created.
    EXPECT_FALSE(FolderExists(dir.path(), "Solo scripts"));
    EXPECT_EQ(ReadFolderRecords(dir.path(), "Nueva").size(), 1u);
    // Nothing of the work is left beside the folders.
    EXPECT_EQ(FolderFiles(dir.path()), (QStringList{"Nueva.dbb", "Nueva.mbb", "Viajes.dbb", "Viajes.mbb"}));
}

TEST(NetscapeImport, AnotherWriterBetweenTheReadAndTheInstallLosesNothing) {
    TempDir dir;
    MakeViajes(dir.path());
    // Another writer adds "Barco" to Viajes the moment the import has read and merged the
    // folder, as soon as the writers' lock lets it: at once when nobody holds the lock,
    // else from its own thread, which waits for it.
    std::thread other;
    // Written on the other thread and read on this one.
    std::atomic<bool> otherFailed = false;
    std::vector<std::string> called;
    const TImportReport report = ImportNetscapeBookmarks(
        dir.path(),
        "<DL><DT><H3>Viajes</H3><DL><DT><A HREF=\"http://avion.example/\">Avi\xC3\xB3n</A></DL>"
        "<DT><H3>Nueva</H3><DL><DT><A HREF=\"http://n.example/\">N</A></DL></DL>",
        [&](const QString& name) {
            called.push_back(name.toStdString());
            // The call comes once for each folder; the other writer must act only once, at the
            // folder both of them change.
            if (name != "Viajes") return;
            // With the lock free, the write happens right here, between the import's read and its
            // install, which is the order that would lose "Barco" if the import then put its older
            // copy in place.
            if (WritersLockFree(dir.path())) {
                AddBarco(dir.path());
                return;
            }
            // With the lock held, writing on this thread would never end: the import cannot go on
            // to release the lock until this call returns.
            other = std::thread([&] {
                // An exception that leaves a thread's function ends the whole program, so a
                // failure is noted and checked after the join.
                try {
                    AddBarco(dir.path());
                } catch (const std::exception&) {
                    otherFailed = true;
                }
            });
        });
    // The thread exists only if the lock was found held. A thread that is still joinable when
    // destroyed ends the program, and the folder may be read only once this writer is done.
    if (other.joinable()) other.join();
    EXPECT_FALSE(otherFailed);
    EXPECT_EQ(called, (std::vector<std::string>{"Viajes", "Nueva"}));
    EXPECT_EQ(report.Names, (QStringList{"Viajes", "Nueva"}));
    std::vector<std::string> viajes;
    for (const TBookmarkRecord& r : ReadFolderRecords(dir.path(), "Viajes")) viajes.push_back(r.Description);
    // All three must be there whichever way the other writer went: the old record, the imported
    // one and the one added in between.
    EXPECT_EQ(viajes, (std::vector<std::string>{Ansi("Avión"), "Barco", "Tren"}));
}

TEST(NetscapeImport, TheBookmarksFolderIsListedOnceNotOncePerFolder) {
    TempDir tmp;
    const QString dir = tmp.path();
    for (int i = 0; i < 10; ++i) {
        // Opening the folder is enough to create it. These ten are there before the watch starts,
        // so the listings made for them are not counted, yet they appear in the total at the end.
        TBookmarkFolder old(dir);
        old.OpenFolder("Anterior " + QString::number(i));
        old.CloseFolder();
    }
    constexpr int kFolders = 40;
    QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < kFolders; ++i)
        file += "<DT><H3>Nueva " + QByteArray::number(i) + "</H3>\n<DL><p>\n<DT><A HREF=\"https://n" +
                QByteArray::number(i) + ".example/\">n</A>\n</DL><p>\n";
    file += "</DL><p>\n";
    // Every listing of the folder reads it (an access of the folder itself); opening,
    // writing and renaming its files do not.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch covers the bookmarks folder and its direct entries; it does not reach into the
    // folders below it.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir).constData(), IN_ACCESS), 0);
    // The work folder beside them holds one folder's copy at a time, so its own look-ups
    // do not grow with the import either.
    qsizetype mostInWork = 0;
    QString work;  // found at the first folder: this test lists the folder once, too
    const TImportReport report = ImportNetscapeBookmarks(dir, file, [&](const QString&) {
        // The work folder's name is not known beforehand, so it is found by its prefix. Keeping it
        // means that later calls list only the work folder itself.
        if (work.isEmpty()) work = QDir(dir).entryList({".importar-*"}, QDir::Dirs | QDir::Hidden).value(0);
        mostInWork = std::max(mostInWork, QDir(dir + "/" + work).entryList({"*.dbb"}, QDir::Files).size());
    });
    EXPECT_EQ(report.Folders, kFolders);
    // Exactly one, which also shows that the work folder was found: with an empty name the look-up
    // would have fallen on the bookmarks folder, which already holds ten.
    EXPECT_EQ(mostInWork, 1);
    int listings = 0;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // the event structure.
    alignas(inotify_event) char buffer[65536];
    // The descriptor does not block, so once the queue is empty read returns -1 and the loop ends.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // An event about the watched folder itself carries no name, so its len is 0. Reads of
            // an entry inside it, the work folder included, come with that entry's name and are
            // passed over.
            if (event->len == 0 && (event->mask & IN_ACCESS)) ++listings;
            // Events vary in size: the name follows the fixed part and len includes its padding.
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    // One listing per folder would already reach 40 and fail. This test's own listing in the
    // callback is part of the count.
    EXPECT_LT(listings, kFolders) << listings;
    EXPECT_EQ(ListFolderEntries(dir).size(), size_t(10 + kFolders));
}

TEST(NetscapeImport, WhatIsABookmarkFile) {
    // The doctype alone is enough, in any capitals and after a byte-order mark. Without it the
    // file needs both a DL list and a link: a page with only links and a list with none are each
    // refused.
    const struct {
        const char* what;
        QByteArray bytes;
        bool bookmarks;
    } cases[] = {
        {"the doctype", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>", true},
        {"the doctype in other capitals after a byte-order mark", "\xEF\xBB\xBF<!doctype netscape-bookmark-file-1>",
         true},
        {"a list of links without the doctype", "<DL><p><DT><A HREF=\"http://a.example/\">A</A></DL>", true},
        {"an empty file", "", false},
        {"a page with links but no list", "<html><body><a href=\"http://a.example/\">A</a></body></html>", false},
        {"a list without links", "<DL><DT><H3>Vac\xC3\xAD" "a</H3><DL></DL></DL>", false},
        {"a picture", QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000FFD9"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNetscapeBookmarkFile(c.bytes), c.bookmarks) << c.what;
}

TEST(NetscapeImport, AFailingFolderStaysAsItWasAndNothingIsLeftBehind) {
    TempDir dir;
    MakeViajes(dir.path());
    const QByteArray before = testing_helpers::ReadFile(dir.file("Viajes.dbb"));
    // A blob file that cannot be read: the folder's copy for the merge fails.
    QFile::remove(dir.file("Viajes.mbb"));
    // A directory under the blob file's name exists but cannot be read as a file, so opening the
    // blobs fails even for a user whom file permissions do not stop.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Viajes.mbb"));
    // Antes comes first in the file, so it is finished by the time Viajes fails. The import is
    // whole per folder, not across the entire file.
    EXPECT_ANY_THROW(ImportNetscapeBookmarks(
        dir.path(), "<DL><DT><H3>Antes</H3><DL><DT><A HREF=\"http://a/\">A</A></DL>"
                    "<DT><H3>Viajes</H3><DL><DT><A HREF=\"http://b/\">B</A></DL></DL>"));
    EXPECT_EQ(testing_helpers::ReadFile(dir.file("Viajes.dbb")), before);
    // The folder before it was imported whole; no work files or folders remain.
    EXPECT_EQ(ReadFolderRecords(dir.path(), "Antes").size(), 1u);
    // Viajes.mbb in this list is the directory made above, left where it was.
    EXPECT_EQ(FolderFiles(dir.path()), (QStringList{"Antes.dbb", "Antes.mbb", "Viajes.dbb", "Viajes.mbb"}));
}

TEST(NetscapeExport, OurOwnExportImportsBackTheSame) {
    TempDir from, to;
    const QByteArray jpeg = SmallJpeg();
    {
        TBookmarkFolder f(from.path());
        f.OpenFolder("Viajes");
        // The texts are in UTF-8 and go through Ansi before they are stored. Between them the rows
        // cover notes and picture together, neither of them, and each alone, and blanks that a
        // reader of HTML would normally fold: leading, doubled and at the ends of lines.
        const struct {
            const char* description;
            const char* address;
            const char* notes;
            bool checked;
            bool picture;
        } rows[] = {
            {"Tren <rápido> & \"barato\"", "http://tren.example/?a=1&b=2", "línea uno\r\n  línea dos \r\n\r\n", true, true},
            {"Avión", "https://avion.example/", "", false, false},
            {"  espacios  dobles", "http://e.example/", "x\r\n", false, true},
            // Notes that look like markup of the file itself: a line that would be a bookmark
            // of its own, "<" and "&" that would open a tag or an entity.
            {"Marcas", "http://m.example/",
             "<DT><A HREF=\"http://falso.example/\">falso</A>\r\na < b & c &amp; d\r\n</DL>\r\n", false, false},
        };
        for (const auto& row : rows) {
            TBookmarkRecord r = BlankRecord();
            r.Description = Ansi(row.description);
            r.Address = row.address;
            r.Checked = row.checked;
            // StoreBlob is given the record that PutRecord then writes, so it has to come first.
            // Empty notes are not stored at all, and the record must come back from the import
            // still without notes.
            if (*row.notes) f.StoreBlob(TBlobKind::Notes, Ansi(row.notes), r);
            if (row.picture) f.StoreBlob(TBlobKind::Picture, std::string_view(jpeg.constData(), size_t(jpeg.size())), r);
            f.PutRecord(r, f.Count());
        }
        // The same object moves on to a second folder; what is put from here on goes into Otra.
        f.OpenFolder("Otra");
        TBookmarkRecord r = BlankRecord();
        r.Description = "O";
        r.Address = "http://o.example/";
        f.PutRecord(r, 0);
    }
    const QByteArray exported = ExportNetscapeBookmarks(from.path());
    EXPECT_TRUE(exported.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    const TImportReport report = ImportNetscapeBookmarks(to.path(), exported);
    // Four from Viajes and one from Otra. The link written inside the notes of "Marcas" must not
    // be counted as a sixth.
    EXPECT_EQ(report.Imported, 5);
    EXPECT_EQ(report.Skipped, 0);

    for (const char* name : {"Viajes", "Otra"}) {
        TBookmarkFolder a(from.path()), b(to.path());
        a.OpenFolder(name);
        b.OpenFolder(name);
        ASSERT_EQ(a.Count(), b.Count()) << name;
        // Records are compared by position, so the import must also give them back in the same
        // order.
        for (int i = 0; i < a.Count(); ++i) {
            const TBookmarkRecord ra = a.ReadRecord(i), rb = b.ReadRecord(i);
            EXPECT_EQ(ra.Description, rb.Description);
            EXPECT_EQ(ra.Address, rb.Address);
            EXPECT_EQ(ra.Checked, rb.Checked);
            // These two must be ASSERTs: if only one side had a blob, the reads below would use
            // the offset and size of a record that has none.
            ASSERT_EQ(ra.HasNotes(), rb.HasNotes());
            ASSERT_EQ(ra.HasPicture(), rb.HasPicture());
            if (ra.HasNotes()) {
                // The contents are compared, not the offsets, which may differ between the two
                // blob files.
                EXPECT_EQ(a.ReadBlob(ra.NotesOffset, ra.NotesSize), b.ReadBlob(rb.NotesOffset, rb.NotesSize));
            }
            if (ra.HasPicture()) {
                EXPECT_EQ(a.ReadBlob(ra.PictureOffset, ra.PictureSize), b.ReadBlob(rb.PictureOffset, rb.PictureSize));
            }
        }
    }
    // The chosen folders only, and a missing one refused.
    const TTravelFile one = ParseNetscapeBookmarks(ExportNetscapeBookmarks(from.path(), {"Otra"}));
    ASSERT_EQ(one.Folders.size(), 1u);
    EXPECT_EQ(one.Folders[0].Path, QStringList{"Otra"});
    EXPECT_THROW(ExportNetscapeBookmarks(from.path(), {"Nada"}), BookmarkError);
}

TEST(NetscapeImport, TitlesAndNotesInOtherScriptsKeepTheirLetters) {
    TempDir dir;
    const QByteArray file = "<DL><DT><H3>Mundo</H3><DL><DT><A HREF=\"http://jp.example/\">\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9 caf\xC3\xA9</A>"
                            "<DD>\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x90\x9E</DL></DL>";
    ASSERT_EQ(ImportNetscapeBookmarks(dir.path(), file).Imported, 1);
    TBookmarkFolder f(dir.path());
    f.OpenFolder("Mundo");
    const TBookmarkRecord r = f.ReadRecord(0);
    // Characters outside Windows-1252 are stored as decimal references: 日 is U+65E5, 26085, and Ω
    // is U+03A9, 937. The é exists in that code page and stays the single byte E9.
    EXPECT_EQ(r.Description, "&#26085;&#26412; &#937; caf\xE9");
    const TTravelFile back = ParseNetscapeBookmarks(ExportNetscapeBookmarks(dir.path()));
    ASSERT_EQ(back.Folders.size(), 1u);
    // The export must turn the stored references back into characters; escaping their '&' as plain
    // text would bring back "&#26085;" as the title.
    EXPECT_EQ(back.Folders[0].Links.at(0).Title, QString::fromUtf8("日本 Ω café"));
    // The last character lies beyond U+FFFF and takes two units in a QString, so this also checks
    // that such a pair comes through whole.
    EXPECT_EQ(back.Folders[0].Links.at(0).Notes, QString::fromUtf8("Жук 🐞"));
}
