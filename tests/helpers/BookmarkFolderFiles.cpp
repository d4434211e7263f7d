/*
 * Converts between a list of bookmarks and the .dbb and .mbb pair. Records are packed back to back
 * in the first file, and their notes and picture bytes lie in the second, found by offset and
 * size. Only the record layout (BlankRecord, PackRecord, UnpackRecord) is shared with the store.
 */
#include "BookmarkFolderFiles.h"

#include "TempDir.h"
#include "bookmarks/store/TBookmarkRecord.h"

#include <QFile>

namespace testing_helpers {

void WriteBookmarkFolder(const QString& dir, const QString& name, const std::vector<Bookmark>& bookmarks) {
    QByteArray dbb, mbb;
    const auto run = [&mbb](const std::optional<std::string>& bytes, int32_t& offset, int32_t& size) {
        // Without bytes the offset and size keep their BlankRecord values. An empty string still
        // gets an offset, with size 0, so it reads back as present but empty.
        if (!bytes) return;
        // The offset is the blob's length before appending: 3 bytes of notes then a 5-byte picture
        // give runs 0/3 and 3/5, and the next run starts at 8.
        offset = int32_t(mbb.size());
        size = int32_t(bytes->size());
        mbb.append(bytes->data(), qsizetype(bytes->size()));
    };
    for (const Bookmark& b : bookmarks) {
        bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
        r.Description = b.Description;
        r.Address = b.Address;
        r.Checked = b.Checked;
        r.Deleted = b.Deleted;
        run(b.Notes, r.NotesOffset, r.NotesSize);
        run(b.Picture, r.PictureOffset, r.PictureSize);
        const bookmarks::TRecordBytes packed = bookmarks::PackRecord(r);
        dbb.append(packed.data(), qsizetype(packed.size()));
    }
    WriteFile(dir + "/" + name + ".dbb", dbb);
    WriteFile(dir + "/" + name + ".mbb", mbb);
}

std::vector<Bookmark> ReadBookmarkFolder(const QString& dir, const QString& name) {
    QFile dbbFile(dir + "/" + name + ".dbb");
    if (!dbbFile.open(QIODevice::ReadOnly)) return {};
    const QByteArray dbb = dbbFile.readAll();
    QFile mbbFile(dir + "/" + name + ".mbb");
    const QByteArray mbb = mbbFile.open(QIODevice::ReadOnly) ? mbbFile.readAll() : QByteArray();
    const auto run = [&mbb](int32_t offset, int32_t size) -> std::optional<std::string> {
        if (offset == -1) return std::nullopt;
        // A negative size must stop here, since mid() takes -1 as "up to the end".
        if (offset < 0 || offset > mbb.size() || size < 0) return std::string();
        // mid() clips: offset 8 with size 5 in a 10-byte blob yields 2 bytes.
        return mbb.mid(offset, size).toStdString();
    };
    std::vector<Bookmark> out;
    // An incomplete record at the end of the file is ignored.
    for (qsizetype at = 0; at + bookmarks::kRecordSize <= dbb.size(); at += bookmarks::kRecordSize) {
        const bookmarks::TBookmarkRecord r = bookmarks::UnpackRecord(dbb.constData() + at);
        out.push_back({r.Description, r.Address, run(r.NotesOffset, r.NotesSize), run(r.PictureOffset, r.PictureSize),
                       r.Checked, r.Deleted});
    }
    return out;
}

} // namespace testing_helpers
