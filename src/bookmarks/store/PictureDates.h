#pragma once
// When each bookmark's picture was taken from its page, so that a visit can tell a picture
// worth renewing from a fresh one. The record format has no room for a date, and the
// record files are shared with tessaro, the update check and the tools, so the dates live
// beside the folders in one text file of the bookmarks directory, kPictureDatesName:
//
//     KORRIX-IMAGENES 1
//     <seconds since 1970 UTC> <folder> <address> <digest>      (one line per picture)
//
// the three texts percent-encoded (so no blank or line break is inside one), the folder
// in UTF-8, the address as stored, the digest the first 16 hex digits of the picture's
// SHA-1. A date speaks only for the picture it was noted with: a package or a compaction
// that replaced the picture's bytes leaves it without a date. Unreadable lines are
// skipped; a file that is missing, too big or has another first line holds no dates.
// Writes replace the file atomically; the caller holds the writers' lock of the directory
// (TFolderWrite), so two writers never interleave. At most kPictureDatesMax dates are
// kept, the newest.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookmarks {

inline constexpr char kPictureDatesName[] = ".korrix-imagenes";
inline constexpr int kPictureDatesMax = 20000;

// The digest a date is noted with: the first 16 hex digits of jpeg's SHA-1.
std::string PictureDigest(std::string_view jpeg);

struct TPictureDate {
    QString Folder;
    std::string Address;
    std::string Digest;
    long long Taken = 0; // seconds since 1970 UTC
};

// The dates noted in bookmarksDir (none when there is no readable file).
std::vector<TPictureDate> ReadPictureDates(const QString& bookmarksDir);

// When the picture jpeg of the bookmark of address in folder (A-Z-blind) was taken, as
// dates notes it; nothing when it is not noted for those very bytes.
std::optional<long long> PictureTaken(const std::vector<TPictureDate>& dates, const QString& folder,
                                      std::string_view address, std::string_view jpeg);

// Notes taken as the date of the picture jpeg of address in folder, in place of that
// bookmark's earlier date. Throws BookmarkFileError when the file cannot be written (the
// old one then stays whole).
void NotePictureTaken(const QString& bookmarksDir, const QString& folder, std::string_view address,
                      std::string_view jpeg, long long taken);

} // namespace bookmarks
