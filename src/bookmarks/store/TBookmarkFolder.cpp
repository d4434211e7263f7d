/*
 * Opens the two files of a bookmark folder and reads, places, rewrites and removes its records and
 * blob runs. Changes to an open folder go through Locked, which compares the files with what this
 * object last noted, runs the change, advances the lock's generation and notes the files again.
 * Reads use the open descriptors directly and take no lock. A TFolderWrite lends its lock through
 * heldLock_, so a whole series runs under one lock. To store a bookmark with notes or a picture,
 * StoreBlob comes first, since it fills in the offset and size that PutRecord or WriteRecord then
 * saves.
 */
#include "bookmarks/store/TBookmarkFolder.h"

#include "bookmarks/store/BookmarkFiles.h"
#include "bookmarks/store/BookmarkFolders.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <type_traits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bookmarks {

using files::Fail;
using files::File;

namespace {
// Records read per scan step: the scans never hold the whole file.
constexpr int kScanRecords = 256;

// The errors after which a file may still be readable, so OpenFolder tries again without asking
// for write access.
bool IsAccessError(int err) { return err == EACCES || err == EPERM || err == EROFS; }
} // namespace

// Everything that belongs to one opened pair. It exists only while a folder is open, so a null
// open_ is what "closed" means.
struct TBookmarkFolder::Open {
    QString name;
    files::FolderPaths paths;
    File dbb, mbb;
    bool readOnly = false;
    // The folder as this object last read or wrote it: the lock's generation and its files.
    uint64_t generation = 0;
    files::FileStamp dbbStamp, mbbStamp;

    // Must run after AdvanceLock: noted earlier, this object's own advance would look like another
    // writer's at its next write.
    void Note(const platform::FolderLock& lock) {
        generation = lock.Generation();
        dbbStamp = files::StampOf(dbb);
        // A blob file that could not be opened is noted as the path shows it.
        mbbStamp = mbb.IsOpen() ? files::StampOf(mbb) : files::StampOf(paths.mbb);
    }
};

TBookmarkFolder::TBookmarkFolder(QString bookmarksDir) : dir_(std::move(bookmarksDir)) {}

TBookmarkFolder::~TBookmarkFolder() = default;

bool TBookmarkFolder::IsOpen() const { return open_ != nullptr; }

QString TBookmarkFolder::Name() const { return open_ ? open_->name : QString(); }

bool TBookmarkFolder::IsReadOnly() const { return open_ && open_->readOnly; }

const TBookmarkFolder::Open& TBookmarkFolder::Files() const {
    if (!open_) throw FolderNotOpenError("File not open");
    return *open_;
}

TBookmarkFolder::Open& TBookmarkFolder::Files() {
    if (!open_) throw FolderNotOpenError("File not open");
    return *open_;
}

// The old folder is closed first and open_ is set last, so an exception anywhere between leaves
// the object closed, not half open.
void TBookmarkFolder::OpenFolder(const QString& name) {
    CloseFolder();
    CheckFolderName(name);
    std::optional<platform::FolderLock> own;
    if (!heldLock_) files::TakeLock(own, dir_);
    platform::FolderLock& lock = heldLock_ ? *heldLock_ : *own;
    auto o = std::make_unique<Open>();
    o->name = name;
    o->paths = files::ResolveFolder(dir_, name);
    const files::FolderPaths& p = o->paths;
    // Recovery comes before the files are opened, because a rename done later would leave the
    // descriptor on the replaced file.
    bool wrote = files::RecoverFolder(p);

    int err = 0;
    o->dbb = File::TryOpen(p.dbb, O_RDWR, &err);
    if (!o->dbb.IsOpen() && IsAccessError(err)) {
        o->dbb = File::Open(p.dbb, O_RDONLY);
        o->readOnly = true;
    } else if (!o->dbb.IsOpen() && err == ENOENT) {
        // A new folder: an old blob file of that name belongs to no record and goes.
        wrote = true;
        // The blob file is made before the record file. A process killed between the two leaves no
        // record file, so the next opening comes through here again and starts clean.
        o->mbb = File::Open(p.mbb, O_RDWR | O_CREAT | O_TRUNC);
        o->dbb = File::Open(p.dbb, O_RDWR | O_CREAT);
    } else if (!o->dbb.IsOpen()) {
        Fail("Cannot open file", p.dbb, err);
    }

    if (!o->mbb.IsOpen()) {
        o->mbb = File::TryOpen(p.mbb, o->readOnly ? O_RDONLY : O_RDWR, &err);
        if (!o->mbb.IsOpen() && err == ENOENT) {
            // The records stay; their runs read as empty until new ones are stored.
            o->mbb = File::TryOpen(p.mbb, O_RDWR | O_CREAT, &err);
            wrote = wrote || o->mbb.IsOpen();
        } else if (!o->mbb.IsOpen() && IsAccessError(err)) {
            o->mbb = File::TryOpen(p.mbb, O_RDONLY, &err);
        }
        if (!o->mbb.IsOpen() && err != ENOENT && !IsAccessError(err)) Fail("Cannot open file", p.mbb, err);
        // Still without a blob file (a read-only disk): ReadBlob gives nothing, StoreBlob throws.
    }
    // Recovery and creation count as writes: the advance makes other open folder objects look
    // again.
    if (wrote) files::AdvanceLock(lock);
    o->Note(lock);
    open_ = std::move(o);
}

