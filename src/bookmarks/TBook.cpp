/*
 * Runs the bookmark window: a folder list, the check list of one folder's bookmarks, and the notes
 * and thumbnail of the bookmark shown. Folder is the one store handle, open on one folder at a
 * time, and CurrentFolder names the folder shown; commands bring the two together through
 * EnsureCurrentOpen. Because files can change while a question or a page load is pending, commands
 * keep a LineMark and find its record again under a TFolderWrite. Lists are then refilled from the
 * folder. A thumbnail refresh runs alongside, driven by the taker's signals, and ends when its
 * folder is left.
 */
#include "bookmarks/TBook.h"

#include "bookmarks/BookLists.h"
#include "bookmarks/BookPictures.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/TVCMas.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "platform/debug.h"
#include "platform/guarded.h"
#include "platform/ini.h"
#include "platform/jpeg.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

using platform::Guarded;

namespace bookmarks {

namespace {

// The section of Prefs.ini the program uses.
constexpr char kProgramSection[] = "Korrix";

// The height of the search box `buscar`; its results fill the rest of the lists' panel.
constexpr int kSearchBoxHeight = 21;

// What a line of `Browse` carries: the record it shows, and that record's description and
// address as stored when the line was filled.
constexpr int kRecordRole = Qt::UserRole;
// The stored bytes are kept, not the text displayed, so RecordOfMark can compare them byte for
// byte with a record read later.
constexpr int kDescriptionRole = Qt::UserRole + 1;
constexpr int kAddressRole = Qt::UserRole + 2;

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

const QString kDeleteBookmarkCaption = QStringLiteral("Eliminar Bookmark");
const QString kDeleteFolderCaption = QStringLiteral("Eliminar carpeta");
const QString kInfoCaption = QStringLiteral("Información");

// The files the import and export dialogs offer.
const QString kTravelFilter = QStringLiteral("Favoritos (*.html *.htm);;Todos los archivos (*)");

// The refresh's row at the window's foot, under the lists.
constexpr int kRefreshRowTop = 322;
constexpr int kRefreshRowHeight = 16;

// The desktop's file dialog, asking q.
QString AskFileWithDialog(QWidget* parent, const TFileQuestion& q) {
    // An empty result stands for a cancelled question, and the import and export commands stop on
    // it. Proposed is used in two ways: as the file to preselect when saving, and as the folder to
    // start in when opening.
    QFileDialog dialog(parent, q.Caption);
    dialog.setNameFilters(q.Filter.split(QStringLiteral(";;")));
    if (q.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("html"));
        dialog.selectFile(q.Proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!q.Proposed.isEmpty()) dialog.setDirectory(q.Proposed);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

// The screen lock of the host, released on every way out.
class ScreenLock {
public:
    explicit ScreenLock(TBookHost* host) : host_(host) { host_->LockScreen(true); }
    ~ScreenLock() { host_->LockScreen(false); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    TBookHost* host_;
};

// The hourglass for the length of a command.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Detaches the folder-change handling and attaches it again as it was.
class Detach {
public:
    // The former value is put back rather than true, so these objects nest. When BEliminarCClick
    // holds one and calls RefreshFolders, the inner object finds false and restores false, and
    // list changes stay unhandled until the outer one ends.
    explicit Detach(bool& attached) : attached_(attached), was_(attached) { attached_ = false; }
    ~Detach() { attached_ = was_; }
    Detach(const Detach&) = delete;
    Detach& operator=(const Detach&) = delete;

private:
    bool& attached_;
    bool was_;
};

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

// Hits come in the order of folders and, within a folder, in record order. Each folder is read
// through ReadFolderRecords rather than the window's open Folder, so a search leaves the folder
// shown as it is. Empty text gives no hits; otherwise it would match every live bookmark.
std::vector<TBookSearchHit> SearchBookmarks(const QString& bookmarksDir, const QStringList& folders,
                                            const QString& text) {
    std::vector<TBookSearchHit> hits;
    if (text.isEmpty()) return hits;
    for (const QString& folder : folders) {
        std::vector<TBookmarkRecord> records;
        try {
            records = ReadFolderRecords(bookmarksDir, folder);
        } catch (const std::exception& e) {
            // A folder that cannot be read has nothing to offer the search.
            platform::DropError("SearchBookmarks", &e);
            continue;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            const TBookmarkRecord& r = records[i];
            if (r.IsDeleted()) continue;
            if (FromStoredText(r.Description).contains(text, Qt::CaseInsensitive) ||
                platform::FromAnsi(r.Address).contains(text, Qt::CaseInsensitive)) {
                // The record number counts deleted records too: with record 0 deleted, a match in
                // the next one is stored as 1. ChooseResult tries this number first, and falls
                // back on the stored description and address when the bookmark has moved.
                hits.push_back({folder, int(i), r.Description, r.Address});
            }
        }
    }
    return hits;
}

// Every line gets a CR LF, the last one included, so "a\nb" is stored as "a\r\nb\r\n".
// TextFromNotes takes one line end off again, so a text that ends in an empty line comes back with
// it. Empty text gives empty notes, not a lone line end.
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
    // CR LF pairs go first. With the lone CR replaced first, "a\r\nb" would become "a\n\nb" and
    // show an empty line between.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The controls have to exist before RefreshFolders fills Lista. The first folder is only marked
// and named here, not opened: FormShow opens a folder when the window appears.
TBook::TBook(TBookHost* host, skin::TRecFile* recursos, QWidget* parent)
    : QDialog(parent), Folder(host->BookmarksDir()), host_(host), recursos_(recursos) {
    CreateForm();
    Guarded("TBook::FormCreate", [&] {
        RefreshFolders();
        if (Lista->topLevelItemCount() > 0) {
            QTreeWidgetItem* first = Lista->topLevelItem(0);
            SetLine(first);
            CurrentFolder = first->text(0);
        }
    });
}

TBook::~TBook() {
    // The taker is the host's and outlives the window: it forgets the page it takes for us.
    EndRefresh(false);
    // The controls die after the window's own fields: their last signals must not reach it.
    listaChangeAttached_ = false;
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// The button belongs to the window through its parent. Its object name is also the key by which
// ApplySkinPictures finds it later, so the name has to match its row in kBookButtons. A name
// without a row still gives a button, just without pictures.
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
    if (!row) return b;
    // A button the window never disables asks for a picture no skin holds.
    const std::string disabled =
        row->disabled ? skin::PictureName(row->stem, skin::kDisabledSuffix) : std::string("NOEXISTE");
    // Each of the four pictures is set in its own try, so one that fails does not keep the others
    // from being set.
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

// Runs once, from the constructor. The other methods use the controls without testing for null, so
// a control they touch has to be made here. Siblings stack in order of creation, which is why
// Fondo comes first: made later, it would cover the buttons.
void TBook::CreateForm() {
    setObjectName(QStringLiteral("Book"));
    setWindowTitle(QStringLiteral("Graphic Bookmarks"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(kBookWidth, kBookHeight);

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
    Image1->installEventFilter(this);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(9, 97, 215, 67);
    Memo->setFocusPolicy(Qt::ClickFocus);
    {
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
    // The window's address tells this window's drags from those of another one, and ListaCanDrop
    // refuses a foreign address. TCheckList::startDrag hands the new object to its QDrag, which
    // owns it from then on.
    Browse->DragData = [this](int line) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kBookmarkLineMime),
                      QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(line));
        return data;
    };
    Splitter1->addWidget(Lista);
    Splitter1->addWidget(Browse);
    // 156 and 325 with the 3 pixel handle make 484, the width of Panel1.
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
    ActExportar = PopupMenu1->addAction(QStringLiteral("Exportar favoritos..."));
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
    ActActualizarImagenes = PopupMenu2->addAction(QStringLiteral("Actualizar imágenes de la carpeta"));
    connect(ActActualizarImagen, &QAction::triggered, this, [this] { ActualizarImagenClick(); });
    connect(ActActualizarImagenes, &QAction::triggered, this, [this] { ActualizarImagenesClick(); });
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] { UpdateMenuStates(); });
    PopupMenu2->addSeparator();
    // Ctrl+F (the window's shortcut below) opens the same search.
    QAction* find = PopupMenu2->addAction(QStringLiteral("Buscar en todas las carpetas"));
    connect(find, &QAction::triggered, this, [this] { ShowSearch(); });

    PopCopia = new QMenu(this);
    PopCopia->setObjectName(QStringLiteral("PopCopia"));
    PopCopiaCopiar = PopCopia->addAction(QStringLiteral("Copiar"));
    PopCopiaMover = PopCopia->addAction(QStringLiteral("Mover"));
    PopCopia->addSeparator();
    PopCopiaCancelar = PopCopia->addAction(QStringLiteral("Cancelar"));
    PopCopia->setDefaultAction(PopCopiaCopiar);
    connect(PopCopiaCopiar, &QAction::triggered, this, [this] { MoverBookmark(true); });
    connect(PopCopiaMover, &QAction::triggered, this, [this] { MoverBookmark(false); });

    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(p)); });
    connect(Browse, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { PopupMenu2->popup(Browse->viewport()->mapToGlobal(p)); });
    // currentItemChanged also fires when code moves the selection or clears the list. The flag
    // lets the methods that open folders themselves do so without ListaChange opening one a second
    // time.
    connect(Lista, &QTreeWidget::currentItemChanged, this, [this] {
        if (listaChangeAttached_) ListaChange();
    });
    // Moving to a line, by mouse, keyboard or code, shows it. A row of -1 means no line is
    // current, and a closed folder has no record to read.
    connect(Browse, &QListWidget::currentRowChanged, this, [this](int row) {
        if (Folder.IsOpen() && row >= 0) Guarded("TBook::BrowseClick", [&] { ShowBookmark(row); });
    });
    // itemChanged reports any change to an item, not just its box, so BrowseCheck compares the box
    // with the record before it writes.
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
    for (QWidget* w : {static_cast<QWidget*>(chkActBook), static_cast<QWidget*>(lblIniciar),
                       static_cast<QWidget*>(btnDescargar), static_cast<QWidget*>(btnActualizar)}) {
        w->hide();
    }
    connect(chkActBook, &QCheckBox::clicked, this, [this] { chkActBookClick(); });
    connect(btnDescargar, &QToolButton::clicked, this, [this] { btnDescargarClick(); });
    connect(btnActualizar, &QToolButton::clicked, this, [this] { btnActualizarClick(); });

