#pragma once
// TBook: the "Graphic Bookmarks" window. A borderless, skinned window, shown modally over
// the browser, that keeps one bookmark folder open and shows its bookmarks: the folder
// list `Lista`, the bookmark check list `Browse`, the notes `Memo` and the thumbnail
// `Imagen`. From it the user adds the current page, deletes, re-describes, annotates,
// checks, copies and moves bookmarks, manages folders, searches every folder, and opens
// a bookmark in the active or a new tab (which closes the window). Bookmarks travel in
// and out as Netscape bookmark files (import and export from the folder list's menu), and
// the thumbnails of a bookmark or of a whole folder can be taken again from their pages
// in the background (through the host's page-picture taker) while the window stays usable.
// Notes typed and not saved with Bgrabar are kept all the same: written when another
// bookmark or folder is shown, before a command acts, and when the window closes (Escape
// anywhere but the search box, its button, a page opened). The address of the bookmark
// shown is written under the lists (lblDireccion) and each line's tooltip is its own
// address. Keys: Delete in the bookmark list asks to delete the bookmark selected, F2
// describes it there and renames the folder in the folder list, Ctrl+D adds the current
// page, Ctrl+F opens the search (letter case and accents ignored, notes searched too).
//
// The window is a view of a TBookSession (shared with the run's other views): the session
// keeps the open folder and does every command as one transaction; the window fills the
// lists, the menus, drag and drop and the message boxes, and turns clicks into session
// calls. Line k of `Browse` shows the live record RecordOfLine(k) of the open folder:
// records flagged Deleted are left out and every command acts on the record its line
// shows. Each line carries its mark (record, description, address), so lines and records
// cannot part: only FillBookmarks puts lines in, and no drag takes one out. Every command
// runs guarded: a store error the session throws ends it silently, the window stays open,
// the screen lock and the cursor are restored.
//
// Other writers may change the open folder while the window shows it: the session then
// reads it again, the command applies to the bookmark its line showed as the folder now
// holds it (nothing when it is gone), and the window fills its lines anew. Folder files
// replaced by an update (TBookSession::NotifyFoldersReplaced) are listed again while the
// window is shown; a folder shown that another writer changed is shown anew at once
// (TBookSession::FolderChangedByOther).
#include "bookmarks/TBookHost.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/session/TPagePictureTaker.h"

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;

namespace skin {
class TRecFile;
class TRecImagen;
} // namespace skin

namespace bookmarks {

class TCheckList;
class TFolderList;
class TVCMas;
class TVCMod;
class TVCModLink;

// The window's form size; shown, it takes the size of its background picture.
inline constexpr int kBookWidth = 501;
inline constexpr int kBookHeight = 350;

// A file the window asks the user for (import, export).
struct TFileQuestion {
    bool Save = false; // a file to write; else an existing file to read
    QString Caption;
    QString Filter;   // name filters separated by ";;"
    QString Proposed; // the file offered when writing
};

// The name offered for an export.
inline constexpr char kExportFileName[] = "favoritos.html";

class TPictureRefresh;

class TBook : public QDialog {
    Q_OBJECT
public:
    // Creates the window (hidden) on session (not owned; outlives the window): its
    // controls, with the pictures of recursos (not owned; may be nullptr or closed, then no
    // pictures), and the folder list; the first folder becomes the session's CurrentFolder,
    // none is opened. host is not owned and outlives the window.
    TBook(TBookSession* session, TBookHost* host, skin::TRecFile* recursos, QWidget* parent = nullptr);
    ~TBook() override;

    // --- what other windows use -------------------------------------------------------
    // Applying a skin: the background gets "VBOOKMARK", the eight buttons their normal,
    // light and down pictures from the resource file given at creation (its disabled
    // pictures stay as loaded), and the window takes the background's size. Throws what
    // loading a picture throws (a bad picture entry).
    void ApplySkinPictures();
    // Makes thumbnail (a JPEG, normally kThumbnailWidth x kThumbnailHeight) the
    // PageThumbnail and shows the window modally; returns when it closes.
    int ShowModal(const QByteArray& thumbnail);
    // As ShowModal, but returns at once (the window is application-modal until closed).
    void OpenModeless(const QByteArray& thumbnail);
    // Rebuilds the folder list from the bookmarks folder (a due compaction happens here);
    // closes the open folder first.
    void RefreshFolders();

    // --- state ------------------------------------------------------------------------
    // The session the window shows.
    const TBookSession& Session() const { return *session_; }
    // The current page's picture for the add command; freed when the window closes.
    const QByteArray& PageThumbnail() const { return pageThumbnail_; }

