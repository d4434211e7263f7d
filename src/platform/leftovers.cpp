#include "platform/leftovers.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The names in the folder open as dirFd (without "." and "..").
std::vector<std::string> Names(int dirFd) {
    std::vector<std::string> names;
    const int copy = ::dup(dirFd);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);  // the copy shares its position with dirFd
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The entry name of dirFd when it is still the object open as fd.
bool StillThere(int dirFd, const std::string& name, int fd) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes name from dirFd when it is a regular file nobody holds.
bool RemoveFile(int dirFd, const std::string& name) {
    // O_NOFOLLOW: a link is refused here, never opened through; O_NONBLOCK: a FIFO does
    // not hold the sweep up.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillThere(dirFd, name, fd))
        removed = ::unlinkat(dirFd, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

bool RemoveFolder(int dirFd, const std::string& name) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillThere(dirFd, name, fd)) {
        for (const std::string& inner : Names(fd)) RemoveFile(fd, inner);
        // Fails, leaving the folder, when anything but regular files was in it; a link
        // put at the name since is no folder and is not removed either.
        removed = ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    ::close(fd);
    return removed;
}

int Sweep(const QString& folder, const LeftoverName& matches, bool (*remove)(int, const std::string&)) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    int count = 0;
    for (const std::string& name : Names(dirFd))
        if (matches(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())))) && remove(dirFd, name)) ++count;
    ::close(dirFd);
    return count;
}

} // namespace

bool HoldInUse(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

InUseFolder::InUseFolder(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    HoldInUse(fd_);
}

InUseFolder::~InUseFolder() {
    if (fd_ >= 0) ::close(fd_);
}

int SweepLeftoverFiles(const QString& folder, const LeftoverName& matches) { return Sweep(folder, matches, RemoveFile); }

int SweepLeftoverFolders(const QString& folder, const LeftoverName& matches) {
    return Sweep(folder, matches, RemoveFolder);
}

} // namespace platform
