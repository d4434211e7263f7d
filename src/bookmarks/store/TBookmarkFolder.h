#pragma once
// The open bookmark folder: a record file name.dbb (530-byte records, see
// TBookmarkRecord.h) and a blob file name.mbb in the bookmarks directory.
//
// Blob file layout: plain bytes without header. Records point into it with an offset
// and a size (int32, little-endian in the record): the notes text (lines each ended by
// CR LF, Windows-1252) and the thumbnail (a complete JPEG). Runs are only appended at
// the end or overwritten in place; bytes no record points at stay until compaction.
//
// Records are kept in description order (CompareDescriptions). Every operation works on
// the files directly, with no cache. Operations that move records (PutRecord,
// RemoveRecord) write the new record file beside the old one (name.dbt) and rename it
// into place, so a process killed at any moment leaves the folder as it was before or
// after the operation. Errors are BookmarkError (BookmarkErrors.h).
//
// Several writers, one folder: korrix's windows and update check, tessaro and the tools
// write the same folders. Every write, and every opening, holds the writers' lock of the
// bookmarks directory (platform::FolderLock), so no two interleave; a TFolderWrite holds
// it across a series of writes. A folder object notes which files it opened and what it
// last wrote (files and the lock's generation); a write finds out under the lock whether
// another writer has changed the folder since, and then throws FolderChangedError without
// writing: what the caller decided from the old files is to be decided again after
// OpenFolder has read the folder anew.
#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/TBookmarkRecord.h"
#include "platform/folderlock.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookmarks {

enum class TBlobKind { Notes, Picture };

class TBookmarkFolder {
public:
    // A closed folder of the bookmarks directory bookmarksDir.
    explicit TBookmarkFolder(QString bookmarksDir);
    ~TBookmarkFolder();
    TBookmarkFolder(const TBookmarkFolder&) = delete;
    TBookmarkFolder& operator=(const TBookmarkFolder&) = delete;

    const QString& BookmarksDir() const { return dir_; }

    // Closes any open folder, then opens the pair of name (found with the A-Z-blind rule),
    // under the writers' lock.
    // Both files are created empty only when there is no record file; a record file
    // without blob file keeps its records and gets an empty blob file. Files that cannot
    // be written are opened for reading (writes then throw). A replacement interrupted by
    // a crash is finished or discarded first. Throws FolderNameError for a name that is
    // not a plain file name, BookmarkFileError when the files cannot be opened or made.
    void OpenFolder(const QString& name);

    // Closes both files when a folder is open; does nothing otherwise.
    void CloseFolder();

    bool IsOpen() const;
    // The name OpenFolder was given ("" when closed).
    QString Name() const;
    // True when the open folder's files could only be opened for reading.
    bool IsReadOnly() const;

    // True when another writer changed or replaced the open folder's files since this
    // object opened them or last wrote them (false for a closed folder). Writes then throw
    // FolderChangedError. Takes the writers' lock for the look unless a TFolderWrite holds it.
    bool Changed() const;

    // The number of whole records in the record file.
    int Count() const;

    // Record i (0 <= i < Count()), Deleted ones included.
    TBookmarkRecord ReadRecord(int i) const;

    // Overwrites record i in place; i == Count() appends. Texts are cut to 255 bytes.
    void WriteRecord(int i, const TBookmarkRecord& record);

    // The index of the first record not flagged Deleted whose Address equals address as a
    // record stores it (whole, cut to 255 bytes as CutText cuts), case included; -1 when
    // there is none.
    int FindAddress(std::string_view address) const;

    // Places record in description order and answers its index. With i < Count() it
    // replaces record i, otherwise it is a new record; a record goes after those whose
    // description equals its own.
    int PutRecord(const TBookmarkRecord& record, int i);

    // Removes record i and closes the gap; its blob runs stay as dead bytes.
    void RemoveRecord(int i);

    // Writes bytes as the run of kind and sets record's offset and size for it (the
    // caller then writes the record). Overwrites the existing run in place when the
    // record has one that lies inside the blob file and is not shorter; else appends.
    void StoreBlob(TBlobKind kind, std::string_view bytes, TBookmarkRecord& record);

    // Up to size bytes of the blob file from offset: fewer (or none) at its end, none for
    // a size <= 0. Throws for a negative offset.
    std::string ReadBlob(int32_t offset, int32_t size) const;

private:
    friend class TFolderWrite;
    struct Open;
    // A stretch of the new record file: old records [From, To), or the placed record
    // when From is -1.
    struct Piece {
        int From, To;
    };
    const Open& Files() const;
    Open& Files();
    void ReplaceRecordFile(const std::vector<Piece>& pieces, const TRecordBytes& placed);
    int PlaceRecord(const TBookmarkRecord& record, int i);
    void AppendOrOverwrite(TBlobKind kind, std::string_view bytes, TBookmarkRecord& record);
    int FirstGreater(std::string_view description) const;
    bool ChangedUnder(const platform::FolderLock& lock) const;
    // Runs write under the writers' lock (the TFolderWrite's, else one of its own) when
    // the folder is as this object last saw it, then advances the lock's generation and
    // notes the files as they now are. Throws FolderChangedError before write otherwise.
    template <typename Write>
    auto Locked(Write&& write);

    QString dir_;
    std::unique_ptr<Open> open_;
    platform::FolderLock* heldLock_ = nullptr; // the lock of a TFolderWrite on this folder
};

// A series of writes to one folder object, with no other writer in between: holds the
// writers' lock of its bookmarks directory from construction to destruction, and the
// object's OpenFolder and writes use it. With Changed() true, the writes throw until
// OpenFolder has read the folder again (which it may do while this lives). Must not
// be nested, and the folder-level operations of BookmarkFolders.h (which take the lock
// themselves) must not be called in the same thread while one lives. Throws
// BookmarkFileError when the lock cannot be had.
class TFolderWrite {
public:
    explicit TFolderWrite(TBookmarkFolder& folder);
    ~TFolderWrite();
    TFolderWrite(const TFolderWrite&) = delete;
    TFolderWrite& operator=(const TFolderWrite&) = delete;

    // TBookmarkFolder::Changed(), under this lock.
    bool Changed() const;
    // The bookmarks directory whose lock this holds.
    const QString& BookmarksDir() const;
    // The lock's generation now: it moves whenever a writer has changed the directory.
    uint64_t Generation() const;
    // Records that the holder changed files of the directory other than through the folder
    // object (a folder put in place under this lock): the generation advances, so every
    // open folder object reads its folder again before its next write. Throws
    // BookmarkFileError when the lock file cannot be written.
    void Advance();

private:
    TBookmarkFolder& folder_;
    std::optional<platform::FolderLock> lock_;
};

} // namespace bookmarks
