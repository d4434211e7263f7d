/*
 * Turns the bookmark window's clicks, drags and menu commands into calls on the session, which
 * reads and changes the folders, and on the host, which navigates. Switching folders follows one
 * path: the current folder is named to the session, its line selected, the folder opened and the
 * bookmark list filled. Commands on a bookmark work with the mark of its line, not its number,
 * because EnsureCurrentOpen may fill the list again and the record may have moved. A refresh of
 * page pictures runs beside all this and reports through signals, so commands that leave or change
 * its folder end it first.
 */
#include "bookmarks/TBook.h"

#include "bookmarks/TBookParts.h"

#include "bookmarks/BookLists.h"
#include "bookmarks/BookPictures.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/session/TPictureRefresh.h"
#include "bookmarks/TVCMas.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "platform/product.h"
#include "platform/debug.h"
#include "platform/guarded.h"
#include "platform/jpeg.h"
#include "platform/messagebox.h"
#include "platform/text.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>

using platform::Guarded;

namespace bookmarks {

using namespace book_parts;

namespace {

const QString kDeleteBookmarkCaption = QStringLiteral("Eliminar Bookmark");
const QString kDeleteFolderCaption = QStringLiteral("Eliminar carpeta");
const QString kInfoCaption = QStringLiteral("Información");

// The files the import and export dialogs offer.
const QString kTravelFilter = QStringLiteral("Favoritos (*.html *.htm);;Todos los archivos (*)");

bool ParseDragData(const QMimeData* data, quintptr& window, int& line) {
    if (!data || !data->hasFormat(QString::fromLatin1(kBookmarkLineMime))) return false;
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kBookmarkLineMime)).split(' ');
    if (parts.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    window = parts[0].toULongLong(&ok1);
    line = parts[1].toInt(&ok2);
    return ok1 && ok2;
}

} // namespace

// CreateForm comes first because the signal handlers and RefreshFolders use the controls it makes.
// The first folder is only made current here; it is opened when the window is shown.
TBook::TBook(TBookSession* session, TBookHost* host, skin::TRecFile* recursos, QWidget* parent)
    : QDialog(parent), session_(session), host_(host), recursos_(recursos) {
    CreateForm();
    refresh_ = new TPictureRefresh(session_, this);
    connect(refresh_, &TPictureRefresh::Progress, this, [this](int done) { Progreso->setValue(done); });
    connect(refresh_, &TPictureRefresh::Stored, this, &TBook::PictureStored);
    connect(refresh_, &TPictureRefresh::Ended, this, &TBook::RefreshEnded);
    connect(session_, &TBookSession::FoldersReplaced, this, [this] {
        // A shown window must find its current folder open again, or its commands would
        // work on no folder; a hidden one lists the folders when it is shown.
        if (isVisible()) FoldersReplaced();
    });
    // The folder list is read again once the command that found the folder gone has ended.
    connect(session_, &TBookSession::FolderGone, this, &TBook::FoldersReplaced);
    // Another writer changed the folder shown: its lines are read again at once, the
    // bookmark shown staying shown where the folder now keeps it.
    connect(session_, &TBookSession::FolderChangedByOther, this, [this] {
        // A hidden window has nothing to keep up to date, since FormShow fills its lists anew. For
        // a shown one, a negative record from RecordOfMark becomes 0, which falls back to the
        // first bookmark.
        if (!isVisible()) return;
        Guarded("TBook::FolderChangedByOther",
                [&] { FillBookmarks(std::max(session_->RecordOfMark(MarkOfLine(SelectedLine())), 0)); });
    });
    Guarded("TBook::FormCreate", [&] {
        RefreshFolders();
        if (Lista->topLevelItemCount() > 0) {
            QTreeWidgetItem* first = Lista->topLevelItem(0);
            SetLine(first);
            session_->SetCurrentFolder(first->text(0));
        }
    });
}

