#pragma once
// The lock that the writers of one folder's files take (korrix's windows and update check,
// tessaro, the tools): the FileLock (platform/filelock.h: no link followed, a bounded wait)
// of the file ".korrix-lock" in that folder. A thread must not take the lock of a folder
// it already holds: the second wait would only run out.
//
// The lock file's first 8 bytes (little-endian) are the folder's generation: every holder
// that changed files of the folder advances it before letting go, so a reader that noted
// the generation can tell that the folder changed since, even when the files' times have
// not moved (changes within one tick of the file system's clock).
#include "platform/filelock.h"

#include <QString>
#include <cstdint>

namespace platform {

// The lock of a folder could not be taken: its file cannot be made, is a link or no file,
// or another writer held it for longer than kFolderLockWaitMs.
class FolderLockError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

// How long a writer waits for another to finish; no writer holds the lock for longer than
// one operation on the folder's files.
inline constexpr int kFolderLockWaitMs = kFileLockWaitMs;

// The path of folder's lock file (whose changes a watcher can see).
QString FolderLockFile(const QString& folder);

class FolderLock {
public:
    // Takes folder's lock, waiting at most waitMs for its holder. A folder where the lock
    // file neither exists nor can be made because the folder is not writable is taken
    // unlocked (Held() false): nobody can replace files there. Throws FolderLockError
    // otherwise.
    explicit FolderLock(const QString& folder, int waitMs = kFolderLockWaitMs);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return lock_.Held(); }
    // The folder's generation now (0 for a new lock file or an unlocked folder).
    uint64_t Generation() const { return generation_; }
    // Records that the holder changed files of the folder: the generation goes up by one.
    // Throws FolderLockError when the lock file cannot be written.
    void Advance();

private:
    FileLock lock_;
    uint64_t generation_ = 0;
};

} // namespace platform
