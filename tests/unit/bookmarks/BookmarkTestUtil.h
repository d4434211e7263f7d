#pragma once
// Folder fixtures for the store's tests: raw folder files and a view of a folder that
// ignores where its runs lie.
#include "bookmarks/store/TBookmarkFolder.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace bookmark_tests {

// A record with the given texts and flags and no runs.
bookmarks::TBookmarkRecord Rec(std::string description, std::string address = "", uint8_t deleted = 0);

// Writes name.dbb (the records packed back to back) and name.mbb (blob) in dir.
void WriteFolder(const QString& dir, const QString& name, const std::vector<bookmarks::TBookmarkRecord>& records,
                 const std::string& blob);

// The descriptions of the open folder's records in file order.
std::vector<std::string> Descriptions(const bookmarks::TBookmarkFolder& folder);

// A record as a reader sees it: the fields but the four offset and size fields, and the
// bytes of its runs.
struct SeenRecord {
    std::string Description, Address;
    uint8_t Checked = 0, Deleted = 0;
    std::optional<std::string> Notes, Picture;
    bool operator==(const SeenRecord&) const = default;
};

// Opens the folder (with the store, so interrupted replacements are put right) and
// answers what it holds.
std::vector<SeenRecord> SeeFolder(const QString& dir, const QString& name);

// The lock file the writers of a bookmarks directory share (platform/folderlock.h).
inline constexpr char kWritersLockFile[] = ".korrix-lock";

// The names of the files in dir, sorted, but the writers' lock file.
std::vector<std::string> FilesIn(const QString& dir);

// Bytes that differ from run to run of the same length (seeded).
std::string Noise(size_t length, unsigned seed);

} // namespace bookmark_tests
