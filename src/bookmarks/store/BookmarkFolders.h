#pragma once
// The bookmarks directory as a set of folders: listing with the change-counter rule,
// compaction, deleting, renaming and copying folders, folder names, the change counter.
//
// Folder names are plain file names, compared with only A-Z folding to a-z: "Año" and
// "AÑO" are two folders, "Sms" and "sms" one. A name may hold "." ("v1.2" lives in
// "v1.2.dbb" and is listed as "v1.2": only the final ".dbb" is taken off).
//
// Replacing both files of a folder (compaction, copying over a folder) is one commit:
//   1. name.db2 and name.mb2 are written in full and flushed to disk; the folder's files
//      are not touched, so a crash here leaves the old folder (the work files are
//      discarded at the next opening or listing);
//   2. name.db2 is renamed to name.dbn: from this moment the new pair is the folder;
//   3. name.mb2 is renamed over name.mbb, then name.dbn over name.dbb.
// Between 2 and 3 the folder is put right by the next OpenFolder, CompactFolder, folder
// operation or listing, which finish the renames before they read anything. Readers of
// the record file alone (start-up tabs, quick lists) see the old or the new records
// throughout, as each .dbb is complete.
//
// Every operation here that changes files holds the writers' lock of the bookmarks
// directory for its length and advances its generation (TBookmarkFolder.h), so open
// folder objects find out about it before their next write; none may be called while
// the same thread holds a TFolderWrite (InstallFolder's second form excepted).
#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/TBookmarkRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookmarks {

class TFolderWrite;
namespace files {
class NameIndex;
}

// The folders the quick-list popup reads; they cannot be deleted, renamed or copied
// through the bookmarks window.
inline constexpr char kSearchEnginesFolder[] = "buscadores";
inline constexpr char kSmsFolder[] = "sms";

// The change counter's count above which a listing compacts (the counter is a setting of
// the program: settings::ProgramSettings::ChangeCounter).
inline constexpr long long kCompactAbove = 20;

// A folder is recently changed when its record file was written at most this long ago.
inline constexpr qint64 kRecentMsecs = 7LL * 24 * 3600 * 1000;

struct TFolderEntry {
    QString Name;
    bool RecentlyChanged = false;
    bool operator==(const TFolderEntry&) const = default;
};

// True when name can be a folder: a plain file name (not empty, not "." or "..", no '/'
// or '\\', no control character, no drive letter "C:", valid Unicode) whose record file
// name fits the file system (255 bytes in UTF-8).
bool IsValidFolderName(const QString& name);
// Throws FolderNameError unless IsValidFolderName(name).
void CheckFolderName(const QString& name);

// The folder-name comparison: equal once A-Z are turned into a-z.
bool SameFolderName(const QString& a, const QString& b);

// True for "buscadores" and "sms" in any A-Z case.
bool IsProtectedFolder(const QString& name);

// True when the folder's record file exists (name found with the A-Z-blind rule).
bool FolderExists(const QString& bookmarksDir, const QString& name);

// The folders of bookmarksDir (every file "*.dbb", any case, sorted by file name) with
// their recently-changed mark, without looking at the change counter or compacting.
// Files whose names are not valid folder names are left out.
std::vector<TFolderEntry> ListFolderEntries(const QString& bookmarksDir,
                                            const QDateTime& now = QDateTime::currentDateTime());

// ListFolderEntries with the change-counter rule on prefsPath: an absent counter, or one
// that is not a decimal number, is written as "0"; one above 20 is written as "0" and every
// folder is compacted after its mark has been taken. A folder whose compaction fails stays
// as it was and is listed all the same. No folder may be open.
std::vector<TFolderEntry> ListFolders(const QString& bookmarksDir, const QString& prefsPath,
                                      const QDateTime& now = QDateTime::currentDateTime());

// Rewrites the closed folder name: its live records in description order (stable) and
// a blob file holding a separate copy of each one's runs, one after another in the old
// record order, nothing else. Records flagged Deleted go. A run wholly outside the blob
// file is dropped from its record (offset and size -1); a run cut short by the end of the
// blob file keeps the bytes there are (what ReadBlob showed of it). A missing blob file
// counts as empty. On any failure the folder stays as it was. Throws BookmarkFileError
// when there is no such folder.
void CompactFolder(const QString& bookmarksDir, const QString& name);

// Deletes the folder's two files (and work files). Nothing happens for an absent folder.
void DeleteFolder(const QString& bookmarksDir, const QString& name);

// Moves the folder's two files to the new name. Throws BookmarkError when another folder
// already has that name (a change of case alone is a rename of the same folder).
void RenameFolder(const QString& bookmarksDir, const QString& from, const QString& to);

// Copies the folder's two files to the new name, replacing a folder of that name as one
// commit. Throws BookmarkError when from and to name the same folder.
void CopyFolder(const QString& bookmarksDir, const QString& from, const QString& to);

// Replaces folder name of bookmarksDir (or makes it) with a copy of folder sourceName of
// sourceDir, as one commit. Throws BookmarkFileError when the source does not exist.
void InstallFolder(const QString& bookmarksDir, const QString& name, const QString& sourceDir,
                   const QString& sourceName);
// The same in the bookmarks directory of held, under the writers' lock held holds (the
// one exception to the rule above): a caller that read the folder under the same lock
// puts its new version in place with no other writer in between. listed, when given, is
// a listing of the bookmarks directory still true to it (see files::NameIndex): the
// folder's files are looked up there instead of in new listings.
void InstallFolder(TFolderWrite& held, const QString& name, const QString& sourceDir, const QString& sourceName,
                   const files::NameIndex* listed = nullptr);

// The records of the folder's record file in file order (Deleted ones included), read
// without opening the folder for writing or creating anything: none when there is no
// such folder. For readers of descriptions, addresses and flags only.
std::vector<TBookmarkRecord> ReadFolderRecords(const QString& bookmarksDir, const QString& name);

// The change counter as stored ("REG_ERROR" when absent), and its write.
std::string ReadChangeCounter(const QString& prefsPath);
void WriteChangeCounter(const QString& prefsPath, const std::string& value);

// The counter's number: an optional sign and decimal digits (saturated far beyond 20);
// nothing for any other text.
std::optional<long long> ParseChangeCounter(std::string_view value);

// Adds one to the change counter (a bookmark added or deleted in the window). A counter
// that is absent or not a decimal number counts as 0.
void AddToChangeCounter(const QString& prefsPath);

} // namespace bookmarks
