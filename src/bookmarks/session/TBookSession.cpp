#include "bookmarks/session/TBookSession.h"

#include "settings/ProgramSettings.h"

#include "bookmarks/store/BookmarkFiles.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/PictureDates.h"
#include "bookmarks/store/StoredText.h"
#include "platform/debug.h"
#include "platform/folderlock.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace bookmarks {

namespace {

bool SameBookmark(const TBookmarkRecord& r, const std::string& description, const std::string& address) {
    return !r.IsDeleted() && r.Description == description && r.Address == address;
}

// The record of folder holding the live bookmark (description, address): hint when it
// still does, else the first that does; -1 when none does.
int Seek(const TBookmarkFolder& folder, int hint, const std::string& description, const std::string& address) {
    const int n = folder.Count();
    if (hint >= 0 && hint < n && SameBookmark(folder.ReadRecord(hint), description, address)) return hint;
    for (int i = 0; i < n; ++i)
        if (SameBookmark(folder.ReadRecord(i), description, address)) return i;
    return -1;
}

// The notes run of r in the blob file blobs ("" when it has none or it cannot be read).
std::string NotesOf(QFile& blobs, const TBookmarkRecord& r) {
    if (!r.HasNotes() || !blobs.isOpen() || r.NotesOffset >= blobs.size() || !blobs.seek(r.NotesOffset)) return {};
    // A run a damaged record declares past the file's end is read as far as there are bytes.
    const QByteArray run = blobs.read(std::min<qint64>(r.NotesSize, blobs.size() - r.NotesOffset));
    return std::string(run.constData(), size_t(run.size()));
}

// The picture run of r in the blob file blobs (empty when it has none or the file does
// not hold it whole).
QByteArray PictureOf(QFile& blobs, const TBookmarkRecord& r) {
    if (!r.HasPicture() || r.PictureSize <= 0 || !blobs.isOpen() || r.PictureOffset < 0 ||
        qint64(r.PictureOffset) + r.PictureSize > blobs.size() || !blobs.seek(r.PictureOffset))
        return {};
    QByteArray run = blobs.read(r.PictureSize);
    return run.size() == r.PictureSize ? run : QByteArray();
}

// The folder's blob file opened for reading only (closed when there is none).
void OpenBlobs(QFile& blobs, const QString& bookmarksDir, const QString& folder) {
    blobs.setFileName(files::FindFileAZ(bookmarksDir, folder + QStringLiteral(".mbb")));
    if (!blobs.fileName().isEmpty()) blobs.open(QIODevice::ReadOnly);
}

// Notes now as the date of jpeg, the picture of address in folder; the caller holds the
// writers' lock. A date that cannot be written costs only an early renewal.
void NoteDate(const QString& bookmarksDir, const QString& folder, const std::string& address,
              std::string_view jpeg) {
    try {
        NotePictureTaken(bookmarksDir, folder, address, jpeg, QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& e) {
        platform::DropError("TBookSession::NoteDate", &e);
    }
}

} // namespace

QString SearchForm(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString letters;
    letters.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) letters += c;
    return letters.toCaseFolded();
}

std::vector<TBookSearchHit> SearchBookmarks(const QString& bookmarksDir, const QStringList& folders,
                                            const QString& text) {
    std::vector<TBookSearchHit> hits;
    if (text.isEmpty()) return hits;
    const QString sought = SearchForm(text);
    for (const QString& folder : folders) {
        std::vector<TBookmarkRecord> records;
        try {
            records = ReadFolderRecords(bookmarksDir, folder);
        } catch (const std::exception& e) {
            // A folder that cannot be read has nothing to offer the search.
            platform::DropError("SearchBookmarks", &e);
            continue;
        }
        // Read only, as the records are: a search writes nothing, not even a lock file.
        QFile blobs(files::FindFileAZ(bookmarksDir, folder + QStringLiteral(".mbb")));
        if (!blobs.fileName().isEmpty()) blobs.open(QIODevice::ReadOnly);
        for (size_t i = 0; i < records.size(); ++i) {
            const TBookmarkRecord& r = records[i];
            if (r.IsDeleted()) continue;
            if (SearchForm(FromStoredText(r.Description)).contains(sought) ||
                SearchForm(platform::FromAnsi(r.Address)).contains(sought) ||
                SearchForm(TextFromNotes(NotesOf(blobs, r))).contains(sought)) {
                hits.push_back({folder, int(i), r.Description, r.Address});
            }
        }
    }
    return hits;
}

