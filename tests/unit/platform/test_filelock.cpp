// The one file lock of several writers: it excludes a second holder, waits a bounded
// time, never follows a link, takes only a regular file, and is given back with its
// object. Also the folder lock and the registry over it, and the one errno-to-text function.
#include "platform/filelock.h"

#include "platform/errors.h"
#include "platform/folderlock.h"
#include "platform/registry.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::FileLock;
using platform::FileLockError;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// The errno of a lock that could not be taken, or 0 when it was.
int LockError(const QString& path, FileLock::Access access = FileLock::Access::Write, int waitMs = 20) {
    try {
        FileLock lock(path, access, waitMs);
        return 0;
    } catch (const FileLockError& e) {
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << "the message names the file";
        return e.Error();
    }
}

TEST(FileLock, CreatesTheFileAndExcludesASecondHolder) {
    TempDir dir;
    const QString path = dir.file("w.lock");
    {
        FileLock first(path);
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(QFileInfo(path).isFile());
        // A second open file description, as another process or thread has: it waits its
        // bounded time and gives up.
        EXPECT_EQ(LockError(path), EWOULDBLOCK);
    }
    EXPECT_EQ(LockError(path), 0) << "given back with its object";
    EXPECT_TRUE(QFileInfo(path).isFile()) << "never removed";
}

TEST(FileLock, AZeroWaitTriesOnce) {
    TempDir dir;
    FileLock first(dir.file("w.lock"));
    EXPECT_EQ(LockError(dir.file("w.lock"), FileLock::Access::Write, 0), EWOULDBLOCK);
}

// The fault: the registry's lock opened "<file>.lock" through a planted link, creating or
// locking a file wherever the link pointed.
TEST(FileLock, RefusesALink) {
    TempDir dir;
    WriteFile(dir.file("elsewhere"), "datos");
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("to-file.lock")));
    ASSERT_TRUE(QFile::link(dir.file("missing-target"), dir.file("dangling.lock")));
    for (auto access : {FileLock::Access::Write, FileLock::Access::WriteWhereAllowed}) {
        EXPECT_EQ(LockError(dir.file("to-file.lock"), access), ELOOP);
        EXPECT_EQ(LockError(dir.file("dangling.lock"), access), ELOOP);
    }
    EXPECT_EQ(ReadFile(dir.file("elsewhere")), QByteArray("datos"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing-target"))) << "nothing made through the link";
}

TEST(FileLock, TakesOnlyARegularFile) {
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("carpeta.lock"));
    EXPECT_NE(LockError(dir.file("carpeta.lock")), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo.lock")).constData(), 0600), 0);
    EXPECT_NE(LockError(dir.file("fifo.lock")), 0);
}

// Where no lock file can be made, Write refuses and WriteWhereAllowed goes unlocked: nobody
// can change files there either.
TEST(FileLock, WhereNoFileCanBeMade) {
    TempDir dir;
    WriteFile(dir.file("no-es-carpeta"), "x");
    const QString path = dir.file("no-es-carpeta/w.lock");
    EXPECT_EQ(LockError(path), ENOTDIR);
    FileLock lock(path, FileLock::Access::WriteWhereAllowed);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Descriptor(), -1);
}

TEST(FolderLock, RefusesALinkedLockFileAndWaitsBounded) {
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("a"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("b"));
    WriteFile(dir.file("elsewhere"), "12345678");
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("a/.korrix-lock")));
    EXPECT_THROW(platform::FolderLock{dir.file("a")}, platform::FolderLockError);
    EXPECT_EQ(ReadFile(dir.file("elsewhere")), QByteArray("12345678")) << "no generation written through it";

    FileLock holder(dir.file("b/.korrix-lock"));
    EXPECT_THROW((platform::FolderLock{dir.file("b"), 20}), platform::FolderLockError) << "the wait ends in its own error";
}

TEST(RegistryLock, RefusesALinkedLockFile) {
    TempDir dir;
    const QString file = dir.file("registry.reg");
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), file + ".lock"));
    platform::Registry registry(file);
    EXPECT_THROW(registry.SetString(platform::RegRoot::CurrentUser, "Software\\K", "v", "1"), platform::RegistryError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("elsewhere"))) << "nothing made through the link";
    EXPECT_FALSE(QFileInfo::exists(file)) << "no change without the lock";
}

TEST(ErrnoText, TheSystemsWords) {
    for (int e : {ENOENT, EACCES, ENOSPC, ELOOP, EWOULDBLOCK}) EXPECT_EQ(platform::ErrnoText(e), std::strerror(e)) << e;
    EXPECT_FALSE(platform::ErrnoText(123456).empty()) << "an unknown number still reads as words";
}

} // namespace
