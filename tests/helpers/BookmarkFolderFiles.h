#pragma once
// Bookmark folders as their two files hold them, for tests of what packages bring: written
// from a list of bookmarks (each run appended to the blob file) and read back without the
// store's own reading (records in file order, Deleted ones included, runs as bytes).
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_helpers {

struct Bookmark {
    std::string Description, Address;
    std::optional<std::string> Notes, Picture; // none: no run
    uint8_t Checked = 0, Deleted = 0;
    bool operator==(const Bookmark&) const = default;
};

// Writes dir/name.dbb and dir/name.mbb holding bookmarks, replacing what is there.
void WriteBookmarkFolder(const QString& dir, const QString& name, const std::vector<Bookmark>& bookmarks);

// The bookmarks of dir/name.dbb with the runs they point at in dir/name.mbb (a run past the
// blob file's end reads as what is there). None when there is no record file.
std::vector<Bookmark> ReadBookmarkFolder(const QString& dir, const QString& name);

} // namespace testing_helpers