std::string NotesFromText(const QString& text) {
    std::string notes;
    if (text.isEmpty()) return notes;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        notes += ToStoredText(line);
        notes += "\r\n";
    }
    return notes;
}

QString TextFromNotes(std::string_view notes) {
    QString text = FromStoredText(notes);
    if (text.endsWith(QLatin1String("\r\n"))) {
        text.chop(2);
    } else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

TBookSession::TBookSession(QString bookmarksDir, QString prefsPath, QObject* parent)
    : QObject(parent), prefs_(std::move(prefsPath)), folder_(std::move(bookmarksDir)) {
    // Every writer advances the lock file's generation; a package replacing a folder's
    // files renames them into the directory.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        CheckOtherWriters();
        emit DirectoryChanged();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        CheckOtherWriters();
        emit DirectoryChanged();
    });
}

void TBookSession::Watch() {
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : {BookmarksDir(), platform::FolderLockFile(BookmarksDir())}) {
        if (!watched.contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
    }
}

namespace {

QStringList FolderNamesIn(const QString& bookmarksDir) {
    QStringList names;
    for (const TFolderEntry& e : ListFolderEntries(bookmarksDir)) names << e.Name;
    return names;
}

} // namespace

void TBookSession::NoteFolders() {
    try {
        folders_ = FolderNamesIn(BookmarksDir());
    } catch (const std::exception& e) {
        // Unlisted now: the next listing notes them.
        platform::DropError("TBookSession::NoteFolders", &e);
        folders_.reset();
    }
}

bool TBookSession::FoldersDiffer() {
    if (!folders_) return false;
    const std::optional<QStringList> before = folders_;
    NoteFolders();
    return folders_ && *folders_ != *before;
}

void TBookSession::CheckOtherWriters() {
    Watch();
    bool gone = false;
    if (CheckOpenFolder(&gone)) emit FolderChangedByOther();
    if (gone) {
        // The views list the folders again for this one: the others are noted with it.
        NoteFolders();
        emit FolderGone();
    } else if (FoldersDiffer()) {
        // The views list the folders again, which also reopens the one shown.
        emit FoldersReplaced();
    }
}

bool TBookSession::CheckOpenFolder(bool* gone) {
    if (current_.isEmpty() || !folder_.IsOpen() || folder_.Name() != current_) return false;
    try {
        // Our own writes leave the folder as this object knows it: only another's count.
        if (!folder_.Changed()) return false;
        if (!FolderExists(BookmarksDir(), current_)) {
            folder_.CloseFolder();
            *gone = true;
            return false;
        }
        folder_.OpenFolder(current_);
    } catch (const std::exception& e) {
        // The folder cannot be read now: the next command reads it again or finds it gone.
        platform::DropError("TBookSession::CheckOtherWriters", &e);
        folder_.CloseFolder();
        return false;
    }
    return true;
}

// --- the open folder ------------------------------------------------------------------------

void TBookSession::OpenFolder(const QString& name) {
    current_ = name;
    folder_.OpenFolder(name);
    Watch();
}

void TBookSession::CloseFolder() { folder_.CloseFolder(); }

bool TBookSession::EnsureOpen() {
    if (current_.isEmpty()) throw FolderNotOpenError("No bookmark folder is shown");
    if (folder_.IsOpen() && folder_.Name() == current_) return false;
    // Opening creates a missing folder: only one whose files are still there is opened.
    if (!FolderExists(BookmarksDir(), current_)) throw FolderNotOpenError("The bookmark folder shown is gone");
    folder_.OpenFolder(current_);
    Watch();
    return true;
}

std::vector<TFolderEntry> TBookSession::ListFolders() {
    // Listing may compact every folder, which needs them all closed.
    folder_.CloseFolder();
    std::vector<TFolderEntry> listed = bookmarks::ListFolders(BookmarksDir(), prefs_);
    folders_ = QStringList();
    for (const TFolderEntry& e : listed) *folders_ << e.Name;
    return listed;
}

std::vector<TBookmarkRecord> TBookSession::LiveRecords(const QString& name) const {
    std::vector<TBookmarkRecord> live;
    for (TBookmarkRecord& r : ReadFolderRecords(BookmarksDir(), name))
        if (!r.IsDeleted()) live.push_back(std::move(r));
    return live;
}

