#pragma once
// What a killed writer leaves behind (its temporary files, its work folders), and how a
// live one keeps a sweep away. A writer marks what it writes as in use (HoldInUse, an
// exclusive flock(2) held by the open descriptor, released when the descriptor closes or
// the process dies); a sweep takes only what nobody holds, so a program starting while
// another writes leaves that one's files alone.
#include <QString>
#include <functional>

namespace platform {

// Marks the open file or folder fd as in use until fd is closed. False when the mark
// could not be made (a sweep may then take it).
bool HoldInUse(int fd);

// Holds a folder (a work folder) in use for the life of the object; the folder itself
// may go away first.
class InUseFolder {
public:
    explicit InUseFolder(const QString& path);
    ~InUseFolder();
    InUseFolder(const InUseFolder&) = delete;
    InUseFolder& operator=(const InUseFolder&) = delete;

private:
    int fd_ = -1;
};

using LeftoverName = std::function<bool(const QString& name)>;

// Removes the regular files directly in folder whose names match and that no writer
// holds. Links are never followed: a link of a matching name stays, and so does what it
// names; so do folders and other kinds of entry. Returns how many went.
int SweepLeftoverFiles(const QString& folder, const LeftoverName& matches);

// Removes the folders directly in folder whose names match and that no writer holds:
// first the regular files within them, then the folder, which stays when anything else is
// left in it (a link, a folder). Links are never followed. Returns how many went.
int SweepLeftoverFolders(const QString& folder, const LeftoverName& matches);

} // namespace platform