TBook::~TBook() {
    // The taker is the host's and outlives the window: it forgets the page it takes for us.
    delete refresh_;
    // Refreshing() tests this pointer, so a call during the rest of the teardown finds no refresh
    // running instead of a deleted object.
    refresh_ = nullptr;
    // The controls die after the window's own fields: their last signals must not reach it.
    listaChangeAttached_ = false;
    // findChildren goes down through all levels, so controls nested in panels are cut off as well
    // as direct children. Handlers connected with this window as their context go too.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// --- showing and closing ------------------------------------------------------------------

int TBook::ShowModal(const QByteArray& thumbnail) {
    // Must be set before exec, which returns only once the window has closed. BAnadirGClick stores
    // this picture with a page added meanwhile, and FormClose empties it.
    pageThumbnail_ = thumbnail;
    return exec();
}

// Returns at once, unlike ShowModal, yet still keeps input from the program's other windows. The
// modality has to be set before show, because Qt does not apply a change of it to a window already
// visible.
void TBook::OpenModeless(const QByteArray& thumbnail) {
    pageThumbnail_ = thumbnail;
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TBook::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // Running FormShow then would read the folders again and could move the user away from the
    // bookmark shown.
    if (!event->spontaneous()) FormShow();
}

void TBook::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising also hides the window, but spontaneously; taking that for closing would end the
    // refresh and close the folder while the window is still in use.
    if (!event->spontaneous()) FormClose();
}

void TBook::FormShow() {
    Guarded("TBook::FormShow", [&] {
        FitToBackground();
        QPalette p = lblIniciar->palette();
        p.setColor(QPalette::WindowText, host_->StatusTextColor());
        lblIniciar->setPalette(p);
        chkActBook->setPalette(p);
        lblImagenes->setPalette(p);
        lblDireccion->setPalette(p);
        UpdateMenuStates();
        chkActBook->setChecked(session_->AutoUpdate());
    });
    // The return after a found page leaves only this block, so the change handler is still
    // attached and the focus set below, whichever folder is shown.
    Guarded("TBook::FormShow", [&] {
        host_->LockScreen(false);
        RefreshFolders();
        // Taken before FindPage, because after a hit the current folder is the one holding the
        // page. Without a hit this name decides which folder is shown.
        const QString remembered = CurrentFolder();
        // The folder holding the current page is shown at its bookmark.
        if (const std::optional<int> found = session_->FindPage(host_->PageAddress(host_->CurrentLocation()), FolderNames())) {
            SetLine(FolderItem(CurrentFolder()));
            FillBookmarks(*found);
            return;
        }
        // The folder shown last, unless it has gone meanwhile.
        ShowListedFolders(remembered);
    });
    listaChangeAttached_ = true;
    Browse->setFocus();
}

// The order matters: the change handler is detached before anything else moves, the refresh ends
// without a report, and the notes are kept while their folder is still open.
void TBook::FormClose() {
    listaChangeAttached_ = false;
    EndRefresh(false);
    pageThumbnail_ = QByteArray();
    HideSearch();
    // Closed with Escape or its button, the window keeps the notes typed.
    KeepNotes();
    session_->CloseFolder();
}

// --- folders ------------------------------------------------------------------------------

void TBook::RefreshFolders() {
    // Clearing and filling the tree can change its current item. With the handler attached,
    // ListaChange could open a folder while the list is only half built.
    Detach detach(listaChangeAttached_);
    Lista->clear();
    Lista->setFocus();
    for (const TFolderEntry& e : session_->ListFolders())
        AddFolderLine(e.Name, e.RecentlyChanged ? kRecentFolderImage : kFolderImage);
}

// The new name is set before StopRefreshOfOtherFolder, which compares the refresh's folder with
// the current one; the other way round, a refresh of the folder being left would go on. The
// bookmark list is not filled here: each caller follows with FillBookmarks and the record it
// wants.
void TBook::SelectFolder(const QString& name) {
    Detach detach(listaChangeAttached_);
    ClearBookmark();
    session_->SetCurrentFolder(name);
    StopRefreshOfOtherFolder();
    SetLine(FolderItem(name));
    session_->OpenFolder(name);
}

// Shows the preferred folder if it is listed, else the top one: with Arte, Cine and Viajes listed,
// a preferred Musica that has gone shows Arte. An empty list leaves no current folder, which the
// commands test for before they act.
void TBook::ShowListedFolders(const QString& preferred) {
    if (Lista->topLevelItemCount() == 0) {
        session_->SetCurrentFolder(QString());
        ClearBookmark();
        return;
    }
    SelectFolder(FolderItem(preferred) ? preferred : Lista->topLevelItem(0)->text(0));
    FillBookmarks(0);
}

// The current folder's name outlasts the refill because the change handler is off during it, so
// the same folder is opened again where it is still listed.
void TBook::FoldersReplaced() {
    Guarded("TBook::FoldersReplaced", [&] {
        RefreshFolders();
        ShowListedFolders(CurrentFolder());
    });
}