QStringList TBookSession::FolderNames() const { return FolderNamesIn(BookmarksDir()); }

std::vector<TBookTile> TBookSession::Tiles(const QString& name) const {
    const std::vector<TBookmarkRecord> records = ReadFolderRecords(BookmarksDir(), name);
    // Read only, as the records are: showing a folder writes nothing, not even a lock file.
    QFile blobs;
    OpenBlobs(blobs, BookmarksDir(), name);
    std::vector<TBookTile> tiles;
    tiles.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const TBookmarkRecord& r = records[i];
        if (r.IsDeleted()) continue;
        tiles.push_back({int(i), r.Description, r.Address, PictureOf(blobs, r)});
    }
    return tiles;
}

int TBookSession::RecordOfMark(const TLineMark& mark) const {
    if (mark.Record < 0) return -1;
    return Seek(folder_, mark.Record, mark.Description, mark.Address);
}

bool TBookSession::ReadAgainIfChanged(TFolderWrite& write) {
    if (folder_.IsOpen() && folder_.Name() == current_ && !write.Changed()) return false;
    // Opening creates a missing folder: one whose files went meanwhile is not brought back.
    if (current_.isEmpty() || !FolderExists(BookmarksDir(), current_)) {
        folder_.CloseFolder();
        // The views list the folders again once the command has ended and let go of the lock.
        QMetaObject::invokeMethod(this, [this] { emit FolderGone(); }, Qt::QueuedConnection);
        throw FolderNotOpenError("The bookmark folder shown is gone");
    }
    folder_.OpenFolder(current_);
    return true;
}

int TBookSession::FreshRecord(TFolderWrite& write, const TLineMark& mark, bool* reread) {
    if (ReadAgainIfChanged(write)) *reread = true;
    // Even unchanged under this command, the folder may have been read again since the
    // view took its mark (CheckOtherWriters): the mark's record counts only while it
    // still holds the bookmark.
    return RecordOfMark(mark);
}

void TBookSession::CountChange() { AddToChangeCounter(prefs_); }

// --- bookmark commands ----------------------------------------------------------------------

bool TBookSession::IsBookmarkable(const QString& location) {
    return !location.isEmpty() && platform::LowerAZ(platform::ToAnsi(location)).find("about:") == std::string::npos;
}

int TBookSession::AddPage(const QString& pageAddress, const QString& caption, const QByteArray& picture) {
    EnsureOpen();
    const std::string address = platform::ToAnsi(pageAddress);
    const std::string_view thumbnail(picture.constData(), size_t(picture.size()));
    int placed;
    bool reread;
    {
        TFolderWrite write(folder_);
        // The page is looked up in the folder as it now is.
        reread = ReadAgainIfChanged(write);
        const int found = folder_.FindAddress(address);
        TBookmarkRecord r;
        int target;
        if (found < 0) {
            r = BlankRecord();
            r.Address = CutText(address);
            r.Description = StoredField(caption);
            if (!thumbnail.empty()) folder_.StoreBlob(TBlobKind::Picture, thumbnail, r);
            target = folder_.Count();
        } else {
            r = folder_.ReadRecord(found);
            if (!thumbnail.empty()) folder_.StoreBlob(TBlobKind::Picture, thumbnail, r);
            target = found;
        }
        placed = folder_.PutRecord(r, target);
        if (!thumbnail.empty()) NoteDate(BookmarksDir(), current_, r.Address, thumbnail);
    }
    CountChange();
    if (reread) emit FolderReread();
    emit RecordChanged(placed);
    emit BookmarksWritten(current_);
    return placed;
}

TMarkChange TBookSession::Remove(const TLineMark& mark, bool stale) {
    TMarkChange change{-1, stale};
    {
        TFolderWrite write(folder_);
        change.Record = FreshRecord(write, mark, &change.Reread);
        if (change.Record >= 0) folder_.RemoveRecord(change.Record);
    }
    if (change.Record >= 0) CountChange();
    if (change.Reread && !stale) emit FolderReread();
    if (change.Record >= 0) emit RecordRemoved(change.Record);
    return change;
}

