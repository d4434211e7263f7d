/*
 * Builds and checks '/' separated paths on a file system that tells letter case apart, and takes
 * snapshots of a file's state. ResolveCaseBlind walks a path from left to right, lists a folder
 * only where the exact name is missing, and rebuilds the result through JoinPath. IsPlainName and
 * IsInside decide on the text alone, without touching the disk. Both stamp functions fill a
 * FileStamp through one helper, so stamps taken by path and by descriptor can be compared.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace platform {

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    // Trailing slashes go until one character is left: "/a//" with "//b" gives "/a/b", while a
    // folder of "/" survives for its own case below.
    QString f = folder;
    while (f.size() > 1 && f.endsWith('/')) f.chop(1);
    QString n = name;
    while (n.startsWith('/')) n.remove(0, 1);
    if (f == "/") return "/" + n;
    return f + "/" + n;
}

QString ResolveCaseBlind(const QString& path) {
    if (path.isEmpty()) return path;
    const bool absolute = path.startsWith('/');
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    // Once a component matches nothing, the deeper ones cannot exist either, so no further folder
    // is listed for them.
    bool stillExists = true;
    for (const QString& part : parts) {
        QString candidate = current.isEmpty() ? part : JoinPath(current, part);
        if (stillExists && part != "." && part != ".." && !QFileInfo::exists(candidate)) {
            QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            bool found = false;
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    candidate = current.isEmpty() ? e : JoinPath(current, e);
                    found = true;
                    break;
                }
            }
            if (!found) stillExists = false;
        }
        current = candidate;
    }
    // The split dropped a closing '/', which is put back here.
    if (path.endsWith('/') && !current.endsWith('/')) current += '/';
    return current;
}

QString ProgramDir() { return QCoreApplication::applicationDirPath(); }

QStringList ListFilesWithSuffix(const QString& folder, const QString& suffix) {
    QStringList out;
    QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& e : entries)
        if (e.endsWith(suffix, Qt::CaseInsensitive)) out << e;
    return out;
}

bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    if (name.toUtf8().size() > 255) return false;
    for (QChar c : name) {
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    if (name.size() >= 2 && name[1] == ':' && name[0].isLetter()) return false;
    return true;
}

bool IsInside(const QString& base, const QString& path) {
    QString p = path;
    // Counting '\' as a separator makes "..\x" show as a climb.
    p.replace('\\', '/');
    if (p.startsWith('/')) {
        const QString cleanBase = QDir::cleanPath(base);
        const QString cleanPath = QDir::cleanPath(p);
        // The added '/' keeps "/data2" from passing as inside "/data".
        return cleanPath == cleanBase || cleanPath.startsWith(cleanBase == "/" ? cleanBase : cleanBase + "/");
    }
    // Depth below base: "a/../b" runs 1, 0, 1 and stays inside, "a/../../b" reaches -1 and is
    // refused.
    int depth = 0;
    for (const QString& part : p.split('/', Qt::SkipEmptyParts)) {
        if (part == ".") continue;
        if (part == "..") {
            if (--depth < 0) return false;
        } else {
            if (part.size() >= 2 && part[1] == ':' && part[0].isLetter()) return false;
            ++depth;
        }
    }
    return true;
}

namespace {
FileStamp StampOfStat(const struct stat& st) {
    FileStamp s;
    s.present = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}
} // namespace

FileStamp StampOf(const QString& path) {
    struct stat st;
    // stat follows links, so the stamp of a link is that of its target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return FileStamp();
    return StampOfStat(st);
}

FileStamp StampOfDescriptor(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return FileStamp();
    return StampOfStat(st);
}

} // namespace platform
