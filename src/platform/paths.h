#pragma once
// Paths of the design were backslash joins on a file system that ignored letter case.
// Here they are '/' joins, and every lookup by name goes through ResolveCaseBlind.
// Names that come from outside (cabinets, update lists, dialogs) are checked with
// IsPlainName / IsInside before they reach the file system.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

// Resolves each component of path in turn: the exact name when it exists, else the
// first case-blind match in that folder (sorted by name, so the choice is stable).
// Components that match nothing are kept as given, so the result can name a file to create.
QString ResolveCaseBlind(const QString& path);

// Joins a folder and a name with exactly one '/'.
QString JoinPath(const QString& folder, const QString& name);

// The folder of the running program (korrix or tessaro). The programs' entries hand it to
// the components that work beside the program (the start, the splash, the installer).
QString ProgramDir();

// The files of folder whose names end in suffix, compared case-blind (".dbr" finds
// "Azul.DBR"), sorted by name; names only, no folders.
QStringList ListFilesWithSuffix(const QString& folder, const QString& suffix);

// A plain file name: not empty, not "." or "..", no '/' or '\\', no NUL or other control
// character, no drive letter ("C:"), at most 255 bytes in UTF-8.
bool IsPlainName(const QString& name);

// True when path, taken relative to base unless absolute, stays inside base after "."
// and ".." components are folded; decided on whole components, without following links.
bool IsInside(const QString& base, const QString& path);

// What tells one state of a file from another: which file it is (device and inode, so a
// replacement by rename shows), its size and its change and modification times.
struct FileStamp {
    bool present = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0, changed = 0; // times in nanoseconds
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at path (not present when there is none), or of the open file
// descriptor fd (not present when it cannot be read).
FileStamp StampOf(const QString& path);
FileStamp StampOfDescriptor(int fd);

} // namespace platform
