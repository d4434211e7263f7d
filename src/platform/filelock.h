#pragma once
// The lock file of several writers (processes and threads alike): an exclusive flock(2) on
// a file that is created when missing and never removed. The lock goes with the open file
// description, so two threads of one process exclude each other as two processes do, and
// a holder that dies releases it. The file is opened without following a symbolic link and
// must be a regular file; the wait for another holder is bounded. A thread must not take a
// lock it already holds: the second wait would only run out.
#include "platform/errors.h"

#include <QString>

namespace platform {

// A lock could not be taken: the file cannot be opened or made, is a link or no regular
// file, or another holder kept it for the whole wait. what() names the file and the
// system's reason; Error() is the errno (EWOULDBLOCK when the wait ran out).
class FileLockError : public KorrixError {
public:
    FileLockError(const std::string& message, int error) : KorrixError(message), error_(error) {}
    int Error() const { return error_; }

private:
    int error_;
};

// How long a writer waits by default for another to finish: no holder keeps a lock for
// longer than one operation on the files it guards.
inline constexpr int kFileLockWaitMs = 10000;

class FileLock {
public:
    // What to do with a lock file that cannot be opened for writing.
    enum class Access {
        // Every failure throws.
        Write,
        // A file that cannot be opened for writing because its folder or the file refuses it
        // (EACCES, EPERM, EROFS, ENOENT, ENOTDIR) is opened for reading and locked as well;
        // when it cannot even be read that way, the lock is not taken (Held() false) and
        // nothing throws: nobody can change the files there.
        WriteWhereAllowed,
    };

    // Opens path (mode 0666 less the umask when made) and takes the lock, waiting at most
    // waitMs for another holder. Throws FileLockError when it cannot.
    explicit FileLock(const QString& path, Access access = Access::Write, int waitMs = kFileLockWaitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // The descriptor of the lock file while held (-1 otherwise); owned by the lock.
    int Descriptor() const { return fd_; }
    const QString& Path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

} // namespace platform