    // The first text is given before textChanged is connected, so it starts no search. ShowSearch
    // selects the text, and the first letter typed replaces it.
    buscar = new QLineEdit(QStringLiteral("buscar"), this);
    buscar->setObjectName(QStringLiteral("buscar"));
    buscar->setGeometry(19, 271, 247, kSearchBoxHeight);
    buscar->setClearButtonEnabled(true);
    buscar->hide();
    buscar->installEventFilter(this);
    connect(buscar, &QLineEdit::textChanged, this, [this] { buscarChange(); });
    // The box's clear button ends the search as Escape does: the lists come back.
    for (QAction* clear : buscar->findChildren<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        connect(clear, &QAction::triggered, this, [this] { HideSearch(); }, Qt::QueuedConnection);

    Resultados = new QListWidget(this);
    Resultados->setObjectName(QStringLiteral("Resultados"));
    Resultados->hide();
    Resultados->installEventFilter(this);
    connect(Resultados, &QListWidget::currentRowChanged, this, [this](int row) { ChooseResult(row); });
    connect(Resultados, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenResult(Resultados->row(item)); });

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] { ShowSearch(); });

    Progreso = new QProgressBar(this);
    Progreso->setObjectName(QStringLiteral("Progreso"));
    Progreso->setGeometry(9, kRefreshRowTop, 300, kRefreshRowHeight);
    // %v is the value and %m the maximum: 3 of 12 marks done reads "3 de 12".
    Progreso->setFormat(QStringLiteral("%v de %m"));
    Progreso->hide();
    BCancelar = new QToolButton(this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setText(QStringLiteral("Cancelar"));
    BCancelar->setGeometry(315, kRefreshRowTop - 2, 80, kRefreshRowHeight + 4);
    BCancelar->hide();
    connect(BCancelar, &QToolButton::clicked, this, [this] { CancelRefresh(); });
    lblImagenes = new QLabel(this);
    lblImagenes->setObjectName(QStringLiteral("lblImagenes"));
    lblImagenes->setGeometry(9, kRefreshRowTop, 484, kRefreshRowHeight);
    lblImagenes->hide();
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

// Sets the pictures again on controls that already exist, found by the object names MakeButton
// gave them. Unlike CreateForm it catches nothing: an exception from a setter ends the loop and
// reaches the caller.
void TBook::ApplySkinPictures() {
    Fondo->SetIDisabledGraphic(std::string(skin::kBookBackground));
    FitToBackground();
    for (const skin::ButtonPictures& row : skin::kBookButtons) {
        auto* button = findChild<skin::TRecImagen*>(QString::fromLatin1(row.control.data(), qsizetype(row.control.size())),
                                                    Qt::FindDirectChildrenOnly);
        if (!button) continue;
        button->SetINormalGraphic(skin::PictureName(row.stem, skin::kNormalSuffix));
        button->SetILightGraphic(skin::PictureName(row.stem, skin::kLightSuffix));
        button->SetIDownGraphic(skin::PictureName(row.stem, skin::kDownSuffix));
    }
    FitToBackground();
}

// --- showing and closing ------------------------------------------------------------------

int TBook::ShowModal(const QByteArray& thumbnail) {
    PageThumbnail = thumbnail;
    return exec();
}

void TBook::OpenModeless(const QByteArray& thumbnail) {
    PageThumbnail = thumbnail;
    // Modality has to be set before show, as it has no effect on a visible window. show returns at
    // once, while the window still blocks input to the program's other windows.
    setWindowModality(Qt::ApplicationModal);
    show();
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They are left out so that FormShow, which picks the folder and line anew, runs only when the
// program shows the window.
void TBook::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TBook::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormClose();
}

void TBook::FormShow() {
    // Settings and folders are guarded apart, so trouble with the colours or the preference does
    // not keep the folders from being shown.
    Guarded("TBook::FormShow", [&] {
        FitToBackground();
        QPalette p = lblIniciar->palette();
        p.setColor(QPalette::WindowText, host_->StatusTextColor());
        lblIniciar->setPalette(p);
        chkActBook->setPalette(p);
        lblImagenes->setPalette(p);
        UpdateMenuStates();
        const auto update = platform::IniRead(platform::ResolveCaseBlind(host_->PrefsPath()), kProgramSection,
                                              kAutoUpdateKey);
        chkActBook->setChecked(update && *update == "SI");
    });
    Guarded("TBook::FormShow", [&] {
        host_->LockScreen(false);
        RefreshFolders();
        if (Lista->topLevelItemCount() == 0) {
            CurrentFolder.clear();
            ClearBookmark();
            return;
        }
        const QString remembered = CurrentFolder;
        const std::string address = platform::ToAnsi(host_->PageAddress(host_->CurrentLocation()));
        // Opens the folders one by one in list order and stops at the first that holds the page
        // being viewed, leaving that folder open and its bookmark selected. With the page in the
        // second of three folders, the third is not opened. An empty address skips the search.
        // CurrentFolder is overwritten on the way, which is why its old value was kept aside.
        if (!address.empty()) {
            for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = Lista->topLevelItem(i);
                int found = -1;
                try {
                    CurrentFolder = item->text(0);
                    Folder.OpenFolder(CurrentFolder);
                    found = Folder.FindAddress(address);
                } catch (const BookmarkError& e) {
                    // A folder that cannot be opened holds nothing to find.
                    platform::DropError("TBook::FormShow", &e);
                    continue;
                }
                if (found >= 0) {
                    SetLine(item);
                    FillBookmarks(found);
                    return;
                }
            }
        }
        // The folder shown last, unless it has gone meanwhile.
        QTreeWidgetItem* item = FolderItem(remembered);
        if (!item) item = Lista->topLevelItem(0);
        CurrentFolder = item->text(0);
        Folder.OpenFolder(CurrentFolder);
        SetLine(item);
        FillBookmarks(0);
    });
    // Attached only now: the selections made above must not run ListaChange. It stands outside the
    // guarded part, so the list answers the user even when filling failed.
    listaChangeAttached_ = true;
    Browse->setFocus();
}

