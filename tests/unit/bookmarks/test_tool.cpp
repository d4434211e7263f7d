// korrix-bookmarks run as users and the build run it: UTF-8 arguments, Windows-1252 files.
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace bookmarks;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// A code of -1 means that the tool did not start, ran out of time or crashed. No test expects that
// value, so such a run cannot pass for a refusal.
struct ToolRun {
    int code;
    QString out, err;
};

ToolRun Tool(const QStringList& args) {
    QProcess p;
    p.start(testing_helpers::Tool("korrix-bookmarks"), args);
    // Waits up to 30 seconds. The output is read after the process has finished, so it is
    // complete.
    if (!p.waitForFinished(30000)) return {-1, {}, {}};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The explicit length, 17, comes back as the picture size in the listing below: four opening
// bytes, eleven of filler and two closing ones.
const QByteArray kJpeg("\xFF\xD8\xFF\xE0 fake body \xFF\xD9", 17);

// Each add prints the index where the record landed. "Azul" goes in front of "azul" because
// capitals have lower byte values, and "Año €" then lands between them at 1.
TEST(BookmarkTool, AddStoresWindows1252AndPlacesInOrder) {
    TempDir tmp;
    WriteFile(tmp.file("n.txt"), "Línea uno\nLínea € dos\n");
    WriteFile(tmp.file("p.jpg"), kJpeg);
    EXPECT_EQ(Tool({"add", tmp.path(), "f", "--description", "azul", "--address", "https://b/"}).out, "0\n");
    EXPECT_EQ(Tool({"add", tmp.path(), "f", "--description", "Azul", "--address", "https://a/"}).out, "0\n");
    // The folder is given here as "F" but read below as "f": both names must reach the same
    // folder, or the count of three fails.
    const ToolRun added = Tool({"add", tmp.path(), "F", "--description", "Año €", "--address", "https://ejemplo.es/año",
                            "--notes", tmp.file("n.txt"), "--picture", tmp.file("p.jpg"), "--checked"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "1\n");

    const std::vector<TBookmarkRecord> records = ReadFolderRecords(tmp.path(), "f");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].Description, "A\xF1o \x80");
    // Addresses are not stored like descriptions: ñ becomes the percent-encoded UTF-8 bytes C3 B1,
    // which leaves the address in plain ASCII.
    EXPECT_EQ(records[1].Address, "https://ejemplo.es/a%C3%B1o");
    EXPECT_EQ(records[1].Checked, 1);
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    // The input file has UTF-8 text and bare line feeds; the store holds one byte per character
    // and CR LF. That makes 11 + 13 = 24 bytes, the notes size listed below.
    EXPECT_EQ(folder.ReadBlob(records[1].NotesOffset, records[1].NotesSize), "L\xEDnea uno\r\nL\xEDnea \x80 dos\r\n");
    folder.CloseFolder();

    const ToolRun listed = Tool({"list", tmp.path(), "f"});
    // The columns begin with the index and the checked flag; the last two are the stored sizes of
    // notes and picture, with "-" when there is none.
    EXPECT_EQ(listed.out.toStdString(), "0\t0\t0\tAzul\thttps://a/\t-\t-\n"
                                        "1\t1\t0\tAño €\thttps://ejemplo.es/a%C3%B1o\t24\t17\n"
                                        "2\t0\t0\tazul\thttps://b/\t-\t-\n");
    // A file name of "-" sends the notes to standard output, converted back to UTF-8 and bare line
    // feeds.
    EXPECT_EQ(Tool({"notes", tmp.path(), "f", "1", "-"}).out, QString::fromUtf8("Línea uno\nLínea € dos\n"));
    ASSERT_EQ(Tool({"picture", tmp.path(), "f", "1", tmp.file("out.jpg")}).code, 0);
    EXPECT_EQ(ReadFile(tmp.file("out.jpg")), kJpeg);
}

TEST(BookmarkTool, DescribeRemoveAndCompactWorkThroughTheStore) {
    TempDir tmp;
    for (const char* d : {"A", "C", "E"})
        ASSERT_EQ(Tool({"add", tmp.path(), "f", "--description", d, "--address", QString("https://") + d + "/"}).code, 0);
    // Renaming "E" to "B" moves it from index 2 to 1, between "A" and "C", and the new index is
    // printed. Later indexes must allow for such moves.
    EXPECT_EQ(Tool({"describe", tmp.path(), "f", "2", "B"}).out, "1\n");
    ASSERT_EQ(Tool({"remove", tmp.path(), "f", "0"}).code, 0);
    ASSERT_EQ(Tool({"compact", tmp.path(), "f"}).code, 0);
    // The record now called "B" still has the address of "E", so describing changes the text
    // alone. With "A" removed and compacted away, the rest are numbered from 0 again.
    EXPECT_EQ(Tool({"list", tmp.path(), "f"}).out, "0\t0\t0\tB\thttps://E/\t-\t-\n1\t0\t0\tC\thttps://C/\t-\t-\n");
    EXPECT_EQ(Tool({"folders", tmp.path()}).out, "f\treciente\n");
}

