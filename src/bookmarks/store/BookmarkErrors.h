#pragma once
// The error family of the bookmark store. Callers (the windows) let these end the command
// that caused them; none is shown to the user.
#include "platform/errors.h"

namespace bookmarks {

// Root of the store's errors.
class BookmarkError : public platform::KorrixError {
public:
    using KorrixError::KorrixError;
};

// A file of a folder that could not be opened, created, read, written, renamed or removed,
// an index outside the record file, or a folder that would outgrow its 32-bit offsets.
class BookmarkFileError : public BookmarkError {
public:
    using BookmarkError::BookmarkError;
};

// A folder name that is not a plain file name (empty, "." or "..", a path separator, a
// control character, a drive letter, too long for the file system).
class FolderNameError : public BookmarkError {
public:
    using BookmarkError::BookmarkError;
};

// A write of an open folder whose files another writer (a package, the update check, a
// tool, another window) replaced or changed since this folder object read or wrote them:
// nothing was written. Reading the folder again (OpenFolder) lets the write go ahead.
class FolderChangedError : public BookmarkError {
public:
    using BookmarkError::BookmarkError;
};

// An operation that needs an open folder was called on a closed one.
class FolderNotOpenError : public BookmarkError {
public:
    using BookmarkError::BookmarkError;
};

} // namespace bookmarks
