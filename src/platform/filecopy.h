#pragma once
// Copying a file's bytes in fixed blocks, replacing a file whole and durably, and telling a
// folder from anything else.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {

// The size of one copy block of CopyFileData.
inline constexpr std::int64_t kCopyBlockSize = 102400;

// The sizes of the blocks CopyFileData moves for a source of size bytes: full blocks
// while at least one full block is left, then the rest (possibly 0 bytes); a source
// smaller than one block goes as one block of its size.
std::vector<std::int64_t> CopyBlockSizes(std::int64_t size);

// Copies the bytes of source into target, which is created anew or emptied first.
// Throws FileError (platform/errors.h) when the source cannot be opened, the target cannot
// be created or a block cannot be read or written in full; target then holds the blocks
// copied before.
void CopyFileData(const QString& source, const QString& target);

// Replaces the file at path with bytes: written beside it, synced, renamed over it, and the
// rename synced with its folder, so that a crash at any moment leaves the old file or the new
// one whole. False, and the old file as it was, when a step fails.
bool ReplaceFileDurably(const QString& path, const QByteArray& bytes);

// True when path exists and is a directory (following links); false for a file or nothing.
bool IsDirectory(const QString& path);

} // namespace platform