TEST(BookmarkTool, ExportThenImportCarriesTheFolders) {
    TempDir from, to;
    ASSERT_EQ(Tool({"add", from.path(), "Viajes", "--description", "Tren", "--address", "https://tren/", "--checked"}).code, 0);
    ASSERT_EQ(Tool({"add", from.path(), "Otra", "--description", "O", "--address", "https://o/"}).code, 0);
    ASSERT_EQ(Tool({"export", from.path(), from.file("todo.html")}).code, 0);
    // With a folder name after the file, the export is limited to that folder, so the address from
    // "Otra" must not appear in it.
    ASSERT_EQ(Tool({"export", from.path(), from.file("una.html"), "Viajes"}).code, 0);
    EXPECT_TRUE(ReadFile(from.file("todo.html")).startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    EXPECT_FALSE(ReadFile(from.file("una.html")).contains("https://o/"));
    const ToolRun imported = Tool({"import", to.path(), from.file("todo.html")});
    EXPECT_EQ(imported.out, "2 favoritos en 2 carpetas; 0 omitidos\n");
    // The 1 in the second column shows that the checked flag survives the trip through the HTML
    // file.
    EXPECT_EQ(Tool({"list", to.path(), "Viajes"}).out, "0\t1\t0\tTren\thttps://tren/\t-\t-\n");
    // Importing again adds nothing: every address is already there.
    EXPECT_EQ(Tool({"import", to.path(), from.file("todo.html")}).out, "0 favoritos en 0 carpetas; 2 omitidos\n");
}

TEST(BookmarkTool, ShowsCharacterReferencesAsTheWindowsDo) {
    TempDir tmp;
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    TBookmarkRecord r = BlankRecord();
    r.Description = "&#937;mega &#65;";
    r.Address = "https://o/";
    // StoreBlob fills in the notes offset and size in the record, so it has to run before
    // PutRecord writes that record out.
    folder.StoreBlob(TBlobKind::Notes, "&#1078; \xF1\r\n", r);
    folder.PutRecord(r, 0);
    folder.CloseFolder();
    // The size shown is 11 stored bytes: seven for the reference, one space, one for ñ and two for
    // the line end. The reference to 65 stays as text because it is not above 255.
    EXPECT_EQ(Tool({"list", tmp.path(), "f"}).out, QString::fromUtf8("0\t0\t0\tΩmega &#65;\thttps://o/\t11\t-\n"));
    EXPECT_EQ(Tool({"notes", tmp.path(), "f", "0", "-"}).out, QString::fromUtf8("ж ñ\n"));
}

// Code 2 is for a command line that cannot be understood, such as a missing argument or an index
// that is not a number. Code 1 is for a well-formed command that cannot be carried out.
struct RefusalCase {
    const char* name;
    QStringList args; // "DIR" stands for the test's folder
    int code;
};

class BookmarkToolRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BookmarkToolRefusalTest, RefusesWithoutTouchingTheFolder) {
    const RefusalCase& c = GetParam();
    TempDir tmp;
    // Leaves exactly one record, at index 0 and without a picture. The cases rely on this: index 1
    // is past the end, and asking for the picture of record 0 must fail.
    ASSERT_EQ(Tool({"add", tmp.path(), "f", "--description", "A", "--address", "https://a/"}).code, 0);
    WriteFile(tmp.file("not.jpg"), "GIF89a");
    // Both files are captured after the setup and before the refused command, then compared byte
    // for byte.
    const QByteArray dbb = ReadFile(tmp.file("f.dbb")), mbb = ReadFile(tmp.file("f.mbb"));
    QStringList args = c.args;
    // Replaces the marker anywhere within an argument, so "DIR/not.jpg" works too. Capital "DIR"
    // must therefore not appear in a case with another meaning.
    for (QString& a : args) a.replace("DIR", tmp.path());
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(ReadFile(tmp.file("f.dbb")), dbb);
    EXPECT_EQ(ReadFile(tmp.file("f.mbb")), mbb);
    // The file count catches what the byte comparison cannot, such as an output file or a new
    // folder "g" left behind by a failed command.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 3); // f.dbb, f.mbb, not.jpg
}

// The store can hold characters outside the code page as references, but the describe command
// refuses them with code 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkToolRefusalTest,
    ::testing::Values(RefusalCase{"no_command", {}, 2}, RefusalCase{"unknown_command", {"zap", "DIR"}, 2},
                      RefusalCase{"missing_argument", {"list", "DIR"}, 2},
                      RefusalCase{"bad_index", {"remove", "DIR", "f", "uno"}, 2},
                      RefusalCase{"index_past_the_end", {"remove", "DIR", "f", "1"}, 1},
                      RefusalCase{"absent_folder", {"list", "DIR", "g"}, 1},
                      RefusalCase{"name_with_separator", {"add", "DIR", "../g", "--description", "x", "--address", "y"}, 1},
                      RefusalCase{"missing_address", {"add", "DIR", "f", "--description", "x"}, 2},
                      RefusalCase{"picture_not_jpeg",
                                  {"add", "DIR", "f", "--description", "x", "--address", "y", "--picture", "DIR/not.jpg"}, 1},
                      RefusalCase{"text_outside_1252", {"describe", "DIR", "f", "0", "日本"}, 1},
                      RefusalCase{"no_picture", {"picture", "DIR", "f", "0", "DIR/o.jpg"}, 1},
                      RefusalCase{"import_missing_file", {"import", "DIR", "DIR/nada.html"}, 1},
                      RefusalCase{"export_absent_folder", {"export", "DIR", "DIR/o.html", "g"}, 1},
                      RefusalCase{"export_without_file", {"export", "DIR"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