    // The record line shows, or -1.
    int RecordOfLine(int line) const;
    // The line showing record, or -1.
    int LineOfRecord(int record) const;
    // The selected line of Browse, or -1.
    int SelectedLine() const;
    // The folder names in the folder list's order, and Browse's lines.
    QStringList FolderNames() const;
    QStringList BookmarkLines() const;
    // The line of the folder list named name exactly, or nullptr.
    QTreeWidgetItem* FolderItem(const QString& name) const;

    // --- operations of the window's commands --------------------------------------------
    // Refills Browse from the open folder and shows the line of record (the next live
    // record after it, else the last line). An empty folder clears the list, the
    // thumbnail and the notes.
    void FillBookmarks(int record);
    // As FillBookmarks, showing line (cut to the last line).
    void FillBookmarksAtLine(int line);
    // Shows the notes, thumbnail and address of line's record.
    void ShowBookmark(int line);
    // Makes name the session's CurrentFolder, opens it and selects its line (the
    // ListaChange handling is not involved); a refresh of another folder ends.
    void SelectFolder(const QString& name);

    // --- commands -----------------------------------------------------------------------
    void BAnadirGClick();      // add the current page
    void BEliminarGClick();    // delete the selected bookmark
    void BModificarGClick();   // change its description
    void BgrabarClick();       // save the notes
    void BrowseCheck(int line);// the check box of line was toggled
    void Abrir();              // open in the active tab
    void AbrirNueva();         // open in a new tab
    void DBCloseClick();       // close the window
    void Image1Click();        // the maker's home page
    void BAnadirCClick();      // add a folder
    void BEliminarCClick();    // delete a folder
    void BModificarCClick();   // rename or copy a folder
    void chkActBookClick();    // the update row's check box
    void btnDescargarClick();  // the maker's bookmark page
    void btnActualizarClick(); // start the update check
    void ListaChange();        // the folder list's selection changed
    void Splitter1Moved();
    // A drop on the folder list: remembers it and opens PopCopia at the drop height.
    void ListaDragDrop(const QMimeData* data, QPoint point);
    // True when data is a line of this window's bookmark list and point lies on a folder
    // line other than CurrentFolder's.
    bool ListaCanDrop(const QMimeData* data, QPoint point) const;
    // Copies (copy) or moves the dragged bookmark to the folder under the drop point.
    void MoverBookmark(bool copy);

    // The search over every folder: ShowSearch shows the box `buscar` and its result list
    // `Resultados` over the lists; buscarChange searches for the box's text (an empty
    // text hides the results and selects the first bookmark line); ChooseResult shows a
    // hit's folder and bookmark; OpenResult opens it in the active tab.
    void ShowSearch();
    void HideSearch();
    void buscarChange();
    void ChooseResult(int row);
    void OpenResult(int row);
    const std::vector<TBookSearchHit>& SearchHits() const { return hits_; }

    // --- bookmarks that travel (the folder list's menu) ---------------------------------
    // Asks the user for a file and answers its path, "" when they cancel. The desktop's
    // file dialog unless replaced (tests answer in its place).
    std::function<QString(const TFileQuestion&)> AskFile;
    // "Importar favoritos...": asks for a Netscape bookmark file and imports it.
    void ImportarClick();
    // Imports the Netscape bookmark file at path into the bookmarks folder (a folder of
    // the same name is merged into), lists the folders again, shows the first folder that
    // received bookmarks and reports what was done in a box. A file that cannot be read,
    // is too big (kImportMaxBytes) or is no bookmark file gets a message and nothing is
    // written.
    void ImportFile(const QString& path);
    // "Exportar favoritos...": asks where (kExportFileName offered) and exports there.
    void ExportarClick();
    // Writes every folder as a Netscape bookmark file at path, replacing it whole or
    // leaving it as it was; a failure says so in a box.
    void ExportFile(const QString& path);

    // --- fresh thumbnails (the bookmark list's menu) -------------------------------------
    // "Actualizar imagen": takes the selected bookmark's picture again from its page.
    void ActualizarImagenClick();
    // "Actualizar imágenes de la carpeta": the same for every bookmark of the folder, one
    // page after another.
    void ActualizarImagenesClick();
    // The "Cancelar" button: stops the refresh; the pictures stored so far stay, and the
    // status tells how many.
    void CancelRefresh();
    // True while a refresh runs.
    bool Refreshing() const;
    // The time each page of a refresh is given.
    int PageTimeoutMs = kPagePictureTimeoutMs;

