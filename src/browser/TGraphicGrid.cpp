/*
 * Shows the bookmarks of one folder, or the hits of a search over the folders, as picture tiles
 * that can be opened, refreshed or removed. TGraphicGrid holds the state (folder, items,
 * selection, filter); TGridCanvas paints it, turns mouse positions into tile indexes and hands
 * keys and clicks back. Changes in the session, the folder tabs and the filter box lead to Reload,
 * which rebuilds items_ and then has Relayout fit the canvas. Pictures are decoded while painting
 * and kept in the items, and Reload carries them over to the new ones.
 */
#include "browser/TGraphicGrid.h"

#include "bookmarks/store/StoredText.h"
#include "bookmarks/store/TBookmarkRecord.h"
#include "platform/guarded.h"
#include "platform/jpeg.h"
#include "platform/messagebox.h"
#include "platform/text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using platform::Guarded;

namespace {

// Tiles: the picture at most at the thumbnail's own size, never below two thirds of it,
// with a gap round each and one line of description under the picture.
constexpr int kGap = 14;
// 258 * 2 / 3 = 172 pixels. Columns fits as many columns of this width as it can, and PictureSize
// then widens the pictures to share out the rest.
constexpr int kMinPictureWidth = bookmarks::kThumbnailWidth * 2 / 3;
constexpr int kTextGap = 4;
constexpr int kFrame = 3;
// Pictures are the thumbnail's size; a far bigger one is drawn as a tile without one.
constexpr int kMaxPictureSide = 2048;

// Blends from a (t = 0) to b (t = 1); the result is opaque, whatever the alpha of the two. White
// and black at 0.12 give a light grey of 0.88 in each channel.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// A tile's picture decoded, or a null image for one that does not decode or is too big to
// be worth decoding for a tile (another writer's folder may hold anything).
QImage Decoded(const QByteArray& jpeg) {
    try {
        // The size is checked before decoding, so an oversized picture is turned away without the
        // cost of its pixels.
        const QSize size = platform::JpegSize(jpeg);
        if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return {};
        return platform::DecodeJpeg(jpeg, platform::JpegDecode::Fast);
    } catch (const std::exception& e) {
        platform::DropError("TGraphicGrid::Decoded", &e);
        return {};
    }
}

} // namespace

// Leading characters up to 0x20 are passed over and letter case is ignored, so "  JavaScript:x" is
// turned down like "javascript:x". An address that is empty or only blanks does not open either.
bool GridOpens(const QString& address) {
    qsizetype i = 0;
    while (i < address.size() && address[i].unicode() <= 0x20) ++i;
    const QString rest = address.mid(i);
    if (rest.isEmpty()) return false;
    return !rest.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive) &&
           !rest.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Punctuation and spaces at the start are passed over: "«ágora»" gives "Á", and a description
// without a letter or digit gives "?".
QString TileLetter(const QString& description) {
    for (const QChar c : description)
        if (c.isLetterOrNumber()) return QString(c).toUpper();
    return QStringLiteral("?");
}