TMarkChange TBookSession::Describe(const TLineMark& mark, const QString& description, bool stale) {
    TMarkChange change{-1, stale};
    {
        TFolderWrite write(folder_);
        const int record = FreshRecord(write, mark, &change.Reread);
        if (record >= 0) {
            TBookmarkRecord r = folder_.ReadRecord(record);
            r.Description = StoredField(description);
            change.Record = folder_.PutRecord(r, record);
        }
    }
    if (change.Reread && !stale) emit FolderReread();
    if (change.Record >= 0) emit RecordChanged(change.Record);
    return change;
}

TMarkChange TBookSession::SaveNotes(const TLineMark& mark, const QString& text, bool stale) {
    TMarkChange change{-1, stale};
    {
        TFolderWrite write(folder_);
        change.Record = FreshRecord(write, mark, &change.Reread);
        if (change.Record >= 0) WriteNotes(change.Record, text);
    }
    if (change.Reread && !stale) emit FolderReread();
    if (change.Record >= 0) emit RecordChanged(change.Record);
    return change;
}

TMarkChange TBookSession::KeepNotes(const TLineMark& mark, const QString& text) {
    TMarkChange change;
    bool written = false;
    {
        TFolderWrite write(folder_);
        change.Reread = ReadAgainIfChanged(write);
        // The view kept its mark while the person typed: the record is never taken on trust.
        change.Record = RecordOfMark(mark);
        if (change.Record >= 0) {
            const TBookmarkRecord r = folder_.ReadRecord(change.Record);
            const QString stored = r.HasNotes() ? TextFromNotes(folder_.ReadBlob(r.NotesOffset, r.NotesSize)) : QString();
            if (stored != text) {
                WriteNotes(change.Record, text);
                written = true;
            }
        }
    }
    if (change.Reread) emit FolderReread();
    if (written) emit RecordChanged(change.Record);
    return change;
}

void TBookSession::WriteNotes(int record, const QString& text) {
    TBookmarkRecord r = folder_.ReadRecord(record);
    if (!r.HasNotes()) {
        if (!text.isEmpty()) folder_.StoreBlob(TBlobKind::Notes, NotesFromText(text), r);
    } else if (text.isEmpty()) {
        r.NotesOffset = -1;
        r.NotesSize = -1;
    } else {
        folder_.StoreBlob(TBlobKind::Notes, NotesFromText(text), r);
    }
    folder_.WriteRecord(record, r);
}

TMarkChange TBookSession::Check(const TLineMark& mark, bool checked, bool stale) {
    TMarkChange change{-1, stale};
    bool written = false;
    {
        TFolderWrite write(folder_);
        change.Record = FreshRecord(write, mark, &change.Reread);
        if (change.Record >= 0) {
            TBookmarkRecord r = folder_.ReadRecord(change.Record);
            if (r.IsChecked() != checked) {
                r.Checked = checked ? 1 : 0;
                folder_.WriteRecord(change.Record, r);
                written = true;
            }
        }
    }
    if (change.Reread && !stale) emit FolderReread();
    if (written) emit RecordChanged(change.Record);
    return change;
}

TMarkChange TBookSession::StorePicture(const TLineMark& mark, const QByteArray& jpeg) {
    TMarkChange change;
    {
        TFolderWrite write(folder_);
        change.Reread = ReadAgainIfChanged(write);
        change.Record = RecordOfMark(mark);
        if (change.Record >= 0) {
            TBookmarkRecord r = folder_.ReadRecord(change.Record);
            const std::string_view bytes(jpeg.constData(), size_t(jpeg.size()));
            folder_.StoreBlob(TBlobKind::Picture, bytes, r);
            folder_.WriteRecord(change.Record, r);
            NoteDate(BookmarksDir(), current_, r.Address, bytes);
        }
    }
    if (change.Record >= 0) CountChange();
    if (change.Reread) emit FolderReread();
    if (change.Record >= 0) {
        emit RecordChanged(change.Record);
        emit BookmarksWritten(current_);
    }
    return change;
}

template <typename Write>
std::pair<int, bool> TBookSession::WriteIn(const QString& folder, const TLineMark& mark, Write&& write) {
    if (folder_.IsOpen() && folder_.Name() == current_ && SameFolderName(current_, folder)) {
        bool reread = false;
        int record;
        {
            TFolderWrite held(folder_);
            record = FreshRecord(held, mark, &reread);
            if (record >= 0) write(folder_, record);
        }
        if (reread) emit FolderReread();
        return {record, true};
    }
    // Another folder: the session's own stays as it is, open or closed.
    TBookmarkFolder other(BookmarksDir());
    TFolderWrite held(other);
    // Opening creates a missing folder: one deleted meanwhile is not brought back.
    if (!FolderExists(BookmarksDir(), folder)) return {-1, false};
    other.OpenFolder(folder);
    const int record = Seek(other, mark.Record, mark.Description, mark.Address);
    if (record >= 0) write(other, record);
    return {record, false};
}