// The generation belongs to the whole directory, so a write to another folder there also counts as
// a change. The stamps additionally catch files changed by something that did not advance the
// lock.
bool TBookmarkFolder::ChangedUnder(const platform::FolderLock& lock) const {
    if (!open_) return false;
    const Open& o = *open_;
    return lock.Generation() != o.generation || files::StampOf(o.paths.dbb) != o.dbbStamp ||
           files::StampOf(o.paths.mbb) != o.mbbStamp;
}

// The answer holds only for the moment of the look unless a TFolderWrite lives: another writer may
// come in once the lock is released, which is why Locked checks again.
bool TBookmarkFolder::Changed() const {
    if (!open_) return false;
    if (heldLock_) return ChangedUnder(*heldLock_);
    std::optional<platform::FolderLock> own;
    files::TakeLock(own, dir_);
    return ChangedUnder(*own);
}

// The write passed in must not call Locked itself, as that would take the lock a second time when
// no TFolderWrite holds it. PlaceRecord and AppendOrOverwrite are therefore separate from their
// locking callers.
template <typename Write>
auto TBookmarkFolder::Locked(Write&& write) {
    Open& f = Files();
    std::optional<platform::FolderLock> own;
    if (!heldLock_) files::TakeLock(own, dir_);
    platform::FolderLock& lock = heldLock_ ? *heldLock_ : *own;
    if (ChangedUnder(lock))
        throw FolderChangedError("The folder's files changed since they were read: " + f.paths.dbb.toStdString());
    try {
        if constexpr (std::is_void_v<decltype(write())>) {
            write();
            files::AdvanceLock(lock);
            f.Note(lock);
        } else {
            // The result is kept until the lock is advanced and the files noted, so the caller
            // gets an index only once the whole write is booked.
            auto result = write();
            files::AdvanceLock(lock);
            f.Note(lock);
            return result;
        }
    } catch (...) {
        // A write refused before it began (an index outside the file) leaves the files as
        // noted. Otherwise part of it may have landed: other writers must look again, and
        // so must this object, which stays noted with the files as they were.
        if (files::StampOf(f.paths.dbb) != f.dbbStamp || files::StampOf(f.paths.mbb) != f.mbbStamp) {
            try {
                files::AdvanceLock(lock);
            } catch (const BookmarkError&) {
                // The first error is the one to report.
            }
        }
        throw;
    }
}

// The folder object gets a pointer into lock_, which stays valid because this class cannot be
// copied. The folder object must outlive this one, as the destructor writes to it.
TFolderWrite::TFolderWrite(TBookmarkFolder& folder) : folder_(folder) {
    if (folder_.heldLock_) throw BookmarkError("A series of writes to this folder is already under way");
    files::TakeLock(lock_, folder_.dir_);
    folder_.heldLock_ = &*lock_;
}

// The pointer is cleared before the member lock_ is destroyed, so the folder object never refers
// to a released lock.
TFolderWrite::~TFolderWrite() { folder_.heldLock_ = nullptr; }

bool TFolderWrite::Changed() const { return folder_.ChangedUnder(*lock_); }

const QString& TFolderWrite::BookmarksDir() const { return folder_.dir_; }

uint64_t TFolderWrite::Generation() const { return lock_->Generation(); }

void TFolderWrite::Advance() { files::AdvanceLock(*lock_); }

// open_ is emptied before the files are closed, so the object already counts as closed if closing
// fails.
void TBookmarkFolder::CloseFolder() {
    std::unique_ptr<Open> o = std::move(open_);
    if (!o) return;
    o->dbb.Close();
    o->mbb.Close();
}

// The division leaves out an incomplete record at the end: 1100 bytes hold 2 records of 530, and
// the next append starts at byte 1060, over the 40 left.
int TBookmarkFolder::Count() const {
    const int64_t n = Files().dbb.Size() / kRecordSize;
    return int(std::min<int64_t>(n, INT_MAX));
}

TBookmarkRecord TBookmarkFolder::ReadRecord(int i) const {
    const Open& f = Files();
    if (i < 0 || i >= Count()) Fail("Read beyond end of file", f.paths.dbb, 0);
    TRecordBytes b;
    f.dbb.ReadExactAt(b.data(), kRecordSize, int64_t(i) * kRecordSize);
    return UnpackRecord(b.data());
}