// The tiles, painted by hand: only the rows in sight are drawn and their pictures decoded,
// so a folder of hundreds costs what a screenful costs.
class TGridCanvas : public QWidget {
public:
    explicit TGridCanvas(TGraphicGrid* grid) : QWidget(grid), grid_(grid) {
        setObjectName("Favoritos");
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    // One gap lies at the left edge and one after each column, so a column needs at least 172 + 14
    // = 186 pixels. A canvas 900 wide gets (900 - 14) / 186 = 4 columns; a very narrow one still
    // gets 1, which keeps the divisions by Columns() valid.
    int Columns() const { return std::max(1, (width() - kGap) / (kMinPictureWidth + kGap)); }
    QSize PictureSize() const {
        // At 900 wide with 4 columns the picture is 886 / 4 - 14 = 207 wide and 207 * 156 / 258 =
        // 125 high. The upper bound matters with few columns: at 385 wide there is one column with
        // 357 pixels to fill, and the picture stays at 258. The lower bound keeps a size to draw
        // when the canvas is narrower than one tile.
        const int w = std::clamp((width() - kGap) / Columns() - kGap, 32, bookmarks::kThumbnailWidth);
        return {w, w * bookmarks::kThumbnailHeight / bookmarks::kThumbnailWidth};
    }
    QSize TileSize() const {
        const QSize p = PictureSize();
        return {p.width(), p.height() + kTextGap + fontMetrics().height()};
    }
    // Tiles run left to right, then down. An index out of range gives a null rectangle, so Select
    // and outside callers need no check of their own.
    QRect TileRect(int i) const {
        if (i < 0 || i >= grid_->Count()) return {};
        const int cols = Columns();
        const QSize t = TileSize();
        return {kGap + (i % cols) * (t.width() + kGap), kGap + (i / cols) * (t.height() + kGap), t.width(), t.height()};
    }
    // Starts at the row that can hold the point and stops at the first tile that begins below it,
    // so the cost does not grow with the folder. A point in a gap gives -1.
    int TileAt(const QPoint& p) const {
        for (int i = FirstInRect(QRect(p, QSize(1, 1))); i >= 0 && i < grid_->Count(); ++i) {
            const QRect r = TileRect(i);
            if (r.top() > p.y()) break;
            if (r.contains(p)) return i;
        }
        return -1;
    }
    int Height(int count) const {
        // Rounds up: 9 tiles in 4 columns take (9 + 3) / 4 = 3 rows. No tiles give 0 rows and a
        // height of one gap.
        const int rows = (count + Columns() - 1) / Columns();
        return kGap + rows * (TileSize().height() + kGap);
    }
    // The first tile of the first row that reaches into r.
    int FirstInRect(const QRect& r) const {
        // With tiles 145 high a row takes 159 pixels, so a top of 340 gives (340 - 14) / 159 = row
        // 2, which begins at 332. The row is not checked against the count: below the last row the
        // index lies past the end, so callers must test it against Count().
        const int row = std::max(0, (r.top() - kGap) / (TileSize().height() + kGap));
        return row * Columns();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), grid_->back_);
        const QSize picture = PictureSize();
        const QColor tile = Mix(grid_->back_, grid_->text_, 0.12);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (grid_->Count() == 0) {
            painter.setPen(grid_->text_);
            const QString empty = grid_->Filter().isEmpty() ? QStringLiteral("Esta carpeta no tiene favoritos.")
                                                            : QStringLiteral("Ningún favorito contiene este texto.");
            painter.drawText(rect().adjusted(kGap, kGap, -kGap, -kGap), Qt::AlignHCenter | Qt::AlignTop, empty);
        }
        for (int i = FirstInRect(event->rect()); i < grid_->Count(); ++i) {
            const QRect r = TileRect(i);
            // Tops never decrease with the index, so the first tile below the area to redraw ends
            // the loop.
            if (r.top() > event->rect().bottom()) break;
            TGraphicGrid::Item& item = grid_->items_[size_t(i)];
            const QRect pictureRect(r.topLeft(), picture);
            // item.Size is the picture size the pixmap was scaled for. When a resize changes the
            // tile size, the kept pixmap no longer fits and is made again from the JPEG bytes, but
            // only once the tile is painted.
            if (!item.Tile.Picture.isEmpty() && (item.Picture.isNull() || item.Size != picture)) {
                const QImage decoded = Decoded(item.Tile.Picture);
                item.Picture = decoded.isNull() ? QPixmap()
                                                : QPixmap::fromImage(decoded.scaled(picture, Qt::IgnoreAspectRatio,
                                                                                    Qt::SmoothTransformation));
                // When decoding fails the JPEG bytes are cleared, which makes the test above false
                // on later paints and HasPictureAt false for this tile until a reload brings the
                // bytes back.
                item.Size = picture;
                // A picture that does not decode is drawn as a tile without one, once.
                if (item.Picture.isNull()) item.Tile.Picture.clear();
            }
            if (!item.Picture.isNull()) {
                painter.drawPixmap(pictureRect.topLeft(), item.Picture);
            } else {
                painter.fillRect(pictureRect, tile);
                QFont big = font();
                big.setPixelSize(std::max(12, picture.height() / 2));
                big.setBold(true);
                painter.setFont(big);
                painter.setPen(grid_->text_);
                painter.drawText(pictureRect, Qt::AlignCenter, TileLetter(grid_->DescriptionAt(i)));
                painter.setFont(font());
            }
            painter.setPen(grid_->text_);
            const QRect textRect(r.left(), pictureRect.bottom() + 1 + kTextGap, r.width(), fontMetrics().height());
            // Drawn as plain text: a description is never markup.
            painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                             fontMetrics().elidedText(grid_->DescriptionAt(i), Qt::ElideRight, r.width()));
            // The frame is drawn just outside the tile, in the gap, so it covers neither picture
            // nor text. kFrame therefore has to stay well below kGap, or the frame would run into
            // the next tile.
            if (i == grid_->selected_) {
                QPen pen(grid_->text_);
                pen.setWidth(kFrame);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r.adjusted(-kFrame, -kFrame, kFrame - 1, kFrame - 1));
            }
        }
        // Ended before the signal, so that whatever Painted sets off does not run with a painter
        // still open on this widget.
        painter.end();
        emit grid_->Painted();
    }

    void mousePressEvent(QMouseEvent* event) override {
        setFocus(Qt::MouseFocusReason);
        // The press only notes the tile; opening waits for the release over the same one, so
        // dragging off a tile cancels. The right button selects in contextMenuEvent instead.
        pressed_ = TileAt(event->position().toPoint());
        if (pressed_ >= 0 && event->button() != Qt::RightButton) grid_->Select(pressed_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int at = TileAt(event->position().toPoint());
        const int pressed = pressed_;
        // Cleared before anything opens, so a release without a press of its own finds -1 and
        // opens nothing.
        pressed_ = -1;
        if (at < 0 || at != pressed) return;
        if (event->button() == Qt::MiddleButton)
            grid_->Open(at, true);
        else if (event->button() == Qt::LeftButton)
            grid_->Open(at, event->modifiers().testFlag(Qt::ControlModifier));
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const int at = TileAt(event->pos());
        if (at < 0) return;
        grid_->Select(at);
        grid_->ShowMenu(at, event->globalPos());
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys the grid does not use go on to QWidget, which lets the parent widgets have them.
        if (!grid_->TileKey(event)) QWidget::keyPressEvent(event);
    }
    // A new width can change the number of columns, and with it the height the canvas needs.
    void resizeEvent(QResizeEvent*) override { grid_->Relayout(); }

private:
    TGraphicGrid* grid_;
    int pressed_ = -1;
};

