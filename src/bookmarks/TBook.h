#pragma once
// TBook: the "Graphic Bookmarks" window. A borderless, skinned window, shown modally over
// the browser, that keeps one bookmark folder open and shows its bookmarks: the folder
// list `Lista`, the bookmark check list `Browse`, the notes `Memo` and the thumbnail
// `Imagen`. From it the user adds the current page, deletes, re-describes, annotates,
// checks, copies and moves bookmarks, manages folders, searches every folder, and opens
// a bookmark in the active or a new tab (which closes the window).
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

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QString>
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
    QMenu* PopupMenu2 = nullptr;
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

    TBookHost* host_;
    skin::TRecFile* recursos_;
    LineMark dropMark_; // the line DropLine showed when it was dropped
    std::vector<TBookSearchHit> hits_;
    bool listaChangeAttached_ = false;
    bool closing_ = false;
    TVCMas* vcMas_ = nullptr;
    TVCMod* vcMod_ = nullptr;
    TVCModLink* vcModLink_ = nullptr;
};

} // namespace bookmarks
