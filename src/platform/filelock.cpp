/*
 * Holds an exclusive flock for as long as the object lives. The constructor opens the file, checks
 * that it is a regular one, then polls for the lock until the deadline. A failure after the open
 * closes the descriptor before throwing, because the destructor does not run for an object whose
 * constructor threw.
 */
#include "platform/filelock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void Fail(const QString& path, const char* what, int err) {
    throw FileLockError(std::string(what) + ": " + path.toStdString() + " (" + ErrnoText(err) + ")", err);
}

// ELOOP, which O_NOFOLLOW gives for a link, is not listed, so a link throws even under
// WriteWhereAllowed.
bool NoWayToWrite(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR; }

int Open(const QByteArray& native, int flags) {
    int fd;
    do {
        // Never through a link: a link planted in the folder would lock, or create, a file
        // elsewhere (and a holder may write into the lock file).
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FileLock::FileLock(const QString& path, Access access, int waitMs) : path_(path) {
    const QByteArray native = QFile::encodeName(path_);
    fd_ = Open(native, O_RDWR | O_CREAT);
    if (fd_ < 0 && access == Access::WriteWhereAllowed && NoWayToWrite(errno)) {
        // flock needs no write access, so a read-only descriptor still excludes other holders.
        fd_ = Open(native, O_RDONLY);
        if (fd_ < 0 && NoWayToWrite(errno)) return;
    }
    if (fd_ < 0) Fail(path_, "Cannot open the lock file", errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd_);
        fd_ = -1;
        Fail(path_, "The lock file is not a file", err);
    }
    // A waitMs of 0 or less still makes one attempt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            fd_ = -1;
            Fail(path_, err == EWOULDBLOCK ? "The lock stayed with another writer" : "Cannot lock", err);
        }
        // Polled rather than blocked: a blocking flock cannot be given a deadline.
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16, then 20 ms each.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock() {
    // Closing gives up the lock. The file stays: if it were removed, one writer could hold the old
    // file while another locks a new one at the same path.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace platform