// Handling is detached first, so that nothing done while closing opens a folder again. The refresh
// ends before the folder it works on is closed. CurrentFolder is kept, and FormShow falls back on
// it the next time the window appears.
void TBook::FormClose() {
    listaChangeAttached_ = false;
    EndRefresh(false);
    PageThumbnail = QByteArray();
    HideSearch();
    Folder.CloseFolder();
}

void TBook::CloseFolder() { Folder.CloseFolder(); }

// --- folders ------------------------------------------------------------------------------

QTreeWidgetItem* TBook::AddFolderLine(const QString& name, int image) {
    // Built on the first call and shared by later ones. The list position is the image number, and
    // value() gives an empty icon for a number out of range.
    static const QList<QIcon> small = FolderImages();
    auto* item = new TFolderItem;
    item->setText(0, name);
    item->setIcon(0, small.value(image));
    item->setData(0, Qt::UserRole, image);
    Lista->addTopLevelItem(item);
    Lista->sortItems(0, Qt::AscendingOrder);
    return item;
}

// Makes item current, selected, visible and focused; null is accepted because a name may have no
// line. The change of current item is signalled, so ListaChange stays out only while the flag is
// off or the item already names CurrentFolder.
void TBook::SetLine(QTreeWidgetItem* item) {
    if (!item) return;
    Lista->setCurrentItem(item);
    item->setSelected(true);
    Lista->scrollToItem(item);
    Lista->setFocus();
}

QTreeWidgetItem* TBook::FolderItem(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        if (Lista->topLevelItem(i)->text(0) == name) return Lista->topLevelItem(i);
    }
    return nullptr;
}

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

// Rebuilds the list from ListFolders. Afterwards Folder is closed, earlier item pointers are dead
// and CurrentFolder may name a folder that is no longer listed, so a caller that needs records has
// to choose a line and open its folder again.
void TBook::RefreshFolders() {
    Detach detach(listaChangeAttached_);
    // Listing may compact every folder, which needs them all closed.
    Folder.CloseFolder();
    Lista->clear();
    Lista->setFocus();
    const std::vector<TFolderEntry> entries = ListFolders(host_->BookmarksDir(), host_->PrefsPath());
    for (const TFolderEntry& e : entries) AddFolderLine(e.Name, e.RecentlyChanged ? kRecentFolderImage : kFolderImage);
}

// Switches to a folder but leaves Browse empty; the caller follows with FillBookmarks.
// CurrentFolder is set before StopRefreshOfOtherFolder because that method compares the refresh's
// folder with it.
void TBook::SelectFolder(const QString& name) {
    Detach detach(listaChangeAttached_);
    ClearBookmark();
    CurrentFolder = name;
    StopRefreshOfOtherFolder();
    SetLine(FolderItem(name));
    Folder.OpenFolder(name);
}

// Shows the folders anew after they changed beneath the window. The folder shown is kept if it is
// still listed, else the first one takes its place; with no folders left the window is emptied.
void TBook::FoldersReplaced() {
    Guarded("TBook::FoldersReplaced", [&] {
        RefreshFolders();
        if (Lista->topLevelItemCount() == 0) {
            CurrentFolder.clear();
            ClearBookmark();
            return;
        }
        const QString name = FolderItem(CurrentFolder) ? CurrentFolder : Lista->topLevelItem(0)->text(0);
        SelectFolder(name);
        FillBookmarks(0);
    });
}

// Makes Folder and CurrentFolder agree before a command acts. False means the folder was open
// already and the lines stand; true means it was opened and Browse refilled, so record numbers
// taken before are out of date. Callers that need the line as the user saw it therefore take its
// mark first. Throws FolderNotOpenError when there is no folder to open.
bool TBook::EnsureCurrentOpen() {
    if (CurrentFolder.isEmpty()) throw FolderNotOpenError("No bookmark folder is shown");
    if (Folder.IsOpen() && Folder.Name() == CurrentFolder) return false;
    // Opening creates a missing folder: only a listed folder whose files are still there
    // is opened here, so a folder deleted under the window never comes back empty.
    if (!FolderItem(CurrentFolder) || !FolderExists(host_->BookmarksDir(), CurrentFolder)) {
        throw FolderNotOpenError("The bookmark folder shown is gone");
    }
    // The folder was closed under the window (an update replaced folder files): its
    // lines are read again before a command acts on one of them.
    const int line = SelectedLine();
    Folder.OpenFolder(CurrentFolder);
    FillBookmarksAtLine(std::max(line, 0));
    return true;
}

// Runs when the user moves to another folder. Coming back to the name already shown is ignored,
// which spares a reload and keeps notes being typed. CurrentFolder changes before the folder is
// opened, so if opening fails a later EnsureCurrentOpen tries again.
void TBook::ListaChange() {
    Guarded("TBook::ListaChange", [&] {
        QTreeWidgetItem* item = Lista->currentItem();
        if (!item) return;
        const QString name = item->text(0);
        if (name.isEmpty() || name == CurrentFolder) return;
        ClearBookmark();
        CurrentFolder = name;
        StopRefreshOfOtherFolder();
        Folder.OpenFolder(name);
        FillBookmarks(0);
        setToolTip(name);
        Lista->setFocus();
    });
}

void TBook::Splitter1Moved() { Lista->setColumnWidth(0, Lista->viewport()->width()); }

// --- the bookmark list --------------------------------------------------------------------

int TBook::RecordOfLine(int line) const {
    const QListWidgetItem* item = line >= 0 ? Browse->item(line) : nullptr;
    if (!item) return -1;
    bool ok = false;
    const int record = item->data(kRecordRole).toInt(&ok);
    return ok ? record : -1;
}

int TBook::LineOfRecord(int record) const {
    for (int line = 0; line < Browse->count(); ++line)
        if (RecordOfLine(line) == record) return line;
    return -1;
}

int TBook::SelectedLine() const {
    const int row = Browse->currentRow();
    return RecordOfLine(row) >= 0 ? row : -1;
}