// Returns true when the bookmark list was filled again, so that line numbers read earlier may mean
// other bookmarks. Callers holding an older mark pass this on to the session as stale. A current
// folder that is neither open nor listed throws, which leaves the caller's block before its
// command has acted.
bool TBook::EnsureCurrentOpen() {
    // Only a listed folder is opened here (the session opens none whose files are gone).
    const bool open = session_->Folder().IsOpen() && session_->Folder().Name() == CurrentFolder();
    if (!open && !CurrentFolder().isEmpty() && !FolderItem(CurrentFolder()))
        throw FolderNotOpenError("The bookmark folder shown is gone");
    // Read first, because keeping the notes or opening the folder may disturb the selection that
    // is to be restored below.
    const int line = SelectedLine();
    // Notes typed for the bookmark shown are kept before any command acts.
    const bool kept = KeepNotes();
    // EnsureOpen stands first so that it runs even when notes were kept; with the two tests
    // swapped, kept notes would skip it and the folder could stay closed.
    if (!session_->EnsureOpen() && !kept) return false;
    // The folder was closed under the window (an update replaced folder files): its
    // lines are read again before a command acts on one of them.
    FillBookmarksAtLine(std::max(line, 0));
    return true;
}

void TBook::ListaChange() {
    Guarded("TBook::ListaChange", [&] {
        QTreeWidgetItem* item = Lista->currentItem();
        if (!item) return;
        const QString name = item->text(0);
        // Selecting the current folder again is no change: going on would fill its list anew and
        // jump back to the first bookmark.
        if (name.isEmpty() || name == CurrentFolder()) return;
        ClearBookmark();
        session_->SetCurrentFolder(name);
        StopRefreshOfOtherFolder();
        session_->OpenFolder(name);
        FillBookmarks(0);
        setToolTip(name);
        Lista->setFocus();
    });
}

void TBook::Splitter1Moved() { Lista->setColumnWidth(0, Lista->viewport()->width()); }

// --- bookmark commands --------------------------------------------------------------------

void TBook::BAnadirGClick() {
    Guarded("TBook::BAnadirGClick", [&] {
        const QString location = host_->CurrentLocation();
        if (!TBookSession::IsBookmarkable(location) || CurrentFolder().isEmpty()) return;
        WaitCursor wait;
        host_->LockScreen(false);
        struct Unlock {
            TBookHost* host;
            ~Unlock() { host->LockScreen(false); }
        } unlock{host_};
        EnsureCurrentOpen();
        // The record AddPage returns is the one shown, so the window ends up at the page just
        // added. The picture is the one handed over when the window was opened.
        FillBookmarks(session_->AddPage(host_->PageAddress(location), host_->CurrentCaption(), pageThumbnail_));
    });
}

void TBook::BEliminarGClick() {
    Guarded("TBook::BEliminarGClick", [&] {
        if (CurrentFolder().isEmpty()) return;
        EnsureCurrentOpen();
        if (session_->Folder().Count() == 0) return;
        // Read only after EnsureCurrentOpen, which may have filled the list again: the question
        // quotes this line's text, so line, text and mark must come from the same filling.
        const int line = SelectedLine();
        if (line < 0) return;
        // The bookmark the question names is the one removed, wherever it now stands.
        const TLineMark mark = MarkOfLine(line);
        const QString text = QStringLiteral("Ha elegido eliminar el graphic bookmark con la descripción:\n\n") +
                             Browse->item(line)->text() + QStringLiteral("\n\n¿Está seguro de continuar?");
        if (platform::ShowMessage(this, kDeleteBookmarkCaption, text, platform::MbButtons::YesNo,
                                  platform::MbIcon::Question) != platform::MbAnswer::Yes) {
            return;
        }
        session_->Remove(mark);
        FillBookmarksAtLine(line);
    });
}

void TBook::BModificarGClick() {
    Guarded("TBook::BModificarGClick", [&] {
        if (CurrentFolder().isEmpty()) return;
        EnsureCurrentOpen();
        const int line = SelectedLine();
        if (line < 0) return;
        // The dialog runs its own event loop, during which another writer's change can refill the
        // list. The line number may then mean another bookmark, while the mark still names the one
        // chosen.
        const TLineMark mark = MarkOfLine(line);
        Lista->setFocus();
        TVCModLink* dialog = VCModLink();
        dialog->Prepare(Browse->item(line)->text());
        if (dialog->exec() != QDialog::Accepted) return;
        const TMarkChange change = session_->Describe(mark, dialog->Nomcarpeta->text());
        // A negative record gives no place to show, so the list is filled at the old line number
        // instead.
        if (change.Record >= 0) {
            FillBookmarks(change.Record);
        } else {
            FillBookmarksAtLine(line);
        }
        Browse->setFocus();
    });
}

