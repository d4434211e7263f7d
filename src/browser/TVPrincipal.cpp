#include "browser/TVPrincipal.h"
#include "browser/TPictureRenewal.h"

#include "bookmarks/store/BookmarkFolders.h"
#include "browser/TCertificatePage.h"
#include "browser/TPageQuestions.h"
#include "browser/addresses.h"
#include "browser/TypedSearch.h"
#include "cab/TCABFile.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/application.h"
#include "platform/debug.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/Prefs.h"
#include "settings/TypedHistory.h"
#include "settings/ProgramSettings.h"
#include "skin/SkinAhead.h"
#include "skin/SkinPictures.h"
#include "platform/updatelock.h"
#include "platform/product.h"
#include "updates/TBookmarkUpdater.h"
#include "browser/TTabDiscarder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <system_error>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

using platform::Guarded;

namespace {

void ProcessPendingMessages() { QCoreApplication::processEvents(); }

// Writes text with its top-left corner at at, as the old canvas's text output did, cut
// with "..." where it would pass right.
void TextOut(QPainter& painter, const QPoint& at, const QString& text, int right) {
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, right - at.x()));
    painter.drawText(QRect(at, QSize(4096, 256)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

} // namespace

QString CutTitle(const QString& title) {
    if (title.size() <= kTitleMax) return title;
    return title.left(kTitleMax) + QStringLiteral("...");
}

int32_t ProgressPercent(int progress, int maximum) {
    if (progress <= 0 || maximum <= 0) return 0;
    // 64 bits: progress * 100 must not overflow for large byte counts.
    const int64_t percent = int64_t(progress) * 100 / maximum;
    return static_cast<int32_t>(std::min<int64_t>(percent, std::numeric_limits<int32_t>::max()));
}

TabHeaderLayout LayoutTabHeader(const QRect& r, bool secure) {
    TabHeaderLayout l;
    l.icon = QPoint(r.left() + 4, r.top() + 3);
    if (secure) {
        l.padlock = true;
        l.padlockAt = QPoint(r.left() + 16, r.top() + 2);
        l.shadowAt = QPoint(r.left() + 33, r.top() + 5);
        l.textAt = QPoint(r.left() + 32, r.top() + 4);
    } else {
        l.shadowAt = QPoint(r.left() + 26, r.top() + 5);
        l.textAt = QPoint(r.left() + 25, r.top() + 4);
    }
    return l;
}

bool IsInternetShortcut(const QString& argument) {
    const QString name = QFileInfo(argument).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 && name.mid(dot).toLower() == QStringLiteral(".url");
}

namespace {

// One line of a shortcut file without its line break and its carriage return.
QByteArray ShortcutLine(QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// The value of URL= in the [InternetShortcut] section (names case-blind, blanks round the
// name and the value dropped, as INI files are read), or nullopt without one.
std::optional<QByteArray> InternetShortcutUrl(const QList<QByteArray>& lines) {
    bool inSection = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = ShortcutLine(raw).trimmed();
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed().toLower() == "internetshortcut";
            continue;
        }
        const int eq = line.indexOf('=');
        if (inSection && eq > 0 && line.left(eq).trimmed().toLower() == "url") return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

QString ReadInternetShortcut(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileError("Cannot open file \"" + path.toStdString() + "\"");
    const QByteArray bytes = file.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    // A last line without its line break still counts; the empty piece after a final
    // break does not.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Windows writes other sections first ("[{000214A0-...}]", "Prop3=19,11"): the
    // address is the section's URL= wherever it stands.
    QByteArray address;
    if (const std::optional<QByteArray> url = InternetShortcutUrl(lines)) {
        address = *url;
    } else {
        if (lines.size() < 2) throw platform::KorrixError("List index out of bounds (1)");
        const QByteArray line = ShortcutLine(lines[1]);
        const int eq = line.indexOf('=');
        address = eq >= 0 ? line.mid(eq + 1) : line;
    }
    return platform::FromAnsi(std::string_view(address.constData(), size_t(address.size())));
}

TVPrincipal::TVPrincipal(const QStringList& arguments, BrowserFactory factory, QWidget* parent)
    : TVPrincipal(arguments, settings::Installation::OfProgram(), {}, std::move(factory), parent) {}

TVPrincipal::TVPrincipal(const QStringList& arguments, settings::Installation install, TDesktopHooks desktop,
                         BrowserFactory factory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), Install(std::move(install)), PrefsPath(Install.PrefsPath),
      factory_(std::move(factory)), desktop_(std::move(desktop)), arguments_(arguments) {
    // The skin's pictures decode on a worker while the engine starts (the web profile is
    // made with the first control below, and its making waits for the engine's helpers).
    try {
        skinAhead_ = skin::TDecodedSkin::DecodeAhead(SkinOfSettings());
    } catch (const std::system_error&) {
        // No thread to be had: the skin is decoded when it is applied, as any later one.
    }
    const bool engine = !factory_;
    if (engine)
        factory_ = [](QWidget* owner) -> platform::BrowserControl* { return new platform::WebEngineBrowserControl(owner); };
    CreateDownloads(engine);
    CreateForm();
    CreateDiscarder();
    platform::DebugStep("main window's controls made");
    FormCreate();
    platform::DebugStep("skin applied");
    if (creationRefused_) return;
    show();
    platform::DebugStep("main window shown");
    FormShow();
    platform::DebugStep("main window ready");
    // The desktop registration comes with the first page (DocumentComplete), or after this.
    QTimer::singleShot(kDesktopRegistrationDelayMs, this, [this] { StartDesktopRegistration(); });
}

TVPrincipal::~TVPrincipal() {
    // A running check uses CABFile and the bookmarks window, which may die with this
    // window's children: it ends before anything else goes.
    StopBookmarkUpdate();
    // The registration's worker may still be writing the registry or waiting for a tool.
    if (registration_) {
        registration_->wait();
        delete registration_;
    }
    qApp->removeEventFilter(this);
    // Closing the window moves the focus, which makes the children report changes; by
    // then this object is no longer a TVPrincipal and must not receive them.
    if (UrlCombo) UrlCombo->disconnect(this);
    if (Control) Control->disconnect(this);
    platform::UnlockDrawing();
}

skin::TRecImagen* TVPrincipal::MakeButton(const char* name, const char* hint) {
    auto* b = new skin::TRecImagen(Parriba);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->SetHint(QString::fromUtf8(hint));
    b->SetShowHint(true);
    b->SetAutosize(true);
    // Sizes and places come from the skin; a width above 0 tells it the control is shown.
    b->setGeometry(0, 0, 1, 1);
    b->SetRecFile(Recursos);
    return b;
}

skin::TRecImagen* TVPrincipal::MakeFramePiece(QWidget* parent, const char* name) {
    auto* f = new skin::TRecImagen(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->SetStatus(skin::sDisabled);
    f->SetAutosize(true);
    f->setGeometry(0, 0, 1, 1);
    f->SetRecFile(Recursos);
    return f;
}

void TVPrincipal::CreateForm() {
    setObjectName("VPrincipal");
    setWindowTitle(QStringLiteral("Korrix"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());

    Recursos = new skin::TRecFile(this);
    Recursos->setObjectName("Recursos");
    CABFile = new cab::TCABFile(this);
    CABFile->setObjectName("CABFile");
    Updater = new TBookmarkUpdater(this, CABFile, this);
    Updater->setObjectName("Updater");
    tabimg = TImageList::TabIcons();
    Preguntas = new TPageQuestions(this, this);

    // Children of Parriba in the order the skin walks them.
    Parriba = new QWidget(this);
    Parriba->setObjectName("Parriba");
    FArriba = MakeFramePiece(Parriba, "FArriba");
    BSysCerrar = MakeButton("BSysCerrar", "Cerrar");
    Bminimizar = MakeButton("Bminimizar", "Minimizar");
    BZoom = MakeButton("BZoom", "Zoom de Texto");
    BEliminar = MakeButton("BEliminar", "Eliminar Carpeta");
    Banadir = MakeButton("Banadir", "Nueva Carpeta");
    BAtras = MakeButton("BAtras", "Atrás");
    BAdelante = MakeButton("BAdelante", "Adelante");
    Bparar = MakeButton("Bparar", "Stop");
    BInicio = MakeButton("BInicio", "Inicio");
    Bactualizar = MakeButton("Bactualizar", "Actualizar");
    BBookmarks = MakeButton("BBookmarks", "Graphic Bookmarks");
    BImprimir = MakeButton("BImprimir", "Imprimir");
    Bmail = MakeButton("Bmail", "Correo Electrónico");
    BPropiedades = MakeButton("BPropiedades", "Opciones de Internet");
    Boton5 = MakeButton("Boton5", "");
    Boton6 = MakeButton("Boton6", "");
    Bayuda = MakeButton("Bayuda", "Ayuda");
    Babrir = MakeButton("Babrir", "Abrir documento");
    Bsave = MakeButton("Bsave", "Guardar documento");
    Boton7 = MakeButton("Boton7", "");
    Boton8 = MakeButton("Boton8", "");
    BSMS = MakeButton("BSMS", "Mensaje a movil");
    BBuscador = MakeButton("BBuscador", "Buscadores");
    BFind = MakeButton("BFind", "Buscar texto en página");
    BSkins = MakeButton("BSkins", "Tessaro");
    Boton1 = MakeButton("Boton1", "Members Section");
    Boton2 = MakeButton("Boton2", "Forum");
    Boton3 = MakeButton("Boton3", "Gift Center");
    animacion = new skin::TRecSimpleAnima(Parriba);
    animacion->setObjectName("animacion");
    animacion->SetNumframes(skin::kAnimationFrames);
    animacion->SetIntervalo(100);
    animacion->SetAutosize(true);
    animacion->setGeometry(0, 0, 1, 1);
    animacion->SetRecFile(Recursos);
    Boton4 = MakeButton("Boton4", "Links & News");
    UrlCombo = new TUrlCombo(Parriba);
    UrlCombo->setObjectName("UrlCombo");

    // The unused custom buttons stay out of sight.
    for (auto* b : {Boton5, Boton6, Boton7, Boton8}) b->setGeometry(0, 0, 0, 0);
    // The skin chooser stays reachable: BSkins is left enabled.
    for (auto* b : {BAtras, BAdelante}) b->SetStatus(skin::sDisabled);

    PIzquierda = new QWidget(this);
    PIzquierda->setObjectName("PIzquierda");
    FIzquierda = MakeFramePiece(PIzquierda, "FIzquierda");
    PDerecha = new QWidget(this);
    PDerecha->setObjectName("PDerecha");
    Fderecha = MakeFramePiece(PDerecha, "Fderecha");

    PAbajo = new QWidget(this);
    PAbajo->setObjectName("PAbajo");
    FAbajo = MakeFramePiece(PAbajo, "FAbajo");
    Progreso = new TGauge(PAbajo);
    Progreso->setObjectName("Progreso");
    PEstado = new QWidget(PAbajo);
    PEstado->setObjectName("PEstado");
    PEstado->setAutoFillBackground(true);
    LEstado = new QLabel(PEstado);
    LEstado->setObjectName("LEstado");
    // Pages write here (a hovered link's text): shown as the characters they are, never
    // as markup.
    LEstado->setTextFormat(Qt::PlainText);
    LEstado->setAutoFillBackground(true);
    // Its pointer shows when it offers a blocked window (LEstadoClick).
    LEstado->setMouseTracking(true);

    Control = new TTabControl(this);
    Control->setObjectName("Control");
    Control->OnDrawTab = [this](QPainter& p, int index, const QRect& r) { ControlDrawTab(p, index, r); };
    connect(Control, &TTabControl::Changing, this, &TVPrincipal::ControlChanging);
    connect(Control, &TTabControl::Change, this, &TVPrincipal::ControlChange);
    connect(Control, &TTabControl::MouseDown, this, &TVPrincipal::ControlMouseDown);

    auto onClick = [this](skin::TRecImagen* button, void (TVPrincipal::*command)()) {
        connect(button, &skin::TRecControl::OnClick, this, [this, command] { (this->*command)(); });
    };
    onClick(BAtras, &TVPrincipal::BAtrasClick);
    onClick(BAdelante, &TVPrincipal::BAdelanteClick);
    onClick(Bparar, &TVPrincipal::BpararClick);
    onClick(BInicio, &TVPrincipal::BInicioClick);
    onClick(Bactualizar, &TVPrincipal::BactualizarClick);
    onClick(BImprimir, &TVPrincipal::BImprimirClick);
    onClick(Bsave, &TVPrincipal::BsaveClick);
    onClick(BZoom, &TVPrincipal::BZoomClick);
    onClick(BFind, &TVPrincipal::BFindClick);
    onClick(Bmail, &TVPrincipal::BmailClick);
    onClick(BPropiedades, &TVPrincipal::BPropiedadesClick);
    onClick(Babrir, &TVPrincipal::BabrirClick);
    onClick(BBookmarks, &TVPrincipal::BBookmarksClick);
    onClick(BSMS, &TVPrincipal::BSMSClick);
    onClick(BBuscador, &TVPrincipal::BBuscadorClick);
    onClick(BSkins, &TVPrincipal::BSkinsClick);
    onClick(Banadir, &TVPrincipal::BanadirClick);
    onClick(BEliminar, &TVPrincipal::BEliminarClick);
    onClick(Bminimizar, &TVPrincipal::BminimizarClick);
    onClick(BSysCerrar, &TVPrincipal::BSysCerrarClick);
    connect(Bayuda, &skin::TRecControl::OnMouseUp, this, &TVPrincipal::BayudaMouseUp);

    connect(UrlCombo, &TUrlCombo::DropDown, this, &TVPrincipal::UrlComboDropDown);
    connect(UrlCombo, &TUrlCombo::Change, this, &TVPrincipal::UrlComboChange);
    connect(UrlCombo, &TUrlCombo::CloseUp, this, &TVPrincipal::UrlComboCloseUp);
    connect(UrlCombo, &TUrlCombo::KeyPress, this, &TVPrincipal::UrlComboKeyPress);

    CreateShortcuts();
    PlaceFormLayout();
}

void TVPrincipal::CreateShortcuts() {
    auto add = [this](const QKeySequence& keys, skin::TRecImagen* button, auto command) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, button, command] {
            // A key runs its button's command only when the button could be pressed.
            if (!button || button->Enabled()) command();
        });
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_T), Banadir, [this] { BanadirClick(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_W), BEliminar, [this] { BEliminarClick(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_L), nullptr, [this] { FocusAddressBox(); });
    add(QKeySequence(Qt::Key_F6), nullptr, [this] { FocusAddressBox(); });
    add(QKeySequence(Qt::ALT | Qt::Key_D), nullptr, [this] { FocusAddressBox(); });
    add(QKeySequence(Qt::Key_F5), Bactualizar, [this] { BactualizarClick(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Left), BAtras, [this] { BAtrasClick(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Right), BAdelante, [this] { BAdelanteClick(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Tab), nullptr, [this] { NextTab(1); });
    // Shift+Tab arrives as Backtab.
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), nullptr, [this] { NextTab(-1); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), nullptr, [this] { NextTab(-1); });
    CreateTabShortcuts();
}

void TVPrincipal::PlaceFormLayout() {
    const int w = width(), h = height();
    const int top = 36, bottom = 22;
    Parriba->setGeometry(0, 0, w, top);
    UrlCombo->setGeometry(8, 6, std::max(0, w - 16), 24);
    PIzquierda->setGeometry(0, top, 0, std::max(0, h - top - bottom));
    PDerecha->setGeometry(w, top, 0, std::max(0, h - top - bottom));
    PAbajo->setGeometry(0, h - bottom, w, bottom);
    // The bottom panel's children keep the form's places on its 800-pixel width whatever
    // the window's width: a skin scales them to the screen afterwards, so places taken
    // from a wider window would end up scaled twice, past the right edge.
    constexpr int form = 800;
    PEstado->setGeometry(0, 0, form - 130, bottom);
    LEstado->setGeometry(4, 0, form - 134, bottom);
    Progreso->setGeometry(form - 124, 5, 116, 12);
    Control->setGeometry(0, top, w, std::max(0, h - top - bottom));
}

// --- creation and show -------------------------------------------------------------------

void TVPrincipal::FormCreate() {
    // The program-wide error policy lives in KorrixApplication::notify: nothing to install.
    firstSkinApply_ = true;
    // The package types are registered later, on a worker, once the first page has come
    // (StartDesktopRegistration): a page must not wait for registry writes and desktop tools.
    Guarded("TVPrincipal::FormCreate", [&] {
        typedFor_ = nullptr;
        if (platform::CurrentDisplay().width < 800) {
            const QString refusal = QStringLiteral("Esta aplicación necesita una resolución de 800x600");
            creationRefused_ = true;
            // A splash kept above every window would hide the box: the program would
            // look hung.
            if (desktop_.BeforeRefusal) desktop_.BeforeRefusal();
            if (platform::DebugOutput()) std::fprintf(stderr, "korrix: %s\n", refusal.toUtf8().constData());
            platform::ShowMessage(this, QString::fromLatin1(platform::kProductName), refusal);
            return;
        }
        platform::LockDrawing(this);
        const std::string caption = platform::ToAnsi(windowTitle());
        settings::ProgramSettings prefs(PrefsPath);
        if (prefs.Title() != caption) prefs.SetTitle(caption);
        qApp->installEventFilter(this);
        // Until the user picks another, the engine's home page is the start page.
        platform::BrowserSettings::SetDefaultHomePage(Install.StartPageAddress());
        ApplySkin(SkinOfSettings());
    });
}

QString TVPrincipal::SkinOfSettings() const {
    const std::string skinName = settings::ProgramSettings(PrefsPath).Skin().value_or(std::string(settings::kRegError));
    return Install.SkinsDir + '/' + platform::FromAnsi(skinName) + QStringLiteral(".dbr");
}

namespace {

// Opens the start-up bookmarks of every folder: records with Checked set and Deleted
// clear, folder by folder in file-name order, in record order. A folder file that cannot
// be read ends the walk with the store's error.
template <class Open>
void OpenStartupBookmarks(const QString& bookmarksDir, Open&& open) {
    for (const bookmarks::TFolderEntry& folder : bookmarks::ListFolderEntries(bookmarksDir))
        for (const bookmarks::TBookmarkRecord& r : bookmarks::ReadFolderRecords(bookmarksDir, folder.Name))
            if (r.IsChecked() && !r.IsDeleted()) open(platform::FromAnsi(r.Address));
}

} // namespace

void TVPrincipal::FormShow() {
    if (shown_) return;
    shown_ = true;
    Guarded("TVPrincipal::FormShow", [&] {
        NewTab();
        platform::DebugStep("first tab made");
        Control->SetActivePageIndex(0);
        if (!Tab(0) || !Tab(0)->Browser()) throw platform::KorrixError("List index out of bounds (0)");
        current_ = Tab(0)->Browser();
        Discarder_->TabsChanged();
        const QString argument = arguments_.value(1);
        // The last session's tabs come first (the first of them in the first tab when no
        // argument names another page), the start-up bookmarks after them.
        std::optional<TSession> restored;
        Guarded("TVPrincipal::SessionToRestore", [&] { restored = SessionToRestore(); });
        StartSession(restored);
        QList<TKeptTab> reopen = restored ? restored->Tabs : QList<TKeptTab>();
        Guarded("TVPrincipal::FormShow", [&] {
            // The start's own pages, not loads the person asked for from the window: the
            // address box does not take the focus when they complete.
            const bool firstRestored = argument.isEmpty() && !reopen.isEmpty();
            if (firstRestored) {
                NoteStartupOrigin(current_, reopen.front().Origin);
                RestoreInto(current_, reopen.front());
            } else if (argument.isEmpty())
                current_->Navigate(Install.StartPageAddress());
            else if (IsInternetShortcut(argument))
                current_->Navigate(ReadInternetShortcut(argument));
            else
                current_->Navigate(argument);
            platform::DebugStep("first page asked for");
            // The window's pending messages (its first paint among them) once the first
            // page is on its way: the engine's page process starts meanwhile.
            ProcessPendingMessages();
            QStringList reopenedOrigins;
            for (qsizetype i = 0; i < reopen.size(); ++i) {
                if (!reopen[i].Origin.isEmpty()) reopenedOrigins << reopen[i].Origin;
                if (i == 0 && firstRestored) continue;
                NewTab();
                if (!newest_) break;
                NoteStartupOrigin(newest_, reopen[i].Origin);
                RestoreInto(newest_, reopen[i]);
            }
            if (restored) {
                // The tab that was active is active again.
                const int active = restored->Active + (firstRestored ? 0 : 1);
                if (active > 0 && active < Control->PageCount()) {
                    Control->SetActivePageIndex(active);
                    ControlChange();
                }
            }
            OpenStartupBookmarks(Install.BookmarksDir, [this, &reopenedOrigins](const QString& address) {
                // A start-up bookmark whose tab came back with the session is open already.
                if (reopenedOrigins.removeOne(address)) return;
                NewTab();
                if (!newest_) throw platform::KorrixError("There is no newest browser");
                NoteStartupOrigin(newest_, address);
                newest_->Navigate(address);
            });
            platform::UnlockDrawing();
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            unsetCursor();
        });
        // A step of its own: a first page or start-up folder that fails above must not
        // leave the list empty, or the next typed address would be saved over url1.
        Guarded("TVPrincipal::FormShow", [&] {
            settings::TypedHistory history(PrefsPath);
            history.Load();
            UrlCombo->SetItemsKeepingText(history.Addresses());
        });
    });
    // The switch of the bookmarks window's update row: one check at start. Apart from the
    // blocks above, so a first page that fails to open does not cost the check.
    Guarded("TVPrincipal::FormShow", [&] {
        if (settings::ProgramSettings(PrefsPath).UpdateAtStart()) ComprobarNuevosBookmarks();
    });
}

// --- tabs ---------------------------------------------------------------------------------

void TVPrincipal::BindBrowser(platform::BrowserControl* b) {
    using BC = platform::BrowserControl;
    // Direct connections: NewWindow2 hands its answer back through its argument.
    const auto direct = Qt::DirectConnection;
    connect(b, &BC::BeforeNavigate2, this, &TVPrincipal::WebBrowserBeforeNavigate2, direct);
    connect(b, &BC::CommandStateChange, this, &TVPrincipal::WebBrowserCommandStateChange, direct);
    connect(b, &BC::DocumentComplete, this, &TVPrincipal::WebBrowserDocumentComplete, direct);
    connect(b, &BC::NavigateComplete2, this, &TVPrincipal::WebBrowserNavigateComplete2, direct);
    connect(b, &BC::StatusTextChange, this, &TVPrincipal::WebBrowserStatusTextChange, direct);
    connect(b, &BC::ProgressChange, this, &TVPrincipal::WebBrowserProgressChange, direct);
    connect(b, &BC::DownloadComplete, this, &TVPrincipal::WebBrowserDownloadComplete, direct);
    connect(b, &BC::DownloadBegin, this, &TVPrincipal::WebBrowserDownloadBegin, direct);
    connect(b, &BC::NewWindow2, this, &TVPrincipal::WebBrowserNewWindow2, direct);
    connect(b, &BC::TitleChange, this, &TVPrincipal::WebBrowserTitleChange, direct);
    connect(b, &BC::CloseRequest, this, &TVPrincipal::WebBrowserCloseRequest, direct);
    connect(b, &BC::PageProcessGone, this, &TVPrincipal::WebBrowserPageProcessGone, direct);
    connect(b, &BC::PopupBlocked, this, &TVPrincipal::WebBrowserPopupBlocked, direct);
    connect(b, &BC::DownloadsRequested, this, &TVPrincipal::ShowDownloads);
    if (renewal_) renewal_->Watch(b);
    connect(b, &BC::PermissionRequested, this, &TVPrincipal::WebBrowserPermissionRequested, direct);
    connect(b, &BC::CertificateRefused, this, &TVPrincipal::WebBrowserCertificateRefused, direct);
    connect(b, &BC::DiscardedChange, this, &TVPrincipal::WebBrowserDiscardedChange, direct);
}

void TVPrincipal::NewTab() {
    if (TabCount() >= kMaxTabs) {
        // The count is 8 bits wide: a 256th tab is refused, and callers that navigate
        // NewestBrowser afterwards find none instead of replacing an open page.
        newest_ = nullptr;
        LEstado->setText(QStringLiteral("  No se pueden abrir más de 255 carpetas."));
        return;
    }
    try {
        // The control is owned here until its tab owns it: whatever fails takes both away
        // together, and no tab is left half made.
        std::unique_ptr<platform::BrowserControl> browser(factory_(this));
        if (!browser) throw platform::KorrixError("No browser control");
        browser->setFocusPolicy(Qt::ClickFocus);
        browser->SetTheaterMode(true);
        BindBrowser(browser.get());
        browser->SetRegisterAsBrowser(true);
        auto sheet = std::make_unique<TTabSheet>(browser.release(), Control);
        connect(sheet.get(), &TTabSheet::ReloadRequested, this, [](TTabSheet* tab) {
            Guarded("TVPrincipal::ReloadAfterCrash", [&] {
                if (tab->Browser()) tab->Browser()->Refresh();
            });
        });
        connect(sheet.get(), &TTabSheet::ContinueRequested, this, [this](TTabSheet* tab) {
            Guarded("TVPrincipal::CertificateContinueClick", [&] { CertificateContinueClick(tab); });
        });
        if (statusColoursSet_) sheet->SetNoticeColours(statusBackColor_, statusTextColor_);
        TTabSheet* added = sheet.get();
        Control->AddPage(sheet.release());
        platform::LockDrawing(this);
        // The new page takes the page area's size at once, so its control lays its page out
        // as it will be shown. The active page is not switched away and back for that: it
        // would leave the screen for a moment, and what lives with it (its find dialog) with it.
        if (QWidget* shown = Control->currentWidget(); shown && shown != added) {
            added->setGeometry(shown->geometry());
            added->FitContent();
        }
        newest_ = added->Browser();
        platform::UnlockDrawing();
        Discarder_->TabsChanged();
    } catch (const std::exception& e) {
        platform::DropError("TVPrincipal::NewTab", &e);
        // As for a refused 256th tab: what was meant for the new tab must not land in the
        // tab opened before.
        newest_ = nullptr;
        platform::UnlockDrawing();
    }
}

int TVPrincipal::TabCount() const { return Control->PageCount(); }

QList<QPointer<platform::BrowserControl>> TVPrincipal::Browsers() const {
    QList<QPointer<platform::BrowserControl>> out;
    for (int i = 0; i < Control->PageCount(); ++i) out << (Control->Page(i) ? Control->Page(i)->Browser() : nullptr);
    return out;
}

TTabSheet* TVPrincipal::Tab(int index) const {
    return index >= 0 && index < Control->PageCount() ? Control->Page(index) : nullptr;
}

int TVPrincipal::IndexOfBrowser(const platform::BrowserControl* browser) const {
    if (!browser) return -1;
    for (int i = 0; i < Control->PageCount(); ++i)
        if (Control->Page(i) && Control->Page(i)->Browser() == browser) return i;
    return -1;
}

QString TVPrincipal::CurrentLocation() const { return current_ ? current_->LocationURL() : QString(); }

QString TVPrincipal::CurrentCaption() const {
    const TTabSheet* sheet = Tab(Control->ActivePageIndex());
    return sheet ? sheet->Caption() : QString();
}

bool TVPrincipal::IsCurrent(const platform::BrowserControl* browser) const {
    return browser && current_.data() == browser;
}

TTabSheet* TVPrincipal::SheetOf(const platform::BrowserControl* browser) const {
    const int i = IndexOfBrowser(browser);
    return i >= 0 ? Control->Page(i) : nullptr;
}

void TVPrincipal::SetTabIcon(platform::BrowserControl* browser, int imageIndex) {
    const int i = IndexOfBrowser(browser);
    if (i < 0 || !Control->Page(i)) throw platform::KorrixError("List index out of bounds (-1)");
    Control->SetPageImageIndex(i, imageIndex);
}

void TVPrincipal::DestroyBrowser(platform::BrowserControl* browser) {
    if (!browser) return;
    browser->disconnect(this);
    Preguntas->Withdraw(browser);
    if (newest_ == browser) newest_ = nullptr;
    if (current_ == browser) current_ = nullptr;
    browser->hide();
    // Deferred: the control may be in the middle of raising the event that closes it.
    browser->deleteLater();
}

void TVPrincipal::BanadirClick() {
    Guarded("TVPrincipal::BanadirClick", [&] {
        NewTab();
        const bool grid = ShowGridInNewest();
        Control->SetActivePageIndex(Control->PageCount() - 1);
        ControlChange();
        // On the grid, typing filters its bookmarks.
        if (!grid) UrlCombo->setFocus(Qt::OtherFocusReason);
    });
}

void TVPrincipal::BEliminarClick() {
    Guarded("TVPrincipal::BEliminarClick", [&] { CloseTab(Control->ActivePageIndex()); });
}

void TVPrincipal::CloseTab(int i) {
    if (Control->PageCount() <= 1) return;
    if (i < 0 || i >= Control->PageCount()) return;
    const int active = Control->ActivePageIndex();
    Guarded("TVPrincipal::KeepClosedTab", [&] { KeepClosedTab(i); });
    DestroyBrowser(Control->Page(i) ? Control->Page(i)->Browser() : nullptr);
    if (i == active) Control->SetActivePageIndex(i == 0 ? 1 : i - 1);
    try {
        platform::LockDrawing(this);
        TTabSheet* page = Control->Page(i);
        Control->RemovePage(i);
        if (page) page->deleteLater();
        platform::UnlockDrawing();
    } catch (const std::exception& e) {
        platform::UnlockDrawing();
        platform::ShowMessage(this, QString::fromLatin1(platform::kProductName),
                              QStringLiteral("Error:\n") + QString::fromLocal8Bit(e.what()));
    }
    ControlChange();
    ScheduleSessionSave();
}

void TVPrincipal::ControlChanging() { platform::LockDrawing(Control); }

void TVPrincipal::ControlChange() {
    try {
        platform::UnlockDrawing();
        const int i = Control->ActivePageIndex();
        TTabSheet* tab = Tab(i);
        if (!tab || !tab->Browser())
            throw platform::KorrixError("List index out of bounds (" + std::to_string(i) + ")");
        current_ = tab->Browser();
        Discarder_->TabsChanged();
        UrlCombo->setEditText(current_->LocationURL());
        setWindowTitle(QString::fromLatin1(platform::kProductName) + QStringLiteral(" - ") + tab->Caption());
        const bool busy = current_->Busy();
        SetButtonState(Bparar, busy);
        if (busy)
            StartAnimation();
        else
            StopAnimation();
        TEstadoBotones& state = tab->Buttons();
        SetButtonState(BAdelante, state.ForwardEnabled);
        SetButtonState(BAtras, state.BackEnabled);
        ApplyGridState(tab);
        if (busy) {
            Progreso->SetPosition(state.Progress);
        } else {
            Progreso->SetPosition(0);
            state.Progress = 0;
        }
        // The line offers the blocked window of the tab shown, and never another tab's.
        const QString offer = StatusOffer(current_);
        if (!offer.isEmpty() || LEstado->text() == QString::fromUtf8(kPopupOfferText)) LEstado->setText(offer);
    } catch (const std::exception& e) {
        platform::DropError("TVPrincipal::ControlChange", &e);
        BEliminarClick();
    }
}

void TVPrincipal::ControlMouseDown() {
    Guarded("TVPrincipal::ControlMouseDown", [&] {
        if (current_) UrlCombo->setEditText(current_->LocationURL());
    });
}

void TVPrincipal::ControlDrawTab(QPainter& painter, int index, const QRect& r) {
    Guarded("TVPrincipal::ControlDrawTab", [&] {
        if (!tabBackground_.isNull())
            painter.drawImage(r.topLeft(), tabBackground_, QRect(0, 0, r.width(), r.height()));
        else
            painter.fillRect(r, palette().button());
        TTabSheet* page = Control->Page(index);
        if (!page) return;
        const TabHeaderLayout l = LayoutTabHeader(r, page->Secure());
        tabimg.Draw(painter, l.icon.x(), l.icon.y(), page->ImageIndex());
        if (l.padlock) tabimg.Draw(painter, l.padlockAt.x(), l.padlockAt.y(), 4);
        // The caption stops short of the header's right edge, clear of the next header. A
        // tab without a title yet is named as the button that opens one names it.
        const int right = r.right() - 6;
        const QString caption = page->Caption().isEmpty() ? TTabControl::UntitledCaption() : page->Caption();
        painter.setPen(statusBackColor_);
        TextOut(painter, l.shadowAt, caption, right);
        painter.setPen(statusTextColor_);
        TextOut(painter, l.textAt, caption, right);
        if (page->Browser() && page->Browser()->Discarded()) DrawRestingMark(painter, r);
        // The tab a person is looking at stands out in every skin: the other headers are
        // dimmed, the active one is framed in the skin's text colour, a bar along its top.
        if (index == Control->ActivePageIndex()) {
            painter.setPen(QPen(statusTextColor_, 1));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 3), statusTextColor_);
        } else {
            painter.fillRect(r, QColor(0, 0, 0, 70));
            painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    });
}

void TVPrincipal::NextTab(int step) {
    Guarded("TVPrincipal::NextTab", [&] {
        const int n = Control->PageCount();
        if (n < 2) return;
        ControlChanging();
        Control->SetActivePageIndex(((Control->ActivePageIndex() + step) % n + n) % n);
        ControlChange();
    });
}

void TVPrincipal::FocusAddressBox() {
    UrlCombo->setFocus(Qt::ShortcutFocusReason);
    UrlCombo->lineEdit()->selectAll();
}

// --- window events ------------------------------------------------------------------------

void TVPrincipal::ApplicationHint(const QString& hint) {
    // Without a hint to show, the line keeps offering the active tab's blocked window.
    const QString offer = hint.isEmpty() ? StatusOffer(current_) : QString();
    LEstado->setText(offer.isEmpty() ? QStringLiteral("  ") + hint : offer);
}

QString TVPrincipal::HintOf(QWidget* widget) {
    // As the old hint lookup: the control's own hint, else its parent's, up to the window.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto* rec = qobject_cast<const skin::TRecControl*>(w);
        const QString hint = rec ? rec->Hint() : w->toolTip();
        if (!hint.isEmpty()) return hint;
    }
    return QString();
}

bool TVPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        // A click or a key inside a tab's page: find that tab's control above the widget
        // the engine gave the input to.
        for (QObject* o = watched; o; o = o->parent())
            if (auto* browser = qobject_cast<platform::BrowserControl*>(o)) {
                Guarded("TVPrincipal::PageInput", [&] { PageInput(browser); });
                break;
            }
    }
    if (watched == LEstado) {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Guarded("TVPrincipal::LEstadoClick", [&] { LEstadoClick(); });
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            const bool offer = !StatusOffer(current_).isEmpty() && LEstado->text() == QString::fromUtf8(kPopupOfferText);
            if (offer)
                LEstado->setCursor(Qt::PointingHandCursor);
            else
                LEstado->unsetCursor();
        }
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            if (event->type() == QEvent::Enter) {
                const QString hint = HintOf(widget);
                if (hint != lastHint_) {
                    lastHint_ = hint;
                    Guarded("TVPrincipal::ApplicationHint", [&] { ApplicationHint(hint); });
                }
            } else {
                // Esc stops a loading page and still reaches the page or the box. A key
                // the focus widget ignores travels on to its parents: act on its first stop.
                auto* key = static_cast<QKeyEvent*>(event);
                QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
                if (widget == first && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat() &&
                    current_ && current_->Busy() && Bparar->Enabled())
                    BpararClick();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TVPrincipal::FormActivate() { RewritePackageInstallCommand(); }

bool TVPrincipal::FormCloseQuery() {
    if (!DownloadsCloseQuery()) return false;
    // The tabs as they are now, before their controls go: the next start may reopen them.
    Guarded("TVPrincipal::SaveSession", [&] {
        if (SaveSession(true)) sessionEnded_ = true;
    });
    for (int i = 0; i < Control->PageCount(); ++i)
        if (TTabSheet* tab = Control->Page(i)) DestroyBrowser(tab->Browser());
    return true;
}

void TVPrincipal::FormClose() { QCoreApplication::quit(); }

void TVPrincipal::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

void TVPrincipal::closeEvent(QCloseEvent* event) {
    bool allowed = true;
    Guarded("TVPrincipal::FormCloseQuery", [&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    event->accept();
    Guarded("TVPrincipal::FormClose", [&] { FormClose(); });
}

void TVPrincipal::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded("TVPrincipal::FormActivate", [&] { FormActivate(); });
}

void TVPrincipal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!skinLaidOut_) PlaceFormLayout();
}

// --- browser events -----------------------------------------------------------------------

void TVPrincipal::SetButtonState(skin::TRecImagen* button, bool enabled) {
    button->SetEnabled(enabled);
    button->SetStatus(enabled ? skin::sNormal : skin::sDisabled);
}

void TVPrincipal::StartAnimation() {
    if (!animacion->Active()) animacion->SetActive(true);
}

void TVPrincipal::StopAnimation() {
    if (animacion->Active()) animacion->SetActive(false);
}

void TVPrincipal::NavigateCurrent(const QString& address) {
    if (!current_) throw platform::KorrixError("There is no current browser");
    MarkLoadAskedFromWindow(current_);
    current_->Navigate(address);
}

void TVPrincipal::NavigateNewest(const QString& address) {
    if (!newest_) throw platform::KorrixError("There is no newest browser");
    MarkLoadAskedFromWindow(newest_);
    newest_->Navigate(address);
}

void TVPrincipal::MarkLoadAskedFromWindow(platform::BrowserControl* browser) {
    if (TTabSheet* sheet = SheetOf(browser)) sheet->SetLoadAskedFromWindow(true);
}

void TVPrincipal::PageInput(platform::BrowserControl* browser) {
    if (TTabSheet* sheet = SheetOf(browser)) sheet->SetLoadAskedFromWindow(false);
    if (typedFor_ == browser) typedFor_ = nullptr;
}

void TVPrincipal::WebBrowserBeforeNavigate2(platform::BrowserControl* sender, const QString& address) {
    Guarded("TVPrincipal::BeforeNavigate2", [&] {
        if (TTabSheet* sheet = SheetOf(sender)) {
            sheet->HideCrashNotice();
            sheet->HideCertificatePage();
            sheet->SetPendingAddress(address);
            // A window the page before tried to open is on offer no more.
            if (!sheet->BlockedPopup().isEmpty()) {
                sheet->SetBlockedPopup(QString());
                if (IsCurrent(sender) && LEstado->text() == QString::fromUtf8(kPopupOfferText)) LEstado->clear();
            }
        }
        // The animation describes the active tab only: a background tab's navigation
        // must not leave it running over an idle page.
        if (IsCurrent(sender)) StartAnimation();
        platform::LockDrawing(this);
        if (QWidget* page = Control->currentWidget()) page->update();
        platform::UnlockDrawing();
        // Painted with what the lines below change by the next pass of the loop: one paint of
        // the whole window, not two. This runs inside the engine's decision on the
        // navigation; messages processed here would hold the page's request behind a paint
        // and could hand the person's click on the tab's close button to a page still in
        // its own callback.
        update();
        if (IsCurrent(sender)) {
            SetButtonState(Bparar, true);
            if (!address.contains(QStringLiteral("mailto:"))) UrlCombo->setEditText(address);
            UrlCombo->lineEdit()->selectAll();
        }
    });
}

void TVPrincipal::WebBrowserNavigateComplete2(platform::BrowserControl* sender, const QString& address) {
    Guarded("TVPrincipal::NavigateComplete2", [&] {
        if (TTabSheet* sheet = SheetOf(sender)) sheet->SetPendingAddress(QString());
        // Only the navigation of the tab Enter was pressed for is the typed one.
        const bool typed = typedFor_ && typedFor_ == sender;
        if (typed) typedFor_ = nullptr;
        // Lowered before recording: a failed save must not record the next page too.
        if (typed && !address.contains(QStringLiteral("about:")) && !address.contains(QStringLiteral("res:")))
            RecordTypedAddress(address);
        SetTabIcon(sender, 1);
        // The engine completes a navigation only when its whole load has ended, seconds
        // after it began: by then the person may be typing in a page. The box takes the
        // focus only for a load they asked for from the window, in the tab they look at,
        // and only when they have not clicked or typed in its page since.
        TTabSheet* sheet = SheetOf(sender);
        const bool asked = sheet && sheet->LoadAskedFromWindow();
        if (sheet) sheet->SetLoadAskedFromWindow(false);
        if (asked && IsCurrent(sender)) UrlCombo->setFocus(Qt::OtherFocusReason);
    });
    ScheduleSessionSave();
}

void TVPrincipal::RecordTypedAddress(const QString& address) {
    settings::TypedHistory history(PrefsPath);
    history.Assign(UrlCombo->Items());
    if (!history.Add(address)) return;
    UrlCombo->SetItemsKeepingText(history.Addresses());
    history.Save();
}

void TVPrincipal::WebBrowserDocumentComplete(platform::BrowserControl* sender) {
    Guarded("TVPrincipal::DocumentComplete", [&] { SetTabIcon(sender, 2); });
    StartDesktopRegistration();
}

void TVPrincipal::WebBrowserDownloadBegin(platform::BrowserControl* sender) {
    Guarded("TVPrincipal::DownloadBegin", [&] {
        if (typedFor_ == sender) typedLoadBegun_ = true;
        SetTabIcon(sender, 0);
        TTabSheet* sheet = SheetOf(sender);
        if (sheet && sheet->width() != sender->width()) sheet->FitContent();
        if (IsCurrent(sender)) {
            StartAnimation();
            SetButtonState(Bparar, true);
            ProcessPendingMessages();
        }
    });
}

void TVPrincipal::WebBrowserDownloadComplete(platform::BrowserControl* sender) {
    Guarded("TVPrincipal::DownloadComplete", [&] {
        // The typed load ended without completing a navigation (stopped, turned into a
        // download): it records nothing, nor does the next one.
        if (typedFor_ == sender && typedLoadBegun_) typedFor_ = nullptr;
        SetTabIcon(sender, 1);
        // A navigation that ended without completing (a download, a stop) left the page as
        // it was: the box shows that page's address again, unless the person has typed
        // another since.
        TTabSheet* sheet = SheetOf(sender);
        const QString pending = sheet ? sheet->PendingAddress() : QString();
        if (sheet) sheet->SetPendingAddress(QString());
        if (IsCurrent(sender) && !pending.isEmpty() && UrlCombo->currentText() == pending)
            UrlCombo->setEditText(sender->LocationURL());
        if (IsCurrent(sender)) {
            SetButtonState(Bparar, false);
            StopAnimation();
            ProcessPendingMessages();
            Progreso->SetPosition(0);
        }
    });
}

void TVPrincipal::WebBrowserProgressChange(platform::BrowserControl* sender, int progress, int progressMax) {
    Guarded("TVPrincipal::ProgressChange", [&] {
        const int i = IndexOfBrowser(sender);
        if (i == -1) return;
        const int32_t percent = ProgressPercent(progress, progressMax);
        if (IsCurrent(sender)) {
            if (progress > 0 && progressMax > 0) {
                Progreso->SetMax(100);
                Progreso->SetPosition(percent);
            } else if (progress <= 0) {
                Progreso->SetPosition(0);
            }
        }
        Control->Page(i)->Buttons().Progress = percent;
    });
}

void TVPrincipal::WebBrowserStatusTextChange(platform::BrowserControl* sender, const QString& text) {
    Guarded("TVPrincipal::StatusTextChange", [&] {
        if (!IsCurrent(sender)) return;
        // The link left, the line offers the tab's blocked window again.
        LEstado->setText(text.isEmpty() ? StatusOffer(sender) : text);
        LEstado->repaint();
    });
}

void TVPrincipal::WebBrowserTitleChange(platform::BrowserControl* sender, const QString& text) {
    Guarded("TVPrincipal::TitleChange", [&] {
        platform::DebugStep("page title");
        const TTabSheet* sheet = SheetOf(sender);
        // The certificate page is what the tab shows: the engine's error page under it is not.
        const QString t = sheet && sheet->CertificatePageShown() ? QString::fromUtf8(kCertificatePageTitle) : CutTitle(text);
        const int i = IndexOfBrowser(sender);
        if (i >= 0) Control->SetPageCaption(i, t);
        if (IsCurrent(sender)) setWindowTitle(QString::fromLatin1(platform::kProductName) + QStringLiteral(" - ") + t);
    });
}

void TVPrincipal::WebBrowserCommandStateChange(platform::BrowserControl* sender, int command, bool enable) {
    Guarded("TVPrincipal::CommandStateChange", [&] {
        TTabSheet* tab = SheetOf(sender);
        if (!tab) return;
        enable = GridCommandState(tab, command, enable);
        const bool current = IsCurrent(sender);
        if (command == platform::kCommandForward) {
            if (current) BAdelante->SetEnabled(enable);
            tab->Buttons().ForwardEnabled = enable;
        } else if (command == platform::kCommandBack) {
            if (current) BAtras->SetEnabled(enable);
            tab->Buttons().BackEnabled = enable;
        }
        if (current) {
            BAdelante->SetStatus(BAdelante->Enabled() ? skin::sNormal : skin::sDisabled);
            BAtras->SetStatus(BAtras->Enabled() ? skin::sNormal : skin::sDisabled);
        }
    });
}

void TVPrincipal::WebBrowserNewWindow2(platform::BrowserControl* sender, platform::BrowserControl** newWindow) {
    Guarded("TVPrincipal::NewWindow2", [&] {
        if (newWindow) *newWindow = nullptr;
        NewTab();
        if (newWindow) *newWindow = newest_.data();
    });
}

void TVPrincipal::WebBrowserCloseRequest(platform::BrowserControl* sender) {
    Guarded("TVPrincipal::CloseRequest", [&] {
        // The tab whose page closed itself goes; another tab (the one the user is looking
        // at) must not be closed in its place.
        const int i = IndexOfBrowser(sender);
        if (i < 0) return;
        CloseTab(i);
    });
}

void TVPrincipal::WebBrowserPageProcessGone(platform::BrowserControl* sender) {
    Guarded("TVPrincipal::PageProcessGone", [&] {
        TTabSheet* sheet = SheetOf(sender);
        if (!sheet) return;
        sheet->ShowCrashNotice();
        SetTabIcon(sender, 1);
    });
}

void TVPrincipal::WebBrowserPopupBlocked(platform::BrowserControl* sender, const QString& address) {
    Guarded("TVPrincipal::PopupBlocked", [&] {
        TTabSheet* sheet = SheetOf(sender);
        if (sheet && PopupCanBeOffered(sender->LocationURL(), address)) sheet->SetBlockedPopup(address);
        if (!IsCurrent(sender)) return;
        const QString offer = StatusOffer(sender);
        LEstado->setText(offer.isEmpty() ? QString::fromUtf8(kPopupBlockedText) : offer);
        LEstado->repaint();
    });
}

void TVPrincipal::RefreshUserAgents() {
    for (int i = 0; i < Control->PageCount(); ++i)
        if (TTabSheet* tab = Control->Page(i); tab && tab->Browser()) tab->Browser()->RefreshUserAgent();
}

// --- address box --------------------------------------------------------------------------

void TVPrincipal::UrlComboDropDown(QObject*) { addressDropped_ = true; }

void TVPrincipal::UrlComboChange(QObject*) {
    Guarded("TVPrincipal::UrlComboChange", [&] {
        if (!addressDropped_) return;
        addressDropped_ = false;
        NavigateCurrent(UrlCombo->currentText());
    });
}

void TVPrincipal::UrlComboCloseUp(QObject*) { addressDropped_ = false; }

void TVPrincipal::UrlComboKeyPress(QObject*, char16_t& key) {
    if (key != 13) return;
    key = 0;
    Guarded("TVPrincipal::UrlComboKeyPress", [&] {
        const QString text = UrlCombo->currentText();
        // Enter that loads no document (an empty box, a fragment of the page shown) must
        // leave nothing raised for the next link the person follows.
        typedFor_ = TypedStartsNoLoad(CurrentLocation(), text) ? nullptr : current_;
        typedLoadBegun_ = false;
        // Words that are no address are searched for with the settings' search engine.
        const std::string search = settings::ProgramSettings(PrefsPath).SearchUrl().value_or(kShippedSearchUrl);
        NavigateCurrent(TypedToAddress(text, platform::FromAnsi(search)));
    });
}
