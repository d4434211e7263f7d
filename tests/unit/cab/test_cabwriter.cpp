// CabWriter: what it writes is an MSZIP cabinet that cabextract and TCABFile read back with
// the same names, contents and dates; a failure leaves no output behind.
#include "cab/CabWriter.h"
#include "cab/TCABFile.h"

#include "CabBuilder.h"
#include "TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>
#include <gtest/gtest.h>

using namespace testing_helpers;
using Tree = std::vector<std::pair<QString, QByteArray>>;

namespace {

// Writes a cabinet with CabWriter and reads it back twice, with cabextract as an independent judge
// and with TCABFile, so a mistake shared by the project's writer and reader would still show. Add
// takes a file on disk and the entry's name, while Write does the work and is where bad input
// throws CabWriteError. SetMTime gives the inputs known dates, which the reader must return
// unchanged.
void SetMTime(const QString& path, const QDateTime& t) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

TEST(CabWriter, WritesAnMszipCabinetThatReadsBack) {
    TempDir tmp;
    // A cabinet data block holds at most 32768 uncompressed bytes, so this file needs five: four
    // full ones and one of 18928.
    QByteArray big(150000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 31) ^ (i >> 7));
    WriteFile(tmp.file("a.dbr"), "index");
    WriteFile(tmp.file("b.mbr"), big);
    WriteFile(tmp.file("empty.ini"), "");
    // The seconds are even because cabinet times have a resolution of two seconds; an odd one
    // would not come back the same.
    const QDateTime stamps[] = {QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC),
                                QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58), Qt::UTC),
                                QDateTime(QDate(1999, 7, 1), QTime(0, 0, 0), Qt::UTC)};
    SetMTime(tmp.file("a.dbr"), stamps[0]);
    SetMTime(tmp.file("b.mbr"), stamps[1]);
    SetMTime(tmp.file("empty.ini"), stamps[2]);

    cab::CabWriter writer;
    writer.Add(tmp.file("a.dbr"), "Azul.dbr");
    writer.Add(tmp.file("b.mbr"), "datos/Azul.mbr");
    writer.Add(tmp.file("empty.ini"), "datos\\Azul.ini");
    // A zone far from UTC, so that storing local times would show.
    const QByteArray oldTz = qgetenv("TZ");
    // With local time stored, the first stamp, 04:05:06 UTC, would come back as 23:05:06 of the
    // day before. The tzset call makes the C library take up the new zone.
    qputenv("TZ", "America/New_York");
    tzset();
    writer.Write(tmp.file("out.tws"));
    // A null value means the variable was not set at all, which differs from set but empty.
    if (oldTz.isNull()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
    tzset();

    const QByteArray cabBytes = ReadFile(tmp.file("out.tws"));
    // The header takes 36 bytes and the first folder entry 8, so the compression byte at offset 42
    // can be read once this holds.
    ASSERT_GT(cabBytes.size(), 44);
    EXPECT_EQ(cabBytes.left(4), "MSCF");
    EXPECT_EQ(uint8_t(cabBytes[36 + 6]), 1); // the folder's compression: MSZIP
    EXPECT_LT(cabBytes.size(), big.size());

    Cabextract(tmp.file("out.tws"), tmp.file("reference"));
    // Listed in path order, with Azul.ini before Azul.mbr, whereas the reader's list below keeps
    // the order in which the entries were added.
    const Tree expected = {{"Azul.dbr", "index"}, {"datos/Azul.ini", ""}, {"datos/Azul.mbr", big}};
    EXPECT_EQ(TreeContents(tmp.file("reference")), expected);

    cab::TCABFile reader;
    reader.CABFile = tmp.file("out.tws");
    ASSERT_EQ(reader.RunCabinet(), 0);
    ASSERT_EQ(reader.CABFileContents.size(), 3u);
    // Both separators given to Add are stored as a backslash.
    const std::string names[] = {"Azul.dbr", "datos\\Azul.mbr", "datos\\Azul.ini"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.CABFileContents[i].Name, names[i]);
        EXPECT_EQ(reader.CABFileContents[i].Date, stamps[i]);
    }
    reader.TargetPath = tmp.file("ours");
    QDir().mkpath(tmp.file("ours"));
    ASSERT_TRUE(reader.ExtractAll());
    EXPECT_EQ(TreeContents(tmp.file("ours")), expected);
    EXPECT_EQ(QFileInfo(tmp.file("ours/datos/Azul.mbr")).lastModified().toUTC(), stamps[1]);
}

TEST(CabWriter, AFailureWritesNothing) {
    struct Case {
        const char* what;
        QString disk;
        QString name;
    };
    TempDir tmp;
    WriteFile(tmp.file("ok.txt"), "ok");
    QDir().mkpath(tmp.file("folder"));
    const std::vector<Case> cases = {
        {"missing input", tmp.file("missing.txt"), "missing.txt"},
        {"a folder as input", tmp.file("folder"), "folder"},
        {"empty name", tmp.file("ok.txt"), ""},
        {"name over 255 bytes", tmp.file("ok.txt"), QString(256, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, so that a damaged or deleted earlier output is noticed.
        WriteFile(tmp.file("out.tws"), "previous");
        cab::CabWriter writer;
        // A good entry goes first, so the failure has to discard an otherwise valid cabinet.
        writer.Add(tmp.file("ok.txt"), "ok.txt");
        writer.Add(c.disk, c.name);
        EXPECT_THROW(writer.Write(tmp.file("out.tws")), cab::CabWriteError);
        EXPECT_EQ(ReadFile(tmp.file("out.tws")), "previous");
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // found.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"ok.txt", "out.tws"}));
    }
    cab::CabWriter writer;
    writer.Add(tmp.file("ok.txt"), "ok.txt");
    EXPECT_THROW(writer.Write(tmp.file("no/such/folder/out.tws")), cab::CabWriteError);
}

} // namespace