void TBook::BgrabarClick() {
    Guarded("TBook::BgrabarClick", [&] {
        if (CurrentFolder().isEmpty()) return;
        // The notes typed belong to the bookmark shown, wherever the folder now keeps it.
        const TLineMark mark = MarkOfLine(SelectedLine());
        // Mark and text are both read before EnsureCurrentOpen, since a refill may put another
        // bookmark's line in the selection and other notes in the memo.
        const QString text = Memo->toPlainText();
        const bool stale = EnsureCurrentOpen();
        if (mark.Record < 0) return;
        const TMarkChange change = session_->SaveNotes(mark, text, stale);
        Memo->document()->setModified(false);
        if (change.Reread) FillBookmarks(std::max(change.Record, 0));
    });
}

void TBook::BrowseCheck(int line) {
    Guarded("TBook::BrowseCheck", [&] {
        if (line < 0 || line >= Browse->count() || CurrentFolder().isEmpty()) return;
        // The box is read before EnsureCurrentOpen, because a refill sets the boxes from the
        // folder and the user's click would be lost.
        const bool box = Browse->item(line)->checkState() == Qt::Checked;
        const TLineMark mark = MarkOfLine(line);
        const bool stale = EnsureCurrentOpen();
        if (mark.Record < 0) return;
        // After a refill this line number may stand for another bookmark, so the selection is
        // moved only while the list is still the one clicked on.
        if (!stale && Browse->currentRow() != line) Browse->setCurrentRow(line);
        const TMarkChange change = session_->Check(mark, box, stale);
        if (change.Reread) FillBookmarks(std::max(change.Record, 0));
    });
}

void TBook::Abrir() {
    Guarded("TBook::Abrir", [&] {
        if (CurrentFolder().isEmpty()) return;
        EnsureCurrentOpen();
        const int record = SelectedRecord();
        if (record < 0) return;
        host_->NavigateCurrent(platform::FromAnsi(session_->Folder().ReadRecord(record).Address));
        done(QDialog::Accepted);
    });
}

void TBook::AbrirNueva() {
    Guarded("TBook::AbrirNueva", [&] {
        if (CurrentFolder().isEmpty()) return;
        EnsureCurrentOpen();
        const int record = SelectedRecord();
        if (record < 0) return;
        // Read before the tab is made, so a failed read leaves no empty tab behind. NewTab must
        // then precede NavigateNewest, which sends the newest tab to the address.
        const TBookmarkRecord r = session_->Folder().ReadRecord(record);
        host_->NewTab();
        host_->NavigateNewest(platform::FromAnsi(r.Address));
        done(QDialog::Accepted);
    });
}

void TBook::DBCloseClick() { done(QDialog::Rejected); }

void TBook::Image1Click() {
    Guarded("TBook::Image1Click", [&] {
        host_->NavigateCurrent(host_->MakerHomePage());
        done(QDialog::Accepted);
    });
}

void TBook::chkActBookClick() {
    Guarded("TBook::chkActBookClick", [&] { session_->SetAutoUpdate(chkActBook->isChecked()); });
}

void TBook::btnDescargarClick() {
    Guarded("TBook::btnDescargarClick", [&] {
        host_->NavigateCurrent(QString::fromLatin1(kMakerBookPage));
        done(QDialog::Accepted);
    });
}

void TBook::btnActualizarClick() {
    Guarded("TBook::btnActualizarClick", [&] { host_->StartBookmarkUpdate(); });
}

// --- folder commands ----------------------------------------------------------------------

void TBook::BAnadirCClick() {
    Guarded("TBook::BAnadirCClick", [&] {
        Lista->setFocus();
        TVCMas* dialog = VCMas();
        if (dialog->exec() != QDialog::Accepted) return;
        const QString name = dialog->Nomcarpeta->text();
        // Adding or selecting a line can fire the change handler, which could open the new folder
        // before AddFolder has made it.
        Detach detach(listaChangeAttached_);
        ClearBookmark();
        // A new folder's files are written now, so it is marked as recently changed.
        QTreeWidgetItem* item = AddFolderLine(name, kRecentFolderImage);
        session_->SetCurrentFolder(name);
        StopRefreshOfOtherFolder();
        SetLine(item);
        session_->AddFolder(name);
        FillBookmarks(0);
    });
}

