/*
 * Manages bookmark folders as pairs of files in one directory: a record file, and a blob file of
 * notes and pictures that the records point into by offset. Operations that change a pair check
 * the names, run under the directory's lock and advance its count, so that other writers read the
 * folders again. Compaction and copying write a new pair into work files, sync it and commit it by
 * renames, or discard the work files on failure. Listing finishes interrupted replacements first,
 * and the stored change counter decides whether it also compacts.
 */
#include "bookmarks/store/BookmarkFolders.h"

#include "bookmarks/store/BookmarkFiles.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/debug.h"
#include "platform/paths.h"
#include "settings/ProgramSettings.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bookmarks {

using files::Fail;
using files::File;

namespace files {

// An absent blob file is normal for a folder without notes or pictures, so it gives a File that is
// not open, which callers test with IsOpen(). Any other error is raised.
File OpenBlobForReading(const QString& path) {
    int err = 0;
    File f = File::TryOpen(path, O_RDONLY, &err);
    if (!f.IsOpen() && err != ENOENT) Fail("Cannot open file", path, err);
    return f;
}

// O_TRUNC empties a work file left by an earlier crash, so none of its old bytes can end up in the
// new pair.
File CreateWorkFile(const QString& path, mode_t mode) {
    File f = File::Open(path, O_RDWR | O_CREAT | O_TRUNC, mode);
    ::fchmod(f.Fd(), mode); // the new files keep the old ones' permissions whatever the umask
    return f;
}

// Once the .dbn exists the new pair is the folder, and the .mb2 may still hold its only blobs, so
// nothing may be removed then. Before that the work files are worthless, and it does not matter if
// they are already gone.
void DiscardUncommitted(const FolderPaths& p) {
    if (Exists(p.dbn)) return;
    ::unlink(QFile::encodeName(p.db2).constData());
    ::unlink(QFile::encodeName(p.mb2).constData());
}

// Reads in blocks of 256 records: 600 records take reads of 256, 256 and 88. The division drops an
// incomplete record at the end of the file.
std::vector<TBookmarkRecord> ReadAllRecords(const File& dbb) {
    const int64_t n = dbb.Size() / kRecordSize;
    std::vector<TBookmarkRecord> out;
    out.reserve(size_t(n));
    constexpr int64_t kChunk = 256;
    std::vector<char> chunk(size_t(kChunk) * kRecordSize);
    for (int64_t first = 0; first < n; first += kChunk) {
        const int64_t count = std::min(kChunk, n - first);
        dbb.ReadExactAt(chunk.data(), size_t(count) * kRecordSize, first * kRecordSize);
        for (int64_t k = 0; k < count; ++k) out.push_back(UnpackRecord(chunk.data() + k * kRecordSize));
    }
    return out;
}

} // namespace files

using files::CreateWorkFile;
using files::DiscardUncommitted;
using files::OpenBlobForReading;
using files::ReadAllRecords;

