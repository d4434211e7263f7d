/*
 * Puts the bookmark folders of an unpacked package into the store's directory, where a folder is a
 * .dbb record file with an optional .mbb blob file. The whole package is checked first; then each
 * folder is either copied over or merged. A copy happens when the store lacks the folder or its
 * digest still equals the one recorded at the last copy, which shows nobody has changed it since;
 * otherwise the person's bookmarks are merged with the package's. The digests live in a record
 * file, read before the first folder and written after the last, or on failure. The caller must
 * hold the directory's lock throughout.
 */
#include "bookmarks/store/PackageFolders.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/BookmarkFiles.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bookmarks {

using files::File;

namespace {

// A record far beyond any installation's folders is no record of ours.
constexpr int64_t kRecordMaxBytes = 1 << 20;

// One line of the record file: the SHA-256 of a folder's two files as 64 hex digits, a space, and
// the folder's name.
struct Recorded {
    QString name;
    QString digest;
};

// The name must be longer than the suffix, so a bare ".dbb" does not match and cutting off four
// characters never leaves an empty folder name.
bool EndsWithAZ(const QString& name, const char* suffix) {
    const QString s = QString::fromLatin1(suffix);
    return name.size() > s.size() && files::SameNameAZ(name.right(s.size()), s);
}

// Feeds the file's length and then its bytes, so bytes moving from the end of one file to the
// start of the next change the digest. An empty path or a missing file counts as length 0, the
// same as an empty file; any other failure to open throws.
void HashFile(QCryptographicHash& hash, const QString& path) {
    int err = 0;
    File f = path.isEmpty() ? File() : File::TryOpen(path, O_RDONLY, &err);
    if (!f.IsOpen() && err != ENOENT && err != 0) files::Fail("Cannot open file", path, err);
    const int64_t size = f.IsOpen() ? f.Size() : 0;
    char length[8];
    // Lowest byte first whatever the machine's byte order: a size of 258 gives 2, 1 and six zeros.
    for (int k = 0; k < 8; ++k) length[k] = char((uint64_t(size) >> (8 * k)) & 0xFF);
    hash.addData(QByteArrayView(length, 8));
    std::vector<char> buffer(size_t(1) << 16);
    for (int64_t at = 0; at < size;) {
        const size_t n = f.ReadAt(buffer.data(), buffer.size(), at);
        if (n == 0) break; // shrank while read: the digest then matches nothing recorded
        hash.addData(QByteArrayView(buffer.data(), qsizetype(n)));
        at += int64_t(n);
    }
}

QString Digest(const files::FolderPaths& p) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    HashFile(hash, p.dbb);
    HashFile(hash, p.mbb);
    return QString::fromLatin1(hash.result().toHex());
}

std::vector<Recorded> ReadPackageRecord(const QString& dir) {
    const QString path = platform::JoinPath(dir, QString::fromLatin1(kPackageRecordName));
    // Never through a link: a planted one could make any file our record.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // No record is an ordinary answer: folders already present then count as changed and are
    // merged, not overwritten.
    if (fd < 0) return {};
    File f(fd, path);
    std::vector<Recorded> out;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kRecordMaxBytes) return out;
    std::string bytes(size_t(st.st_size), '\0');
    try {
        bytes.resize(f.ReadAt(bytes.data(), bytes.size(), 0));
    } catch (const BookmarkError&) {
        // A record that cannot be read counts as none, which again leads to merging.
        return out;
    }
    for (const QByteArray& line : QByteArray::fromStdString(bytes).split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // The first space must follow exactly 64 digits. Later spaces belong to the name, and the
        // empty piece after the last newline is dropped here, since its index is -1.
        if (space != 64) continue;
        const QString name = QString::fromUtf8(line.mid(space + 1));
        if (!IsValidFolderName(name)) continue;
        out.push_back({name, QString::fromLatin1(line.left(space))});
    }
    return out;
}

void WritePackageRecord(const QString& dir, const std::vector<Recorded>& record) {
    QByteArray bytes;
    for (const Recorded& r : record) bytes += r.digest.toLatin1() + ' ' + r.name.toUtf8() + '\n';
    const QString path = platform::JoinPath(dir, QString::fromLatin1(kPackageRecordName));
    const QString work = path + QStringLiteral(".new");
    // A leftover from an interrupted write would make the O_EXCL open below fail.
    files::RemoveIfExists(work);
    File f = File::Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    try {
        f.WriteAt(bytes.constData(), size_t(bytes.size()), 0);
        // Synced before the rename, so the record's name does not come to stand for data that has
        // not reached the disk.
        f.SyncData();
        f.Close();
        // rename() replaces whatever stands at the name, a link included, never its target.
        files::RenameFile(work, path);
    } catch (...) {
        ::unlink(QFile::encodeName(work).constData());
        throw;
    }
}

