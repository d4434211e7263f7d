/*
 * Keeps a small text table of when bookmark pictures were taken and answers lookups in it. Reading
 * parses the whole file into a vector, and a lookup searches a vector the caller has already read,
 * so many lookups can share one reading. Noting a date reads the table, changes it in memory and
 * writes all of it back; a line that reading skipped is therefore gone after the next note. No
 * lock is taken here, so the caller's lock has to span the whole read, change and write.
 */
#include "bookmarks/store/PictureDates.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/BookmarkFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace bookmarks {

namespace {

constexpr char kHeader[] = "KORRIX-IMAGENES 1";
// Far above kPictureDatesMax lines of the longest texts: anything bigger is not ours.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

QString DatesPath(const QString& bookmarksDir) {
    return QDir(bookmarksDir).filePath(QString::fromLatin1(kPictureDatesName));
}

// Percent-encoding turns a blank into %20, so a folder "My links" becomes "My%20links" and
// splitting a line at blanks gives exactly four fields.
QByteArray Encoded(const QByteArray& text) { return text.toPercentEncoding(); }

} // namespace

std::string PictureDigest(std::string_view jpeg) {
    const QByteArray sha = QCryptographicHash::hash(QByteArrayView(jpeg.data(), qsizetype(jpeg.size())),
                                                    QCryptographicHash::Sha1);
    return sha.toHex().left(16).toStdString();
}

std::vector<TPictureDate> ReadPictureDates(const QString& bookmarksDir) {
    std::vector<TPictureDate> dates;
    QFile file(DatesPath(bookmarksDir));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return dates;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kHeader) return dates;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The empty piece after the last line break splits into a single field, so the count check
        // drops it too.
        const QList<QByteArray> fields = lines[i].trimmed().split(' ');
        if (fields.size() != 4) continue;
        bool ok = false;
        const long long taken = fields[0].toLongLong(&ok);
        if (!ok || taken < 0) continue;
        TPictureDate d;
        d.Taken = taken;
        d.Folder = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
        d.Address = QByteArray::fromPercentEncoding(fields[2]).toStdString();
        d.Digest = fields[3].toStdString();
        // Two blanks in a row still make four fields, one of them empty: "12  a b" would give a
        // date without a folder.
        if (d.Folder.isEmpty() || d.Address.empty()) continue;
        dates.push_back(std::move(d));
    }
    return dates;
}

std::optional<long long> PictureTaken(const std::vector<TPictureDate>& dates, const QString& folder,
                                      std::string_view address, std::string_view jpeg) {
    // No bytes also have a SHA-1, so without this check a missing picture could match a noted
    // digest.
    if (jpeg.empty()) return std::nullopt;
    const std::string digest = PictureDigest(jpeg);
    for (const TPictureDate& d : dates)
        if (d.Address == address && d.Digest == digest && SameFolderName(d.Folder, folder)) return d.Taken;
    return std::nullopt;
}

void NotePictureTaken(const QString& bookmarksDir, const QString& folder, std::string_view address,
                      std::string_view jpeg, long long taken) {
    std::vector<TPictureDate> dates = ReadPictureDates(bookmarksDir);
    // One date per bookmark: its earlier pictures' dates go.
    std::erase_if(dates, [&](const TPictureDate& d) { return d.Address == address && SameFolderName(d.Folder, folder); });
    dates.push_back({folder, std::string(address), PictureDigest(jpeg), taken});
    // The new date competes like the others: one older than the 20000 already there is itself
    // dropped, and on a tie the stable sort keeps the lines noted earlier.
    if (dates.size() > size_t(kPictureDatesMax)) {
        std::stable_sort(dates.begin(), dates.end(),
                         [](const TPictureDate& a, const TPictureDate& b) { return a.Taken > b.Taken; });
        dates.resize(size_t(kPictureDatesMax));
    }
    QByteArray out = QByteArray(kHeader) + "\n";
    for (const TPictureDate& d : dates) {
        out += QByteArray::number(d.Taken) + ' ' + Encoded(d.Folder.toUtf8()) + ' ' +
               Encoded(QByteArray::fromStdString(d.Address)) + ' ' + QByteArray::fromStdString(d.Digest) + '\n';
    }
    // Written beside the old file and renamed over it: a failure leaves the old dates whole.
    QSaveFile save(DatesPath(bookmarksDir));
    // A short write counts as a failure. Without a commit, QSaveFile discards its temporary file
    // when it goes out of scope.
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
        throw BookmarkFileError("Cannot write the picture dates of " + bookmarksDir.toStdString());
}

} // namespace bookmarks