TGraphicGrid::TGraphicGrid(bookmarks::TBookSession* session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("FavoritosGraficos");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(kGap, 0, kGap, 0);
    Carpetas = new QTabBar(this);
    Carpetas->setObjectName("Carpetas");
    Carpetas->setExpanding(false);
    Carpetas->setUsesScrollButtons(true);
    Carpetas->setDrawBase(false);
    Carpetas->setFocusPolicy(Qt::NoFocus);
    Filtro = new QLineEdit(this);
    Filtro->setObjectName("Filtro");
    Filtro->setPlaceholderText(QStringLiteral("Buscar en los favoritos"));
    Filtro->setClearButtonEnabled(true);
    Filtro->setMinimumWidth(220);
    Filtro->setMaximumWidth(300);
    Filtro->installEventFilter(this);
    top->addWidget(Carpetas, 1);
    top->addWidget(Filtro);
    layout->addLayout(top);
    Rejilla = new QScrollArea(this);
    Rejilla->setObjectName("Rejilla");
    Rejilla->setFrameShape(QFrame::NoFrame);
    Rejilla->setWidgetResizable(true);
    Rejilla->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Favoritos = new TGridCanvas(this);
    Rejilla->setWidget(Favoritos);
    Rejilla->setFocusProxy(Favoritos);
    setFocusProxy(Favoritos);
    layout->addWidget(Rejilla, 1);

    // A zero-interval single shot: several session signals in a row restart the same timer and end
    // in one Reload, which runs from the event loop and not inside the session call that emitted
    // them.
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(0);
    connect(reload_, &QTimer::timeout, this, [this] { Guarded("TGraphicGrid::Reload", [&] { Reload(); }); });
    connect(Carpetas, &QTabBar::currentChanged, this, [this](int index) {
        // FillFolders changes tabs itself, which emits this signal too; without the flag that
        // would clear the filter and start a Reload inside the running one. The index is -1 when
        // no tab is left.
        if (filling_ || index < 0) return;
        Guarded("TGraphicGrid::CarpetasChange", [&] { ShowFolder(Carpetas->tabText(index)); });
    });
    connect(Filtro, &QLineEdit::textChanged, this, [this] { Guarded("TGraphicGrid::FiltroChange", [&] { Reload(); }); });

    using S = bookmarks::TBookSession;
    // The braced list needs a single pointer type, so only signals with the same signature can
    // share this loop.
    for (auto signal : {&S::FoldersChanged, &S::FoldersReplaced, &S::FolderGone, &S::FolderReread,
                        &S::FolderChangedByOther, &S::DirectoryChanged})
        connect(session_, signal, this, &TGraphicGrid::ScheduleReload);
    connect(session_, &S::RecordChanged, this, &TGraphicGrid::ScheduleReload);
    connect(session_, &S::RecordRemoved, this, &TGraphicGrid::ScheduleReload);
    connect(session_, &S::BookmarksWritten, this, &TGraphicGrid::ScheduleReload);

    // Has to follow the creation of Rejilla and Favoritos, as it uses both.
    SetColours(back_, text_);
    // The session's current folder is taken only here, as the starting tab; from then on the grid
    // keeps its own folder_, changed by its tabs or by FillFolders.
    folder_ = session_->CurrentFolder();
    Guarded("TGraphicGrid::TGraphicGrid", [&] { Reload(); });
}

