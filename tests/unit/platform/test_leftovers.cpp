// The sweep of a killed writer's leftovers: only matching names, only regular files (and
// folders holding only those), never through a link, never what a live writer holds.
#include "TempDir.h"
#include "platform/leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// Decides by name alone whether an entry may be swept; the kind of entry and whether it is in use
// are left to the sweep.
bool Leftover(const QString& name) { return name.startsWith(QLatin1String(".resto-")); }

// Hidden is needed because the leftover names begin with a dot, and System because Qt otherwise
// leaves out fifos and broken links. Sorting by name gives lists that compare directly.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(Leftovers, FilesSweepTakesOnlyMatchingRegularFilesNobodyHolds) {
    TempDir tmp;
    const QString dir = tmp.path() + "/down", outside = tmp.path() + "/fuera";
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    WriteFile(outside + "/victima", "not a leftover");
    WriteFile(dir + "/.resto-1", "left by a killed writer");
    WriteFile(dir + "/.resto-2", "");
    WriteFile(dir + "/uploads.cfg", "kept: another name");
    WriteFile(dir + "/x.resto-3", "kept: the name must begin so");
    ASSERT_TRUE(QFile::link(outside + "/victima", dir + "/.resto-enlace"));
    // The target does not exist, so a check that follows links would take this entry for missing.
    ASSERT_TRUE(QFile::link(outside + "/nada", dir + "/.resto-roto"));
    QDir().mkpath(dir + "/.resto-carpeta");
    WriteFile(dir + "/.resto-carpeta/dentro", "a folder is not a file");
    // Opening a fifo for reading normally blocks until a writer comes, so a sweep that simply
    // opened each match would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/.resto-fifo").constData(), 0600), 0);
    WriteFile(dir + "/.resto-vivo", "a running writer's");
    // The hold belongs to this open descriptor, so it must stay open until the first sweep has
    // been checked.
    const int live = ::open(QFile::encodeName(dir + "/.resto-vivo").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(platform::HoldInUse(live));

    // The two are .resto-1 and the empty .resto-2; size plays no part.
    EXPECT_EQ(platform::SweepLeftoverFiles(dir, Leftover), 2);
    EXPECT_EQ(Entries(dir), QStringList({".resto-carpeta", ".resto-enlace", ".resto-fifo", ".resto-roto", ".resto-vivo",
                                         "uploads.cfg", "x.resto-3"}));
    EXPECT_EQ(ReadFile(outside + "/victima"), "not a leftover");
    EXPECT_EQ(ReadFile(dir + "/.resto-carpeta/dentro"), "a folder is not a file");
    // Once its writer has gone (closed, or killed), the held file is a leftover too.
    ::close(live);
    EXPECT_EQ(platform::SweepLeftoverFiles(dir, Leftover), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/.resto-vivo"));
    // A folder that does not exist counts as having nothing to sweep.
    EXPECT_EQ(platform::SweepLeftoverFiles(tmp.path() + "/no-existe", Leftover), 0);
}

// A folder is swept by removing its regular files and then the folder itself, which is possible
// only if nothing else is left inside.
TEST(Leftovers, FoldersSweepTakesMatchingFoldersOfRegularFiles) {
    TempDir tmp;
    const QString dir = tmp.path() + "/bookmarks", outside = tmp.path() + "/fuera";
    QDir().mkpath(outside);
    WriteFile(outside + "/victima", "not a leftover");
    QDir().mkpath(dir + "/.resto-a");
    WriteFile(dir + "/.resto-a/Viajes.dbb", "records");
    WriteFile(dir + "/.resto-a/Viajes.mbb", "pictures");
    QDir().mkpath(dir + "/.resto-vacia");
    // A link inside is neither followed nor removed: the folder stays with it.
    QDir().mkpath(dir + "/.resto-con-enlace");
    WriteFile(dir + "/.resto-con-enlace/f", "goes");
    ASSERT_TRUE(QFile::link(outside + "/victima", dir + "/.resto-con-enlace/enlace"));
    // A link named as a leftover folder leads elsewhere: nothing there is touched.
    ASSERT_TRUE(QFile::link(outside, dir + "/.resto-enlace"));
    WriteFile(dir + "/.resto-archivo", "a file is not a folder");
    QDir().mkpath(dir + "/Viajes");
    WriteFile(dir + "/Viajes/x", "kept");
    QDir().mkpath(dir + "/.resto-viva");
    WriteFile(dir + "/.resto-viva/Cocina.dbb", "being written");
    // Kept in a pointer so that the hold can be given up in the middle of the test.
    auto live = std::make_unique<platform::InUseFolder>(dir + "/.resto-viva");

    // Counts .resto-a and the empty .resto-vacia. The folder with the link loses its file f but
    // stays, so it is not counted.
    EXPECT_EQ(platform::SweepLeftoverFolders(dir, Leftover), 2);
    EXPECT_EQ(Entries(dir), QStringList({".resto-archivo", ".resto-con-enlace", ".resto-enlace", ".resto-viva", "Viajes"}));
    EXPECT_EQ(Entries(dir + "/.resto-con-enlace"), QStringList({"enlace"}));
    EXPECT_EQ(Entries(dir + "/.resto-viva"), QStringList({"Cocina.dbb"}));
    // Both links lead to this folder, so its contents show whether a sweep followed one of them.
    EXPECT_EQ(Entries(outside), QStringList({"victima"}));
    EXPECT_EQ(ReadFile(outside + "/victima"), "not a leftover");
    // Destroying the object ends the hold, and the same folder then becomes a leftover for the
    // next sweep.
    live.reset();
    EXPECT_EQ(platform::SweepLeftoverFolders(dir, Leftover), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/.resto-viva"));
}