// Takes what identifies the bookmark from its line, not from the file, so it works even while the
// folder is closed. A line without a record gives a mark with a negative Record, which
// RecordOfMark answers with -1.
TBook::LineMark TBook::MarkOfLine(int line) const {
    LineMark mark;
    mark.Record = RecordOfLine(line);
    if (mark.Record < 0) return mark;
    const QListWidgetItem* item = Browse->item(line);
    mark.Description = item->data(kDescriptionRole).toByteArray().toStdString();
    mark.Address = item->data(kAddressRole).toByteArray().toStdString();
    return mark;
}

// Called while the caller holds its TFolderWrite, before any record is touched. False means record
// numbers read earlier still hold; true means the folder was opened again and they may not.
bool TBook::ReadAgainIfChanged(TFolderWrite& write) {
    if (Folder.IsOpen() && Folder.Name() == CurrentFolder && !write.Changed()) return false;
    // Opening creates a missing folder: one whose files went meanwhile is not brought back.
    if (CurrentFolder.isEmpty() || !FolderExists(host_->BookmarksDir(), CurrentFolder)) {
        Folder.CloseFolder();
        // The folder list is read again once the command has ended and let go of the lock.
        QMetaObject::invokeMethod(this, [this] { FoldersReplaced(); }, Qt::QueuedConnection);
        throw FolderNotOpenError("The bookmark folder shown is gone");
    }
    Folder.OpenFolder(CurrentFolder);
    return true;
}

// reread is read as well as set. A caller that already refilled passes true, and the mark is then
// searched for even if the folder has not changed since; it is not set back to false. Without a
// reread the mark's own record number still holds and is returned without a search.
int TBook::FreshRecord(TFolderWrite& write, const LineMark& mark, bool* reread) {
    if (ReadAgainIfChanged(write)) *reread = true;
    if (!*reread) return mark.Record;
    return RecordOfMark(mark);
}

// The old position is tried first, so of two bookmarks with the same description and address the
// one marked is preferred. Otherwise the first match wins: a mark from record 5 whose bookmark now
// stands at 4 fails at 5 and is found by the scan. -1 means the bookmark was deleted or altered
// meanwhile.
int TBook::RecordOfMark(const LineMark& mark) const {
    if (mark.Record < 0) return -1;
    auto same = [&](int i) {
        const TBookmarkRecord r = Folder.ReadRecord(i);
        return !r.IsDeleted() && r.Description == mark.Description && r.Address == mark.Address;
    };
    const int n = Folder.Count();
    if (mark.Record < n && same(mark.Record)) return mark.Record;
    for (int i = 0; i < n; ++i)
        if (same(i)) return i;
    return -1;
}

int TBook::SelectedRecord() const { return RecordOfLine(SelectedLine()); }

void TBook::ClearBookmark() {
    {
        QSignalBlocker block(Browse);
        Browse->clear();
    }
    Memo->clear();
    Imagen->clear();
}

// Rebuilds Browse from the open folder, then selects and shows a bookmark. The argument is a
// record number, not a line. With no records, or just deleted ones, the window is cleared instead.
// Signals of Browse are held back during the filling, so no handler runs on a list that is half
// built.
void TBook::FillBookmarks(int record) {
    if (Folder.Count() == 0) {
        ClearBookmark();
        return;
    }
    ScreenLock lock(host_);
    {
        QSignalBlocker block(Browse);
        Browse->clear();
        const int n = Folder.Count();
        for (int i = 0; i < n; ++i) {
            TBookmarkRecord r;
            try {
                r = Folder.ReadRecord(i);
            } catch (const BookmarkError&) {
                platform::ShowMessage(this, QString::fromLatin1(kAppTitle), QStringLiteral("Error reading data"));
                break;
            }
            if (r.IsDeleted()) continue;
            auto* item = new QListWidgetItem(FromStoredText(r.Description));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(r.IsChecked() ? Qt::Checked : Qt::Unchecked);
            item->setSizeHint(QSize(0, 15));
            item->setData(kRecordRole, i);
            item->setData(kDescriptionRole, Bytes(r.Description));
            item->setData(kAddressRole, Bytes(r.Address));
            Browse->addItem(item);
        }
    }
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
    if (isVisible()) Browse->setFocus();
}

void TBook::FillBookmarksAtLine(int line) {
    if (Folder.Count() == 0) {
        ClearBookmark();
        return;
    }
    FillBookmarks(0);
    if (Browse->count() == 0) return;
    line = std::clamp(line, 0, Browse->count() - 1);
    {
        QSignalBlocker block(Browse);
        Browse->setCurrentRow(line);
    }
    ShowBookmark(line);
}

// Shows notes, picture and address of one line, reading them fresh from the folder, which must be
// open on the records the lines were filled from. The memo's text is replaced, typed but unsaved
// notes included. Errors reading the record pass to the caller.
void TBook::ShowBookmark(int line) {
    const int record = RecordOfLine(line);
    if (record < 0) {
        Memo->clear();
        Imagen->clear();
        return;
    }
    const TBookmarkRecord r = Folder.ReadRecord(record);
    if (r.HasNotes()) {
        Memo->setPlainText(TextFromNotes(Folder.ReadBlob(r.NotesOffset, r.NotesSize)));
    } else {
        Memo->clear();
    }
    Imagen->clear();
    if (r.HasPicture()) {
        const std::string bytes = Folder.ReadBlob(r.PictureOffset, r.PictureSize);
        try {
            const QImage picture = platform::DecodeJpeg(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                                        platform::JpegDecode::Fast);
            Imagen->setPixmap(QPixmap::fromImage(picture));
        } catch (const platform::JpegError& e) {
            // A damaged thumbnail shows as none; notes and address are still shown.
            platform::DropError("TBook::ShowBookmark", &e);
        }
    }
    if (!r.Address.empty()) Browse->setToolTip(platform::FromAnsi(r.Address));
}

// --- bookmark commands --------------------------------------------------------------------

void TBook::BAnadirGClick() {
    Guarded("TBook::BAnadirGClick", [&] {
        const QString location = host_->CurrentLocation();
        if (location.isEmpty() || platform::LowerAZ(platform::ToAnsi(location)).find("about:") != std::string::npos) return;
        if (CurrentFolder.isEmpty()) return;
        WaitCursor wait;
        host_->LockScreen(false);
        struct Unlock {
            TBookHost* host;
            ~Unlock() { host->LockScreen(false); }
        } unlock{host_};
        EnsureCurrentOpen();
        const std::string address = platform::ToAnsi(host_->PageAddress(location));
        const std::string_view thumbnail(PageThumbnail.constData(), size_t(PageThumbnail.size()));
        int placed;
        {
            // The write covers lookup and storing together, so the answer of FindAddress still
            // holds when the record is put. It ends with this block, before the list is filled.
            TFolderWrite write(Folder);
            // The page is looked up in the folder as it now is.
            ReadAgainIfChanged(write);
            // A page already in the folder keeps its description, notes and box; just its
            // thumbnail is replaced, if there is one. A new page goes in at index Count(), after
            // the last record.
            const int found = Folder.FindAddress(address);
            TBookmarkRecord r;
            int target;
            if (found < 0) {
                r = BlankRecord();
                r.Address = CutText(address);
                r.Description = StoredField(host_->CurrentCaption());
                if (!thumbnail.empty()) Folder.StoreBlob(TBlobKind::Picture, thumbnail, r);
                target = Folder.Count();
            } else {
                r = Folder.ReadRecord(found);
                if (!thumbnail.empty()) Folder.StoreBlob(TBlobKind::Picture, thumbnail, r);
                target = found;
            }
            placed = Folder.PutRecord(r, target);
        }
        FillBookmarks(placed);
        AddToChangeCounter(host_->PrefsPath());
    });
}