TGraphicGrid::~TGraphicGrid() = default;

void TGraphicGrid::SetColours(const QColor& back, const QColor& text) {
    back_ = back;
    text_ = text;
    QPalette p = palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Mix(back, text, 0.08));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, Mix(back, text, 0.12));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, Mix(back, text, 0.55));
    setPalette(p);
    Rejilla->viewport()->setPalette(p);
    // A repaint is enough: the canvas reads back_ and text_ each time it paints, and the decoded
    // pictures do not depend on them.
    Favoritos->update();
}

void TGraphicGrid::ScheduleReload() {
    // Hidden behind a page: read once it is shown again.
    if (!isVisible()) {
        dirty_ = true;
        return;
    }
    reload_->start();
}

void TGraphicGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // dirty_ stays set until Reload clears it; the timer lets the showing finish first.
    if (dirty_) reload_->start();
}

void TGraphicGrid::FillFolders() {
    folders_ = session_->FolderNames();
    // In the bookmarks window's order: by name, letter case aside.
    std::stable_sort(folders_.begin(), folders_.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Held until the current tab is set, since adding, removing and selecting tabs can each emit
    // currentChanged.
    filling_ = true;
    while (Carpetas->count() > folders_.size()) Carpetas->removeTab(Carpetas->count() - 1);
    // Tabs are renamed in place instead of rebuilt: going from five folders to six adds one tab
    // and only rewrites the texts of the others.
    for (int i = 0; i < folders_.size(); ++i) {
        if (i < Carpetas->count())
            Carpetas->setTabText(i, folders_[i]);
        else
            Carpetas->addTab(folders_[i]);
    }
    // The folder shown, found as folders are (letter case of A-Z aside); else the first.
    int shown = -1;
    for (int i = 0; i < folders_.size() && shown < 0; ++i)
        if (bookmarks::SameFolderName(folders_[i], folder_)) shown = i;
    if (shown < 0 && !folders_.isEmpty()) shown = 0;
    // Takes the spelling of the session's list. If the folder is gone this becomes the first in
    // the sorted order; with no folders it is empty, and Reload then reads no tiles unless there
    // is a filter.
    folder_ = shown >= 0 ? folders_[shown] : QString();
    if (shown >= 0) Carpetas->setCurrentIndex(shown);
    filling_ = false;
}

// Rebuilds items_ from the session. The selection's folder and address and the decoded pictures
// must be taken from the old items before these are replaced; the new list is built aside and
// moved in at the end. Stopping the timer drops a scheduled reload that this one already covers.
void TGraphicGrid::Reload() {
    dirty_ = false;
    reload_->stop();
    // The selection stays on its bookmark, wherever it now lies.
    const QString selectedFolder = FolderAt(selected_);
    const std::string selectedAddress = selected_ >= 0 ? items_[size_t(selected_)].Tile.Address : std::string();
    // Keyed by the JPEG bytes, not by position: a bookmark that moved or was renamed keeps its
    // pixmap, while changed bytes find no entry and are decoded when painted.
    QHash<QByteArray, std::pair<QPixmap, QSize>> decoded;
    for (const Item& item : items_)
        if (!item.Picture.isNull()) decoded.insert(item.Tile.Picture, {item.Picture, item.Size});

    FillFolders();
    std::vector<Item> items;
    const QString filter = Filtro->text().trimmed();
    if (filter.isEmpty()) {
        if (!folder_.isEmpty()) {
            try {
                for (bookmarks::TBookTile& tile : session_->Tiles(folder_)) items.push_back({folder_, std::move(tile), {}, {}});
            } catch (const std::exception& e) {
                // A folder that cannot be read shows empty until it can.
                platform::DropError("TGraphicGrid::Reload", &e);
            }
        }
    } else {
        // Holds the tiles of each folder with hits, so a folder is read once per search however
        // many hits it has.
        QHash<QString, std::vector<bookmarks::TBookTile>> read;
        for (const bookmarks::TBookSearchHit& hit : session_->Search(folders_, filter)) {
            auto found = read.find(hit.Folder);
            if (found == read.end()) {
                std::vector<bookmarks::TBookTile> tiles;
                try {
                    tiles = session_->Tiles(hit.Folder);
                } catch (const std::exception& e) {
                    platform::DropError("TGraphicGrid::Reload", &e);
                }
                // A folder that failed to read is stored with no tiles, so its other hits do not
                // try it again.
                found = read.insert(hit.Folder, std::move(tiles));
            }
            // Record number, description and address must all agree. If the folder changed between
            // the search and this reading, a hit that no longer matches is left out instead of
            // showing another bookmark.
            for (bookmarks::TBookTile& tile : *found)
                if (tile.Record == hit.Record && tile.Description == hit.Description && tile.Address == hit.Address) {
                    items.push_back({hit.Folder, tile, {}, {}});
                    break;
                }
        }
    }
    for (Item& item : items) {
        const auto kept = decoded.constFind(item.Tile.Picture);
        if (kept != decoded.constEnd()) std::tie(item.Picture, item.Size) = *kept;
    }
    items_ = std::move(items);
    selected_ = -1;
    for (size_t i = 0; i < items_.size() && !selectedAddress.empty(); ++i)
        if (items_[i].Tile.Address == selectedAddress && items_[i].Folder == selectedFolder) selected_ = int(i);
    // While filtering, the first hit is selected when the old selection is not among them, so
    // Enter opens it straight from the filter box. Without a filter nothing is selected by itself.
    if (selected_ < 0 && !items_.empty() && !filter.isEmpty()) selected_ = 0;
    Relayout();
    emit Reloaded();
}

void TGraphicGrid::Relayout() {
    // The scroll area makes the canvas as wide as its viewport; the minimum height is what lets it
    // grow taller than that and scroll.
    const int h = Favoritos->Height(Count());
    if (Favoritos->minimumHeight() != h) Favoritos->setMinimumHeight(h);
    Favoritos->update();
}

void TGraphicGrid::ShowFolder(const QString& name) {
    folder_ = name;
    selected_ = -1;
    // Unblocked, clearing the box would run a Reload through textChanged just before the one
    // below.
    Filtro->blockSignals(true);
    Filtro->clear();
    Filtro->blockSignals(false);
    Reload();
    // After the reload, so the new folder starts at its top and not where the last one was
    // scrolled to.
    Rejilla->verticalScrollBar()->setValue(0);
}

QString TGraphicGrid::Filter() const { return Filtro->text(); }
void TGraphicGrid::SetFilter(const QString& text) { Filtro->setText(text); }

// An index out of range, such as a selected_ of -1, gives an empty string; the other accessors by
// index answer in the same way.
QString TGraphicGrid::AddressAt(int i) const {
    return i >= 0 && i < Count() ? platform::FromAnsi(items_[size_t(i)].Tile.Address) : QString();
}
QString TGraphicGrid::DescriptionAt(int i) const {
    return i >= 0 && i < Count() ? bookmarks::FromStoredText(items_[size_t(i)].Tile.Description) : QString();
}
QString TGraphicGrid::FolderAt(int i) const { return i >= 0 && i < Count() ? items_[size_t(i)].Folder : QString(); }
bool TGraphicGrid::HasPictureAt(int i) const { return i >= 0 && i < Count() && !items_[size_t(i)].Tile.Picture.isEmpty(); }

void TGraphicGrid::Select(int i) {
    if (Count() == 0) {
        selected_ = -1;
        return;
    }
    // Clamping lets TileKey pass at - 1 or at + 1 unchecked: Left on tile 0 asks for -1 and stays
    // on 0. The empty grid is handled first, since std::clamp needs a low bound no greater than
    // the high one.
    selected_ = std::clamp(i, 0, Count() - 1);
    const QRect r = TileRect(selected_);
    // The margin of half a tile plus a gap around the centre brings the whole tile into view, with
    // its frame.
    Rejilla->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + kGap);
    Favoritos->update();
}