namespace {

// Not a decimal number, so ParseChangeCounter rejects it and an absent counter takes the same path
// as an unreadable one.
constexpr char kMissing[] = "REG_ERROR";
// Low enough that one more step of n * 10 + 9 from here, about 10^16, still fits a long long.
constexpr long long kCounterCeiling = 1000000000000000LL;

// Compares device and inode, not spelling, so two spellings that reach one file count as the same.
// False when either file is absent.
bool SameFile(const QString& a, const QString& b) {
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The writers' lock of dir, held for one folder-level operation; Done() records that the
// operation changed files.
class DirLock {
public:
    explicit DirLock(const QString& dir) { files::TakeLock(lock_, dir); }
    void Done() { files::AdvanceLock(*lock_); }

private:
    std::optional<platform::FolderLock> lock_;
};

// Runs operation under the folders' lock and advances the lock's count afterwards, also
// when it fails part-way (other writers then read the folders again).
template <class Operation>
void UnderLock(const QString& dir, Operation&& operation) {
    DirLock lock(dir);
    try {
        operation();
    } catch (...) {
        lock.Done();
        throw;
    }
    lock.Done();
}

void RecoverPending(const QString& dir) {
    // Looks before locking, so the usual listing with nothing pending never waits for another
    // writer.
    const QStringList pending = platform::ListFilesWithSuffix(dir, ".dbn");
    if (pending.isEmpty()) return;
    try {
        DirLock lock(dir);
        bool finished = false;
        for (const QString& file : pending) {
            const QString name = file.chopped(4);
            if (!IsValidFolderName(name)) continue;
            try {
                // The call stands left of the || so that it also runs for the folders after the
                // first one finished.
                finished = files::RecoverFolder(files::ResolveFolder(dir, name)) || finished;
            } catch (const BookmarkError& e) {
                // The folder stays as it is; opening it tries again and reports the error then.
                platform::DropError("ListFolders: finishing an interrupted replacement", &e);
            }
        }
        if (finished) lock.Done();
    } catch (const BookmarkError& e) {
        // Without the lock the folders wait for their next opening.
        platform::DropError("ListFolders: finishing an interrupted replacement", &e);
    }
}

// RenameFolder under the lock.
void MoveFolder(const QString& bookmarksDir, const QString& from, const QString& to) {
    const files::FolderPaths pf = files::ResolveFolder(bookmarksDir, from);
    files::RecoverFolder(pf);
    if (!files::Exists(pf.dbb)) Fail("File not found", pf.dbb, ENOENT);
    const files::FolderPaths pt = files::ResolveFolder(bookmarksDir, to);
    // A change of case, such as "Sms" to "sms", can find the source's own file under the new name;
    // SameFile lets that through as a rename.
    if (files::Exists(pt.dbb) && !SameFile(pt.dbb, pf.dbb))
        throw BookmarkError("A folder of that name exists: " + to.toStdString());
    files::RecoverFolder(pt);

    // Built from the name exactly as given, not taken from pt, so that a change of case alone
    // reaches the disk.
    const QString newDbb = platform::JoinPath(bookmarksDir, to + ".dbb");
    const QString newMbb = platform::JoinPath(bookmarksDir, to + ".mbb");
    if (newDbb == pf.dbb && newMbb == pf.mbb) return;
    const bool hasBlob = files::Exists(pf.mbb);
    bool linked = false;
    // Where both spellings lead to one file, removing the new name would delete the folder's own
    // blobs, so this step is skipped and the plain rename below does the work.
    if (hasBlob && !SameFile(newMbb, pf.mbb)) {
        // A blob file without record file under the new name belongs to no folder.
        files::RemoveIfExists(newMbb);
        // The blob file gets its second name first and the record file's rename is the
        // moment the folder changes name: a crash leaves one complete folder or the other.
        linked = ::link(QFile::encodeName(pf.mbb).constData(), QFile::encodeName(newMbb).constData()) == 0;
    }
    files::RenameFile(pf.dbb, newDbb);
    if (linked) {
        files::RemoveIfExists(pf.mbb);
    } else if (hasBlob && pf.mbb != newMbb) {
        files::RenameFile(pf.mbb, newMbb); // a file system without hard links
    }
    // Makes the new directory entries durable, not just the file contents.
    files::SyncDir(bookmarksDir);
}

} // namespace

bool IsValidFolderName(const QString& name) {
    if (!platform::IsPlainName(name)) return false;
    if (!QStringView(name).isValidUtf16()) return false;
    // The limit counts UTF-8 bytes, not characters: ".dbb" leaves 251 for the name, and "ñ" takes
    // two of them.
    return (name + ".dbb").toUtf8().size() <= 255;
}

void CheckFolderName(const QString& name) {
    if (!IsValidFolderName(name)) throw FolderNameError("Invalid folder name: " + name.toStdString());
}

bool SameFolderName(const QString& a, const QString& b) { return files::SameNameAZ(a, b); }

bool IsProtectedFolder(const QString& name) {
    return SameFolderName(name, kSearchEnginesFolder) || SameFolderName(name, kSmsFolder);
}

bool FolderExists(const QString& bookmarksDir, const QString& name) {
    if (!IsValidFolderName(name)) return false;
    const QString dbb = files::FindFileAZ(bookmarksDir, name + ".dbb");
    return !dbb.isEmpty() && QFileInfo(dbb).isFile();
}

std::vector<TFolderEntry> ListFolderEntries(const QString& bookmarksDir, const QDateTime& now) {
    // A new folder whose commit stopped at its .dbn has no .dbb yet and would be missing from the
    // listing.
    RecoverPending(bookmarksDir);
    std::vector<TFolderEntry> out;
    for (const QString& file : platform::ListFilesWithSuffix(bookmarksDir, ".dbb")) {
        const QString name = file.chopped(4);
        if (!IsValidFolderName(name)) continue;
        const QDateTime written = QFileInfo(platform::JoinPath(bookmarksDir, file)).lastModified();
        // A write time later than now gives a negative span and so counts as recent.
        out.push_back({name, written.isValid() && written.msecsTo(now) <= kRecentMsecs});
    }
    return out;
}

std::vector<TFolderEntry> ListFolders(const QString& bookmarksDir, const QString& prefsPath, const QDateTime& now) {
    const std::optional<long long> counter = ParseChangeCounter(ReadChangeCounter(prefsPath));
    // A count of 20 does not compact yet, 21 does. A negative count is valid and is left to climb.
    bool compact = counter && *counter > kCompactAbove;
    if (!counter || compact) {
        try {
            WriteChangeCounter(prefsPath, "0");
        } catch (const platform::KorrixError& e) {
            // Without the reset every listing would compact again: wait for a writable file.
            platform::DropError("ListFolders: resetting the change counter", &e);
            compact = false;
        }
    }
    // The marks are taken before compaction, which writes new record files and would make every
    // compacted folder look recently changed.
    std::vector<TFolderEntry> entries = ListFolderEntries(bookmarksDir, now);
    if (compact) {
        for (const TFolderEntry& e : entries) {
            try {
                CompactFolder(bookmarksDir, e.Name);
            } catch (const BookmarkError& error) {
                // The folder keeps its old files; the next pass tries again.
                platform::DropError("ListFolders: compacting a folder", &error);
            }
        }
    }
    return entries;
}

void CompactFolder(const QString& bookmarksDir, const QString& name) {
    CheckFolderName(name);
    DirLock lock(bookmarksDir);
    const files::FolderPaths p = files::ResolveFolder(bookmarksDir, name);
    // Recovery has already changed files, so the count advances here even if the compaction fails
    // later.
    if (files::RecoverFolder(p)) lock.Done();
    // The commit works by renames, which need write permission on the directory and not on the
    // file. They would replace a read-only record file, hence the explicit check that follows.
    File dbb = File::Open(p.dbb, O_RDONLY);
    // A folder its owner made read-only stays as it is, as it does for the other writes.
    if (::access(QFile::encodeName(p.dbb).constData(), W_OK) != 0) Fail("Cannot write file", p.dbb, errno);
    const File mbb = OpenBlobForReading(p.mbb);
    const int64_t blobEnd = files::BlobEnd(mbb);

    std::vector<TBookmarkRecord> live = ReadAllRecords(dbb);
    std::erase_if(live, [](const TBookmarkRecord& r) { return r.IsDeleted(); });

    const auto readable = [&](int32_t offset, int32_t size) { return files::ReadableRun(blobEnd, offset, size); };
    // Sums in 64 bits the bytes that can really be copied. With a blob file of 1000 bytes, a run
    // at 900 of size 300 adds 100, and a run with nothing readable adds 0.
    int64_t total = 0;
    for (const TBookmarkRecord& r : live) {
        if (r.HasNotes()) total += std::max<int64_t>(0, readable(r.NotesOffset, r.NotesSize));
        if (r.HasPicture()) total += std::max<int64_t>(0, readable(r.PictureOffset, r.PictureSize));
    }
    // Records sharing runs get a copy each; a folder whose copies would not fit 32-bit
    // offsets is left as it is rather than filling the disk.
    if (total > INT32_MAX) Fail("Blob file would outgrow its 32-bit offsets", p.mbb, EFBIG);

    try {
        File db2 = CreateWorkFile(p.db2, dbb.Mode());
        // Without an old blob file the new one takes the record file's permissions.
        File mb2 = CreateWorkFile(p.mb2, mbb.IsOpen() ? mbb.Mode() : dbb.Mode());
        files::Appender blobs(mb2);
        // MoveRun copies a run and updates the record's offset and size in place, so this must
        // come before the records are packed. Running it before the sort keeps the blobs in the
        // old record order.
        for (TBookmarkRecord& r : live) {
            if (r.HasNotes()) files::MoveRun(blobs, mbb, r.NotesOffset, r.NotesSize);
            if (r.HasPicture()) files::MoveRun(blobs, mbb, r.PictureOffset, r.PictureSize);
        }
        blobs.Flush();

        // Stable, so bookmarks with equal descriptions keep their order from one compaction to the
        // next.
        std::stable_sort(live.begin(), live.end(), [](const TBookmarkRecord& a, const TBookmarkRecord& b) {
            return CompareDescriptions(a.Description, b.Description) < 0;
        });
        files::Appender records(db2);
        for (const TBookmarkRecord& r : live) records.Append(PackRecord(r).data(), kRecordSize);
        records.Flush();

        // Both files must be on disk before the commit: after its first rename the new pair counts
        // as the folder, and a crash must not find it half written.
        mb2.SyncData();
        db2.SyncData();
        mb2.Close();
        db2.Close();
        dbb.Close();
        files::CommitFolder(p);
        lock.Done();
    } catch (...) {
        DiscardUncommitted(p);
        throw;
    }
}

// The record file goes before the blob file, so an interruption leaves at most blobs that belong
// to no folder, not records whose blobs are gone.
void DeleteFolder(const QString& bookmarksDir, const QString& name) {
    CheckFolderName(name);
    UnderLock(bookmarksDir, [&] {
        const files::FolderPaths p = files::ResolveFolder(bookmarksDir, name);
        // The pending new record file first, so a crash here cannot bring the folder back.
        for (const QString& f : {p.dbn, p.dbb, p.mbb, p.db2, p.mb2, p.dbt}) files::RemoveIfExists(f);
    });
}

void RenameFolder(const QString& bookmarksDir, const QString& from, const QString& to) {
    // Checked before the lock is taken, so a bad name neither waits for it nor advances its count.
    CheckFolderName(from);
    CheckFolderName(to);
    UnderLock(bookmarksDir, [&] { MoveFolder(bookmarksDir, from, to); });
}

namespace files {

void CopyPair(const files::FolderPaths& pf, const files::FolderPaths& pt) {
    // A replacement still pending on the target needs its .mb2, which CreateWorkFile would empty.
    // Its .dbn would also keep DiscardUncommitted from clearing up after a failed copy.
    files::RecoverFolder(pt);
    const File dbb = File::Open(pf.dbb, O_RDONLY);
    const File mbb = OpenBlobForReading(pf.mbb);
    try {
        File db2 = CreateWorkFile(pt.db2, dbb.Mode());
        File mb2 = CreateWorkFile(pt.mb2, mbb.IsOpen() ? mbb.Mode() : dbb.Mode());
        files::Appender records(db2);
        // Records are copied as raw bytes, deleted ones included. Their offsets stay right because
        // the blob file is copied whole as well.
        records.AppendRange(dbb, 0, dbb.Size());
        records.Flush();
        // With no source blobs the work file stays empty but is still committed, so the target's
        // old blobs do not remain beside records that never pointed to them.
        if (mbb.IsOpen()) {
            files::Appender blobs(mb2);
            blobs.AppendRange(mbb, 0, mbb.Size());
            blobs.Flush();
        }
        mb2.SyncData();
        db2.SyncData();
        mb2.Close();
        db2.Close();
        files::CommitFolder(pt);
    } catch (...) {
        DiscardUncommitted(pt);
        throw;
    }
}

} // namespace files

using files::CopyPair;

void CopyFolder(const QString& bookmarksDir, const QString& from, const QString& to) {
    CheckFolderName(from);
    CheckFolderName(to);
    UnderLock(bookmarksDir, [&] {
        const files::FolderPaths pf = files::ResolveFolder(bookmarksDir, from);
        files::RecoverFolder(pf);
        const files::FolderPaths pt = files::ResolveFolder(bookmarksDir, to);
        // The name test catches spellings that differ only in A-Z case even when no file exists;
        // SameFile catches different names that lead to one file.
        if (SameFolderName(from, to) || SameFile(pf.dbb, pt.dbb))
            throw BookmarkError("Cannot copy a folder onto itself: " + from.toStdString());
        CopyPair(pf, pt);
    });
}

namespace {

// InstallFolder's work; the caller holds the folders' lock.
void PutInPlace(const QString& bookmarksDir, const QString& name, const QString& sourceDir,
                const QString& sourceName, const files::NameIndex* listed = nullptr) {
    const files::FolderPaths pf = files::ResolveFolder(sourceDir, sourceName);
    files::RecoverFolder(pf);
    // The listing describes bookmarksDir, so it serves the target's look-up only and not the
    // source's.
    const files::FolderPaths pt = files::ResolveFolder(bookmarksDir, name, listed);
    if (SameFile(pf.dbb, pt.dbb)) throw BookmarkError("Cannot copy a folder onto itself: " + name.toStdString());
    CopyPair(pf, pt);
}

} // namespace

void InstallFolder(const QString& bookmarksDir, const QString& name, const QString& sourceDir,
                   const QString& sourceName) {
    CheckFolderName(name);
    CheckFolderName(sourceName);
    UnderLock(bookmarksDir, [&] { PutInPlace(bookmarksDir, name, sourceDir, sourceName); });
}

// Works under the lock the caller already holds, because UnderLock would try to take it a second
// time. The count advances once per call, which lets an importer recognise its own change by
// comparing generations.
void InstallFolder(TFolderWrite& held, const QString& name, const QString& sourceDir, const QString& sourceName,
                   const files::NameIndex* listed) {
    CheckFolderName(name);
    CheckFolderName(sourceName);
    // As UnderLock: the count advances also after a failure part-way.
    try {
        PutInPlace(held.BookmarksDir(), name, sourceDir, sourceName, listed);
    } catch (...) {
        held.Advance();
        throw;
    }
    held.Advance();
}

// Takes no lock and finishes no pending replacement, so the records may be older or newer than the
// blob file beside them, and their offsets must not be used to read it.
std::vector<TBookmarkRecord> ReadFolderRecords(const QString& bookmarksDir, const QString& name) {
    CheckFolderName(name);
    const QString dbb = files::FindFileAZ(bookmarksDir, name + ".dbb");
    if (dbb.isEmpty()) return {};
    return ReadAllRecords(File::Open(dbb, O_RDONLY));
}

std::string ReadChangeCounter(const QString& prefsPath) {
    return settings::ProgramSettings(prefsPath).ChangeCounter().value_or(kMissing);
}

void WriteChangeCounter(const QString& prefsPath, const std::string& value) {
    settings::ProgramSettings(prefsPath).SetChangeCounter(value);
}

// "-12" gives -12 and "007" gives 7, while an empty text, a lone sign or a space anywhere gives
// nothing.
std::optional<long long> ParseChangeCounter(std::string_view value) {
    size_t k = 0;
    bool negative = false;
    if (k < value.size() && (value[k] == '+' || value[k] == '-')) negative = value[k++] == '-';
    if (k == value.size()) return std::nullopt;
    long long n = 0;
    for (; k < value.size(); ++k) {
        if (value[k] < '0' || value[k] > '9') return std::nullopt;
        // Clamped at each digit, so a text of any length stops at the ceiling instead of
        // overflowing.
        n = std::min(kCounterCeiling, n * 10 + (value[k] - '0'));
    }
    return negative ? -n : n;
}

void AddToChangeCounter(const QString& prefsPath) {
    const long long n = ParseChangeCounter(ReadChangeCounter(prefsPath)).value_or(0);
    // An absent or unreadable counter becomes 1, and one at the ceiling stays there.
    WriteChangeCounter(prefsPath, std::to_string(std::min(kCounterCeiling, n + 1)));
}

} // namespace bookmarks