// The question keeps the program's events running while it waits, so the folder can change under
// it. The mark is therefore taken before asking and looked up again afterwards, inside the write.
void TBook::BEliminarGClick() {
    Guarded("TBook::BEliminarGClick", [&] {
        if (CurrentFolder.isEmpty()) return;
        EnsureCurrentOpen();
        if (Folder.Count() == 0) return;
        const int line = SelectedLine();
        if (line < 0) return;
        // The bookmark the question names is the one removed, wherever it now stands.
        const LineMark mark = MarkOfLine(line);
        const QString text = QStringLiteral("Ha elegido eliminar el graphic bookmark con la descripción:\n\n") +
                             Browse->item(line)->text() + QStringLiteral("\n\n¿Está seguro de continuar?");
        if (platform::ShowMessage(this, kDeleteBookmarkCaption, text, platform::MbButtons::YesNo,
                                  platform::MbIcon::Question) != platform::MbAnswer::Yes) {
            return;
        }
        bool removed = false;
        {
            TFolderWrite write(Folder);
            bool reread = false;
            const int record = FreshRecord(write, mark, &reread);
            if (record >= 0) {
                Folder.RemoveRecord(record);
                removed = true;
            }
        }
        // Runs even when nothing was removed, so a bookmark that had already gone also leaves the
        // list. The change counter goes up just for a real removal.
        FillBookmarksAtLine(line);
        if (removed) AddToChangeCounter(host_->PrefsPath());
    });
}

// Created on first use and owned by the window. ExistingNames is a hook, so the dialog gets the
// folder names as they are when it asks, not as they were when it was made.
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

TVCModLink* TBook::VCModLink() {
    if (!vcModLink_) {
        vcModLink_ = new TVCModLink(this);
        vcModLink_->ExistingNames = [this] { return BookmarkLines(); };
    }
    return vcModLink_;
}

void TBook::BModificarGClick() {
    Guarded("TBook::BModificarGClick", [&] {
        if (CurrentFolder.isEmpty()) return;
        EnsureCurrentOpen();
        const int line = SelectedLine();
        if (line < 0) return;
        const LineMark mark = MarkOfLine(line);
        Lista->setFocus();
        TVCModLink* dialog = VCModLink();
        dialog->Prepare(Browse->item(line)->text());
        if (dialog->exec() != QDialog::Accepted) return;
        int placed = -1;
        {
            TFolderWrite write(Folder);
            bool reread = false;
            const int record = FreshRecord(write, mark, &reread);
            if (record >= 0) {
                // The record is read again and only its description changed, so notes, picture or
                // box altered while the dialog was open are kept.
                TBookmarkRecord r = Folder.ReadRecord(record);
                r.Description = StoredField(dialog->Nomcarpeta->text());
                placed = Folder.PutRecord(r, record);
            }
        }
        // placed is still -1 when the bookmark was gone by the time the dialog closed; the list is
        // then filled again at the old line.
        if (placed >= 0) {
            FillBookmarks(placed);
        } else {
            FillBookmarksAtLine(line);
        }
        Browse->setFocus();
    });
}

void TBook::BgrabarClick() {
    Guarded("TBook::BgrabarClick", [&] {
        if (CurrentFolder.isEmpty()) return;
        // The notes typed belong to the bookmark shown, wherever the folder now keeps it.
        const LineMark mark = MarkOfLine(SelectedLine());
        // Mark and text are taken before EnsureCurrentOpen, which may refill the window and
        // overwrite the memo.
        const QString text = Memo->toPlainText();
        bool reread = EnsureCurrentOpen();
        if (mark.Record < 0) return;
        int record;
        {
            TFolderWrite write(Folder);
            record = FreshRecord(write, mark, &reread);
            if (record >= 0) {
                TBookmarkRecord r = Folder.ReadRecord(record);
                // Three cases: a bookmark without notes gets new ones if there is any text;
                // emptied text sets offset and size to -1, which takes the notes off the record;
                // otherwise the new text is stored in place of the old.
                if (!r.HasNotes()) {
                    if (!text.isEmpty()) Folder.StoreBlob(TBlobKind::Notes, NotesFromText(text), r);
                } else if (text.isEmpty()) {
                    r.NotesOffset = -1;
                    r.NotesSize = -1;
                } else {
                    Folder.StoreBlob(TBlobKind::Notes, NotesFromText(text), r);
                }
                Folder.WriteRecord(record, r);
            }
        }
        // Without a reread nothing is refilled: the memo already shows what was saved. After one,
        // the bookmark is selected again, or the first line when it is gone.
        if (reread) FillBookmarks(std::max(record, 0));
    });
}

void TBook::BrowseCheck(int line) {
    Guarded("TBook::BrowseCheck", [&] {
        if (line < 0 || line >= Browse->count() || CurrentFolder.isEmpty()) return;
        // Box state and mark are read first, because EnsureCurrentOpen may replace the lines and
        // put the boxes back to what the file holds.
        const bool box = Browse->item(line)->checkState() == Qt::Checked;
        const LineMark mark = MarkOfLine(line);
        bool reread = EnsureCurrentOpen();
        if (mark.Record < 0) return;
        // Ticking a box also selects its line, and the row signal then shows the bookmark. After a
        // refill the old line number no longer counts, so this is left out.
        if (!reread && Browse->currentRow() != line) Browse->setCurrentRow(line);
        int record;
        {
            TFolderWrite write(Folder);
            record = FreshRecord(write, mark, &reread);
            if (record >= 0) {
                TBookmarkRecord r = Folder.ReadRecord(record);
                // Writing just on a difference keeps other item changes, and a box the file
                // already holds, from touching the file.
                if (r.IsChecked() != box) {
                    r.Checked = box ? 1 : 0;
                    Folder.WriteRecord(record, r);
                }
            }
        }
        if (reread) FillBookmarks(std::max(record, 0));
    });
}

void TBook::Abrir() {
    Guarded("TBook::Abrir", [&] {
        if (CurrentFolder.isEmpty()) return;
        EnsureCurrentOpen();
        const int record = SelectedRecord();
        if (record < 0) return;
        // The record has to be read before done, which hides the window and so lets FormClose
        // close the folder.
        const TBookmarkRecord r = Folder.ReadRecord(record);
        host_->NavigateCurrent(platform::FromAnsi(r.Address));
        done(QDialog::Accepted);
    });
}

void TBook::AbrirNueva() {
    Guarded("TBook::AbrirNueva", [&] {
        if (CurrentFolder.isEmpty()) return;
        EnsureCurrentOpen();
        const int record = SelectedRecord();
        if (record < 0) return;
        const TBookmarkRecord r = Folder.ReadRecord(record);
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
    Guarded("TBook::chkActBookClick", [&] {
        platform::IniWrite(platform::ResolveCaseBlind(host_->PrefsPath()), kProgramSection, kAutoUpdateKey,
                           chkActBook->isChecked() ? "SI" : "NO");
    });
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
        Detach detach(listaChangeAttached_);
        ClearBookmark();
        // A new folder's files are written now, so it is marked as recently changed.
        QTreeWidgetItem* item = AddFolderLine(name, kRecentFolderImage);
        CurrentFolder = name;
        StopRefreshOfOtherFolder();
        SetLine(item);
        // Opening is what creates the new folder, as opening one that does not exist makes it. Its
        // files therefore appear only after the dialog was accepted.
        Folder.OpenFolder(name);
        FillBookmarks(0);
    });
}

