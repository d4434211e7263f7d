/*
 * Exercises the reader and writer of a two-file container: an index of fixed-size records, and a
 * data file into which each record points by offset and size. Tests build index bytes by hand,
 * write the pair to a temporary folder, set the file name, activate the reader and then look
 * entries up by name and kind. That order matters: the name can be changed only while the reader
 * is closed. Opening reports failure through Active, not by an exception.
 */
#include "skin/RecFileWriter.h"
#include "skin/TRecFile.h"

#include "MessageBoxRecorder.h"
#include "TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace skin;
using testing_helpers::MessageBoxRecorder;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// A pair written record by record, so tests can build files no writer would make.
void WritePair(const QString& dbr, const QByteArray& index, const QByteArray& data) {
    WriteFile(dbr, index);
    // Takes the data file's path from the reader's own rule, so both sides agree on where it is.
    WriteFile(TRecFile::DataPathFor(dbr), data);
}

// A reader opened on a fresh pair of files. Members are destroyed in reverse order, so dir must
// stay declared before file: the reader then goes away before its folder does. The constructor
// does not check that opening worked.
struct Opened {
    TempDir dir;
    TRecFile file;
    explicit Opened(const QByteArray& index, const QByteArray& data = "0123456789") {
        WritePair(dir.file("s.dbr"), index, data);
        file.SetFilename(dir.file("s.dbr"));
        file.SetActive(true);
    }
};

// Exactly the longest name or info text a record can hold.
const std::string k50(50, 'A');

} // namespace