bool TBookSession::RemoveIn(const QString& folder, const TLineMark& mark) {
    const auto [record, open] =
        WriteIn(folder, mark, [](TBookmarkFolder& f, int at) { f.RemoveRecord(at); });
    if (record < 0) return false;
    CountChange();
    if (open) emit RecordRemoved(record);
    emit BookmarksWritten(folder);
    return true;
}

bool TBookSession::StorePictureIn(const QString& folder, const TLineMark& mark, const QByteArray& jpeg) {
    if (jpeg.isEmpty()) return false;
    const std::string_view bytes(jpeg.constData(), size_t(jpeg.size()));
    const auto [record, open] = WriteIn(folder, mark, [&](TBookmarkFolder& f, int at) {
        TBookmarkRecord r = f.ReadRecord(at);
        f.StoreBlob(TBlobKind::Picture, bytes, r);
        f.WriteRecord(at, r);
        NoteDate(BookmarksDir(), folder, r.Address, bytes);
    });
    if (record < 0) return false;
    CountChange();
    if (open) emit RecordChanged(record);
    emit BookmarksWritten(folder);
    return true;
}

std::optional<TPictureDue> TBookSession::PictureDue(const QString& pageAddress, int days,
                                                    const QDateTime& now) const {
    if (days <= 0 || pageAddress.isEmpty()) return std::nullopt;
    const std::string address = CutText(platform::ToAnsi(pageAddress));
    std::optional<std::vector<TPictureDate>> dates;
    const long long oldest = now.toSecsSinceEpoch() - (long long)days * 24 * 60 * 60;
    for (const QString& folder : FolderNames()) {
        std::vector<TBookmarkRecord> records;
        try {
            records = ReadFolderRecords(BookmarksDir(), folder);
        } catch (const std::exception& e) {
            // A folder that cannot be read has no picture to renew.
            platform::DropError("TBookSession::PictureDue", &e);
            continue;
        }
        QFile blobs;
        for (size_t i = 0; i < records.size(); ++i) {
            const TBookmarkRecord& r = records[i];
            if (r.IsDeleted() || r.Address != address) continue;
            const TPictureDue due{folder, {int(i), r.Description, r.Address}};
            if (!blobs.isOpen()) OpenBlobs(blobs, BookmarksDir(), folder);
            const QByteArray picture = PictureOf(blobs, r);
            if (picture.isEmpty()) return due;
            if (!dates) dates = ReadPictureDates(BookmarksDir());
            const std::optional<long long> taken =
                PictureTaken(*dates, folder, r.Address, std::string_view(picture.constData(), size_t(picture.size())));
            if (!taken || *taken < oldest) return due;
        }
    }
    return std::nullopt;
}

TMoveResult TBookSession::CopyTo(const TLineMark& mark, const QString& target, bool copy, bool stale) {
    TMoveResult result;
    result.Reread = stale;
    int removed = -1;
    {
        TFolderWrite write(folder_);
        // Whatever happens below, the session's own folder is the open one afterwards.
        struct Reopen {
            TBookSession* session;
            ~Reopen() {
                if (session->folder_.Name() == session->current_ && session->folder_.IsOpen()) return;
                try {
                    session->folder_.OpenFolder(session->current_);
                } catch (const std::exception& e) {
                    // The next command opens it again.
                    platform::DropError("TBookSession::CopyTo", &e);
                }
            }
        } reopen{this};

        const int record = FreshRecord(write, mark, &result.Reread);
        if (record >= 0) {
            const TBookmarkRecord r = folder_.ReadRecord(record);
            folder_.OpenFolder(target);
            const bool held = folder_.FindAddress(r.Address) >= 0;
            folder_.OpenFolder(current_);
            if (held) {
                result.HeldAddress = r.Address;
            } else {
                const std::string notes = r.HasNotes() ? folder_.ReadBlob(r.NotesOffset, r.NotesSize) : std::string();
                const std::string picture =
                    r.HasPicture() ? folder_.ReadBlob(r.PictureOffset, r.PictureSize) : std::string();

                // The copy is complete in the target before the source loses the bookmark,
                // so a failure on the way never leaves it in neither folder.
                folder_.OpenFolder(target);
                TBookmarkRecord placed = BlankRecord();
                placed.Description = r.Description;
                placed.Address = r.Address;
                placed.Checked = r.Checked;
                if (r.HasNotes()) folder_.StoreBlob(TBlobKind::Notes, notes, placed);
                if (r.HasPicture()) folder_.StoreBlob(TBlobKind::Picture, picture, placed);
                folder_.PutRecord(placed, folder_.Count());

                folder_.OpenFolder(current_);
                if (!copy) {
                    folder_.RemoveRecord(record);
                    removed = record;
                }
                result.Done = true;
            }
        }
    }
    if (result.Reread && !stale) emit FolderReread();
    if (removed >= 0) emit RecordRemoved(removed);
    return result;
}