void TBook::BEliminarCClick() {
    Guarded("TBook::BEliminarCClick", [&] {
        if (Lista->topLevelItemCount() == 0 || CurrentFolder.isEmpty()) return;
        if (IsProtectedFolder(CurrentFolder)) {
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
        // Ended after the answer, so declining leaves a refresh running; it has to stop before the
        // folder's files are closed and deleted.
        EndRefresh(false);
        ScreenLock lock(host_);
        Detach detach(listaChangeAttached_);
        QTreeWidgetItem* line = FolderItem(CurrentFolder);
        const int k = line ? Lista->indexOfTopLevelItem(line) : 0;
        Folder.CloseFolder();
        ClearBookmark();
        DeleteFolder(host_->BookmarksDir(), CurrentFolder);
        RefreshFolders();
        const int count = Lista->topLevelItemCount();
        if (count == 0) {
            CurrentFolder.clear();
            setToolTip(QString());
            return;
        }
        QTreeWidgetItem* next = Lista->topLevelItem(std::clamp(k - 1, 0, count - 1));
        CurrentFolder = next->text(0);
        SetLine(next);
        Folder.OpenFolder(CurrentFolder);
        FillBookmarks(0);
    });
}

void TBook::BModificarCClick() {
    Guarded("TBook::BModificarCClick", [&] {
        if (Lista->topLevelItemCount() == 0 || CurrentFolder.isEmpty()) return;
        if (IsProtectedFolder(CurrentFolder)) {
            platform::ShowMessage(this, kInfoCaption, QStringLiteral("Esta carpeta no se puede renombrar"),
                                  platform::MbButtons::Ok, platform::MbIcon::Information);
            return;
        }
        Lista->setFocus();
        TVCMod* dialog = VCMod();
        dialog->Prepare(CurrentFolder);
        if (dialog->exec() != QDialog::Accepted) return;
        const QString name = dialog->Nomcarpeta->text();
        const bool copy = dialog->chkCopiar->isChecked();
        EndRefresh(false);
        Lista->setFocus();
        Detach detach(listaChangeAttached_);
        // The files are closed before they are renamed or copied, and CurrentFolder keeps the old
        // name until that has succeeded. If it throws, a later command finds Folder closed, and
        // EnsureCurrentOpen opens the old folder again if it is still there.
        Folder.CloseFolder();
        QTreeWidgetItem* item = nullptr;
        // A rename keeps its line and moves it to its sorted place; a copy gets a line of its own,
        // and the window goes over to the copy.
        if (!copy) {
            RenameFolder(host_->BookmarksDir(), CurrentFolder, name);
            item = FolderItem(CurrentFolder);
            if (item) {
                item->setText(0, name);
                Lista->sortItems(0, Qt::AscendingOrder);
            } else {
                item = AddFolderLine(name, kFolderImage);
            }
        } else {
            CopyFolder(host_->BookmarksDir(), CurrentFolder, name);
            item = AddFolderLine(name, kRecentFolderImage);
        }
        ClearBookmark();
        CurrentFolder = name;
        SetLine(item);
        Folder.OpenFolder(name);
        FillBookmarks(0);
    });
}

// --- drag and drop ------------------------------------------------------------------------

bool TBook::ListaCanDrop(const QMimeData* data, QPoint point) const {
    quintptr window = 0;
    int line = -1;
    if (!ParseDragData(data, window, line) || window != quintptr(this)) return false;
    const QTreeWidgetItem* item = Lista->itemAt(point);
    // No drop on the empty space below the lines, nor on the folder shown, which already holds the
    // bookmark.
    return item && !item->text(0).isEmpty() && item->text(0) != CurrentFolder;
}

// The menu is shown with popup, which returns at once, so what MoverBookmark needs is kept in
// fields: the source, the line, its mark and the point. They are set for a refused drop too, so
// that an earlier drop's values are not used again.
void TBook::ListaDragDrop(const QMimeData* data, QPoint point) {
    quintptr window = 0;
    int line = -1;
    DropFromBrowse = ParseDragData(data, window, line) && window == quintptr(this);
    DropLine = DropFromBrowse ? line : -1;
    dropMark_ = MarkOfLine(DropLine);
    DropPoint = point;
    if (!DropFromBrowse) return;
    // The menu opens at the list's left edge and the height of the drop, with its first action
    // over that point.
    const QPoint at(Lista->mapToGlobal(QPoint(0, 0)).x(), Lista->viewport()->mapToGlobal(point).y());
    PopCopia->popup(at, PopCopiaCopiar);
}

// Both menu entries come here; copy tells them apart. The target is found again from the drop
// point, and a drop on no line or on the folder shown does nothing.
void TBook::MoverBookmark(bool copy) {
    Guarded("TBook::MoverBookmark", [&] {
        if (!DropFromBrowse || CurrentFolder.isEmpty()) return;
        const QTreeWidgetItem* item = Lista->itemAt(DropPoint);
        if (!item) return;
        const QString target = item->text(0);
        if (target.isEmpty() || target == CurrentFolder) return;
        const int line = RecordOfLine(DropLine) >= 0 ? DropLine : SelectedLine();
        // The bookmark dragged, as its line showed it when it was dropped.
        const LineMark mark = dropMark_.Record >= 0 && line == DropLine ? dropMark_ : MarkOfLine(line);
        bool reread = EnsureCurrentOpen();
        if (mark.Record < 0) return;

        bool held = false, done = false;
        std::string heldAddress;
        {
            TFolderWrite write(Folder);
            // Whatever happens below, the window's own folder is the open one afterwards.
            struct Reopen {
                TBook* book;
                ~Reopen() {
                    if (book->Folder.Name() == book->CurrentFolder && book->Folder.IsOpen()) return;
                    try {
                        book->Folder.OpenFolder(book->CurrentFolder);
                    } catch (const std::exception& e) {
                        // The next command opens it again.
                        platform::DropError("TBook::MoverBookmark", &e);
                    }
                }
            } reopen{this};

            const int record = FreshRecord(write, mark, &reread);
            if (record >= 0) {
                const TBookmarkRecord r = Folder.ReadRecord(record);
                // Folder has one folder open at a time, so the target is opened to look for the
                // address and the source again to read from.
                Folder.OpenFolder(target);
                held = Folder.FindAddress(r.Address) >= 0;
                Folder.OpenFolder(CurrentFolder);
                if (held) {
                    heldAddress = r.Address;
                } else {
                    // Notes and picture are read into memory while the source is open, as their
                    // offsets mean nothing in the target's files.
                    const std::string notes = r.HasNotes() ? Folder.ReadBlob(r.NotesOffset, r.NotesSize) : std::string();
                    const std::string picture =
                        r.HasPicture() ? Folder.ReadBlob(r.PictureOffset, r.PictureSize) : std::string();

                    // The copy is complete in the target before the source loses the bookmark,
                    // so a failure on the way never leaves it in neither folder.
                    Folder.OpenFolder(target);
                    // Started blank rather than from r, so none of the source's offsets reach the
                    // target; StoreBlob fills in new ones.
                    TBookmarkRecord placed = BlankRecord();
                    placed.Description = r.Description;
                    placed.Address = r.Address;
                    placed.Checked = r.Checked;
                    if (r.HasNotes()) Folder.StoreBlob(TBlobKind::Notes, notes, placed);
                    if (r.HasPicture()) Folder.StoreBlob(TBlobKind::Picture, picture, placed);
                    Folder.PutRecord(placed, Folder.Count());

                    Folder.OpenFolder(CurrentFolder);
                    if (!copy) Folder.RemoveRecord(record);
                    done = true;
                }
            }
        }
        // The message waits until no other writer is held up by this window.
        if (held) {
            if (reread) FillBookmarksAtLine(line);
            platform::ShowMessage(this, QString::fromLatin1(kAppTitle),
                                  QStringLiteral("Ya hay un bookmark con la direccion :\n\n") +
                                      platform::FromAnsi(heldAddress) + QStringLiteral("\n\nen la carpeta:\n\n") + target);
            return;
        }
        if (done || reread) FillBookmarksAtLine(done ? std::max(line - 1, 0) : line);
    });
}

// --- search -------------------------------------------------------------------------------

void TBook::ShowSearch() {
    // The search takes its place from Panel1: with the panel at y 201 and 118 high, the box takes
    // 21 and the results get y 222 and height 97. The lists stay underneath, unhidden, so
    // HideSearch has nothing to restore but the focus.
    const QRect lists = Panel1->geometry();
    // The results start on the row under the box: a row left between them would show a
    // sliver of the lists they cover.
    buscar->setGeometry(lists.x(), lists.y(), lists.width(), kSearchBoxHeight);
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
    // Read before hiding, since it decides whether focus goes back to the lists. A call with no
    // search open moves no focus.
    const bool shown = buscar->isVisible();
    buscar->hide();
    Resultados->hide();
    if (shown && isVisible()) Browse->setFocus();
}

// Runs at each change of the text and searches all the listed folders anew. hits_ and Resultados
// are emptied and filled together, so row n of the list is hit n; ChooseResult and OpenResult
// index hits_ by row and depend on that.
void TBook::buscarChange() {
    Guarded("TBook::buscarChange", [&] {
        const QString text = buscar->text();
        {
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
        hits_ = SearchBookmarks(host_->BookmarksDir(), FolderNames(), text);
        QSignalBlocker block(Resultados);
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
        // Copied, so that a change of hits_ while the folder is read or a message is shown cannot
        // pull it away.
        const TBookSearchHit hit = hits_[size_t(row)];
        if (!FolderItem(hit.Folder)) return;
        if (hit.Folder != CurrentFolder || !Folder.IsOpen()) SelectFolder(hit.Folder);
        // The hit's record, or the same bookmark where a change since the search put it.
        int record = -1;
        const int n = Folder.Count();
        auto same = [&](int i) {
            const TBookmarkRecord r = Folder.ReadRecord(i);
            return !r.IsDeleted() && r.Description == hit.Description && r.Address == hit.Address;
        };
        // The number stored by the search is tried first, then the whole folder; when the bookmark
        // has gone, record stays -1 and the first line is shown.
        if (hit.Record >= 0 && hit.Record < n && same(hit.Record)) {
            record = hit.Record;
        } else {
            for (int i = 0; i < n && record < 0; ++i) {
                if (same(i)) record = i;
            }
        }
        FillBookmarks(std::max(record, 0));
        // FillBookmarks moved the focus to Browse; taking it back lets the arrow keys go on
        // through the results.
        if (Resultados->isVisible()) Resultados->setFocus();
    });
}

// Chooses the result first, which may end on another line when the bookmark has gone or its folder
// could not be opened. Folder and address are therefore compared with the hit before navigating,
// so a different page is not opened in its place.
void TBook::OpenResult(int row) {
    if (row < 0 || row >= int(hits_.size())) return;
    ChooseResult(row);
    const TBookSearchHit& hit = hits_[size_t(row)];
    const int record = SelectedRecord();
    if (record < 0 || hit.Folder != CurrentFolder) return;
    Guarded("TBook::OpenResult", [&] {
        const TBookmarkRecord r = Folder.ReadRecord(record);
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
        lastDir_ = QFileInfo(path).absolutePath();
        ImportFile(path);
    });
}

// Refuses a file before anything changes: unreadable, too large, or not in the bookmark format.
// The size is tested before readAll so that a huge file is not loaded into memory. Then the import
// writes the folders, the list is rebuilt, and the outcome is told last.
void TBook::ImportFile(const QString& path) {
    Guarded("TBook::ImportFile", [&] {
        const QString title = QString::fromLatin1(kAppTitle);
        auto refuse = [&](const QString& why) {
            platform::ShowMessage(this, title, why + QStringLiteral(":\n\n") + path);
        };
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            refuse(QStringLiteral("No se puede leer el archivo"));
            return;
        }
        if (file.size() > kImportMaxBytes) {
            refuse(QStringLiteral("El archivo es demasiado grande para importarlo"));
            return;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            refuse(QStringLiteral("No se puede leer el archivo"));
            return;
        }
        if (!IsNetscapeBookmarkFile(bytes)) {
            refuse(QStringLiteral("El archivo no es un archivo de favoritos"));
            return;
        }
        // The folder shown may be merged into, or another shown afterwards.
        EndRefresh(false);
        TImportReport report;
        bool failed = false;
        try {
            report = ImportNetscapeBookmarks(host_->BookmarksDir(), bytes);
        } catch (const std::exception& e) {
            // The folders imported before the failure stay; the others are as they were.
            platform::DropError("TBook::ImportFile", &e);
            failed = true;
        }
        Guarded("TBook::ImportFile", [&] {
            RefreshFolders();
            if (Lista->topLevelItemCount() == 0) {
                CurrentFolder.clear();
                ClearBookmark();
                return;
            }
            // First choice is the first folder imported, then the one shown before, then the top
            // of the list.
            QString shown = report.Names.isEmpty() ? CurrentFolder : report.Names.constFirst();
            if (!FolderItem(shown)) shown = FolderItem(CurrentFolder) ? CurrentFolder : Lista->topLevelItem(0)->text(0);
            SelectFolder(shown);
            FillBookmarks(0);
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
        QByteArray bytes;
        bool written = false;
        try {
            bytes = ExportNetscapeBookmarks(host_->BookmarksDir());
            // Written beside the target and renamed over it: a failure leaves it as it was.
            QSaveFile out(path);
            // The order of the tests matters: commit runs just after a complete write. If it is
            // not reached, QSaveFile throws its temporary file away, and written stays false.
            written = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
        } catch (const std::exception& e) {
            platform::DropError("TBook::ExportFile", &e);
        }
        if (!written) {
            platform::ShowMessage(this, QString::fromLatin1(kAppTitle),
                                  QStringLiteral("No se pudo escribir el archivo:\n\n") + path);
        }
    });
}

// --- fresh thumbnails -----------------------------------------------------------------------

void TBook::UpdateMenuStates() {
    const bool can = !refresh_ && host_->PagePictureTaker() != nullptr;
    ActActualizarImagen->setEnabled(can);
    ActActualizarImagenes->setEnabled(can);
}

void TBook::ActualizarImagenClick() {
    Guarded("TBook::ActualizarImagenClick", [&] {
        if (CurrentFolder.isEmpty() || refresh_) return;
        // The bookmark its line showed, wherever the folder keeps it when its page is taken.
        const LineMark mark = MarkOfLine(SelectedLine());
        EnsureCurrentOpen();
        if (mark.Record < 0) return;
        StartRefresh({mark});
    });
}

void TBook::ActualizarImagenesClick() {
    Guarded("TBook::ActualizarImagenesClick", [&] {
        if (CurrentFolder.isEmpty() || refresh_) return;
        EnsureCurrentOpen();
        // Marks rather than bare record numbers are queued, because the folder can change during a
        // long run; StorePicture finds each bookmark again when its picture arrives.
        std::vector<LineMark> marks;
        for (int line = 0; line < Browse->count(); ++line) {
            LineMark mark = MarkOfLine(line);
            if (mark.Record >= 0) marks.push_back(std::move(mark));
        }
        StartRefresh(std::move(marks));
    });
}

// Sets up refresh_ and starts the chain: TakeNextPicture asks for one page, the taker answers with
// Taken or Failed, and the handler counts, advances and calls TakeNextPicture again. refresh_
// being set is what marks a refresh as running. Without a taker or any marks nothing starts.
void TBook::StartRefresh(std::vector<LineMark> marks) {
    TPagePictureTaker* taker = host_->PagePictureTaker();
    if (!taker || marks.empty()) return;
    refresh_.emplace();
    refresh_->Folder = CurrentFolder;
    refresh_->Marks = std::move(marks);
    refresh_->Taker = taker;
    // The connections are kept so that EndRefresh can cut them, and a later refresh does not
    // receive each answer twice.
    refresh_->OnTaken = connect(taker, &TPagePictureTaker::Taken, this, &TBook::PictureTaken);
    refresh_->OnFailed = connect(taker, &TPagePictureTaker::Failed, this, &TBook::PictureFailed);
    lblImagenes->hide();
    Progreso->setRange(0, int(refresh_->Marks.size()));
    Progreso->setValue(0);
    Progreso->show();
    BCancelar->show();
    UpdateMenuStates();
    TakeNextPicture();
}

// Asks for the next page or, when none is left, ends with a report. Leaving the folder or losing
// the taker ends the refresh silently. Marks without an address are counted as failed in the loop:
// if the mark at 0 has none and the one at 1 has, Next goes from 0 to 1, Failed goes up by one,
// and the second page is taken.
void TBook::TakeNextPicture() {
    if (!refresh_) return;
    if (refresh_->Folder != CurrentFolder || !refresh_->Taker) {
        EndRefresh(false);
        return;
    }
    while (refresh_->Next < refresh_->Marks.size()) {
        const std::string& address = refresh_->Marks[refresh_->Next].Address;
        // A bookmark without an address has no page to take.
        if (!address.empty()) {
            refresh_->Address = platform::FromAnsi(address);
            refresh_->Taker->Take(refresh_->Address, PageTimeoutMs);
            return;
        }
        ++refresh_->Failed;
        Progreso->setValue(int(++refresh_->Next));
    }
    EndRefresh(true);
}

void TBook::PictureTaken(const QString& address, const QByteArray& jpeg) {
    // Answers for another address, such as a late one, are ignored; just the address asked for
    // last is awaited.
    if (!refresh_ || address != refresh_->Address || refresh_->Next >= refresh_->Marks.size()) return;
    // Copied, because refresh_ may be reset while the picture is stored.
    const LineMark mark = refresh_->Marks[refresh_->Next];
    // failed starts true and is cleared at the end of the guarded part, so an exception counts as
    // a failure. A bookmark deleted meanwhile gives stored false and failed false, and adds to
    // neither count: of 5 marks, 3 refreshed and 1 failed means 1 had gone.
    bool stored = false, failed = true;
    Guarded("TBook::PictureTaken", [&] {
        stored = StorePicture(mark, jpeg);
        failed = false;
    });
    // Storing may have shown a box or read the folder anew; the refresh may be over.
    if (!refresh_) return;
    if (stored) ++refresh_->Refreshed;
    if (failed) ++refresh_->Failed;
    Progreso->setValue(int(++refresh_->Next));
    TakeNextPicture();
}

void TBook::PictureFailed(const QString& address) {
    if (!refresh_ || address != refresh_->Address || refresh_->Next >= refresh_->Marks.size()) return;
    // The bookmark keeps the picture it had.
    ++refresh_->Failed;
    Progreso->setValue(int(++refresh_->Next));
    TakeNextPicture();
}

// Writes one picture to the marked bookmark and returns whether the bookmark was still there. The
// record is looked up even if the folder was not read again just now, because the mark may be
// older than the last reading of the folder.
bool TBook::StorePicture(const LineMark& mark, const QByteArray& jpeg) {
    if (!refresh_ || refresh_->Folder != CurrentFolder) return false;
    // The bookmark shown, to be shown again when the folder has to be read anew.
    const int shownLine = SelectedLine();
    const LineMark shown = MarkOfLine(shownLine);
    bool reread = false;
    int record = -1, shownRecord = -1;
    {
        TFolderWrite write(Folder);
        reread = ReadAgainIfChanged(write);
        record = RecordOfMark(mark);
        if (record >= 0) {
            TBookmarkRecord r = Folder.ReadRecord(record);
            Folder.StoreBlob(TBlobKind::Picture, std::string_view(jpeg.constData(), size_t(jpeg.size())), r);
            Folder.WriteRecord(record, r);
        }
        // The bookmark shown may have moved too, so its new number is found for the refill below.
        if (reread) shownRecord = RecordOfMark(shown);
    }
    if (record >= 0) AddToChangeCounter(host_->PrefsPath());
    if (reread) {
        FillBookmarks(std::max(shownRecord, 0));
    } else if (record >= 0 && shownLine >= 0 && RecordOfLine(shownLine) == record) {
        // Only the picture: notes typed and not yet saved stay in the memo.
        Imagen->clear();
        try {
            Imagen->setPixmap(QPixmap::fromImage(platform::DecodeJpeg(jpeg, platform::JpegDecode::Fast)));
        } catch (const platform::JpegError& e) {
            // A picture that cannot be shown shows as none; it is stored all the same.
            platform::DropError("TBook::StorePicture", &e);
        }
    }
    return record >= 0;
}

void TBook::CancelRefresh() { EndRefresh(true); }

// Ends a refresh; report chooses between showing the counts reached so far and hiding the label.
// With none running, false still hides an old status, and true changes nothing.
void TBook::EndRefresh(bool report) {
    if (!refresh_) {
        if (!report) lblImagenes->hide();
        return;
    }
    // The state is moved out and refresh_ emptied before the taker is cancelled, and the
    // connections are cut before that too: an answer sent during Cancel finds no refresh to
    // advance.
    const Refresh done = std::move(*refresh_);
    refresh_.reset();
    disconnect(done.OnTaken);
    disconnect(done.OnFailed);
    if (done.Taker) done.Taker->Cancel();
    Progreso->hide();
    BCancelar->hide();
    if (report) {
        lblImagenes->setText(QStringLiteral("Imágenes actualizadas: %1; fallidas: %2").arg(done.Refreshed).arg(done.Failed));
        lblImagenes->show();
    } else {
        lblImagenes->hide();
    }
    UpdateMenuStates();
}

// Relies on CurrentFolder already naming the new folder. A refresh of that same folder goes on.
void TBook::StopRefreshOfOtherFolder() {
    if (refresh_ && refresh_->Folder != CurrentFolder) EndRefresh(false);
    // The status of a finished refresh belongs to the folder it ran on.
    if (!refresh_) lblImagenes->hide();
}

bool TBook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        // The widget holds the mouse from press to release, so the release can fall outside it;
        // such a click is dropped.
        if (Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) Image1Click();
        return true;
    }
    if (watched == Imagen && event->type() == QEvent::MouseButtonDblClick) {
        Abrir();
        return true;
    }
    if ((watched == buscar || watched == Resultados) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape would otherwise reach the dialog and close it; here it ends just the search.
        if (key->key() == Qt::Key_Escape) {
            HideSearch();
            return true;
        }
        if (watched == buscar && key->key() == Qt::Key_Down && Resultados->count() > 0) {
            Resultados->setFocus();
            Resultados->setCurrentRow(0);
            return true;
        }
        if (watched == Resultados && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OpenResult(Resultados->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace bookmarks
