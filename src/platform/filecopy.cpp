/*
 * Copies a file block by block into its target, or replaces a file whole by way of a temporary
 * one. CopyFileData writes the target in place and throws at the first failure, while
 * ReplaceFileDurably answers false and leaves the old file alone.
 */
#include "platform/filecopy.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// 250000 gives 102400, 102400 and 45200; 204800 gives 102400, 102400 and 0.
std::vector<std::int64_t> CopyBlockSizes(std::int64_t size) {
    if (size < kCopyBlockSize) return {size < 0 ? 0 : size};
    std::vector<std::int64_t> blocks;
    std::int64_t done = 0;
    while (size - done >= kCopyBlockSize) {
        blocks.push_back(kCopyBlockSize);
        done += kCopyBlockSize;
    }
    blocks.push_back(size - done);
    return blocks;
}

void CopyFileData(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError("Cannot open file \"" + source.toStdString() + "\". " + in.errorString().toStdString());
    // The design's source handle shut out writers, so copying a file onto itself failed
    // when the target was created; emptying it here would lose the data instead.
    const QFileInfo sourceInfo(source), targetInfo(target);
    // Canonical paths see through symbolic links; they are empty for a missing file, hence the
    // test that the target exists.
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        throw FileError("Cannot create file \"" + target.toStdString() + "\". The file is in use.");
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError("Cannot create file \"" + target.toStdString() + "\". " + out.errorString().toStdString());
    // The size is taken once: a source that shrinks meanwhile ends in a read error.
    for (const std::int64_t size : CopyBlockSizes(in.size())) {
        if (size == 0) continue; // the empty last block moves nothing
        std::vector<char> block(static_cast<size_t>(size));
        if (in.read(block.data(), size) != size) throw FileError("Stream read error");
        if (out.write(block.data(), size) != size) throw FileError("Stream write error");
    }
    if (!out.flush()) throw FileError("Stream write error");
    out.close();
    // close() returns nothing, so its failure shows only here.
    if (out.error() != QFileDevice::NoError) throw FileError("Stream write error");
}

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool ReplaceFileDurably(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // The order matters: flush hands Qt's buffer to the system, and fsync can only sync what the
    // system already has. Both come before the rename, or a crash could leave the new name on
    // incomplete bytes.
    if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) return false;
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform
