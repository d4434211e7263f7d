// The bookmarks window's form: its controls, menus and their wiring, its skin pictures, and
// reading and filling its lists (the window's behaviour is in TBook.cpp).
#include "bookmarks/TBook.h"

#include "bookmarks/TBookParts.h"

#include "bookmarks/BookLists.h"
#include "bookmarks/BookPictures.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/TVCMas.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "platform/product.h"
#include "platform/debug.h"
#include "platform/guarded.h"
#include "platform/jpeg.h"
#include "platform/messagebox.h"
#include "platform/text.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

using platform::Guarded;

namespace bookmarks {

using namespace book_parts;

namespace {

// The length is passed along, so zero bytes inside the text survive, and the result is a deep copy
// that outlives s.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The refresh's row at the window's foot, under the lists.
constexpr int kRefreshRowTop = 322;
// The lists end at 201 + 118 = 319, so a row at 322 leaves three pixels free and ends at 338.
constexpr int kRefreshRowHeight = 16;

// The desktop's file dialog, asking q.
QString AskFileWithDialog(QWidget* parent, const TFileQuestion& q) {
    // The dialog is modal: the caller waits in exec() until the user answers. An empty string
    // means that nothing was chosen, so callers must treat it as a cancel and not as a path.
    QFileDialog dialog(parent, q.Caption);
    dialog.setNameFilters(q.Filter.split(QStringLiteral(";;")));
    if (q.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog adds this suffix just to a name typed without one; another extension given by
        // the user is kept.
        dialog.setDefaultSuffix(QStringLiteral("html"));
        dialog.selectFile(q.Proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Proposed has two meanings: a file name to preselect when saving, but the folder to start
        // in when opening.
        if (!q.Proposed.isEmpty()) dialog.setDirectory(q.Proposed);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// Makes one picture button as a child of the window, which therefore deletes it. The name does
// double duty: it is the key into skin::kBookButtons here, and the object name by which
// ApplySkinPictures finds the button again, so the table and the calls in CreateForm must spell it
// alike.
skin::TRecImagen* TBook::MakeButton(const char* name, int x, int y, int w, int h, const char* hint) {
    auto* b = new skin::TRecImagen(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->SetHint(QString::fromUtf8(hint));
    b->SetShowHint(true);
    b->setCursor(Qt::PointingHandCursor);
    b->SetRecFile(recursos_);
    b->SetAutosize(true);
    const skin::ButtonPictures* row = skin::FindButton(skin::kBookButtons, name);
    // A name without a row in the table still gives a usable button, just with no pictures, so
    // callers need no null check.
    if (!row) return b;
    // A button the window never disables asks for a picture no skin holds.
    const std::string disabled =
        row->disabled ? skin::PictureName(row->stem, skin::kDisabledSuffix) : std::string("NOEXISTE");
    // The pictures are set one at a time, each within its own try, so that a bad one costs the
    // button that state alone and the remaining setters still run.
    for (auto [setter, picture] : {std::pair{&skin::TRecImagen::SetINormalGraphic, skin::PictureName(row->stem, skin::kNormalSuffix)},
                                   std::pair{&skin::TRecImagen::SetILightGraphic, skin::PictureName(row->stem, skin::kLightSuffix)},
                                   std::pair{&skin::TRecImagen::SetIDownGraphic, skin::PictureName(row->stem, skin::kDownSuffix)},
                                   std::pair{&skin::TRecImagen::SetIDisabledGraphic, disabled}}) {
        try {
            (b->*setter)(picture);
        } catch (const std::exception& e) {
            // A bad picture leaves the button without it; the window is made all the same.
            platform::DropError("TBook::FormCreate", &e);
        }
    }
    return b;
}

// Builds the controls, menus and connections. It allocates a new set at each call, so it is meant
// to run once per window, and recursos_ and host_ must be set before it because they are used
// right here. The handlers read session_ later, when their signals arrive.
void TBook::CreateForm() {
    setObjectName(QStringLiteral("Book"));
    setWindowTitle(QStringLiteral("Graphic Bookmarks"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(kBookWidth, kBookHeight);

    // Made before the other controls because Qt stacks later siblings above earlier ones: made
    // last, the background would cover the buttons and lists.
    Fondo = new skin::TRecImagen(this);
    Fondo->setObjectName(QStringLiteral("Fondo"));
    Fondo->setGeometry(-1, 0, 502, 350);
    Fondo->SetRecFile(recursos_);
    Fondo->SetStatus(skin::sDisabled);
    Fondo->SetAutosize(true);
    try {
        Fondo->SetIDisabledGraphic(std::string(skin::kBookBackground));
    } catch (const std::exception& e) {
        // Without its background the window keeps its form size.
        platform::DropError("TBook::FormCreate", &e);
    }

    DBClose = MakeButton("DBClose", 207, 72, 21, 21, "Cerrar Graphic Bookmarks");
    Bgrabar = MakeButton("Bgrabar", 201, 165, 31, 28, "Grabar Anotaciones");
    BAnadirG = MakeButton("BAnadirG", 377, 166, 40, 31, "Añadir Graphic Bookmark");
    BEliminarG = MakeButton("BEliminarG", 418, 167, 35, 29, "Eliminar Graphic Bookmark");
    BModificarG = MakeButton("BModificarG", 456, 168, 35, 28, "Modificar Graphic Bookmark");
    BAnadirC = MakeButton("BAnadirC", 6, 171, 31, 26, "Añadir Carpeta");
    BEliminarC = MakeButton("BEliminarC", 42, 169, 30, 29, "Eliminar Carpeta");
    BModificarC = MakeButton("BModificarC", 77, 170, 30, 28, "Modificar Carpeta");
    connect(DBClose, &skin::TRecImagen::OnClick, this, [this] { DBCloseClick(); });
    connect(Bgrabar, &skin::TRecImagen::OnClick, this, [this] { BgrabarClick(); });
    connect(BAnadirG, &skin::TRecImagen::OnClick, this, [this] { BAnadirGClick(); });
    connect(BEliminarG, &skin::TRecImagen::OnClick, this, [this] { BEliminarGClick(); });
    connect(BModificarG, &skin::TRecImagen::OnClick, this, [this] { BModificarGClick(); });
    connect(BAnadirC, &skin::TRecImagen::OnClick, this, [this] { BAnadirCClick(); });
    connect(BEliminarC, &skin::TRecImagen::OnClick, this, [this] { BEliminarCClick(); });
    connect(BModificarC, &skin::TRecImagen::OnClick, this, [this] { BModificarCClick(); });

    Image1 = new QWidget(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(17, 45, 180, 24);
    Image1->setToolTip(host_->MakerHomePage());
    Image1->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so clicks on this area are picked up in eventFilter.
    Image1->installEventFilter(this);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(9, 97, 215, 67);
    // Focus comes to the notes by clicking alone; the Tab key passes them by.
    Memo->setFocusPolicy(Qt::ClickFocus);
    {
        // Text and paper colours are both fixed, so a dark desktop theme cannot leave light text
        // on the white paper.
        QPalette p = Memo->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        Memo->setPalette(p);
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(12);
        Memo->setFont(f);
    }

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(232, 5, 260, 158);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Imagen = new QLabel(Panel2);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setGeometry(1, 1, kThumbnailWidth, kThumbnailHeight);
    // A picture of another size is stretched to fill the label, without regard to its proportions.
    Imagen->setScaledContents(true);
    Imagen->setAutoFillBackground(true);
    {
        QPalette p = Imagen->palette();
        p.setColor(QPalette::Window, Qt::white);
        Imagen->setPalette(p);
    }
    Imagen->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(9, 201, 484, 118);
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    Lista = new TFolderList(Splitter1);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->clear();
    Lista->setColumnCount(2);
    Lista->setHeaderHidden(true);
    // The columns must keep the widths set below. With stretching on, the last column would grow
    // from 0 and take space beside the names.
    Lista->header()->setStretchLastSection(false);
    Lista->setRootIsDecorated(false);
    Lista->setUniformRowHeights(true);
    Lista->setIconSize(QSize(16, 16));
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->setSortingEnabled(true);
    Lista->sortByColumn(0, Qt::AscendingOrder);
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    Lista->CanDrop = [this](const QMimeData* data, QPoint p) { return ListaCanDrop(data, p); };
    Lista->Dropped = [this](const QMimeData* data, QPoint p) { ListaDragDrop(data, p); };

    Browse = new TCheckList(Splitter1);
    Browse->setObjectName(QStringLiteral("Browse"));
    Browse->setUniformItemSizes(true);
    Browse->setSelectionMode(QAbstractItemView::SingleSelection);
    Browse->setContextMenuPolicy(Qt::CustomContextMenu);
    Browse->DragData = [this](int line) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kBookmarkLineMime),
                      QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(line));
        return data;
    };
    // Both lists are already in the splitter through their parent; adding them again moves each to
    // the end, which settles the order as folders left, bookmarks right.
    Splitter1->addWidget(Lista);
    Splitter1->addWidget(Browse);
    // The two widths and the handle fill the panel exactly: 156 + 325 + 3 = 484.
    Splitter1->setSizes({156, 325});
    // The name column takes the list's width less a vertical scroll bar at first, the
    // whole client width after every splitter move (see Splitter1Moved).
    Lista->setColumnWidth(0, 156 - 2 * Lista->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    Lista->setColumnWidth(1, 0);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1->addAction(QStringLiteral("Añadir Carpeta")), &QAction::triggered, this, [this] { BAnadirCClick(); });
    connect(PopupMenu1->addAction(QStringLiteral("Eliminar Carpeta")), &QAction::triggered, this, [this] { BEliminarCClick(); });
    connect(PopupMenu1->addAction(QStringLiteral("Cambiar Nombre")), &QAction::triggered, this, [this] { BModificarCClick(); });
    PopupMenu1->addSeparator();
    ActImportar = PopupMenu1->addAction(QStringLiteral("Importar favoritos..."));
    ActImportar->setObjectName(QStringLiteral("ActImportar"));
    ActExportar = PopupMenu1->addAction(QStringLiteral("Exportar favoritos..."));
    ActExportar->setObjectName(QStringLiteral("ActExportar"));
    connect(ActImportar, &QAction::triggered, this, [this] { ImportarClick(); });
    connect(ActExportar, &QAction::triggered, this, [this] { ExportarClick(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    connect(PopupMenu2->addAction(QStringLiteral("Añadir Graphic Bookmark")), &QAction::triggered, this, [this] { BAnadirGClick(); });
    connect(PopupMenu2->addAction(QStringLiteral("Eliminar Graphic Bookmark")), &QAction::triggered, this, [this] { BEliminarGClick(); });
    connect(PopupMenu2->addAction(QStringLiteral("Modificar descripción")), &QAction::triggered, this, [this] { BModificarGClick(); });
    PopupMenu2->addSeparator();
    connect(PopupMenu2->addAction(QStringLiteral("Abrir")), &QAction::triggered, this, [this] { Abrir(); });
    connect(PopupMenu2->addAction(QStringLiteral("Abrir en nueva carpeta")), &QAction::triggered, this, [this] { AbrirNueva(); });
    PopupMenu2->addSeparator();
    ActActualizarImagen = PopupMenu2->addAction(QStringLiteral("Actualizar imagen"));
    ActActualizarImagen->setObjectName(QStringLiteral("ActActualizarImagen"));
    ActActualizarImagenes = PopupMenu2->addAction(QStringLiteral("Actualizar imágenes de la carpeta"));
    ActActualizarImagenes->setObjectName(QStringLiteral("ActActualizarImagenes"));
    connect(ActActualizarImagen, &QAction::triggered, this, [this] { ActualizarImagenClick(); });
    connect(ActActualizarImagenes, &QAction::triggered, this, [this] { ActualizarImagenesClick(); });
    // The states are worked out each time the menu is about to open, so code that changes the
    // selection or the folder need not keep the actions up to date.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] { UpdateMenuStates(); });
    PopupMenu2->addSeparator();
    // Ctrl+F (the window's shortcut below) opens the same search.
    QAction* find = PopupMenu2->addAction(QStringLiteral("Buscar en todas las carpetas"));
    connect(find, &QAction::triggered, this, [this] { ShowSearch(); });

    PopCopia = new QMenu(this);
    PopCopia->setObjectName(QStringLiteral("PopCopia"));
    PopCopiaCopiar = PopCopia->addAction(QStringLiteral("Copiar"));
    PopCopiaCopiar->setObjectName(QStringLiteral("PopCopiaCopiar"));
    PopCopiaMover = PopCopia->addAction(QStringLiteral("Mover"));
    PopCopiaMover->setObjectName(QStringLiteral("PopCopiaMover"));
    PopCopia->addSeparator();
    PopCopiaCancelar = PopCopia->addAction(QStringLiteral("Cancelar"));
    PopCopiaCancelar->setObjectName(QStringLiteral("PopCopiaCancelar"));
    PopCopia->setDefaultAction(PopCopiaCopiar);
    // Copy and move share one method, told apart by its flag. Cancelar has no handler: choosing it
    // just closes the menu.
    connect(PopCopiaCopiar, &QAction::triggered, this, [this] { MoverBookmark(true); });
    connect(PopCopiaMover, &QAction::triggered, this, [this] { MoverBookmark(false); });

    // The requested point is in the viewport's coordinates, so it is the viewport, not the list
    // itself, that must map it to the screen.
    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(p)); });
    connect(Browse, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { PopupMenu2->popup(Browse->viewport()->mapToGlobal(p)); });
    // While listaChangeAttached_ is false the current folder line can change without ListaChange
    // running, which lets code refill or reselect the list quietly.
    connect(Lista, &QTreeWidget::currentItemChanged, this, [this] {
        if (listaChangeAttached_) ListaChange();
    });
    // This fires for the mouse and the keyboard alike. Row -1 means that no line is current, as
    // when the list is emptied, and is passed over. Reading the record can throw, and an exception
    // must not travel through Qt's signal code, hence Guarded.
    connect(Browse, &QListWidget::currentRowChanged, this, [this](int row) {
        if (session_->Folder().IsOpen() && row >= 0) Guarded("TBook::BrowseClick", [&] { ShowBookmark(row); });
    });
    // itemChanged reports a change to any of an item's data, not just its tick. FillBookmarks sets
    // up each item before adding it, and with the signals blocked, so that filling the list does
    // not look like ticking.
    connect(Browse, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { BrowseCheck(Browse->row(item)); });
    connect(Browse, &QListWidget::itemDoubleClicked, this, [this] { Abrir(); });
    connect(Browse, &TCheckList::EnterPressed, this, [this] { Abrir(); });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });

    // The update row lies at the bottom edge, partly below it, and stays hidden.
    chkActBook = new QCheckBox(this);
    chkActBook->setObjectName(QStringLiteral("chkActBook"));
    chkActBook->setGeometry(12, 340, 16, 16);
    lblIniciar = new QLabel(QStringLiteral("Actualizar automáticamente al iniciar"), this);
    lblIniciar->setObjectName(QStringLiteral("lblIniciar"));
    lblIniciar->setGeometry(30, 340, 200, 16);
    btnDescargar = new QToolButton(this);
    btnDescargar->setObjectName(QStringLiteral("btnDescargar"));
    btnDescargar->setText(QStringLiteral("Descargar"));
    btnDescargar->setAutoRaise(true);
    btnDescargar->setGeometry(250, 338, 80, 20);
    btnActualizar = new QToolButton(this);
    btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
    btnActualizar->setText(QStringLiteral("Actualizar"));
    btnActualizar->setAutoRaise(true);
    btnActualizar->setGeometry(336, 338, 80, 20);
    // The casts give the braced list one element type; without them the loop would not compile, as
    // the pointers are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(chkActBook), static_cast<QWidget*>(lblIniciar),
                       static_cast<QWidget*>(btnDescargar), static_cast<QWidget*>(btnActualizar)}) {
        w->hide();
    }
    // clicked is sent for the user's action alone, so setting the box from code does not call the
    // handler, as toggled would.
    connect(chkActBook, &QCheckBox::clicked, this, [this] { chkActBookClick(); });
    connect(btnDescargar, &QToolButton::clicked, this, [this] { btnDescargarClick(); });
    connect(btnActualizar, &QToolButton::clicked, this, [this] { btnActualizarClick(); });

    // The word is put in by the constructor, before textChanged is connected, so it starts no
    // search. ShowSearch selects it, and the first key typed replaces it.
    buscar = new QLineEdit(QStringLiteral("buscar"), this);
    buscar->setObjectName(QStringLiteral("buscar"));
    buscar->setGeometry(19, 271, 247, kSearchBoxHeight);
    // The clear button comes with the first search (ShowSearch): its icon is looked up in
    // the desktop's icon themes, milliseconds a start does not need to spend.
    buscar->hide();
    buscar->installEventFilter(this);
    connect(buscar, &QLineEdit::textChanged, this, [this] { buscarChange(); });

    Resultados = new QListWidget(this);
    Resultados->setObjectName(QStringLiteral("Resultados"));
    Resultados->hide();
    Resultados->installEventFilter(this);
    // The row is -1 when the results are emptied, so ChooseResult has to expect that value too.
    connect(Resultados, &QListWidget::currentRowChanged, this, [this](int row) { ChooseResult(row); });
    connect(Resultados, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenResult(Resultados->row(item)); });

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] { ShowSearch(); });

    Progreso = new QProgressBar(this);
    Progreso->setObjectName(QStringLiteral("Progreso"));
    Progreso->setGeometry(9, kRefreshRowTop, 300, kRefreshRowHeight);
    // Qt puts the current value for %v and the maximum for %m, so 3 out of 20 reads "3 de 20".
    Progreso->setFormat(QStringLiteral("%v de %m"));
    Progreso->hide();
    BCancelar = new QToolButton(this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setText(QStringLiteral("Cancelar"));
    // Four pixels taller than the row and two higher, the button spans 320 to 340 and stays
    // centred on the row's 322 to 338.
    BCancelar->setGeometry(315, kRefreshRowTop - 2, 80, kRefreshRowHeight + 4);
    BCancelar->hide();
    connect(BCancelar, &QToolButton::clicked, this, [this] { CancelRefresh(); });
    lblImagenes = new QLabel(this);
    lblImagenes->setObjectName(QStringLiteral("lblImagenes"));
    // The progress bar, this label and lblDireccion share the same place at the foot. lblDireccion
    // starts out visible and the others hidden; code that shows one of them must see to the rest,
    // or they overlap.
    lblImagenes->setGeometry(9, kRefreshRowTop, 484, kRefreshRowHeight);
    lblImagenes->hide();
    lblDireccion = new QLabel(this);
    lblDireccion->setObjectName(QStringLiteral("lblDireccion"));
    lblDireccion->setGeometry(9, kRefreshRowTop, 484, kRefreshRowHeight);

    // Delete and F2 act on the list that has the focus (in the notes and the search box
    // they stay keys of the text); Ctrl+D anywhere in the window.
    const auto shortcut = [this](QKeySequence keys, QWidget* on, void (TBook::*command)()) {
        auto* s = new QShortcut(keys, on);
        // F2 is registered on both lists. The widget context keeps the two apart by focus; with
        // the window context Qt would find the key ambiguous and activate neither command.
        s->setContext(on == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
        connect(s, &QShortcut::activated, this, [this, command] { (this->*command)(); });
    };
    shortcut(QKeySequence::Delete, Browse, &TBook::BEliminarGClick);
    shortcut(QKeySequence(Qt::Key_F2), Browse, &TBook::BModificarGClick);
    shortcut(QKeySequence(Qt::Key_F2), Lista, &TBook::BModificarCClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this, &TBook::BAnadirGClick);
    AskFile = [this](const TFileQuestion& q) { return AskFileWithDialog(this, q); };
}

// --- pictures and size --------------------------------------------------------------------

void TBook::FitToBackground() {
    // Without a background picture the window keeps its form size rather than vanish.
    if (Fondo->width() > 0 && Fondo->height() > 0) {
        resize(Fondo->width(), Fondo->height());
    } else {
        resize(kBookWidth, kBookHeight);
    }
}

// Loads the pictures from the current skin into the controls that CreateForm made. Unlike there,
// an exception from a picture setter is not caught here but goes to the caller, with the pictures
// set so far left in place.
void TBook::ApplySkinPictures() {
    Fondo->SetIDisabledGraphic(std::string(skin::kBookBackground));
    FitToBackground();
    for (const skin::ButtonPictures& row : skin::kBookButtons) {
        // The search is limited to the window's own children, so a control of the same name inside
        // one of its dialogs cannot be taken for the button.
        auto* button = findChild<skin::TRecImagen*>(QString::fromLatin1(row.control.data(), qsizetype(row.control.size())),
                                                    Qt::FindDirectChildrenOnly);
        // A row in the table without a matching button is passed over.
        if (!button) continue;
        button->SetINormalGraphic(skin::PictureName(row.stem, skin::kNormalSuffix));
        button->SetILightGraphic(skin::PictureName(row.stem, skin::kLightSuffix));
        button->SetIDownGraphic(skin::PictureName(row.stem, skin::kDownSuffix));
    }
    FitToBackground();
}


// --- the lists ------------------------------------------------------------------------------

QTreeWidgetItem* TBook::AddFolderLine(const QString& name, int image) {
    // The icons are loaded at the first call and then shared by later calls, from other windows
    // too.
    static const QList<QIcon> small = FolderImages();
    auto* item = new TFolderItem;
    item->setText(0, name);
    // value() gives an empty icon for an index out of range, where operator[] would be an error.
    item->setIcon(0, small.value(image));
    item->setData(0, Qt::UserRole, image);
    Lista->addTopLevelItem(item);
    // Sorting can move the new line to another row, which is why the item is returned and not a
    // row number: the pointer stays good.
    Lista->sortItems(0, Qt::AscendingOrder);
    return item;
}

// Null is accepted, so the result of FolderItem can be passed on unchecked. Making another item
// current fires currentItemChanged, which runs ListaChange if listaChangeAttached_ is set; callers
// must expect the folder to change within this call.
void TBook::SetLine(QTreeWidgetItem* item) {
    if (!item) return;
    Lista->setCurrentItem(item);
    item->setSelected(true);
    Lista->scrollToItem(item);
    Lista->setFocus();
}

// The comparison is exact, including upper and lower case, and the first match wins. An empty or
// unknown name gives null.
QTreeWidgetItem* TBook::FolderItem(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        if (Lista->topLevelItem(i)->text(0) == name) return Lista->topLevelItem(i);
    }
    return nullptr;
}

// The names come in the order the list shows them, which is sorted, not the order in which they
// were added.
QStringList TBook::FolderNames() const {
    QStringList names;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) names << Lista->topLevelItem(i)->text(0);
    return names;
}

QStringList TBook::BookmarkLines() const {
    QStringList lines;
    for (int i = 0; i < Browse->count(); ++i) lines << Browse->item(i)->text();
    return lines;
}

int TBook::RecordOfLine(int line) const {
    const QListWidgetItem* item = line >= 0 ? Browse->item(line) : nullptr;
    if (!item) return -1;
    bool ok = false;
    // toInt gives 0 for missing data, which is also a valid record; just ok tells the two apart.
    const int record = item->data(kRecordRole).toInt(&ok);
    return ok ? record : -1;
}

// A deleted record has no line, so the answer for it is -1, as for one past the end.
int TBook::LineOfRecord(int record) const {
    for (int line = 0; line < Browse->count(); ++line)
        if (RecordOfLine(line) == record) return line;
    return -1;
}

int TBook::SelectedLine() const {
    const int row = Browse->currentRow();
    return RecordOfLine(row) >= 0 ? row : -1;
}

// Describes a bookmark by its stored bytes as well as its record, so that it can be found again
// after the folder has been read anew and its record number may have changed. With no such line,
// Record is -1 and the texts stay empty.
TLineMark TBook::MarkOfLine(int line) const {
    TLineMark mark;
    mark.Record = RecordOfLine(line);
    if (mark.Record < 0) return mark;
    const QListWidgetItem* item = Browse->item(line);
    mark.Description = item->data(kDescriptionRole).toByteArray().toStdString();
    mark.Address = item->data(kAddressRole).toByteArray().toStdString();
    return mark;
}

// With nothing selected, SelectedLine gives -1 and RecordOfLine passes that on, so the result is
// -1 as well.
int TBook::SelectedRecord() const { return RecordOfLine(SelectedLine()); }

void TBook::ClearBookmark() {
    // Unsaved notes must be stored before the memo is emptied. The mark is dropped after that, not
    // before, because KeepNotes needs it to know whose notes they are; once it is dropped, later
    // typing belongs to no record and is not written.
    KeepNotes();
    notesMark_ = TLineMark();
    {
        QSignalBlocker block(Browse);
        Browse->clear();
    }
    Memo->clear();
    Imagen->clear();
    lblDireccion->clear();
}

// Reads the open folder into Browse and selects by record number, not by line. Signals are blocked
// while the list is changed, so that ShowBookmark runs once, by the direct call at the end, and
// not for rows that are only passing through.
void TBook::FillBookmarks(int record) {
    if (session_->Folder().Count() == 0) {
        ClearBookmark();
        return;
    }
    ScreenLock lock(host_);
    {
        QSignalBlocker block(Browse);
        Browse->clear();
        const int n = session_->Folder().Count();
        for (int i = 0; i < n; ++i) {
            TBookmarkRecord r;
            try {
                r = session_->Folder().ReadRecord(i);
            } catch (const BookmarkError&) {
                // Reading stops at the first record that fails; the lines gathered up to then stay
                // and can be used.
                platform::ShowMessage(this, QString::fromLatin1(platform::kProductName), QStringLiteral("Error reading data"));
                break;
            }
            // The record is skipped but i still counts it, so the number stored with each line
            // remains the true place in the folder.
            if (r.IsDeleted()) continue;
            auto* item = new QListWidgetItem(FromStoredText(r.Description));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(r.IsChecked() ? Qt::Checked : Qt::Unchecked);
            item->setSizeHint(QSize(0, 15));
            item->setData(kRecordRole, i);
            // The bytes are kept as stored, beside the converted text on the line, because
            // MarkOfLine needs them unchanged.
            item->setData(kDescriptionRole, Bytes(r.Description));
            item->setData(kAddressRole, Bytes(r.Address));
            // Each line tells its own address under the pointer.
            item->setToolTip(platform::FromAnsi(r.Address));
            Browse->addItem(item);
        }
    }
    // The folder has records, but none gave a line: they are deleted, or the first read failed.
    if (Browse->count() == 0) {
        ClearBookmark();
        return;
    }
    // The line of record, or of the next live record after it, else the last line.
    int line = Browse->count() - 1;
    for (int k = 0; k < Browse->count(); ++k) {
        if (RecordOfLine(k) >= record) {
            line = k;
            break;
        }
    }
    {
        QSignalBlocker block(Browse);
        Browse->setCurrentRow(line);
    }
    ShowBookmark(line);
    // Focus is taken only in a window on the screen, so filling a hidden one leaves it alone.
    if (isVisible()) Browse->setFocus();
}

// Selects by place in the list instead of by record. The line may lie outside the list: with four
// lines, 6 becomes 3 and -1 becomes 0.
void TBook::FillBookmarksAtLine(int line) {
    if (session_->Folder().Count() == 0) {
        ClearBookmark();
        return;
    }
    FillBookmarks(0);
    // Needed before the clamp: an empty list would give it the range 0 to -1, which std::clamp
    // does not allow.
    if (Browse->count() == 0) return;
    line = std::clamp(line, 0, Browse->count() - 1);
    {
        QSignalBlocker block(Browse);
        Browse->setCurrentRow(line);
    }
    ShowBookmark(line);
}

// Stores the memo's text if the user changed it. True means that the session read the folder
// again, so record numbers held by the caller and the lines in Browse may be out of date and must
// be refreshed.
bool TBook::KeepNotes() {
    if (!Memo->document()->isModified()) return false;
    // Cleared before writing: should the write lead back here through ShowBookmark, or fail, the
    // same notes are not sent a second time. This also ends the mutual calls between ShowBookmark
    // and FillBookmarks.
    Memo->document()->setModified(false);
    // Notes are written only to the bookmark they were typed for. If the folder has changed since
    // then, the record number would point at another bookmark, so the text is given up.
    if (notesMark_.Record < 0 || notesFolder_ != CurrentFolder()) return false;
    bool reread = false;
    // Notes that cannot be written now are given up, as a failed save would be.
    Guarded("TBook::KeepNotes", [&] { reread = session_->KeepNotes(notesMark_, Memo->toPlainText()).Reread; });
    return reread;
}

void TBook::ShowBookmark(int line) {
    // The mark is taken before the notes are kept, while the line still matches its record. After
    // a reread it is what finds the bookmark again; a negative answer is raised to 0, which
    // selects the first live record.
    const TLineMark shown = MarkOfLine(line);
    if (KeepNotes()) {
        // Another writer changed the folder: the lines are read again, showing this bookmark.
        FillBookmarks(std::max(session_->RecordOfMark(shown), 0));
        return;
    }
    const int record = shown.Record;
    // From here on the memo belongs to this bookmark, though KeepNotes above still needed the
    // previous mark and folder. Setting these any earlier would store the old notes under the new
    // bookmark.
    notesMark_ = shown;
    notesFolder_ = CurrentFolder();
    if (record < 0) {
        Memo->clear();
        Imagen->clear();
        lblDireccion->clear();
        return;
    }
    const TBookmarkRecord r = session_->Folder().ReadRecord(record);
    if (r.HasNotes()) {
        Memo->setPlainText(TextFromNotes(session_->Folder().ReadBlob(r.NotesOffset, r.NotesSize)));
    } else {
        Memo->clear();
    }
    // What the memo shows now is what is stored.
    Memo->document()->setModified(false);
    // Emptied before decoding, so that a bookmark with no picture or a damaged one does not show
    // the picture of the one before.
    Imagen->clear();
    if (r.HasPicture()) {
        const std::string bytes =session_->Folder().ReadBlob(r.PictureOffset, r.PictureSize);
        try {
            const QImage picture = platform::DecodeJpeg(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                                        platform::JpegDecode::Fast);
            Imagen->setPixmap(QPixmap::fromImage(picture));
        } catch (const platform::JpegError& e) {
            // A damaged thumbnail shows as none; notes and address are still shown.
            platform::DropError("TBook::ShowBookmark", &e);
        }
    }
    // A long address loses its middle to fit the label, so its start and end stay readable; the
    // tooltip holds it whole.
    const QString address = platform::FromAnsi(r.Address);
    lblDireccion->setText(lblDireccion->fontMetrics().elidedText(address, Qt::ElideMiddle, lblDireccion->width()));
    lblDireccion->setToolTip(address);
}