    // The dialogs, created on first use (owned by this window).
    TVCMas* VCMas();
    TVCMod* VCMod();
    TVCModLink* VCModLink();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, menus and their wiring (TBookForm.cpp).
    void CreateForm();
    // A skinned button named name (a control of the picture table) at x,y,w,h with hint.
    skin::TRecImagen* MakeButton(const char* name, int x, int y, int w, int h, const char* hint);
    void FormShow();
    void FormClose();
    void FitToBackground();
    // The folder list read again and preferred shown at its first bookmark (the first
    // folder when preferred is not listed); no folders: none is current.
    void ShowListedFolders(const QString& preferred);
    // Folder files were replaced (the session says so): listed again while shown.
    void FoldersReplaced();
    // Opens CurrentFolder (and reads its lines again) when another folder or none is open,
    // and answers whether it did; throws when it is no longer listed or its files are gone.
    bool EnsureCurrentOpen();
    void ClearBookmark();
    // Notes typed in Memo and not yet saved are kept for the bookmark they were typed for
    // (the session writes them when they differ); answers whether the folder was read
    // again meanwhile (the lines' records are then to be read again).
    bool KeepNotes();
    void SetLine(QTreeWidgetItem* item);
    QTreeWidgetItem* AddFolderLine(const QString& name, int image);
    int SelectedRecord() const;
    const QString& CurrentFolder() const { return session_->CurrentFolder(); }
    TLineMark MarkOfLine(int line) const;

    // The picture refresh's reports.
    void StartRefresh(std::vector<TLineMark> marks);
    void PictureStored(int record, const QByteArray& jpeg, bool reread);
    void RefreshEnded(int refreshed, int failed, bool report);
    // Ends the refresh; with report the status tells what it did, else the row is emptied.
    void EndRefresh(bool report);
    // Ends a refresh of another folder than CurrentFolder (the folder shown changed).
    void StopRefreshOfOtherFolder();
    void UpdateMenuStates();
    // The foot row shows the address unless the refresh's progress or status is there.
    void ShowFootRow();

    // --- the form -----------------------------------------------------------------------
    skin::TRecImagen* Fondo = nullptr;
    skin::TRecImagen* DBClose = nullptr;
    skin::TRecImagen* Bgrabar = nullptr;
    skin::TRecImagen* BAnadirG = nullptr;
    skin::TRecImagen* BEliminarG = nullptr;
    skin::TRecImagen* BModificarG = nullptr;
    skin::TRecImagen* BAnadirC = nullptr;
    skin::TRecImagen* BEliminarC = nullptr;
    skin::TRecImagen* BModificarC = nullptr;
    QWidget* Image1 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Imagen = nullptr;
    QWidget* Panel1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TFolderList* Lista = nullptr;
    TCheckList* Browse = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ActImportar = nullptr;
    QAction* ActExportar = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* ActActualizarImagen = nullptr;
    QAction* ActActualizarImagenes = nullptr;
    QMenu* PopCopia = nullptr;
    QAction* PopCopiaCopiar = nullptr;
    QAction* PopCopiaMover = nullptr;
    QAction* PopCopiaCancelar = nullptr;
    QCheckBox* chkActBook = nullptr;
    QLabel* lblIniciar = nullptr;
    QToolButton* btnDescargar = nullptr;
    QToolButton* btnActualizar = nullptr;
    QLineEdit* buscar = nullptr;
    QListWidget* Resultados = nullptr;
    // The refresh's row at the window's foot: its progress, its cancel button, and the
    // status it leaves when it ends.
    QProgressBar* Progreso = nullptr;
    QToolButton* BCancelar = nullptr;
    QLabel* lblImagenes = nullptr;
    // The address of the bookmark shown, in the same row while no refresh uses it.
    QLabel* lblDireccion = nullptr;

    TBookSession* session_;
    TBookHost* host_;
    skin::TRecFile* recursos_;
    TPictureRefresh* refresh_ = nullptr;
    QByteArray pageThumbnail_;
    QString lastDir_; // where the last file was chosen
    // The drop point: whether the last drop on the folder list came from this window's
    // bookmark list, the line dragged and what it showed, and the point (Lista's viewport
    // coordinates).
    bool dropFromBrowse_ = false;
    int dropLine_ = -1;
    TLineMark dropMark_;
    QPoint dropPoint_;
    std::vector<TBookSearchHit> hits_;
    // The bookmark whose notes Memo shows, and its folder.
    TLineMark notesMark_;
    QString notesFolder_;
    bool listaChangeAttached_ = false;
    TVCMas* vcMas_ = nullptr;
    TVCMod* vcMod_ = nullptr;
    TVCModLink* vcModLink_ = nullptr;
};

} // namespace bookmarks
