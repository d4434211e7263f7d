// An import killed midway leaves its work folder beside the bookmarks; the sweep a start
// makes removes it, and leaves alone the work folder of an import still running.
#include "TempDir.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "platform/folderlock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

QStringList WorkFolders(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".importar-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(ImportLeftovers, WorkFolderOfAKilledImportGoesAtTheSweep) {
    TempDir tmp;
    const QString dir = tmp.path() + "/bookmarks";
    QDir().mkpath(dir);
    WriteFile(dir + "/Viajes.dbb", "the person's records");
    WriteFile(tmp.file("entrada.html"), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Cocina</H3>\n<DL><p>\n"
                                        "<DT><A HREF=\"https://cocina.example/\">Cocina</A>\n</DL><p>\n</DL><p>\n");
    QProcess import;
    {
        // Held here, the writers' lock keeps the import waiting once its work folder is made.
        platform::FolderLock writers(dir);
        import.start(testing_helpers::Tool("korrix-bookmarks"), {"import", dir, tmp.file("entrada.html")});
        ASSERT_TRUE(import.waitForStarted(10000));
        QDeadlineTimer patience(20000);
        while (WorkFolders(dir).isEmpty() && !patience.hasExpired()) QThread::yieldCurrentThread();
        ASSERT_EQ(WorkFolders(dir).size(), 1);
        // A start while the import runs leaves its work folder alone.
        bookmarks::SweepImportLeftovers(dir);
        EXPECT_EQ(WorkFolders(dir).size(), 1);
        import.kill();  // SIGKILL
        ASSERT_TRUE(import.waitForFinished(10000));
    }
    ASSERT_EQ(WorkFolders(dir).size(), 1);
    bookmarks::SweepImportLeftovers(dir);
    EXPECT_TRUE(WorkFolders(dir).isEmpty());
    EXPECT_EQ(ReadFile(dir + "/Viajes.dbb"), "the person's records");
}

TEST(ImportLeftovers, OnlyTheImportsOwnNamesAreSwept) {
    TempDir tmp;
    const QString dir = tmp.path();
    const QStringList gone = {".importar-a1B2c3", ".importar-ZZZZZZ"};
    const QStringList kept = {".importar-abc", ".importar-abcdefg", ".importar-ab.def", "importar-abcdef", "Viajes"};
    for (const QString& name : gone + kept) {
        QDir().mkpath(dir + "/" + name);
        WriteFile(dir + "/" + name + "/Cocina.dbb", "records");
    }
    bookmarks::SweepImportLeftovers(dir);
    QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}
