#include "platform/folderlock.h"

#include "platform/paths.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kLockFile[] = ".korrix-lock";

[[noreturn]] void Fail(const QString& path, const char* what, int err) {
    throw FolderLockError(std::string(what) + ": " + path.toStdString() + " (" + std::strerror(err) + ")");
}

bool NoWayToWrite(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR; }

int OpenLockFile(const QByteArray& native, int flags) {
    int fd;
    do {
        // Never through a link: the generation is written into this file.
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

QString FolderLockFile(const QString& folder) { return JoinPath(folder, QString::fromLatin1(kLockFile)); }

FolderLock::FolderLock(const QString& folder) : path_(FolderLockFile(folder)) {
    const QByteArray native = QFile::encodeName(path_);
    fd_ = OpenLockFile(native, O_RDWR | O_CREAT);
    if (fd_ < 0 && NoWayToWrite(errno)) fd_ = OpenLockFile(native, O_RDONLY);
    if (fd_ < 0) {
        if (NoWayToWrite(errno)) return;
        Fail(path_, "Cannot open the folder's lock file", errno);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd_);
        fd_ = -1;
        Fail(path_, "The folder's lock file is not a file", err);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            fd_ = -1;
            Fail(path_, err == EWOULDBLOCK ? "The folder stayed locked by another writer" : "Cannot lock the folder", err);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    unsigned char bytes[8] = {};
    ssize_t n;
    do {
        n = ::pread(fd_, bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(sizeof bytes))
        for (int k = 7; k >= 0; --k) generation_ = (generation_ << 8) | bytes[k];
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderLock::Advance() {
    if (fd_ < 0) return;
    const uint64_t next = generation_ + 1;
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(next >> (8 * k));
    ssize_t n;
    do {
        n = ::pwrite(fd_, bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    // A lock file this writer may only read (a folder it cannot write) keeps its number.
    if (n < 0 && errno == EBADF) return;
    if (n != ssize_t(sizeof bytes)) Fail(path_, "Cannot write the folder's lock file", n < 0 ? errno : ENOSPC);
    generation_ = next;
}

} // namespace platform
