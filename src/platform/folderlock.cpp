#include "platform/folderlock.h"

#include "platform/paths.h"

#include <cerrno>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kLockFile[] = ".korrix-lock";

} // namespace

QString FolderLockFile(const QString& folder) { return JoinPath(folder, QString::fromLatin1(kLockFile)); }

// The lock file's failures are the folder lock's: callers catch FolderLockError.
FolderLock::FolderLock(const QString& folder, int waitMs) try
    : lock_(FolderLockFile(folder), FileLock::Access::WriteWhereAllowed, waitMs) {
    if (!lock_.Held()) return;
    unsigned char bytes[8] = {};
    ssize_t n;
    do {
        n = ::pread(lock_.Descriptor(), bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(sizeof bytes))
        for (int k = 7; k >= 0; --k) generation_ = (generation_ << 8) | bytes[k];
} catch (const FileLockError& e) {
    throw FolderLockError(e.what());
}

void FolderLock::Advance() {
    if (!lock_.Held()) return;
    const uint64_t next = generation_ + 1;
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(next >> (8 * k));
    ssize_t n;
    do {
        n = ::pwrite(lock_.Descriptor(), bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    // A lock file this writer may only read (a folder it cannot write) keeps its number.
    if (n < 0 && errno == EBADF) return;
    if (n != ssize_t(sizeof bytes)) {
        const int err = n < 0 ? errno : ENOSPC;
        throw FolderLockError("Cannot write the folder's lock file: " + lock_.Path().toStdString() + " (" +
                              ErrnoText(err) + ")");
    }
    generation_ = next;
}

} // namespace platform