// One bookmark of the merged folder and the blob file its runs are copied from.
struct Merged {
    // Notes and picture are tracked apart because one merged bookmark can take its notes from the
    // person's blob file and its picture from the package's.
    TBookmarkRecord record;
    const File* notesFrom;
    const File* pictureFrom;
};

// Writes the merge of the package's folder pf into the person's folder pt as pt's new pair
// and commits it. The caller holds the folders' lock.
void MergePair(const files::FolderPaths& pf, const files::FolderPaths& pt) {
    File dbb = File::Open(pt.dbb, O_RDONLY);
    const File mbb = files::OpenBlobForReading(pt.mbb);
    const File packageDbb = File::Open(pf.dbb, O_RDONLY);
    const File packageMbb = files::OpenBlobForReading(pf.mbb);

    std::vector<TBookmarkRecord> person = files::ReadAllRecords(dbb);
    const std::vector<TBookmarkRecord> package = files::ReadAllRecords(packageDbb);
    // Marks the person's bookmarks already matched, so each is used up by one package bookmark at
    // most. If the person has an address twice and the package once, the first is merged and the
    // second is kept as it is.
    std::vector<bool> replaced(person.size(), false);
    std::vector<Merged> out;
    for (const TBookmarkRecord& p : package) {
        if (p.IsDeleted()) continue;
        Merged m{p, &packageMbb, &packageMbb};
        for (size_t k = 0; k < person.size(); ++k) {
            const TBookmarkRecord& t = person[k];
            if (replaced[k] || t.IsDeleted() || t.Address != p.Address) continue;
            replaced[k] = true;
            // The package's record is the base, but the person's checked mark always wins, and so
            // do the person's notes when there are any.
            m.record.Checked = t.Checked;
            if (t.HasNotes()) {
                m.record.NotesOffset = t.NotesOffset;
                m.record.NotesSize = t.NotesSize;
                m.notesFrom = &mbb;
            }
            // The person's picture only fills a gap: a picture from the package is preferred.
            if (!p.HasPicture() && t.HasPicture()) {
                m.record.PictureOffset = t.PictureOffset;
                m.record.PictureSize = t.PictureSize;
                m.pictureFrom = &mbb;
            }
            break;
        }
        out.push_back(m);
    }
    // The person's unmatched live bookmarks survive unchanged. Deleted records of either side are
    // left behind, so the new pair holds live bookmarks only.
    std::vector<Merged> kept;
    for (size_t k = 0; k < person.size(); ++k)
        if (!replaced[k] && !person[k].IsDeleted()) kept.push_back({person[k], &mbb, &mbb});
    out.insert(out.begin(), kept.begin(), kept.end());

    // What can be read of a run, as compaction reads it.
    const auto readable = [](const File* from, int32_t offset, int32_t size) {
        return files::ReadableRun(files::BlobEnd(*from), offset, size);
    };
    // Summed in 64 bits and checked before any work file is created. Runs totalling 3 GiB,
    // 3221225472 bytes, exceed INT32_MAX, 2147483647, and the merge stops with both folders
    // untouched.
    int64_t total = 0;
    for (const Merged& m : out) {
        if (m.record.HasNotes()) total += std::max<int64_t>(0, readable(m.notesFrom, m.record.NotesOffset, m.record.NotesSize));
        if (m.record.HasPicture())
            total += std::max<int64_t>(0, readable(m.pictureFrom, m.record.PictureOffset, m.record.PictureSize));
    }
    if (total > INT32_MAX) files::Fail("Blob file would outgrow its 32-bit offsets", pt.mbb, EFBIG);

    try {
        File db2 = files::CreateWorkFile(pt.db2, dbb.Mode());
        // A folder without a blob file has no mode to carry over, so the new one takes the record
        // file's.
        File mb2 = files::CreateWorkFile(pt.mb2, mbb.IsOpen() ? mbb.Mode() : dbb.Mode());
        files::Appender blobs(mb2);
        // Runs are copied before the records are packed and sorted; the blob order need not follow
        // the record order, as each record carries its own offsets.
        for (Merged& m : out) {
            if (m.record.HasNotes()) files::MoveRun(blobs, *m.notesFrom, m.record.NotesOffset, m.record.NotesSize);
            if (m.record.HasPicture())
                files::MoveRun(blobs, *m.pictureFrom, m.record.PictureOffset, m.record.PictureSize);
        }
        blobs.Flush();
        // The person's bookmarks first, so each keeps its place among equal descriptions.
        std::stable_sort(out.begin(), out.end(), [](const Merged& a, const Merged& b) {
            return CompareDescriptions(a.record.Description, b.record.Description) < 0;
        });
        files::Appender records(db2);
        for (const Merged& m : out) records.Append(PackRecord(m.record).data(), kRecordSize);
        records.Flush();
        // Both files must be on disk before the commit puts them in place of the old pair.
        mb2.SyncData();
        db2.SyncData();
        mb2.Close();
        db2.Close();
        dbb.Close();
        files::CommitFolder(pt);
    } catch (...) {
        files::DiscardUncommitted(pt);
        throw;
    }
}

} // namespace

