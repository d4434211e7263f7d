/*
 * Does the low-level file work of the bookmark store: POSIX calls whose failures are mostly turned
 * into BookmarkFileError, a buffered sequential writer, name look-up that folds only A-Z, and the
 * replacement of a folder's record and blob files as a pair. A folder's paths come from
 * ResolveFolder; RecoverFolder then finishes or discards what an earlier replacement left. A new
 * pair is written to db2 and mb2, and CommitFolder renames it into place. The rename order there
 * and the checks in RecoverFolder depend on each other and must change together.
 */
#include "bookmarks/store/BookmarkFiles.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bookmarks::files {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// ENOTDIR counts as not found because a path that runs through a plain file cannot name anything.
// An exceeded quota or file size limit reads as a full disk.
const char* Kind(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return "File not found";
    case EACCES:
    case EPERM:
    case EROFS: return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    default: return "I/O error";
    }
}

} // namespace

// An err of 0 means the system reported nothing, as when a file is simply too short; the message
// then ends after the path.
void Fail(const char* what, const QString& path, int err) {
    std::string message = std::string(what) + ": " + path.toStdString();
    if (err != 0) message += std::string(" (") + Kind(err) + ", " + platform::ErrnoText(err) + ")";
    throw BookmarkFileError(message);
}

// The source is left at -1, so its destructor does not close the descriptor that now belongs here.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the descriptor the object is about to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File File::TryOpen(const QString& path, int flags, int* error, mode_t mode) {
    const QByteArray native = Native(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    *error = fd < 0 ? errno : 0;
    if (fd < 0) return File();
    // A folder file that is a directory cannot be read as records.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *error = EISDIR;
        return File();
    }
    return File(fd, path);
}

File File::Open(const QString& path, int flags, mode_t mode) {
    int err = 0;
    File f = TryOpen(path, flags, &err, mode);
    if (!f.IsOpen()) Fail("Cannot open file", path, err);
    return f;
}

int64_t File::Size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("Cannot read file size", path_, errno);
    return int64_t(st.st_size);
}

// The mask drops the file type bits and leaves permissions that can be given to open: 0100644
// becomes 0644.
mode_t File::Mode() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("Cannot read file mode", path_, errno);
    return st.st_mode & 07777;
}

// pread may return less than asked before the end of the file, so the loop goes on until n bytes
// are there or a read gives 0. It leaves the descriptor's own position alone.
size_t File::ReadAt(char* buffer, size_t n, int64_t offset) const {
    if (offset < 0) Fail("Seek error", path_, EINVAL);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, buffer + done, n - done, off_t(offset + int64_t(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("Read error", path_, errno);
        }
        if (r == 0) break;
        done += size_t(r);
    }
    return done;
}

void File::ReadExactAt(char* buffer, size_t n, int64_t offset) const {
    if (ReadAt(buffer, n, offset) != n) Fail("Read beyond end of file", path_, 0);
}

void File::WriteAt(const char* data, size_t n, int64_t offset) {
    if (offset < 0) Fail("Seek error", path_, EINVAL);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd_, data + done, n - done, off_t(offset + int64_t(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("Write error", path_, errno);
        }
        // A write that makes no progress would repeat forever; it is reported as a full disk
        // instead.
        if (r == 0) Fail("Write error", path_, ENOSPC);
        done += size_t(r);
    }
}

