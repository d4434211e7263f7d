/*
 * Builds raw bookmark folders on disk and reads folders back in a form that tests can compare.
 * WriteFolder packs records straight into the two files without going through the store, so a test
 * can lay down unsorted or odd records, while SeeFolder and Descriptions read through
 * TBookmarkFolder. FilesIn shows what is left in a directory, and Noise makes repeatable filler
 * bytes.
 */
#include "BookmarkTestUtil.h"

#include "TempDir.h"

#include <QDir>
#include <random>

namespace bookmark_tests {

using namespace bookmarks;

TBookmarkRecord Rec(std::string description, std::string address, uint8_t deleted) {
    TBookmarkRecord r = BlankRecord();
    r.Description = std::move(description);
    r.Address = std::move(address);
    r.Deleted = deleted;
    return r;
}

void WriteFolder(const QString& dir, const QString& name, const std::vector<TBookmarkRecord>& records,
                 const std::string& blob) {
    QByteArray dbb;
    for (const TBookmarkRecord& r : records) {
        const TRecordBytes b = PackRecord(r);
        dbb.append(b.data(), b.size());
    }
    testing_helpers::WriteFile(dir + "/" + name + ".dbb", dbb);
    // The explicit length keeps zero bytes inside the blob.
    testing_helpers::WriteFile(dir + "/" + name + ".mbb", QByteArray(blob.data(), qsizetype(blob.size())));
}

std::vector<std::string> Descriptions(const TBookmarkFolder& folder) {
    std::vector<std::string> out;
    for (int i = 0; i < folder.Count(); ++i) out.push_back(folder.ReadRecord(i).Description);
    return out;
}

std::vector<SeenRecord> SeeFolder(const QString& dir, const QString& name) {
    TBookmarkFolder folder(dir);
    folder.OpenFolder(name);
    std::vector<SeenRecord> out;
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        SeenRecord s{r.Description, r.Address, r.Checked, r.Deleted, std::nullopt, std::nullopt};
        // Keeps the bytes and not the offset, so folders whose runs lie in different places still
        // compare equal.
        if (r.HasNotes()) s.Notes = folder.ReadBlob(r.NotesOffset, r.NotesSize);
        if (r.HasPicture()) s.Picture = folder.ReadBlob(r.PictureOffset, r.PictureSize);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> FilesIn(const QString& dir) {
    std::vector<std::string> out;
    // Hidden entries and directories count too, so a leftover work file shows up.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (f != kWritersLockFile) out.push_back(f.toStdString());
    return out;
}

std::string Noise(size_t length, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(length, '\0');
    for (char& c : s) c = char(gen() & 0xFF);
    return s;
}

} // namespace bookmark_tests