// Only a file at the top level counts: "News.dbb" does, "sub/News.dbb" does not.
bool IsPackageFolderFile(const QStringList& parts) {
    return parts.size() == 1 && (EndsWithAZ(parts.front(), ".dbb") || EndsWithAZ(parts.front(), ".mbb"));
}

// Gives an empty string when the folder has no record file, even if a blob file stands there
// alone.
QString FolderDigest(const QString& bookmarksDir, const QString& name) {
    CheckFolderName(name);
    const files::FolderPaths p = files::ResolveFolder(bookmarksDir, name);
    if (!files::Exists(p.dbb)) return QString();
    return Digest(p);
}

// held is not used: it stands for the caller's hold on the directory's writers.
std::vector<QString> InstallPackageFolders(const platform::FolderLock&, const QString& bookmarksDir,
                                           const QString& unpackedDir) {
    // The package's folders, checked whole before the first is put in place.
    const QStringList entries = QDir(unpackedDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    std::vector<QString> folders;
    // Files with none of the suffixes tested here are passed over. Hidden ones are listed too, so
    // a work file cannot slip by under a leading dot.
    for (const QString& entry : entries) {
        for (const char* work : {".dbn", ".db2", ".mb2", ".dbt"})
            if (EndsWithAZ(entry, work))
                throw FolderNameError("A package may not bring the store's work file " + entry.toStdString());
        if (EndsWithAZ(entry, ".dbb")) {
            const QString name = entry.chopped(4);
            CheckFolderName(name);
            folders.push_back(name);
        } else if (EndsWithAZ(entry, ".mbb")) {
            // Paired with the folder-name rule, as the store finds a folder's blob file.
            if (files::FindFileAZ(unpackedDir, entry.chopped(4) + QStringLiteral(".dbb")).isEmpty())
                throw FolderNameError("A package's blob file has no record file: " + entry.toStdString());
        }
    }
    // A package without folders neither creates the bookmarks directory nor touches the record.
    if (folders.empty()) return {};
    // Two spellings of one folder name would make one folder twice.
    for (size_t i = 1; i < folders.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (SameFolderName(folders[i], folders[k]))
                throw FolderNameError("A package brings one folder twice: " + folders[i].toStdString());

    // EEXIST is accepted because another process may create the directory between the test and the
    // mkdir.
    if (!QFileInfo(bookmarksDir).isDir() && ::mkdir(QFile::encodeName(bookmarksDir).constData(), 0777) != 0 &&
        errno != EEXIST)
        files::Fail("Cannot create folder", bookmarksDir, errno);

    std::vector<Recorded> record = ReadPackageRecord(bookmarksDir);
    // An empty result means that no digest is recorded, which the loop below must tell apart from
    // a match.
    const auto recordedDigest = [&record](const QString& name) -> QString {
        for (const Recorded& r : record)
            if (SameFolderName(r.name, name)) return r.digest;
        return QString();
    };
    const auto forget = [&record](const QString& name) {
        std::erase_if(record, [&name](const Recorded& r) { return SameFolderName(r.name, name); });
    };

    std::vector<QString> arrived;
    bool recordChanged = false;
    try {
        for (const QString& name : folders) {
            const files::FolderPaths pf = files::ResolveFolder(unpackedDir, name);
            const files::FolderPaths pt = files::ResolveFolder(bookmarksDir, name);
            // Recovery comes first, since the presence test and the digest must judge the files as
            // it leaves them.
            files::RecoverFolder(pt);
            const bool present = files::Exists(pt.dbb);
            const QString recorded = recordedDigest(name);
            // Say the record holds digest d1 for "News". If the files still hash to d1, the
            // package's pair replaces them; if the person added a bookmark, they hash to something
            // else and are merged. A folder that is absent is copied whatever the record says.
            if (!present || (!recorded.isEmpty() && recorded == Digest(pt))) {
                files::CopyPair(pf, pt);
                forget(name);
                // Recorded under the name its files now have on disk.
                const files::FolderPaths now = files::ResolveFolder(bookmarksDir, name);
                record.push_back({QFileInfo(now.dbb).fileName().chopped(4), Digest(now)});
            } else {
                MergePair(pf, pt);
                // A merged folder holds the person's own data, so its digest is not recorded:
                // later packages merge into it as well, for as long as it exists.
                forget(name);
            }
            recordChanged = true;
            arrived.push_back(name);
        }
    } catch (...) {
        // If the third folder fails, the first two are already in place. Without this write their
        // old digests would remain, and the next package would take them for changed by the
        // person.
        if (recordChanged) WritePackageRecord(bookmarksDir, record);
        throw;
    }
    if (recordChanged) WritePackageRecord(bookmarksDir, record);
    return arrived;
}

} // namespace bookmarks
