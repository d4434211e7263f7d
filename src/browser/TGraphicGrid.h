#pragma once
// TGraphicGrid: "Favoritos gráficos", the page a new tab shows in place of its web view.
// The bookmarks of one folder as pictures in a grid, each with its description under it,
// in the folder's order; the folders as a row of tabs above (one click switches); a filter
// box whose text searches every folder (the session's search). It is a view of the
// TBookSession: it reads folders without opening them, and reads the shown folder again
// whenever the session or another writer changes the bookmarks (coalesced; while hidden,
// once it is shown again). No web page can reach it: it is a widget, not a page.
//
// A person's input: a click opens a bookmark here (OpenRequested, background false); a
// middle click or Ctrl+click opens it in a new background tab; the arrow keys, Home, End
// and the page keys move a visible selection and Enter opens it; typing a character filters
// (Backspace takes one back, Escape clears); the right button offers "Abrir en una carpeta
// nueva", "Actualizar imagen" (RefreshRequested) and "Eliminar" (after the bookmarks
// window's question). Descriptions are drawn as plain text; a bookmark that GridOpens
// refuses is never asked to open. Colours are the skin's (SetColours).
#include "bookmarks/session/TBookSession.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

class QLineEdit;
class QScrollArea;
class QTabBar;
class QTimer;

// The tab caption of a tab showing the grid.
inline constexpr char kGridCaption[] = "Favoritos gráficos";

// True when the grid opens address: not empty, and neither a "javascript:" nor a "data:"
// address (any letter case, blanks and control characters before it ignored).
bool GridOpens(const QString& address);

// The letter a bookmark without a picture shows: the first letter or digit of its
// description, in upper case ("?" when it has none).
QString TileLetter(const QString& description);

class TGridCanvas;

class TGraphicGrid : public QWidget {
    Q_OBJECT
public:
    // A grid on session (not owned; outlives the grid) showing its CurrentFolder (the
    // folder the bookmarks window showed last), else the first folder.
    explicit TGraphicGrid(bookmarks::TBookSession* session, QWidget* parent = nullptr);
    ~TGraphicGrid() override;

    // The skin's colours: back behind the grid, text for the descriptions, the drawn tiles'
    // letters and the selection frame.
    void SetColours(const QColor& back, const QColor& text);

    // The folder shown ("" with none) and the folders offered, in their order.
    QString Folder() const { return folder_; }
    QStringList Folders() const { return folders_; }
    // Shows folder name (the filter is cleared); a name that is not a folder shows nothing.
    void ShowFolder(const QString& name);
    // The filter's text; setting it shows the bookmarks of every folder it finds (an empty
    // text: the folder again).
    QString Filter() const;
    void SetFilter(const QString& text);

    // The tiles shown, in order: their folder, address and description (as text).
    int Count() const { return int(items_.size()); }
    QString AddressAt(int i) const;
    QString DescriptionAt(int i) const;
    QString FolderAt(int i) const;
    bool HasPictureAt(int i) const;
    // The selected tile (-1: none) and its rectangle in the canvas (the widget TileWidget
    // gives); an empty rectangle out of range.
    int Selected() const { return selected_; }
    void Select(int i);
    QRect TileRect(int i) const;
    QWidget* TileWidget() const;
    // Gives the keyboard focus to the tiles (where typing filters).
    void FocusTiles();

    // Reads the folders and the shown tiles again now.
    void Reload();

signals:
    // The person asked to open address here, or (background) in a new background tab.
    void OpenRequested(const QString& address, bool background);
    // The person asked for a fresh picture of the bookmark mark names in folder.
    void RefreshRequested(const QString& folder, const bookmarks::TLineMark& mark, const QString& address);
    // The tiles were read again (Reload ran).
    void Reloaded();
    // The tiles have been painted on screen.
    void Painted();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TGridCanvas;
    struct Item {
        QString Folder;
        bookmarks::TBookTile Tile;
        QPixmap Picture; // decoded at Size on first paint
        QSize Size;
    };
    void ScheduleReload();
    void FillFolders();
    void Open(int i, bool background);
    void ShowMenu(int i, const QPoint& globalPos);
    // Keys the tiles and the filter box share: true when key was one of theirs.
    bool TileKey(QKeyEvent* key);
    void Relayout();

    bookmarks::TBookSession* session_;
    QString folder_;
    QStringList folders_;
    std::vector<Item> items_;
    int selected_ = -1;
    bool dirty_ = false;
    QColor back_{0xF0, 0xF0, 0xF0};
    QColor text_{Qt::black};

    QTabBar* Carpetas = nullptr;
    QLineEdit* Filtro = nullptr;
    QScrollArea* Rejilla = nullptr;
    TGridCanvas* Favoritos = nullptr;
    QTimer* reload_ = nullptr;
    bool filling_ = false; // the tabs are being filled: their changes are not the person's
};