void TBook::BEliminarCClick() {
    Guarded("TBook::BEliminarCClick", [&] {
        if (Lista->topLevelItemCount() == 0 || CurrentFolder().isEmpty()) return;
        if (IsProtectedFolder(CurrentFolder())) {
            platform::ShowMessage(this, kInfoCaption, QStringLiteral("Esta carpeta no se puede borrar"),
                                  platform::MbButtons::Ok, platform::MbIcon::Information);
            return;
        }
        const QString question =
            QStringLiteral("Si elimina la carpeta eliminará los bookmarks que contiene.\n¿Está seguro?");
        if (platform::ShowMessage(this, kDeleteFolderCaption, question, platform::MbButtons::YesNo,
                                  platform::MbIcon::Question) != platform::MbAnswer::Yes) {
            return;
        }
        // The refresh ends before the folder goes, so that no picture taken later is stored into a
        // folder being deleted.
        EndRefresh(false);
        ScreenLock lock(host_);
        Detach detach(listaChangeAttached_);
        QTreeWidgetItem* line = FolderItem(CurrentFolder());
        // Kept as a number because RefreshFolders destroys the line items, after which the pointer
        // must not be used.
        const int k = line ? Lista->indexOfTopLevelItem(line) : 0;
        ClearBookmark();
        session_->DeleteFolder();
        RefreshFolders();
        const int count = Lista->topLevelItemCount();
        if (count == 0) {
            session_->SetCurrentFolder(QString());
            setToolTip(QString());
            return;
        }
        SelectFolder(Lista->topLevelItem(std::clamp(k - 1, 0, count - 1))->text(0));
        FillBookmarks(0);
    });
}

void TBook::BModificarCClick() {
    Guarded("TBook::BModificarCClick", [&] {
        if (Lista->topLevelItemCount() == 0 || CurrentFolder().isEmpty()) return;
        if (IsProtectedFolder(CurrentFolder())) {
            platform::ShowMessage(this, kInfoCaption, QStringLiteral("Esta carpeta no se puede renombrar"),
                                  platform::MbButtons::Ok, platform::MbIcon::Information);
            return;
        }
        Lista->setFocus();
        TVCMod* dialog = VCMod();
        dialog->Prepare(CurrentFolder());
        if (dialog->exec() != QDialog::Accepted) return;
        const QString name = dialog->Nomcarpeta->text();
        const bool copy = dialog->chkCopiar->isChecked();
        EndRefresh(false);
        Lista->setFocus();
        Detach detach(listaChangeAttached_);
        QTreeWidgetItem* item = FolderItem(CurrentFolder());
        // The notes typed belong to the folder as it was named.
        KeepNotes();
        session_->RenameFolder(name, copy);
        // A copy leaves the old folder in place and gets a line of its own. A rename changes the
        // existing line, which must then be sorted again to stand where its new name belongs.
        // Without a line to change, one is added.
        if (copy || !item) {
            AddFolderLine(name, copy ? kRecentFolderImage : kFolderImage);
        } else {
            item->setText(0, name);
            Lista->sortItems(0, Qt::AscendingOrder);
        }
        SelectFolder(name);
        FillBookmarks(0);
    });
}

// --- drag and drop ------------------------------------------------------------------------

bool TBook::ListaCanDrop(const QMimeData* data, QPoint point) const {
    quintptr window = 0;
    int line = -1;
    // A line number means something only in the window it was dragged from, so data carrying
    // another window's number is refused.
    if (!ParseDragData(data, window, line) || window != quintptr(this)) return false;
    const QTreeWidgetItem* item = Lista->itemAt(point);
    return item && !item->text(0).isEmpty() && item->text(0) != CurrentFolder();
}