// Does not keep the description order: a record whose description changed belongs in PutRecord.
void TBookmarkFolder::WriteRecord(int i, const TBookmarkRecord& record) {
    Locked([&] {
        Open& f = Files();
        if (i < 0 || i > Count()) Fail("Write beyond end of file", f.paths.dbb, 0);
        const TRecordBytes b = PackRecord(record);
        f.dbb.WriteAt(b.data(), kRecordSize, int64_t(i) * kRecordSize);
    });
}

int TBookmarkFolder::FindAddress(std::string_view address) const {
    // An address of 300 bytes is cut to 255 before the comparison, so it finds the record that was
    // stored cut the same way.
    const Open& f = Files();
    // The whole address, in the form a record holds it: a longer one would be stored cut.
    const std::string sought = CutText(address);
    const int n = Count();
    std::vector<char> chunk(size_t(kScanRecords) * kRecordSize);
    for (int first = 0; first < n; first += kScanRecords) {
        // The last step takes only what is left: 300 records are read as 256 and then 44.
        const int count = std::min(kScanRecords, n - first);
        f.dbb.ReadExactAt(chunk.data(), size_t(count) * kRecordSize, int64_t(first) * kRecordSize);
        for (int k = 0; k < count; ++k) {
            const char* r = chunk.data() + size_t(k) * kRecordSize;
            if (!IsDeletedAt(r) && AddressOf(r) == sought) return first + k;
        }
    }
    return -1;
}

// Answers the first record whose description sorts strictly after the given one, Deleted ones
// included, or -1. Inserting there puts a record behind its equals. The scan is linear, so it does
// not depend on the file being in perfect order.
int TBookmarkFolder::FirstGreater(std::string_view description) const {
    const Open& f = Files();
    const int n = Count();
    std::vector<char> chunk(size_t(kScanRecords) * kRecordSize);
    for (int first = 0; first < n; first += kScanRecords) {
        const int count = std::min(kScanRecords, n - first);
        f.dbb.ReadExactAt(chunk.data(), size_t(count) * kRecordSize, int64_t(first) * kRecordSize);
        for (int k = 0; k < count; ++k)
            if (CompareDescriptions(DescriptionOf(chunk.data() + size_t(k) * kRecordSize), description) > 0)
                return first + k;
    }
    return -1;
}

// Builds the new record file from the pieces in the order given; old records are copied as raw
// bytes without being unpacked, and a piece with From equal to To adds nothing.
void TBookmarkFolder::ReplaceRecordFile(const std::vector<Piece>& pieces, const TRecordBytes& placed) {
    Open& f = Files();
    // Renaming needs write permission on the directory, not on the file, so without this check a
    // read-only record file would be replaced.
    if (f.readOnly) Fail("Cannot write file", f.paths.dbb, EACCES);
    const mode_t mode = f.dbb.Mode();
    File t = File::Open(f.paths.dbt, O_RDWR | O_CREAT | O_TRUNC, mode);
    try {
        ::fchmod(t.Fd(), mode); // keep the record file's permissions whatever the umask
        files::Appender out(t);
        for (const Piece& piece : pieces) {
            if (piece.From < 0) {
                out.Append(placed.data(), kRecordSize);
                continue;
            }
            out.AppendRange(f.dbb, int64_t(piece.From) * kRecordSize, int64_t(piece.To - piece.From) * kRecordSize);
        }
        out.Flush();
        // The bytes must reach the disk before the rename, or a power cut could leave the record
        // file's name on incomplete contents.
        t.SyncData();
        files::RenameFile(f.paths.dbt, f.paths.dbb);
    } catch (...) {
        t = File();
        ::unlink(QFile::encodeName(f.paths.dbt).constData()); // the first error is the one to report
        throw;
    }
    // The new file now carries the record file's name; the old descriptor goes.
    f.dbb = std::move(t);
}

int TBookmarkFolder::PutRecord(const TBookmarkRecord& record, int i) {
    return Locked([&] { return PlaceRecord(record, i); });
}

