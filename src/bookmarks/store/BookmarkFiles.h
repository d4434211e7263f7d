#pragma once
// File plumbing of the bookmark store (not for use outside src/bookmarks): checked POSIX
// file access, the case-blind lookup of folder files, and the two-file commit with its
// recovery described in BookmarkFolders.h.
#include "bookmarks/store/TBookmarkRecord.h"
#include "platform/folderlock.h"
#include "platform/paths.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bookmarks::files {

// Raises BookmarkFileError "<what>: <path>: <system text>".
[[noreturn]] void Fail(const char* what, const QString& path, int err);

// A file descriptor that is closed with the object; every operation is checked.
class File {
public:
    File() = default;
    File(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens path with open(2) flags; throws BookmarkFileError on failure.
    static File Open(const QString& path, int flags, mode_t mode = 0666);
    // As Open, but answers an invalid File and sets *error instead of throwing.
    static File TryOpen(const QString& path, int flags, int* error, mode_t mode = 0666);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const QString& Path() const { return path_; }

    int64_t Size() const;
    mode_t Mode() const;
    // Reads up to n bytes at offset; fewer only at the end of the file.
    size_t ReadAt(char* buffer, size_t n, int64_t offset) const;
    // Reads exactly n bytes at offset or throws.
    void ReadExactAt(char* buffer, size_t n, int64_t offset) const;
    void WriteAt(const char* data, size_t n, int64_t offset);
    void Truncate(int64_t size);
    void SyncData();
    // Closes and reports a failing close; a closed File is a no-op.
    void Close();

private:
    int fd_ = -1;
    QString path_;
};

// Sequential writer of a new file: small pieces go through a large buffer, ranges of
// another file are copied by the kernel (runs that follow each other in the source are
// joined into one copy), and the disk starts writing every few megabytes so that the
// final flush has little left to wait for.
class Appender {
public:
    explicit Appender(File& file, size_t bufferSize = 1 << 20);
    int64_t Position() const { return written_ + int64_t(used_) + pendingLength_; }
    void Append(const char* data, size_t n);
    // Appends the length bytes of from at offset; throws when they are not all there.
    void AppendRange(const File& from, int64_t offset, int64_t length);
    void Flush();

private:
    void FlushBuffer();
    void FlushPending();
    void Advance(int64_t n);

    File& file_;
    std::string buffer_;
    size_t used_ = 0;
    int64_t written_ = 0;
    int64_t kicked_ = 0; // bytes handed to the disk's writeback so far
    const File* pendingFrom_ = nullptr;
    int64_t pendingOffset_ = 0, pendingLength_ = 0;
};

// What can be read of the run at offset, size of a blob file of end bytes: -1 when none of
// it can (the run goes), else its byte count (a run past the end is cut to what is there).
int64_t ReadableRun(int64_t end, int32_t offset, int32_t size);

// The blob file's size, or 0 when it is not open (a folder without one).
inline int64_t BlobEnd(const File& blobs) { return blobs.IsOpen() ? blobs.Size() : 0; }

// Appends what can be read of from's run at offset, size to blobs and points offset and
// size at the copy; a run of which nothing can be read becomes -1, -1.
void MoveRun(Appender& blobs, const File& from, int32_t& offset, int32_t& size);

// Takes the writers' lock of the bookmarks directory dir into lock; a lock that cannot be
// had is a BookmarkFileError like any other failure of the folder's files.
void TakeLock(std::optional<platform::FolderLock>& lock, const QString& dir);
// lock.Advance(), its failure a BookmarkFileError.
void AdvanceLock(platform::FolderLock& lock);

// The entries of a folder, listed once for many look-ups by the folder-name rule. The
// caller keeps it true to the folder: it adds what it makes, and lists anew when another
// writer may have changed the folder (the writers' lock's generation moved).
class NameIndex {
public:
    explicit NameIndex(const QString& dir);
    // The first listed entry in name order equal to name when only A-Z fold; "" for none.
    QString Find(const QString& name) const;
    // An entry made since the listing.
    void Add(const QString& name);

private:
    QHash<QString, std::set<QString>> entries_;  // by the A-Z-folded name
};

// The file named name in dir, found with the folder-name rule (the exact name first,
// else the first entry in name order equal to it when only A-Z fold): its full path, or
// an empty string when there is none. With an index of dir, a name that does not exist
// exactly is looked up there instead of in a new listing of dir.
QString FindFileAZ(const QString& dir, const QString& name, const NameIndex* index = nullptr);

// True when two file or folder names are equal once A-Z are turned into a-z.
bool SameNameAZ(const QString& a, const QString& b);

// What tells one state of a file from another (platform::FileStamp).
using FileStamp = platform::FileStamp;
// The stamp of the file at path (not present when there is none) or of an open file.
FileStamp StampOf(const QString& path);
FileStamp StampOf(const File& file);

bool Exists(const QString& path);
void RemoveIfExists(const QString& path);
void RenameFile(const QString& from, const QString& to);
// Makes renames in dir durable; failures are ignored (not every file system can).
void SyncDir(const QString& dir);

// The files of one folder. stem is the folder's name as its files spell it on disk.
struct FolderPaths {
    QString dir, stem;
    QString dbb, mbb; // the folder (existing files when found case-blind)
    QString db2, mb2; // new files being written by a compaction or a copy
    QString dbn;      // the new record file once the new pair is complete: the commit
    QString dbt;      // a record file being rewritten by a placement or a removal
};

// The paths of folder name in dir (name must already be checked); index as FindFileAZ's.
FolderPaths ResolveFolder(const QString& dir, const QString& name, const NameIndex* index = nullptr);

// Finishes a committed replacement (name.dbn present) or discards an unfinished one, and
// removes a leftover rewrite of the record file. Cheap when nothing is pending. True when
// it changed the folder's files (a replacement was finished).
bool RecoverFolder(const FolderPaths& p);

// Puts the complete, synced db2 and mb2 in place of the folder's files.
void CommitFolder(const FolderPaths& p);

// A blob file opened for reading; an absent one is an invalid File (no runs can be read).
File OpenBlobForReading(const QString& path);
// A new work file at path (replacing one left there) with the given permissions.
File CreateWorkFile(const QString& path, mode_t mode);
// Removes the work files of a replacement that failed before its commit (after the commit
// they are the folder and the recovery finishes them).
void DiscardUncommitted(const FolderPaths& p);
// The whole records of a record file in file order.
std::vector<TBookmarkRecord> ReadAllRecords(const File& dbb);
// Writes a copy of the folder at pf as the new pair of pt and commits it (pt's folder is
// replaced or made); on failure pt stays as it was. The caller holds the folders' lock.
void CopyPair(const FolderPaths& pf, const FolderPaths& pt);

} // namespace bookmarks::files