void TBook::ListaDragDrop(const QMimeData* data, QPoint point) {
    quintptr window = 0;
    int line = -1;
    // popup returns at once, so what was dropped and where is kept in fields for MoverBookmark to
    // use when a menu entry is chosen. The mark is made now, while the line still shows the
    // bookmark dragged.
    dropFromBrowse_ = ParseDragData(data, window, line) && window == quintptr(this);
    dropLine_ = dropFromBrowse_ ? line : -1;
    dropMark_ = MarkOfLine(dropLine_);
    dropPoint_ = point;
    if (!dropFromBrowse_) return;
    // The menu opens at the list's left edge, level with the pointer. The point is in viewport
    // coordinates, so its height is mapped through the viewport and not the list.
    const QPoint at(Lista->mapToGlobal(QPoint(0, 0)).x(), Lista->viewport()->mapToGlobal(point).y());
    PopCopia->popup(at, PopCopiaCopiar);
}

void TBook::MoverBookmark(bool copy) {
    Guarded("TBook::MoverBookmark", [&] {
        if (!dropFromBrowse_ || CurrentFolder().isEmpty()) return;
        const QTreeWidgetItem* item = Lista->itemAt(dropPoint_);
        if (!item) return;
        const QString target = item->text(0);
        if (target.isEmpty() || target == CurrentFolder()) return;
        // If the dropped line no longer has a record, the selected line stands in for it, and the
        // mark below is then made from that line instead of from the drop.
        const int line = RecordOfLine(dropLine_) >= 0 ? dropLine_ : SelectedLine();
        // The bookmark dragged, as its line showed it when it was dropped.
        const TLineMark mark = dropMark_.Record >= 0 && line == dropLine_ ? dropMark_ : MarkOfLine(line);
        const bool stale = EnsureCurrentOpen();
        if (mark.Record < 0) return;
        const TMoveResult moved = session_->CopyTo(mark, target, copy, stale);
        // The message waits until no other writer is held up by this window.
        if (moved.HeldAddress) {
            if (moved.Reread) FillBookmarksAtLine(line);
            platform::ShowMessage(this, QString::fromLatin1(platform::kProductName),
                                  QStringLiteral("Ya hay un bookmark con la direccion :\n\n") +
                                      platform::FromAnsi(*moved.HeldAddress) + QStringLiteral("\n\nen la carpeta:\n\n") + target);
            return;
        }
        // After a finished transfer the line above is shown: 5 gives 4, and 0 stays 0. If the
        // folder was merely read again, the same line number is shown.
        if (moved.Done || moved.Reread) FillBookmarksAtLine(moved.Done ? std::max(line - 1, 0) : line);
    });
}

// --- search -------------------------------------------------------------------------------

void TBook::buscarChange() {
    Guarded("TBook::buscarChange", [&] {
        const QString text = buscar->text();
        {
            // Rows vanish here before hits_ is emptied, so row signals are held back; one sent in
            // between could choose from the old hits.
            QSignalBlocker block(Resultados);
            Resultados->clear();
        }
        hits_.clear();
        if (text.isEmpty()) {
            // Nothing to look for: the lists show again under the box until the next letter.
            Resultados->hide();
            if (Browse->count() > 0) Browse->setCurrentRow(0);
            return;
        }
        if (buscar->isVisible()) Resultados->show();
        hits_ = session_->Search(FolderNames(), text);
        QSignalBlocker block(Resultados);
        // Rows are added in the order of hits_, so row n stands for hits_[n], which ChooseResult
        // and OpenResult rely on. A hit Playa in the folder Viajes reads "Playa  (Viajes)".
        for (const TBookSearchHit& hit : hits_) {
            auto* item = new QListWidgetItem(FromStoredText(hit.Description) + QStringLiteral("  (") + hit.Folder +
                                             QStringLiteral(")"));
            item->setToolTip(platform::FromAnsi(hit.Address));
            Resultados->addItem(item);
        }
    });
}

void TBook::ChooseResult(int row) {
    Guarded("TBook::ChooseResult", [&] {
        if (row < 0 || row >= int(hits_.size())) return;
        // A copy, so it stays valid even if hits_ is replaced while the folder is opened and
        // filled.
        const TBookSearchHit hit = hits_[size_t(row)];
        if (!FolderItem(hit.Folder)) return;
        if (hit.Folder != CurrentFolder() || !session_->Folder().IsOpen()) SelectFolder(hit.Folder);
        // The hit's record, or the same bookmark where a change since the search put it.
        FillBookmarks(std::max(session_->RecordOfHit(hit), 0));
        if (Resultados->isVisible()) Resultados->setFocus();
    });
}