// Finds the slot with FirstGreater and rewrites the file only when a record has to move or be
// inserted. With descriptions A, C, E, replacing record 0 by D finds E at 2, writes C, D, E and
// answers 1; replacing record 2 by B finds C at 1, writes A, B, C and answers 1.
int TBookmarkFolder::PlaceRecord(const TBookmarkRecord& record, int i) {
    Open& f = Files();
    if (i < 0) Fail("Write beyond end of file", f.paths.dbb, 0);
    const TRecordBytes bytes = PackRecord(record);
    const std::string_view description = DescriptionOf(bytes.data());
    const int n = Count();
    auto writeAt = [&](int at) {
        f.dbb.WriteAt(bytes.data(), kRecordSize, int64_t(at) * kRecordSize);
        return at;
    };

    if (i >= n) {
        const int p = FirstGreater(description);
        // A record written at the end only counts once all 530 bytes are there, so the
        // append needs no rewrite to be all-or-nothing.
        if (p < 0) return writeAt(n);
        ReplaceRecordFile({{0, p}, {-1, -1}, {p, n}}, bytes);
        return p;
    }

    TRecordBytes old;
    f.dbb.ReadExactAt(old.data(), kRecordSize, int64_t(i) * kRecordSize);
    // With the same description bytes the order cannot change, so the record is overwritten where
    // it stands.
    if (DescriptionOf(old.data()) == description) return writeAt(i);

    int b = FirstGreater(description);
    const bool found = b >= 0;
    // With nothing greater the target is the last slot; a record that is already last then falls
    // through to the plain overwrite.
    if (!found) b = n - 1;
    if (i < b) {
        if (found) {
            ReplaceRecordFile({{0, i}, {i + 1, b}, {-1, -1}, {b, n}}, bytes);
            // Taking out record i moves the later ones down by one, so the slot before old record
            // b is b - 1.
            return b - 1;
        }
        ReplaceRecordFile({{0, i}, {i + 1, n}, {-1, -1}}, bytes);
        return n - 1;
    }
    if (b < i) {
        ReplaceRecordFile({{0, b}, {-1, -1}, {b, i}, {i + 1, n}}, bytes);
        return b;
    }
    // Here i equals b: the record is itself the first greater one, as when C becomes B in A, C, E,
    // or it is last with nothing greater. Its slot stays right either way.
    return writeAt(i);
}

void TBookmarkFolder::RemoveRecord(int i) {
    Locked([&] {
        Open& f = Files();
        const int n = Count();
        if (i < 0 || i >= n) Fail("Read beyond end of file", f.paths.dbb, 0);
        if (i == n - 1) {
            // Cutting off the last record moves no other, so no new file is needed; an incomplete
            // record behind it goes as well.
            f.dbb.Truncate(int64_t(n - 1) * kRecordSize);
            return;
        }
        // No piece has From at -1, so the blank record passed here is never written.
        ReplaceRecordFile({{0, i}, {i + 1, n}}, TRecordBytes{});
    });
}

// Changes only the files and the caller's record in memory; the stored record keeps its old offset
// and size until the caller writes it.
void TBookmarkFolder::StoreBlob(TBlobKind kind, std::string_view bytes, TBookmarkRecord& record) {
    Locked([&] { AppendOrOverwrite(kind, bytes, record); });
}

void TBookmarkFolder::AppendOrOverwrite(TBlobKind kind, std::string_view bytes, TBookmarkRecord& record) {
    Open& f = Files();
    if (!f.mbb.IsOpen()) Fail("Cannot write file", f.paths.mbb, ENOENT);
    int32_t& offset = kind == TBlobKind::Notes ? record.NotesOffset : record.PictureOffset;
    int32_t& size = kind == TBlobKind::Notes ? record.NotesSize : record.PictureSize;
    const int64_t length = int64_t(bytes.size());
    const int64_t end = f.mbb.Size();
    // A run that does not lie inside the blob file (a folder made elsewhere) is never
    // written over: that could land anywhere.
    const bool inPlace = offset >= 0 && size >= 0 && length <= size && int64_t(offset) + size <= end;
    if (inPlace) {
        f.mbb.WriteAt(bytes.data(), bytes.size(), offset);
    } else {
        // The sum is taken in 64 bits and may reach at most 2147483647, so both the offset and the
        // size fit the record's int32 fields.
        if (end + length > INT32_MAX) Fail("Blob file would outgrow its 32-bit offsets", f.paths.mbb, EFBIG);
        f.mbb.WriteAt(bytes.data(), bytes.size(), end);
        offset = int32_t(end);
    }
    // Set only after the bytes are written, so a failed write leaves the caller's record as it
    // was.
    size = int32_t(length);
}

std::string TBookmarkFolder::ReadBlob(int32_t offset, int32_t size) const {
    const Open& f = Files();
    if (offset < 0) Fail("Seek error", f.paths.mbb, EINVAL);
    if (size <= 0 || !f.mbb.IsOpen()) return std::string();
    const int64_t end = f.mbb.Size();
    if (offset >= end) return std::string();
    // A run reaching past the end is shortened: offset 900 and size 300 in a file of 1000 bytes
    // give 100. This also keeps a wrong size in a record from reserving more memory than the file
    // has bytes.
    std::string out(size_t(std::min<int64_t>(size, end - offset)), '\0');
    // Reading takes no lock, so the file may have become shorter since its size was asked; the
    // text is cut to what was really read.
    out.resize(f.mbb.ReadAt(out.data(), out.size(), offset));
    return out;
}

} // namespace bookmarks