// Made at first use, then kept for the life of the window, which owns it as parent. The names are
// asked for through a function, so the dialog sees the folders as they are at that moment and not
// as they were when it was made.
TVCMas* TBook::VCMas() {
    if (!vcMas_) {
        vcMas_ = new TVCMas(this);
        vcMas_->ExistingNames = [this] { return FolderNames(); };
    }
    return vcMas_;
}

TVCMod* TBook::VCMod() {
    if (!vcMod_) {
        vcMod_ = new TVCMod(this);
        vcMod_->ExistingNames = [this] { return FolderNames(); };
    }
    return vcMod_;
}

// Works like the two above, but the names to compare with are the descriptions of the bookmarks
// shown, not the folders.
TVCModLink* TBook::VCModLink() {
    if (!vcModLink_) {
        vcModLink_ = new TVCModLink(this);
        vcModLink_->ExistingNames = [this] { return BookmarkLines(); };
    }
    return vcModLink_;
}

void TBook::ShowSearch() {
    // The search covers the lists exactly: the box takes the top of their area and the results the
    // remaining height. The place is read at each call, so it follows the panel if that has moved.
    const QRect lists = Panel1->geometry();
    // The results start on the row under the box: a row left between them would show a
    // sliver of the lists they cover.
    buscar->setGeometry(lists.x(), lists.y(), lists.width(), kSearchBoxHeight);
    if (!buscar->isClearButtonEnabled()) {
        // The check above makes this run once; connecting at each opening would pile up calls to
        // HideSearch. The action is found by Qt's internal name, and if it is not found the button
        // still clears the text. The queued connection lets the line edit finish with the click
        // before it is hidden.
        buscar->setClearButtonEnabled(true);
        // The box's clear button ends the search as Escape does: the lists come back.
        for (QAction* clear : buscar->findChildren<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
            connect(clear, &QAction::triggered, this, [this] { HideSearch(); }, Qt::QueuedConnection);
    }
    Resultados->setGeometry(lists.x(), lists.y() + kSearchBoxHeight, lists.width(),
                            lists.height() - kSearchBoxHeight);
    buscar->show();
    Resultados->show();
    buscar->raise();
    Resultados->raise();
    buscar->setFocus();
    buscar->selectAll();
}

void TBook::HideSearch() {
    // Remembered before hiding, since isVisible() is false afterwards. Focus goes to the bookmarks
    // only if a search was really open, so a call without one does not take it from elsewhere.
    const bool shown = buscar->isVisible();
    buscar->hide();
    Resultados->hide();
    if (shown && isVisible()) Browse->setFocus();
}

// Handles events of the controls on which CreateForm installed this filter. True ends an event
// here; the rest go on to QDialog and then to the control.
bool TBook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        // A click counts only if the button is released inside the area, so the user can back out
        // by dragging away first.
        if (Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) Image1Click();
        return true;
    }
    if (watched == Imagen && event->type() == QEvent::MouseButtonDblClick) {
        Abrir();
        return true;
    }
    if ((watched == buscar || watched == Resultados) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Consumed here, Escape ends just the search; let through, it could reach the dialog,
        // where Qt takes it as closing the window.
        if (key->key() == Qt::Key_Escape) {
            HideSearch();
            return true;
        }
        // Down leads from the box to the first result. Making that row current also runs
        // ChooseResult, through currentRowChanged.
        if (watched == buscar && key->key() == Qt::Key_Down && Resultados->count() > 0) {
            Resultados->setFocus();
            Resultados->setCurrentRow(0);
            return true;
        }
        if (watched == Resultados && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The row is -1 when no result is current, and OpenResult receives it as it is.
            OpenResult(Resultados->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace bookmarks