// --- finding and searching ------------------------------------------------------------------

std::optional<int> TBookSession::FindPage(const QString& pageAddress, const QStringList& folders) {
    const std::string address = platform::ToAnsi(pageAddress);
    if (address.empty()) return std::nullopt;
    for (const QString& name : folders) {
        int found = -1;
        try {
            OpenFolder(name);
            found = folder_.FindAddress(address);
        } catch (const BookmarkError& e) {
            // A folder that cannot be opened holds nothing to find.
            platform::DropError("TBookSession::FindPage", &e);
            continue;
        }
        if (found >= 0) return found;
    }
    return std::nullopt;
}

std::vector<TBookSearchHit> TBookSession::Search(const QStringList& folders, const QString& text) const {
    return SearchBookmarks(BookmarksDir(), folders, text);
}

int TBookSession::RecordOfHit(const TBookSearchHit& hit) const {
    return Seek(folder_, hit.Record, hit.Description, hit.Address);
}

// --- bookmarks that travel --------------------------------------------------------------------

TImportCheck TBookSession::ReadImportFile(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return TImportCheck::Unreadable;
    if (file.size() > kImportMaxBytes) return TImportCheck::TooBig;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return TImportCheck::Unreadable;
    if (!IsNetscapeBookmarkFile(*bytes)) return TImportCheck::NotBookmarks;
    return TImportCheck::Readable;
}

TImportReport TBookSession::Import(const QByteArray& bytes) {
    folder_.CloseFolder();
    try {
        TImportReport report = ImportNetscapeBookmarks(BookmarksDir(), bytes);
        NoteFolders();
        emit FoldersChanged();
        return report;
    } catch (...) {
        // The folders imported before the failure are there all the same.
        NoteFolders();
        emit FoldersChanged();
        throw;
    }
}

bool TBookSession::Export(const QString& path) const {
    try {
        const QByteArray bytes = ExportNetscapeBookmarks(BookmarksDir());
        // Written beside the target and renamed over it: a failure leaves it as it was.
        QSaveFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    } catch (const std::exception& e) {
        platform::DropError("TBookSession::Export", &e);
        return false;
    }
}

// --- the auto-update switch -------------------------------------------------------------------

bool TBookSession::AutoUpdate() const {
    return settings::ProgramSettings(prefs_).UpdateAtStart();
}

void TBookSession::SetAutoUpdate(bool on) { settings::ProgramSettings(prefs_).SetUpdateAtStart(on); }

// --- folder commands ----------------------------------------------------------------------------

void TBookSession::AddFolder(const QString& name) {
    OpenFolder(name);
    NoteFolders();
    emit FoldersChanged();
}

void TBookSession::DeleteFolder() {
    folder_.CloseFolder();
    bookmarks::DeleteFolder(BookmarksDir(), current_);
    NoteFolders();
    emit FoldersChanged();
}

void TBookSession::RenameFolder(const QString& name, bool copy) {
    folder_.CloseFolder();
    if (copy) {
        bookmarks::CopyFolder(BookmarksDir(), current_, name);
    } else {
        bookmarks::RenameFolder(BookmarksDir(), current_, name);
    }
    current_ = name;
    NoteFolders();
    emit FoldersChanged();
}

void TBookSession::NotifyFoldersReplaced() { emit FoldersReplaced(); }

} // namespace bookmarks