TEST(TRecFile, FindEntryRules) {
    // Ten characters too long: the lookup uses only the first 50 and so finds record 4.
    const std::string sixty = k50 + "BBBBBBBBBB";
    const QByteArray index = RecordBytes("LOGO", "a", 3, 0, 1)          // 0: right name, other kind
                             + RecordBytes("LOGO", "b", 2, 0, 1)        // 1: the match
                             + RecordBytes("LOGO", "c", 2, 0, 1)        // 2: duplicate, never found
                             + RecordBytes("logo2", "", 2, 0, 1)        // 3
                             + RecordBytes(k50, "long", 2, 0, 1)        // 4: 50 characters
                             + RecordBytes("", "empty", 2, 0, 1)        // 5: empty name
                             + RecordBytes("\xD1" "A\xF1", "", 2, 0, 1) // 6: Windows-1252 bytes
                             + RecordBytes("X", "", 7, 0, 1);           // 7
    Opened o(index);
    ASSERT_TRUE(o.file.Active());
    // Kind is part of the key, the first match wins, and letter case, trailing spaces and bytes
    // above 127 all count. A shorter name such as "LOG" does not match "LOGO".
    struct {
        std::string name;
        uint8_t kind;
        int expected;
    } cases[] = {
        {"LOGO", 2, 1},           {"LOGO", 3, 0},        {"logo", 2, -1},  {"LOGO ", 2, -1},
        {"LOG", 2, -1},           {"logo2", 2, 3},       {"LOGO2", 2, -1}, {sixty, 2, 4},
        {k50, 2, 4},              {k50.substr(1), 2, -1}, {"", 2, 5},       {"\xD1" "A\xF1", 2, 6},
        {"\xF1" "A\xF1", 2, -1},  {"X", 7, 7},           {"X", 2, -1},     {"ANIM", 2, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(o.file.FindEntry(c.name, c.kind), c.expected) << c.name << " kind " << int(c.kind);
    // Every lookup starts again at record 0.
    EXPECT_EQ(o.file.FindEntry("X", 7), 7);
    EXPECT_EQ(o.file.FindEntry("LOGO", 3), 0);
    // EntryInfo goes by record number, so it can read the duplicate that FindEntry never returns.
    EXPECT_EQ(o.file.EntryInfo(2), "c");
    EXPECT_EQ(o.file.EntryInfo(4), "long");
}

TEST(TRecFile, LengthBytesAboveFiftyReadAsFifty) {
    // A length byte of 200 would otherwise run the name into the info field.
    Opened o(RecordBytes(k50, std::string(50, 'i'), 2, 0, 3, 200, 255));
    // The record was built with length bytes 200 for the name and 255 for the info; both fields
    // still read as 50 characters.
    EXPECT_EQ(o.file.FindEntry(k50, 2), 0);
    EXPECT_EQ(o.file.EntryInfo(0), std::string(50, 'i'));
}

TEST(TRecFile, LoadEntryWithTrustedAndUntrustedRecords) {
    const QByteArray data = "0123456789";
    // A size of zero or less, or an offset outside the data, delivers nothing. A size running past
    // the end is cut to what is left: offset 7 with size 100 in 10 bytes gives the last 3. In the
    // last case offset plus size does not fit in 32 bits, so the reader must not wrap around
    // there.
    struct {
        const char* what;
        int32_t offset, size;
        const char* delivered; // nullptr: the caller's stream is left as it was
    } cases[] = {
        {"whole file", 0, 10, "0123456789"},
        {"middle", 3, 4, "3456"},
        {"last byte", 9, 1, "9"},
        {"size 0", 2, 0, nullptr},
        {"negative size", 2, -5, nullptr},
        {"most negative size", 0, INT32_MIN, nullptr},
        {"negative offset", -1, 4, nullptr},
        {"offset at the end", 10, 4, nullptr},
        {"offset far past the end", 1 << 30, 4, nullptr},
        {"size past the end", 7, 100, "789"},
        {"huge size", 8, INT32_MAX, "89"},
    };
    for (const auto& c : cases) {
        Opened o(RecordBytes("E", "1,2*x", 2, c.offset, c.size), data);
        // Filled beforehand, so that a stream left alone can be told from one that was emptied.
        QByteArray stream = "previous";
        std::string info = "stale";
        o.file.LoadEntry("E", 2, stream, info);
        EXPECT_EQ(stream, QByteArray(c.delivered ? c.delivered : "previous")) << c.what;
        // The info text arrives even when the record's data range is unusable.
        EXPECT_EQ(info, "1,2*x") << c.what;
    }
}

TEST(TRecFile, MissingEntryOrClosedFileLeaveTheStream) {
    Opened o(RecordBytes("E", "info", 2, 0, 4));
    QByteArray stream = "keep";
    std::string info = "stale";
    o.file.LoadEntry("F", 2, stream, info);
    EXPECT_EQ(stream, "keep");
    // For a missing entry the two outputs differ: the stream is kept but the info text is cleared,
    // so no stale placement survives.
    EXPECT_EQ(info, "");
    o.file.LoadEntry("E", 3, stream, info);
    EXPECT_EQ(stream, "keep");
    o.file.SetActive(false);
    info = "stale";
    o.file.LoadEntry("E", 2, stream, info);
    EXPECT_EQ(stream, "keep");
    EXPECT_EQ(info, "");
    // On a closed file a lookup just finds nothing, while reading by record number throws.
    EXPECT_EQ(o.file.FindEntry("E", 2), -1);
    EXPECT_THROW(o.file.EntryInfo(0), RecFileError);
}

TEST(TRecFile, TrailingPartialRecordIsNeverRead) {
    // The tail holds the first 60 bytes of a record that would match.
    const QByteArray index = RecordBytes("A", "a", 2, 0, 1) + RecordBytes("B", "b", 2, 0, 1).left(60);
    Opened o(index);
    // Only whole records count; the 60-byte tail is ignored although its name is complete.
    EXPECT_EQ(o.file.RecordCount(), 1);
    EXPECT_EQ(o.file.FindEntry("A", 2), 0);
    EXPECT_EQ(o.file.FindEntry("B", 2), -1);
    EXPECT_THROW(o.file.EntryInfo(1), RecFileError);
    EXPECT_THROW(o.file.EntryInfo(-1), RecFileError);
}

TEST(TRecFile, EmptyIndexFile) {
    // Braces are needed: with parentheses this line would declare a function.
    Opened o{QByteArray(), QByteArray()};
    EXPECT_TRUE(o.file.Active());
    EXPECT_EQ(o.file.FindEntry("", 2), -1);
}

TEST(TRecFile, OpeningRules) {
    MessageBoxRecorder boxes;
    // Both files must exist as regular files; a folder with the data file's name does not do.
    struct {
        const char* what;
        bool writeIndex, writeData, dataIsFolder;
        bool opens;
    } cases[] = {
        {"both files", true, true, false, true},
        {"data file missing", true, false, false, false},
        {"data file is a folder", true, false, true, false},
        {"index file missing", false, true, false, false},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps files of the previous one from making a pair.
        TempDir dir;
        if (c.writeIndex) WriteFile(dir.file("s.dbr"), RecordBytes("E", "", 2, 0, 1));
        if (c.writeData) WriteFile(dir.file("s.mbr"), "x");
        if (c.dataIsFolder) QDir(dir.path()).mkdir("s.mbr");
        TRecFile f;
        f.SetFilename(dir.file("s.dbr"));
        f.SetActive(true);
        EXPECT_EQ(f.Active(), c.opens) << c.what;
        EXPECT_EQ(f.FindEntry("E", 2), c.opens ? 0 : -1) << c.what;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << "messages are for design mode only";
}

TEST(TRecFile, DesignModeMessages) {
    MessageBoxRecorder boxes;
    TempDir dir;
    WriteFile(dir.file("s.dbr"), RecordBytes("E", "", 2, 0, 1));
    TRecFile f;
    f.SetDesignMode(true);
    f.SetFilename(dir.file("nothing.dbr"));
    f.SetActive(true); // no file at all: nothing happens, no message
    // Has to come before the lookup below, which is made on a closed file and so brings the first
    // message.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(f.FindEntry("E", 2), -1);
    f.SetFilename(dir.file("s.dbr"));
    f.SetActive(true); // the data file is missing
    WriteFile(dir.file("s.mbr"), "x");
    f.SetActive(true);
    f.SetFilename(dir.file("other.dbr"));
    // One message each, in this order: the lookup while closed, the opening without a data file,
    // and the new name while open. The assertion stops the test before the list is indexed.
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("El Fichero no está abierto"));
    EXPECT_EQ(boxes.boxes[1].text, QString::fromUtf8("Ha ocurrido un error al abrir el fichero"));
    EXPECT_EQ(boxes.boxes[2].text, QString::fromUtf8("No se puede cambiar el Filename si RecFile está activo"));
    EXPECT_EQ(f.Filename(), dir.file("s.dbr"));
}

TEST(TRecFile, FilenameWrittenWhileOpenIsRefused) {
    Opened o(RecordBytes("E", "", 2, 0, 1));
    const QString old = o.file.Filename();
    o.file.SetFilename("/elsewhere/x.dbr");
    EXPECT_EQ(o.file.Filename(), old);
    o.file.SetActive(false);
    o.file.SetFilename("/elsewhere/x.dbr");
    EXPECT_EQ(o.file.Filename(), "/elsewhere/x.dbr");
    o.file.SetActive(true);
    // The new name was accepted without looking at the disk; only opening shows that the file is
    // missing.
    EXPECT_FALSE(o.file.Active());
}

TEST(TRecFile, SwitchingSkins) {
    TempDir dir;
    WritePair(dir.file("a.dbr"), RecordBytes("E", "from a", 2, 0, 1), "a");
    WritePair(dir.file("b.dbr"), RecordBytes("E", "from b", 2, 0, 1), "b");
    TRecFile f;
    f.SetFilename(dir.file("a.dbr"));
    f.SetActive(true);
    f.SetActive(true); // writing the value it has does nothing
    QByteArray data;
    std::string info;
    f.LoadEntry("E", 2, data, info);
    EXPECT_EQ(info, "from a");
    f.SetActive(false);
    f.SetFilename(dir.file("b.dbr"));
    f.SetActive(true);
    f.LoadEntry("E", 2, data, info);
    // The stream still held "a" from the first skin, so this also shows that loading replaces the
    // content and does not append.
    EXPECT_EQ(data, "b");
    EXPECT_EQ(info, "from b");
}

TEST(TRecFile, DataPathRule) {
    // The file name is cut at its first dot, so "belvane.old.dbr" gives "belvane.mbr", while dots
    // in folder names are left alone. A name without a dot just gets the extension, and the base
    // name keeps its letter case.
    struct {
        const char* index;
        const char* data;
    } cases[] = {
        {"/x.y/skins/belvane.dbr", "/x.y/skins/belvane.mbr"},
        {"/a/belvane.old.dbr", "/a/belvane.mbr"},
        {"/a/BELVANE.DBR", "/a/BELVANE.mbr"},
        {"/a.b/c.d/noext", "/a.b/c.d/noext.mbr"},
        {"rel.dbr", "rel.mbr"},
        {"/a/.dbr", "/a/.mbr"},
    };
    for (const auto& c : cases) EXPECT_EQ(TRecFile::DataPathFor(c.index), QString(c.data)) << c.index;
    EXPECT_EQ(TRecFile::SiblingPath("/x.y/azul.dbr", "ini"), "/x.y/azul.ini");
}

TEST(TRecFile, DottedFoldersAndLetterCase) {
    TempDir dir;
    QDir(dir.path()).mkpath("x.y/Skins");
    WriteFile(dir.file("x.y/Skins/Belvane.DBR"), RecordBytes("E", "i", 2, 0, 2));
    WriteFile(dir.file("x.y/Skins/BELVANE.mbr"), "ok");
    // A decoy that the old "first dot of the whole path" rule would pick.
    WriteFile(dir.file("x.mbr"), "no");
    TRecFile f;
    // The folder, the index and the data file are each spelled differently on disk, so every one
    // of them has to be found regardless of case.
    f.SetFilename(dir.file("x.y/skins/belvane.dbr"));
    f.SetActive(true);
    ASSERT_TRUE(f.Active());
    QByteArray data;
    std::string info;
    f.LoadEntry("E", 2, data, info);
    EXPECT_EQ(data, "ok");
}

TEST(RecFileWriter, WritesCanonicalFilesAndRefusesBadItems) {
    TempDir dir;
    WriteRecFile(dir.file("s.dbr"),
                 {{"A", "1,2", 2, "abc"}, {"B", "", 2, ""}, {"C", "x", 9, "de"}});
    const QByteArray index = testing_helpers::ReadFile(dir.file("s.dbr"));
    // Data is packed in item order without gaps: A takes bytes 0 to 2, the empty B sits at offset
    // 3 with size 0, and C therefore starts at 3 too.
    EXPECT_EQ(index, RecordBytes("A", "1,2", 2, 0, 3) + RecordBytes("B", "", 2, 3, 0) + RecordBytes("C", "x", 9, 3, 2));
    EXPECT_EQ(testing_helpers::ReadFile(dir.file("s.mbr")), "abcde");
    // The writer refuses 51 characters, whereas a lookup silently shortens them.
    EXPECT_THROW(WriteRecFile(dir.file("t.dbr"), {{k50 + "B", "", 2, ""}}), RecFileError);
    EXPECT_THROW(WriteRecFile(dir.file("t.dbr"), {{"A", k50 + "B", 2, ""}}), RecFileError);
    // An index ending in .mbr would have the same path as its own data file.
    EXPECT_THROW(WriteRecFile(dir.file("t.mbr"), {}), RecFileError);
    // Bad items are found before anything is created, so a refused call leaves no index behind.
    EXPECT_FALSE(QFile::exists(dir.file("t.dbr")));
}