QRect TGraphicGrid::TileRect(int i) const { return Favoritos->TileRect(i); }
QWidget* TGraphicGrid::TileWidget() const { return Favoritos; }
void TGraphicGrid::FocusTiles() { Favoritos->setFocus(Qt::OtherFocusReason); }

// Returns true when the key was used. With nothing selected, the arrow and page keys go to the
// first tile.
bool TGraphicGrid::TileKey(QKeyEvent* key) {
    const int cols = Favoritos->Columns();
    // The whole rows that fit the viewport, at least one, counted in tiles: 600 pixels with 159
    // per row and 4 columns give 3 * 4 = 12.
    const int page = std::max(1, Rejilla->viewport()->height() / (Favoritos->TileSize().height() + kGap)) * cols;
    const int at = selected_;
    switch (key->key()) {
    case Qt::Key_Left: Select(at < 0 ? 0 : at - 1); return true;
    case Qt::Key_Right: Select(at < 0 ? 0 : at + 1); return true;
    case Qt::Key_Up: Select(at < 0 ? 0 : (at - cols >= 0 ? at - cols : at)); return true;
    // Stays put when there is no tile right below: with 9 tiles in 4 columns, Down goes from 4 to
    // 8, but from 5 it would need tile 9.
    case Qt::Key_Down: Select(at < 0 ? 0 : (at + cols < Count() ? at + cols : at)); return true;
    case Qt::Key_Home: Select(0); return true;
    case Qt::Key_End: Select(Count() - 1); return true;
    // Keeps the column at the top: from tile 9 with 4 columns and a page of 12, the larger of 9 %
    // 4 = 1 and -3 is tile 1. PageDown stops at the last tile instead, whatever its column.
    case Qt::Key_PageUp: Select(at < 0 ? 0 : std::max(at % cols, at - page)); return true;
    case Qt::Key_PageDown: Select(at < 0 ? 0 : std::min(at + page, Count() - 1)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (at >= 0) Open(at, key->modifiers().testFlag(Qt::ControlModifier));
        return true;
    default: break;
    }
    // Comes after the moving keys, so Ctrl+Enter still opens in the background, while other
    // combinations are left unused for shortcuts.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Typing on the tiles filters; the filter box takes its own keys.
    if (key->key() == Qt::Key_Escape) {
        // With no filter to clear, Escape is left to the parent widgets.
        if (Filtro->text().isEmpty()) return false;
        Filtro->clear();
        FocusTiles();
        return true;
    }
    if (Filtro->hasFocus()) return false;
    if (key->key() == Qt::Key_Backspace) {
        QString text = Filtro->text();
        text.chop(1);
        Filtro->setText(text);
        return true;
    }
    const QString typed = key->text();
    // Keys without text and control characters such as Tab are not typing; a space is printable
    // and does count.
    if (typed.isEmpty() || !typed[0].isPrint()) return false;
    Filtro->setText(Filtro->text() + typed);
    return true;
}

bool TGraphicGrid::eventFilter(QObject* watched, QEvent* event) {
    // The filter box hands the moving and opening keys to the tiles.
    if (watched == Filtro && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Left, Right, Home and End are not taken, because the box needs them to move its own
        // cursor.
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: {
            if (key->key() == Qt::Key_Escape && Filtro->text().isEmpty()) return false;
            bool handled = false;
            Guarded("TGraphicGrid::FiltroKey", [&] { handled = TileKey(key); });
            return handled;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphicGrid::Open(int i, bool background) {
    const QString address = AddressAt(i);
    // What a bookmark's address runs instead of loading (a script, an inline document) is
    // never started from here.
    if (!GridOpens(address)) return;
    emit OpenRequested(address, background);
}

// i must be a valid index: items_ is read with it unchecked.
void TGraphicGrid::ShowMenu(int i, const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName("MenuFavorito");
    QAction* newTab = menu.addAction(QStringLiteral("Abrir en una carpeta nueva"));
    // This is where the address is tested for both opening and refreshing: a disabled entry cannot
    // be chosen, so the signals below are emitted without asking GridOpens again.
    newTab->setEnabled(GridOpens(AddressAt(i)));
    QAction* refresh = menu.addAction(QStringLiteral("Actualizar imagen"));
    refresh->setEnabled(GridOpens(AddressAt(i)));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Eliminar"));
    // The bookmark as it was when the menu opened: the session seeks it again on the way.
    const Item item = items_[size_t(i)];
    const bookmarks::TLineMark mark{item.Tile.Record, item.Tile.Description, item.Tile.Address};
    const QString address = AddressAt(i);
    const QString description = DescriptionAt(i);
    // exec runs its own event loop, in which a scheduled Reload may replace items_, so from here
    // on only the copies are used and not i. Closing the menu without a choice gives null, which
    // matches none of the entries.
    QAction* chosen = menu.exec(globalPos);
    Guarded("TGraphicGrid::Menu", [&] {
        if (chosen == newTab) {
            emit OpenRequested(address, true);
        } else if (chosen == refresh) {
            emit RefreshRequested(item.Folder, mark, address);
        } else if (chosen == remove) {
            const QString text = QStringLiteral("Ha elegido eliminar el graphic bookmark con la descripción:\n\n") +
                                 description + QStringLiteral("\n\n¿Está seguro de continuar?");
            if (platform::ShowMessage(this, QStringLiteral("Eliminar Bookmark"), text, platform::MbButtons::YesNo,
                                      platform::MbIcon::Question) != platform::MbAnswer::Yes)
                return;
            session_->RemoveIn(item.Folder, mark);
            // Reloads at once, so the tile is gone when this returns; a reload that the session's
            // signals scheduled is stopped by it.
            Reload();
        }
    });
}