void File::Truncate(int64_t size) {
    int r;
    do {
        r = ::ftruncate(fd_, off_t(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) Fail("Cannot truncate file", path_, errno);
}

void File::SyncData() {
    // EINVAL and EROFS mean the descriptor cannot be synced at all, which is not treated as a
    // failed write.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail("Cannot flush file", path_, errno);
}

void File::Close() {
    if (fd_ < 0) return;
    // The member is cleared before closing, so the destructor does not close the same number again
    // when Fail throws; by then it could belong to another file.
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR: never retry.
    if (::close(fd) != 0 && errno != EINTR) Fail("Cannot close file", path_, errno);
}

// Keeps a reference to file, which must outlive the appender. Destruction writes nothing out:
// without a final Flush, buffered bytes and a pending range are lost.
Appender::Appender(File& file, size_t bufferSize) : file_(file), buffer_(bufferSize, '\0') {}

void Appender::Append(const char* data, size_t n) {
    // A pending range comes earlier in the output than this data, so it has to be written first.
    FlushPending();
    if (n >= buffer_.size()) {
        FlushBuffer();
        file_.WriteAt(data, n, written_);
        Advance(int64_t(n));
        return;
    }
    // With the default buffer of 1048576 bytes, 1000000 used and 100000 more to add, the buffer is
    // written out first and the new piece starts at its beginning.
    if (used_ + n > buffer_.size()) FlushBuffer();
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
}

// Only notes the range; the copy happens in FlushPending, so from must stay open and in place
// until then. A pending range at 100 of length 50 followed by one at 150 of length 30 becomes a
// single copy of 80 bytes from 100.
void Appender::AppendRange(const File& from, int64_t offset, int64_t length) {
    if (length <= 0) return;
    if (pendingLength_ > 0 && pendingFrom_ == &from && pendingOffset_ + pendingLength_ == offset) {
        pendingLength_ += length;
        return;
    }
    FlushPending();
    // Buffered bytes precede the range in the output. Emptying the buffer here also lets
    // FlushPending use it as copy space.
    FlushBuffer();
    pendingFrom_ = &from;
    pendingOffset_ = offset;
    pendingLength_ = length;
}

// With end 1000, a run at 900 of size 200 gives 100, one at 900 of size 0 gives 0, and one at 1000
// gives -1. Comparing size with end - offset avoids a 32-bit sum that could overflow.
int64_t ReadableRun(int64_t end, int32_t offset, int32_t size) {
    if (offset < 0 || offset >= end) return -1;
    return size <= 0 ? 0 : std::min<int64_t>(size, end - offset);
}

void MoveRun(Appender& blobs, const File& from, int32_t& offset, int32_t& size) {
    const int64_t length = ReadableRun(BlobEnd(from), offset, size);
    if (length < 0) {
        offset = size = -1;
        return;
    }
    const int64_t at = offset;
    // Position is read before AppendRange, which moves it on by length; it already counts buffered
    // and pending bytes. The old offset was saved in at because this line overwrites it.
    offset = int32_t(blobs.Position());
    size = int32_t(length);
    blobs.AppendRange(from, at, length);
}

void Appender::Flush() {
    FlushPending();
    FlushBuffer();
}

void Appender::FlushBuffer() {
    if (used_ == 0) return;
    file_.WriteAt(buffer_.data(), used_, written_);
    Advance(int64_t(used_));
    used_ = 0;
}

// Writes the noted range at written_, which moves on only once the whole range is copied; until
// then done marks the progress. A source that ends early throws.
void Appender::FlushPending() {
    if (pendingLength_ == 0) return;
    const File& from = *pendingFrom_;
    int64_t done = 0;
    bool kernelCopy = true;
    while (done < pendingLength_) {
        if (kernelCopy) {
            // The kernel advances these local copies, not the descriptors' positions; they are
            // worked out again from done on each pass, so a partial copy resumes correctly.
            loff_t in = pendingOffset_ + done, out = written_ + done;
            const ssize_t r = ::copy_file_range(from.Fd(), &in, file_.Fd(), &out, size_t(pendingLength_ - done), 0);
            if (r > 0) {
                done += r;
                continue;
            }
            if (r == 0) Fail("Read beyond end of file", from.Path(), 0);
            if (errno == EINTR) continue;
            // File systems or kernels that cannot copy between these files: copy by hand.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) Fail("Write error", file_.Path(), errno);
            // The rest of this range is copied through the buffer from where the kernel stopped;
            // the next range tries the kernel again.
            kernelCopy = false;
        }
        const size_t want = size_t(std::min<int64_t>(int64_t(buffer_.size()), pendingLength_ - done));
        if (from.ReadAt(buffer_.data(), want, pendingOffset_ + done) != want) Fail("Read beyond end of file", from.Path(), 0);
        file_.WriteAt(buffer_.data(), want, written_ + done);
        done += int64_t(want);
    }
    pendingLength_ = 0;
    pendingFrom_ = nullptr;
    Advance(done);
}

// Nothing is started until 8388608 bytes have gathered since kicked_. This only begins writeback
// and its result is ignored, so SyncData is still needed for durability.
void Appender::Advance(int64_t n) {
    written_ += n;
    // Start writing out what is complete; the flush before the commit then waits less.
    constexpr int64_t kKickEvery = 8 << 20;
    if (written_ - kicked_ >= kKickEvery) {
        ::sync_file_range(file_.Fd(), kicked_, written_ - kicked_, SYNC_FILE_RANGE_WRITE);
        kicked_ = written_;
    }
}

void TakeLock(std::optional<platform::FolderLock>& lock, const QString& dir) {
    try {
        // emplace destroys a lock already held before taking the new one, so lock is empty after a
        // failure.
        lock.emplace(dir);
    } catch (const platform::FolderLockError& e) {
        throw BookmarkFileError(e.what());
    }
}

void AdvanceLock(platform::FolderLock& lock) {
    try {
        lock.Advance();
    } catch (const platform::FolderLockError& e) {
        throw BookmarkFileError(e.what());
    }
}

// Letters outside A-Z must match exactly: "NEWS" equals "news", but "É" differs from "é". Folding
// keeps the length, so unequal lengths settle it at once.
bool SameNameAZ(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x >= 'A' && x <= 'Z') x = char16_t(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char16_t(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

FileStamp StampOf(const QString& path) { return platform::StampOf(path); }

FileStamp StampOf(const File& file) { return file.IsOpen() ? platform::StampOfDescriptor(file.Fd()) : FileStamp(); }

bool Exists(const QString& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link exists. A failure of any kind, not
    // just a missing file, answers false.
    return ::lstat(Native(path).constData(), &st) == 0;
}

namespace {

// Must fold exactly as SameNameAZ does, or look-ups with an index and without one would disagree.
QString FoldAZ(const QString& name) {
    QString folded = name;
    for (QChar& c : folded)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

} // namespace

NameIndex::NameIndex(const QString& dir) {
    for (const QString& e : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        Add(e);
}

QString NameIndex::Find(const QString& name) const {
    const auto it = entries_.find(FoldAZ(name));
    // The set is ordered, so of "News" and "news" the first is returned: capitals sort before
    // small letters.
    return it == entries_.end() || it->empty() ? QString() : *it->begin();
}

void NameIndex::Add(const QString& name) { entries_[FoldAZ(name)].insert(name); }

QString FindFileAZ(const QString& dir, const QString& name, const NameIndex* index) {
    const QString exact = platform::JoinPath(dir, name);
    // The disk is asked before the index, so an exact name made since the listing is still found.
    // A name taken from the index is not checked again.
    if (Exists(exact)) return exact;
    if (index) {
        const QString found = index->Find(name);
        return found.isEmpty() ? QString() : platform::JoinPath(dir, found);
    }
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries)
        if (SameNameAZ(e, name)) return platform::JoinPath(dir, e);
    return QString();
}

void RemoveIfExists(const QString& path) {
    if (::unlink(Native(path).constData()) != 0 && errno != ENOENT) Fail("Cannot delete file", path, errno);
}

void RenameFile(const QString& from, const QString& to) {
    if (::rename(Native(from).constData(), Native(to).constData()) != 0) Fail("Cannot rename file", from, errno);
}

void SyncDir(const QString& dir) {
    const int fd = ::open(Native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

FolderPaths ResolveFolder(const QString& dir, const QString& name, const NameIndex* index) {
    FolderPaths p;
    p.dir = dir;
    QString found = FindFileAZ(dir, name + ".dbb", index);
    // A new folder interrupted during its commit may have only its dbn; finding it keeps the
    // spelling and lets RecoverFolder finish the job.
    if (found.isEmpty()) found = FindFileAZ(dir, name + ".dbn", index);
    // Drops the four characters of the extension: asking for "news" when "News.dbb" exists gives
    // the stem "News".
    p.stem = found.isEmpty() ? name : QFileInfo(found).fileName().chopped(4);
    auto existingOr = [&](const QString& fileName) {
        const QString f = FindFileAZ(dir, fileName, index);
        return f.isEmpty() ? platform::JoinPath(dir, fileName) : f;
    };
    p.dbb = existingOr(p.stem + ".dbb");
    p.mbb = existingOr(p.stem + ".mbb");
    p.db2 = platform::JoinPath(dir, p.stem + ".db2");
    p.mb2 = platform::JoinPath(dir, p.stem + ".mb2");
    p.dbn = platform::JoinPath(dir, p.stem + ".dbn");
    p.dbt = platform::JoinPath(dir, p.stem + ".dbt");
    return p;
}

// Call this only when no other writer is filling db2 and mb2, since without a dbn they are removed
// as leftovers.
bool RecoverFolder(const FolderPaths& p) {
    bool finished = false;
    if (Exists(p.dbn)) {
        // The new pair was complete when dbn appeared: finish putting it in place.
        if (Exists(p.mb2)) RenameFile(p.mb2, p.mbb);
        // dbn goes last because its presence marks the work as unfinished. Were it renamed before
        // mb2, an interruption could leave new records beside old blobs with nothing to show it.
        RenameFile(p.dbn, p.dbb);
        SyncDir(p.dir);
        finished = true;
    } else {
        // Unfinished work files; they are recreated empty by the next writer anyway, so a
        // folder on a read-only disk still opens when they cannot be removed.
        ::unlink(Native(p.db2).constData());
        ::unlink(Native(p.mb2).constData());
    }
    ::unlink(Native(p.dbt).constData());
    return finished;
}

// The first rename is the commit: before it RecoverFolder discards the new pair, after it
// RecoverFolder completes it. If the second rename was also done, mb2 is gone, and recovery has
// only dbn left to move.
void CommitFolder(const FolderPaths& p) {
    RenameFile(p.db2, p.dbn);
    RenameFile(p.mb2, p.mbb);
    RenameFile(p.dbn, p.dbb);
    SyncDir(p.dir);
}

} // namespace bookmarks::files
