#pragma once
// TBookSession: the bookmarks as one run of the program sees them, below every window that
// shows them (the bookmarks window, the quick lists, the views still to come). It keeps
// one bookmark folder open (CurrentFolder), finds a bookmark again after another writer
// changed the folder (TLineMark), and has one method per command, each one transaction
// on the store: adding a page, removing, describing, annotating, checking, copying and
// moving to another folder, storing a picture, finding a page, searching, importing,
// exporting, the auto-update switch, and adding, deleting, renaming and copying folders.
//
// Errors: a command throws what the store throws (BookmarkError and the like) and changes
// nothing more; the view catches it (platform::Guarded) and drops it silently, as it does
// for any of its own failures. Bad input a user gives (a file that is no bookmark file, a
// page that cannot be bookmarked) is an answer, not an error.
//
// Other writers (a package installed by tessaro, the update check, korrix-bookmarks,
// another korrix) may change the open folder at any time. Every write holds off all other
// writers (TFolderWrite); when the folder changed since the session read it, the session
// first reads it again and the command applies to the bookmark the mark names as the
// folder now holds it (nothing when it is gone). Such a reading is told to the caller in
// the command's answer (Reread) and to every view by FolderReread. Between commands the
// session watches the folders' lock file and directory: when another writer changed the
// open folder (the lock's generation moved, or its files were replaced) it reads it again
// at once and says so (FolderChangedByOther), or FolderGone when its files went.
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace bookmarks {

// The largest file an import reads.
inline constexpr qint64 kImportMaxBytes = 256LL * 1024 * 1024;

// A bookmark as a view showed it: its record when it was read, and that record's
// description and address as stored. Record -1 names no bookmark.
struct TLineMark {
    int Record = -1;
    std::string Description, Address;
};

// One hit of the search over every folder.
struct TBookSearchHit {
    QString Folder;
    int Record = -1;          // its index in the folder's record file when searched
    std::string Description;  // Windows-1252, as stored
    std::string Address;
};

// The bookmarks of every folder of folders (in that order, records in file order, Deleted
// ones left out) whose description, address or notes contain text, letter case and
// accents ignored (SearchForm). An empty text finds nothing; an unreadable folder is
// skipped, notes that cannot be read are not searched.
std::vector<TBookSearchHit> SearchBookmarks(const QString& bookmarksDir, const QStringList& folders,
                                            const QString& text);

// text as the search compares it: its letters without their accents (decomposed, the
// combining marks dropped) and case-folded, so "Árbol" and "arbol" compare equal.
QString SearchForm(const QString& text);

// The memo's lines as a notes run (each line followed by CR LF, Windows-1252), and a notes
// run as the memo's text (lines split at CR LF, CR or LF; the last line's break dropped).
// An empty text has no lines.
std::string NotesFromText(const QString& text);
QString TextFromNotes(std::string_view notes);

// What a command on a marked bookmark did: the record that holds the bookmark afterwards
// (-1: it was gone, nothing was written), and whether the open folder was read again.
struct TMarkChange {
    int Record = -1;
    bool Reread = false;
};

// What a copy or move to another folder did.
struct TMoveResult {
    bool Reread = false; // the open folder was read again
    bool Done = false;   // the bookmark is in the target (and, moved, out of the source)
    // The target already holds a bookmark of this address: nothing was written.
    std::optional<std::string> HeldAddress;
};

// A live bookmark of a folder as the views that show pictures read it: its record's index
// when read, its texts as stored and its picture (a JPEG; empty when it has none or the
// blob file does not hold it).
struct TBookTile {
    int Record = -1;
    std::string Description, Address;
    QByteArray Picture;
};

// A bookmark whose picture a visit of its page should renew: its folder and its mark.
struct TPictureDue {
    QString Folder;
    TLineMark Mark;
};

// Why a file cannot be imported, or Readable.
enum class TImportCheck { Readable, Unreadable, TooBig, NotBookmarks };

class TBookSession : public QObject {
    Q_OBJECT
public:
    // A session on the folders of bookmarksDir and the settings file prefsPath; no folder
    // is current, none open.
    TBookSession(QString bookmarksDir, QString prefsPath, QObject* parent = nullptr);

    const QString& BookmarksDir() const { return folder_.BookmarksDir(); }
    const QString& PrefsPath() const { return prefs_; }

    // --- the open folder ----------------------------------------------------------------
    // The folder shown and open; kept while closed; "" when there is none.
    const QString& CurrentFolder() const { return current_; }
    // Makes name CurrentFolder without opening it ("" : none).
    void SetCurrentFolder(const QString& name) { current_ = name; }
    // The open folder, to read from.
    const TBookmarkFolder& Folder() const { return folder_; }
    // Makes name CurrentFolder and opens it (creating a missing folder).
    void OpenFolder(const QString& name);
    // Closes the open folder (before a package replaces folder files); CurrentFolder stays.
    void CloseFolder();
    // Opens CurrentFolder when another folder or none is open, and answers whether it did
    // (what a view showed of it is then to be read again). Throws when there is no
    // CurrentFolder or its files are gone: a folder deleted meanwhile never comes back empty.
    bool EnsureOpen();
    // The folders of the bookmarks directory (ListFolders: a due compaction happens here);
    // closes the open folder first.
    std::vector<TFolderEntry> ListFolders();
    // The records of folder name not flagged Deleted, in file order, read without opening
    // it (the quick lists). Throws when it cannot be read.
    std::vector<TBookmarkRecord> LiveRecords(const QString& name) const;

    // The folders there are, sorted by name, without compacting or opening any.
    QStringList FolderNames() const;
    // The live bookmarks of folder name in file order (description order) with their
    // pictures, read without opening it and without writing anything (none for a folder
    // without a record file). Throws when its record file cannot be read.
    std::vector<TBookTile> Tiles(const QString& name) const;

    // --- finding a bookmark again -------------------------------------------------------
    // The record of the open folder that holds mark's bookmark (its description and
    // address, live; mark's own record when it still does), or -1 when none does.
    int RecordOfMark(const TLineMark& mark) const;

    // --- bookmark commands (on CurrentFolder; each one transaction) ----------------------
    // True when location can be bookmarked: not empty and no "about:" page.
    static bool IsBookmarkable(const QString& location);
    // Adds the page at address (as bookmarked: TBookHost::PageAddress) with caption as its
    // description and picture (a JPEG; empty: none); a page the folder already holds gets
    // the picture only. The page is looked up in the folder as it now is. Answers the
    // record that holds it. Counts a change.
    int AddPage(const QString& address, const QString& caption, const QByteArray& picture);
    // The commands on the bookmark mark names, sought by its description and address
    // (mark's record first). With stale, the view's marks came from before the folder was
    // read again (EnsureOpen answered true): Reread is answered true. Nothing is written
    // when it is gone.
    // Removes it (counts a change).
    TMarkChange Remove(const TLineMark& mark, bool stale = false);
    // Gives it description; Record is where it now lies (records keep description order).
    TMarkChange Describe(const TLineMark& mark, const QString& description, bool stale = false);
    // Makes text its notes (an empty text removes them).
    TMarkChange SaveNotes(const TLineMark& mark, const QString& text, bool stale = false);
    // Keeps text, typed for the bookmark mark names and not yet saved, as its notes: the
    // bookmark is always sought by description and address, and nothing is written when
    // it is gone or its notes already read as text.
    TMarkChange KeepNotes(const TLineMark& mark, const QString& text);
    // Sets its check mark (written only when it differs).
    TMarkChange Check(const TLineMark& mark, bool checked, bool stale = false);
    // Stores jpeg as its picture (always sought by description and address; counts a
    // change when stored).
    TMarkChange StorePicture(const TLineMark& mark, const QByteArray& jpeg);
    // Copies (copy) or moves it to folder target with its notes and picture. The copy is
    // complete in the target before the source loses the bookmark; a target that holds
    // its address already is left alone (HeldAddress). CurrentFolder is the open folder
    // afterwards, whatever happens.
    TMoveResult CopyTo(const TLineMark& mark, const QString& target, bool copy, bool stale = false);

    // --- commands on any folder (the open one or another, which stays closed) -----------
    // Removes the bookmark mark names (sought by description and address) from folder:
    // true when it was there. The open folder, when it is folder, is written through the
    // session (RecordRemoved follows); the session's own folder is never changed. Counts a
    // change; BookmarksWritten follows a removal.
    bool RemoveIn(const QString& folder, const TLineMark& mark);
    // Stores jpeg as the picture of the bookmark mark names in folder and notes when it was
    // taken (PictureDates.h); true when stored. As RemoveIn for the open folder.
    bool StorePictureIn(const QString& folder, const TLineMark& mark, const QByteArray& jpeg);
    // The first live bookmark of the folders (by name) whose whole address, as stored, is
    // address and whose picture is missing or was taken more than days days before now
    // (a picture of no known date counts as old): nothing when none is, or for days <= 0.
    std::optional<TPictureDue> PictureDue(const QString& address, int days,
                                          const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // --- finding and searching ----------------------------------------------------------
    // Opens the folders of folders in turn and answers the first record of a live one that
    // holds address, with that folder current and open; nullopt (the last folder that
    // could be opened left open) when none does. A folder that cannot be opened is skipped.
    std::optional<int> FindPage(const QString& address, const QStringList& folders);
    // SearchBookmarks over folders.
    std::vector<TBookSearchHit> Search(const QStringList& folders, const QString& text) const;
    // The record of the open folder that holds hit's bookmark (hit's record when it still
    // does), or -1.
    int RecordOfHit(const TBookSearchHit& hit) const;

    // --- bookmarks that travel ------------------------------------------------------------
    // Reads the file at path for an import into *bytes: whether it can be imported.
    static TImportCheck ReadImportFile(const QString& path, QByteArray* bytes);
    // Imports Netscape bookmark file bytes (folders of the same name are merged into);
    // closes the open folder first. Throws on a failure (the folders imported before it
    // stay). Emits FoldersChanged either way.
    TImportReport Import(const QByteArray& bytes);
    // Writes every folder as a Netscape bookmark file at path, replacing it whole or
    // leaving it as it was; false when it could not.
    bool Export(const QString& path) const;

    // --- the auto-update switch ---------------------------------------------------------
    // Whether the bookmark update check runs at start (Prefs.ini "Actualizar" = "SI").
    bool AutoUpdate() const;
    void SetAutoUpdate(bool on);

    // --- folder commands ----------------------------------------------------------------
    // Makes the new folder name current and writes its files (OpenFolder creates it).
    void AddFolder(const QString& name);
    // Deletes CurrentFolder (closed first); no folder is open afterwards.
    void DeleteFolder();
    // Renames CurrentFolder to name, or copies it to name (copy); closed first, name is
    // current afterwards (not open).
    void RenameFolder(const QString& name, bool copy);

    // --- what other writers did -------------------------------------------------------
    // Folder files were replaced (an update installed them): views showing folders list
    // them again (FoldersReplaced).
    void NotifyFoldersReplaced();
    // Reads the open folder again when another writer changed it since it was read
    // (FolderChangedByOther), or closes it when its files are gone (FolderGone); does
    // nothing for a closed folder. When the folders themselves differ from those the
    // session last listed or made (another writer added or removed one), says so
    // (FoldersReplaced). The watcher calls it on every change it sees.
    void CheckOtherWriters();

signals:
    // The folders were added, deleted, renamed, copied or imported by this session.
    void FoldersChanged();
    // Folder files were replaced by another writer (NotifyFoldersReplaced).
    void FoldersReplaced();
    // CurrentFolder's files went while a command ran; sent once the command has ended
    // and let other writers go, for the views to list the folders again.
    void FolderGone();
    // The open folder was read again because another writer changed it.
    void FolderReread();
    // Another writer changed the open folder between commands and the session read it
    // again (CheckOtherWriters): views showing it fill their lines anew.
    void FolderChangedByOther();
    // Record of the open folder was added or changed; record was removed.
    void RecordChanged(int record);
    void RecordRemoved(int record);
    // A bookmark of folder was written by this session (a picture stored, a removal by
    // RemoveIn), whichever folder is open.
    void BookmarksWritten(const QString& folder);
    // Some writer (this session or another program) changed the bookmarks directory or its
    // lock: views showing a folder other than the open one read it again.
    void DirectoryChanged();

private:
    // Under write: when the open folder is no longer the one read (another writer changed
    // it, or it was closed meanwhile), reads CurrentFolder again; true when it did. Throws
    // (and sends FolderGone later) when CurrentFolder's files are gone.
    bool ReadAgainIfChanged(TFolderWrite& write);
    // Under write: the record holding mark's bookmark (RecordOfMark), reading the folder
    // again first when it changed (*reread set).
    int FreshRecord(TFolderWrite& write, const TLineMark& mark, bool* reread);
    // Under write: makes text the notes of the open folder's record.
    void WriteNotes(int record, const QString& text);
    void CountChange();
    // Runs write(folder object, record of mark) on folder under the writers' lock: through
    // the open folder when it is folder, else through a folder object of its own. Answers
    // the record (-1: the bookmark is gone; write not run) and whether the open folder was
    // the one written.
    template <typename Write>
    std::pair<int, bool> WriteIn(const QString& folder, const TLineMark& mark, Write&& write);
    // Watches the bookmarks directory and its writers' lock file (again after either was
    // replaced).
    void Watch();
    // Reads the open folder again when another writer changed it: true when it did;
    // *gone set (and the folder closed) when its files went.
    bool CheckOpenFolder(bool* gone);
    // The names of the folders there are now, as the session knows them from here on.
    void NoteFolders();
    // True when the folders there are differ from those noted (and notes them).
    bool FoldersDiffer();

    QString prefs_;
    QString current_;
    TBookmarkFolder folder_;
    QFileSystemWatcher watcher_;
    // The folder names last listed or made by this session; none noted before the first
    // listing.
    std::optional<QStringList> folders_;
};

} // namespace bookmarks