void TBook::OpenResult(int row) {
    if (row < 0 || row >= int(hits_.size())) return;
    ChooseResult(row);
    const TBookSearchHit& hit = hits_[size_t(row)];
    const int record = SelectedRecord();
    if (record < 0 || hit.Folder != CurrentFolder()) return;
    Guarded("TBook::OpenResult", [&] {
        const TBookmarkRecord r = session_->Folder().ReadRecord(record);
        // ChooseResult falls back to record 0 when the hit's bookmark cannot be found. Comparing
        // the addresses keeps that first bookmark from being opened in its place.
        if (r.Address != hit.Address) return;
        host_->NavigateCurrent(platform::FromAnsi(r.Address));
        done(QDialog::Accepted);
    });
}

// --- bookmarks that travel -----------------------------------------------------------------

void TBook::ImportarClick() {
    Guarded("TBook::ImportarClick", [&] {
        const QString path = AskFile({false, QStringLiteral("Importar favoritos"), kTravelFilter,
                                      lastDir_.isEmpty() ? QDir::homePath() : lastDir_});
        if (path.isEmpty()) return;
        // Import and export share this folder as the starting place of their dialogs; until one
        // has been used, they start in the home folder.
        lastDir_ = QFileInfo(path).absolutePath();
        ImportFile(path);
    });
}

void TBook::ImportFile(const QString& path) {
    Guarded("TBook::ImportFile", [&] {
        const QString title = QString::fromLatin1(platform::kProductName);
        QByteArray bytes;
        const TImportCheck check = TBookSession::ReadImportFile(path, &bytes);
        if (check != TImportCheck::Readable) {
            const QString why = check == TImportCheck::TooBig         ? QStringLiteral("El archivo es demasiado grande para importarlo")
                                : check == TImportCheck::NotBookmarks ? QStringLiteral("El archivo no es un archivo de favoritos")
                                                                      : QStringLiteral("No se puede leer el archivo");
            platform::ShowMessage(this, title, why + QStringLiteral(":\n\n") + path);
            return;
        }
        // The folder shown may be merged into, or another shown afterwards.
        EndRefresh(false);
        TImportReport report;
        bool failed = false;
        try {
            report = session_->Import(bytes);
        } catch (const std::exception& e) {
            // The folders imported before the failure stay; the others are as they were.
            platform::DropError("TBook::ImportFile", &e);
            failed = true;
        }
        // The lists are read again after a failure too, since some folders may already have been
        // imported. The report is assigned only on success, so a failed import shows the former
        // folder again, while a successful one shows the first imported folder if it is listed.
        Guarded("TBook::ImportFile", [&] {
            RefreshFolders();
            const QString shown = report.Names.isEmpty() || !FolderItem(report.Names.constFirst()) ? CurrentFolder()
                                                                                                  : report.Names.constFirst();
            ShowListedFolders(shown);
        });
        if (failed) {
            platform::ShowMessage(this, title, QStringLiteral("No se pudieron importar todos los favoritos."));
        } else {
            platform::ShowMessage(this, title, report.Text());
        }
    });
}

void TBook::ExportarClick() {
    Guarded("TBook::ExportarClick", [&] {
        const QString dir = lastDir_.isEmpty() ? QDir::homePath() : lastDir_;
        const QString path = AskFile({true, QStringLiteral("Exportar favoritos"), kTravelFilter,
                                      QDir(dir).filePath(QString::fromLatin1(kExportFileName))});
        if (path.isEmpty()) return;
        lastDir_ = QFileInfo(path).absolutePath();
        ExportFile(path);
    });
}

void TBook::ExportFile(const QString& path) {
    Guarded("TBook::ExportFile", [&] {
        if (!session_->Export(path)) {
            platform::ShowMessage(this, QString::fromLatin1(platform::kProductName),
                                  QStringLiteral("No se pudo escribir el archivo:\n\n") + path);
        }
    });
}

// --- fresh thumbnails -----------------------------------------------------------------------

bool TBook::Refreshing() const { return refresh_ && refresh_->Running(); }

void TBook::UpdateMenuStates() {
    // The refresh commands need a host that can take pictures and no refresh under way, so this is
    // called again whenever one starts or ends.
    const bool can = !Refreshing() && host_->PagePictureTaker() != nullptr;
    ActActualizarImagen->setEnabled(can);
    ActActualizarImagenes->setEnabled(can);
}

