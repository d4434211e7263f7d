// Input: two little-endian bytes n, then n bytes of record file (cut to what there is),
// then the blob file. Every operation must end normally or with the store's error for a
// negative blob offset, and compaction must leave a sorted folder of the live records
// whose runs lie inside a blob file holding nothing else. Every stored text must read the
// same after being stored again, and a cut must keep the beginning of what it cuts.
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bookmarks;

namespace {

// The folder is made at the first call and lasts until the process ends, so successive inputs
// share it and each run has to clear what the one before left. Where /dev/shm exists the files are
// kept in memory. The path is static too because the function returns a reference to it.
const QString& WorkDir() {
    static QTemporaryDir dir(QFile::exists("/dev/shm") ? "/dev/shm/korrix-fuzz-XXXXXX" : QString());
    static const QString path = dir.path();
    return path;
}

void Put(const QString& path, const uint8_t* data, size_t n) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (f.write(reinterpret_cast<const char*>(data), qint64(n)) != qint64(n)) std::abort();
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckStoredText(const std::string& stored) {
    const QString text = FromStoredText(stored);
    // Stored bytes may have several spellings for one text, so the round trip compares texts and
    // not bytes: stored to text, to stored, and to text again.
    Check(FromStoredText(ToStoredText(text)) == text);
    Check(StoredSize(text) == ToStoredText(text).size());
    Check(StoredSize(FitStored(text, 100)) <= 100);
    for (size_t max : {size_t(0), size_t(7), size_t(100), size_t(kTextMax)}) {
        const std::string cut = CutStored(stored, max);
        Check(cut.size() <= max || cut == stored);
        Check(text.startsWith(FromStoredText(cut)));
    }
}

void ReadEverything(TBookmarkFolder& folder) {
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        CheckStoredText(r.Description + r.Address);
        const int found = folder.FindAddress(r.Address);
        // A live record holds the address looked for, so the first match can be the record itself
        // or an earlier one, but not a later one. A Deleted record gives no such promise, hence
        // the condition; whatever is found must still be live.
        if (!r.IsDeleted()) Check(found >= 0 && found <= i);
        if (found >= 0) Check(!folder.ReadRecord(found).IsDeleted());
        for (auto [offset, size] : {std::pair{r.NotesOffset, r.NotesSize}, std::pair{r.PictureOffset, r.PictureSize}}) {
            if (offset < 0) continue;
            Check(folder.ReadBlob(offset, size).size() <= size_t(std::max(size, 0)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The low byte comes first: bytes 05 01 give 5 + 256 = 261 record bytes. The min cuts this to
    // what follows the two length bytes, so the blob length computed below cannot go under zero.
    const size_t split = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
    const QString dir = WorkDir();
    for (const char* leftover : {"/f.db2", "/f.mb2", "/f.dbn", "/f.dbt", "/Prefs.ini"}) QFile::remove(dir + leftover);
    Put(dir + "/f.dbb", data + 2, split);
    Put(dir + "/f.mbb", data + 2 + split, size - 2 - split);

    TBookmarkFolder folder(dir);
    folder.OpenFolder("f");
    ReadEverything(folder);
    const int n = folder.Count();
    if (n > 0) {
        TBookmarkRecord r = folder.ReadRecord(0);
        folder.StoreBlob(TBlobKind::Notes, "nota\r\n", r);
        folder.StoreBlob(TBlobKind::Picture, std::string(40, 'p'), r);
        folder.WriteRecord(0, r);
        r.Description = "M";
        // The record is taken from place 0 and put in again, so the folder still holds n records
        // and the returned place must lie in 0 to n - 1. The count of n - 1 after the removal
        // below rests on this.
        Check(folder.PutRecord(r, 0) < n);
        folder.RemoveRecord(folder.Count() / 2);
        Check(folder.Count() == n - 1);
    }
    TBookmarkRecord added = BlankRecord();
    added.Description = "Nuevo";
    const int at = folder.PutRecord(added, folder.Count());
    Check(folder.ReadRecord(at).Description == "Nuevo");
    ReadEverything(folder);
    // Live records are counted before the folder is closed and compacted; the same number must be
    // there afterwards, with none of them Deleted.
    int live = 0;
    for (int i = 0; i < folder.Count(); ++i) live += !folder.ReadRecord(i).IsDeleted();
    folder.CloseFolder();

    CompactFolder(dir, "f");
    folder.OpenFolder("f");
    Check(folder.Count() == live);
    int64_t runs = 0;
    const std::string blob = folder.ReadBlob(0, INT32_MAX);
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        Check(!r.IsDeleted());
        if (i > 0) Check(CompareDescriptions(folder.ReadRecord(i - 1).Description, r.Description) <= 0);
        for (auto [offset, size] : {std::pair{r.NotesOffset, r.NotesSize}, std::pair{r.PictureOffset, r.PictureSize}}) {
            if (offset == -1) continue;
            Check(offset >= 0 && size >= 0 && int64_t(offset) + size <= int64_t(blob.size()));
            runs += size;
        }
    }
    // Each run was found to lie inside the blob file; their sizes adding up to its whole length
    // then means that no bytes of dropped records or replaced runs are left over.
    Check(runs == int64_t(blob.size()));
    folder.CloseFolder();

    // The text is 31 bytes long: 10 for the section line with its break and 21 for the key line
    // with its break. The length is passed by hand and has to change with the text.
    Put(dir + "/Prefs.ini", reinterpret_cast<const uint8_t*>("[Korrix]\r\nBookmark Updates=21\r\n"), 31);
    Check(ListFolders(dir, dir + "/Prefs.ini").size() == 1);
    return 0;
}
