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
//
// Line k of `Browse` shows the live record RecordOfLine(k) of the open folder: records
// flagged Deleted are left out and every command acts on the record its line shows. Each
// line carries its record (with the description and address it showed), so lines and
// records cannot part: only FillBookmarks puts lines in, and no drag takes one out.
// Every command runs guarded: a store error ends it silently, the window stays open,
// the screen lock and the cursor are restored.
//
// Other writers (a package installed by tessaro, the update check, korrix-bookmarks,
// another korrix) may change the open folder while the window shows it. A command writes
// while holding off all other writers (TFolderWrite); when the folder changed since the
// window read it, the window first reads it again, silently, and the command applies to
// the bookmark its line showed as the folder now holds it (nothing when it is gone).
#include "bookmarks/store/TBookmarkFolder.h"
#include "bookmarks/TBookHost.h"
#include "bookmarks/TPagePictureTaker.h"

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

// The Prefs.ini key written by the update row's check box ("SI" / "NO").
inline constexpr char kAutoUpdateKey[] = "Actualizar";

// A file the window asks the user for (import, export).
struct TFileQuestion {
    bool Save = false; // a file to write; else an existing file to read
    QString Caption;
    QString Filter;   // name filters separated by ";;"
    QString Proposed; // the file offered when writing
};

// The name offered for an export, and the largest file an import reads.
inline constexpr char kExportFileName[] = "favoritos.html";
inline constexpr qint64 kImportMaxBytes = 256LL * 1024 * 1024;

// One hit of the search over every folder.
struct TBookSearchHit {
    QString Folder;
    int Record = -1;          // its index in the folder's record file when searched
    std::string Description;  // Windows-1252, as stored
    std::string Address;
};

// The bookmarks of every folder of folders (in that order, records in file order, Deleted
// ones left out) whose description or address contains text, letter case ignored. An
// empty text finds nothing; an unreadable folder is skipped.
std::vector<TBookSearchHit> SearchBookmarks(const QString& bookmarksDir, const QStringList& folders,
                                            const QString& text);

// The memo's lines as a notes run (each line followed by CR LF, Windows-1252), and a notes
// run as the memo's text (lines split at CR LF, CR or LF; the last line's break dropped).
// An empty text has no lines.
std::string NotesFromText(const QString& text);
QString TextFromNotes(std::string_view notes);

class TBook : public QDialog {
    Q_OBJECT
public:
    // Creates the window (hidden): its controls, with the pictures of recursos (not owned;
    // may be nullptr or closed, then no pictures), and the folder list; the first folder
    // becomes CurrentFolder, none is opened. host is not owned and outlives the window.
    TBook(TBookHost* host, skin::TRecFile* recursos, QWidget* parent = nullptr);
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
    // Closes the open folder (before a package replaces folder files).
    void CloseFolder();
    // After folder files were replaced while the window is shown: rebuilds the folder
    // list, and reopens CurrentFolder (or the first folder when it is gone) at its first
    // bookmark.
    void FoldersReplaced();

    // --- state ------------------------------------------------------------------------
    // The folder shown and open; kept while hidden; "" when there is none.
    QString CurrentFolder;
    // The current page's picture for the add command; freed when the window closes.
    QByteArray PageThumbnail;
    // The open folder.
    TBookmarkFolder Folder;
    // The drop point: whether the last drop on the folder list came from this window's
    // bookmark list, the line dragged, and the point (Lista's viewport coordinates).
    bool DropFromBrowse = false;
    int DropLine = -1;
    QPoint DropPoint;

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
    // Makes name CurrentFolder, opens it and selects its line (the ListaChange handling is
    // not involved).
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
    bool Refreshing() const { return refresh_.has_value(); }
    // The time each page of a refresh is given.
    int PageTimeoutMs = kPagePictureTimeoutMs;

    // The dialogs, created on first use (owned by this window).
    TVCMas* VCMas();
    TVCMod* VCMod();
    TVCModLink* VCModLink();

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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateForm();
    // A skinned button named name (a control of the picture table) at x,y,w,h with hint.
    skin::TRecImagen* MakeButton(const char* name, int x, int y, int w, int h, const char* hint);
    void FormShow();
    void FormClose();
    void FitToBackground();
    // Opens CurrentFolder (and reads its lines again) when another folder or none is open,
    // and answers whether it did; throws when it is no longer listed or its files are gone.
    bool EnsureCurrentOpen();
    void ClearBookmark();
    void SetLine(QTreeWidgetItem* item);
    QTreeWidgetItem* AddFolderLine(const QString& name, int image);
    int SelectedRecord() const;

    // What a line showed when it was filled: its record, description and address.
    struct LineMark {
        int Record = -1;
        std::string Description, Address;
    };
    LineMark MarkOfLine(int line) const;
    // Under write: when the open folder is no longer the one the window read (another
    // writer changed it, or it was closed meanwhile), reads CurrentFolder again and sets
    // *reread. With *reread set (also by the caller, whose lines were read again), answers
    // the record that now holds mark's bookmark (its description and address; -1 when it
    // is gone); else mark's record. Throws when CurrentFolder's files are gone (the window
    // then lists the folders again).
    int FreshRecord(TFolderWrite& write, const LineMark& mark, bool* reread);
    // Under write: reads CurrentFolder again when it changed; true when it did.
    bool ReadAgainIfChanged(TFolderWrite& write);
    // The record of the open folder that holds mark's bookmark (its description and
    // address; mark's own record when it still does), or -1 when none does.
    int RecordOfMark(const LineMark& mark) const;
    // The refresh under way: its folder, the bookmarks to take, how far it is.
    struct Refresh {
        QString Folder;
        std::vector<LineMark> Marks;
        size_t Next = 0;
        int Refreshed = 0, Failed = 0;
        QString Address; // the page being taken
        QPointer<TPagePictureTaker> Taker;
        QMetaObject::Connection OnTaken, OnFailed;
    };
    void StartRefresh(std::vector<LineMark> marks);
    void TakeNextPicture();
    void PictureTaken(const QString& address, const QByteArray& jpeg);
    void PictureFailed(const QString& address);
    // Stores jpeg as the picture of mark's bookmark in CurrentFolder; false when the
    // bookmark is gone.
    bool StorePicture(const LineMark& mark, const QByteArray& jpeg);
    // Ends the refresh; with report the status tells what it did, else the row is emptied.
    void EndRefresh(bool report);
    // Ends a refresh of another folder than CurrentFolder (the folder shown changed).
    void StopRefreshOfOtherFolder();
    void UpdateMenuStates();
    QString lastDir_; // where the last file was chosen

    TBookHost* host_;
    skin::TRecFile* recursos_;
    LineMark dropMark_; // the line DropLine showed when it was dropped
    std::vector<TBookSearchHit> hits_;
    std::optional<Refresh> refresh_;
    bool listaChangeAttached_ = false;
    bool closing_ = false;
    TVCMas* vcMas_ = nullptr;
    TVCMod* vcMod_ = nullptr;
    TVCModLink* vcModLink_ = nullptr;
};

} // namespace bookmarks