void TBook::ActualizarImagenClick() {
    Guarded("TBook::ActualizarImagenClick", [&] {
        if (CurrentFolder().isEmpty() || Refreshing()) return;
        // The bookmark its line showed, wherever the folder keeps it when its page is taken.
        const TLineMark mark = MarkOfLine(SelectedLine());
        EnsureCurrentOpen();
        if (mark.Record < 0) return;
        StartRefresh({mark});
    });
}

void TBook::ActualizarImagenesClick() {
    Guarded("TBook::ActualizarImagenesClick", [&] {
        if (CurrentFolder().isEmpty() || Refreshing()) return;
        // Every line is wanted here, so the folder is made ready first and the marks come from the
        // list as it then stands; the single command marks its line beforehand, to hold on to the
        // bookmark the user saw.
        EnsureCurrentOpen();
        std::vector<TLineMark> marks;
        for (int line = 0; line < Browse->count(); ++line) {
            TLineMark mark = MarkOfLine(line);
            if (mark.Record >= 0) marks.push_back(std::move(mark));
        }
        StartRefresh(std::move(marks));
    });
}

void TBook::StartRefresh(std::vector<TLineMark> marks) {
    TPagePictureTaker* taker = host_->PagePictureTaker();
    if (!taker || marks.empty()) return;
    lblImagenes->hide();
    // The bar is set up before Start, so that a signal sent during Start finds it ready and
    // RefreshEnded can hide it again. Three marks give a range of 0 to 3, and each Progress signal
    // sets the number done.
    Progreso->setRange(0, int(marks.size()));
    Progreso->setValue(0);
    Progreso->show();
    BCancelar->show();
    // The menu is read while the first page is asked for: the refresh counts as running.
    refresh_->Start(taker, std::move(marks), PageTimeoutMs);
    UpdateMenuStates();
    ShowFootRow();
}

void TBook::PictureStored(int record, const QByteArray& jpeg, bool reread) {
    Guarded("TBook::PictureStored", [&] {
        const int shownLine = SelectedLine();
        if (reread) {
            // The bookmark shown, shown again now the folder was read anew.
            FillBookmarks(std::max(session_->RecordOfMark(MarkOfLine(shownLine)), 0));
        } else if (record >= 0 && shownLine >= 0 && RecordOfLine(shownLine) == record) {
            // Only the picture: notes typed and not yet saved stay in the memo.
            Imagen->clear();
            // The old picture was cleared just above, so a failed decoding leaves the place empty
            // instead of showing the former picture as if it were current.
            try {
                Imagen->setPixmap(QPixmap::fromImage(platform::DecodeJpeg(jpeg, platform::JpegDecode::Fast)));
            } catch (const platform::JpegError& e) {
                // A picture that cannot be shown shows as none; it is stored all the same.
                platform::DropError("TBook::PictureStored", &e);
            }
        }
    });
}

void TBook::CancelRefresh() { EndRefresh(true); }

// With a refresh running, the report flag decides whether RefreshEnded shows the counts or hides
// them. With none running, false clears the counts left by an earlier refresh and true leaves them
// standing.
void TBook::EndRefresh(bool report) {
    if (Refreshing()) {
        refresh_->Stop(report);
    } else if (!report) {
        lblImagenes->hide();
    }
    ShowFootRow();
}

// The address shares its row with the progress bar and the counts, so it shows only when both are
// hidden. isHidden is asked because isVisible is also false for every control while the window
// itself is not shown.
void TBook::ShowFootRow() { lblDireccion->setVisible(Progreso->isHidden() && lblImagenes->isHidden()); }

void TBook::RefreshEnded(int refreshed, int failed, bool report) {
    Progreso->hide();
    BCancelar->hide();
    if (report) {
        lblImagenes->setText(QStringLiteral("Imágenes actualizadas: %1; fallidas: %2").arg(refreshed).arg(failed));
        lblImagenes->show();
    } else {
        lblImagenes->hide();
    }
    UpdateMenuStates();
    ShowFootRow();
}

void TBook::StopRefreshOfOtherFolder() {
    // A refresh of the folder that stays current goes on; one of another folder ends without a
    // report. The test below asks again, because the refresh may just have ended.
    if (Refreshing() && refresh_->Folder() != CurrentFolder()) EndRefresh(false);
    // The status of a finished refresh belongs to the folder it ran on.
    if (!Refreshing()) lblImagenes->hide();
    ShowFootRow();
}

} // namespace bookmarks
