#pragma once
// TVPrincipal: the browser's main window. A frameless window whose panels carry the
// skinned frame, the toolbar buttons and the address box; in its middle the tab control
// `Control`, each tab ("Carpeta") one TTabSheet holding its browser control and its own
// state. The window keeps its widgets to itself: other windows reach it through the few
// operations below, tests find its controls by objectName (the control names).
//
// Every handler below runs guarded: an error inside it ends that handler and is dropped
// (platform::DropError), as is every error escaping an event (KorrixApplication::notify).
#include "browser/BrowserFactory.h"
#include "browser/TGauge.h"
#include "browser/TImageList.h"
#include "browser/TTabControl.h"
#include "browser/TBrowserHost.h"
#include "browser/TabSession.h"
#include "browser/TUrlCombo.h"
#include "settings/Installation.h"
#include "platform/BrowserControl.h"
#include "skin/SkinAhead.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"
#include "skin/TRecSimpleAnima.h"
#include "updates/TDownload.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class QThread;
class QTimer;
class TVDescargas;
class TPackageLink;

namespace platform {
class DownloadItem;
class DownloadList;
} // namespace platform
class TTabDiscarder;

namespace cab {
class TCABFile;
}
class TBookmarkUpdater;
class TGraphicGrid;
class TPageThumbnailer;
class TPictureRenewal;
namespace bookmarks {
class TBookSession;
struct TLineMark;
} // namespace bookmarks
class TPageQuestions;

// Page titles longer than this are cut and followed by "...".
inline constexpr int kTitleMax = 75;
// The most tabs open at once.
inline constexpr int kMaxTabs = 255;

// title cut to kTitleMax characters followed by "...", or title itself when not longer.
QString CutTitle(const QString& title);

// The percentage of a progress report: progress * 100 / maximum rounded toward zero when
// both are above 0, else 0.
int32_t ProgressPercent(int progress, int maximum);

// Where a tab header's parts go inside its rectangle r: the load icon, the padlock (only
// for a secure page), and the caption written twice (shadow, then text).
struct TabHeaderLayout {
    QPoint icon;
    bool padlock = false;
    QPoint padlockAt;
    QPoint shadowAt;
    QPoint textAt;
};
// secure: the tab's page came over a connection the engine accepted (BrowserControl::
// Secure); an address that merely holds "https://" is no such page.
TabHeaderLayout LayoutTabHeader(const QRect& r, bool secure);

// What the status line says when a page's window was blocked; with the offer to open it
// once (a click on the line) when it named a page that may be opened so.
inline constexpr char kPopupBlockedText[] = "Ventana emergente bloqueada";
inline constexpr char kPopupOfferText[] = "Ventana emergente bloqueada - Permitir";

// True when the window a page at opener tried to open with popup may be opened on the
// person's word: a web page ("http", "https"), or a local file from a local file. Never the
// engine's own pages, scripts or data, which no page could open itself.
bool PopupCanBeOffered(const QString& opener, const QString& popup);

// The address an Internet shortcut file names: the value of URL= in its [InternetShortcut]
// section wherever the section and the key stand (names case-blind, blanks round them
// dropped); in a file without that key, its second line after the first "=", or the whole
// second line without "=". Throws platform::FileError when the file cannot be read and
// platform::KorrixError when it has no such key and fewer than two lines.
QString ReadInternetShortcut(const QString& path);

// True when a command-line argument names an Internet shortcut (extension ".url", any case).
bool IsInternetShortcut(const QString& argument);

// The filters of the open-file dialog "Abrir", in their order ("Todos los Archivos" last).
QStringList OpenFileFilters();

// The text size after current in the range smallest..largest: current + 1, or smallest
// when that passes largest (compared as unsigned 16-bit values).
int NextTextSize(int current, int smallest, int largest);

// Where custom button buttonName goes, given its picture's info text: the maker's
// participation page for Boton1, its links page for Boton4, else the link after "*"
// ("" without one).
QString CustomButtonTarget(const QString& buttonName, const std::string& info);

// The question of a start after a run that did not end normally (Sí the default).
inline constexpr char kRestoreQuestion[] = "¿Restaurar las carpetas de la última sesión?";
// How soon after a change of the tabs the session file is written again.
inline constexpr int kSessionSaveDelayMs = 1000;

// The text size after step (+1 larger, -1 smaller) from current, held within
// smallest..largest; step 0 gives platform::kTextSizeNormal.
int ZoomedTextSize(int current, int step, int smallest, int largest);
// The tab Ctrl+n picks among count tabs: n 1..8 the nth tab (if there is one), 9 the last;
// -1 for none.
int TabForNumber(int n, int count);

// The longest the desktop registration waits for the first page.
inline constexpr int kDesktopRegistrationDelayMs = 5000;

// How the main window ties the package file types into the desktop; the start hands in
// its shell registration, and a window without hooks registers nothing.
struct TDesktopHooks {
    // Once per window, on a worker thread, when the first page has come (or
    // kDesktopRegistrationDelayMs after the window was shown): the registry values of the
    // package types and their desktop side. It must not touch widgets.
    std::function<void()> RegisterPackageFileTypes;
    // At every activation: the skin type's install command, pointed at this installer.
    std::function<void()> RewritePackageInstallCommand;
    // Just before the window shows its creation refusal (CreationRefused): the start
    // takes away what it shows above every window (its splash), so the box is seen.
    std::function<void()> BeforeRefusal;
    // Where the tabs are kept across runs (SessionFilePath of the installation); empty: the
    // window keeps no session and asks nothing about one. Before the question about the last
    // session, BeforeRefusal takes the splash away too.
    QString SessionFile;
};

class TVPrincipal : public QWidget, public TDownloadHost {
    Q_OBJECT
public:
    // Creates the window and runs its creation and show handlers; the window is visible
    // unless the creation refused (CreationRefused). arguments are the program's
    // (arguments[1], when present, is the first tab's address or file); factory makes the
    // browser controls (default: the Qt WebEngine control).
    // install is the installation the window works on; desktop ties the package file
    // types into the desktop (the start's shell registration).
    TVPrincipal(const QStringList& arguments, settings::Installation install, TDesktopHooks desktop,
                BrowserFactory factory = {}, QWidget* parent = nullptr);
    // The same on the installation of the program folder, with no desktop hooks.
    explicit TVPrincipal(const QStringList& arguments, BrowserFactory factory = {}, QWidget* parent = nullptr);
    ~TVPrincipal() override;

    // True when the creation handler refused to set the window up (screen too small); the
    // window is then not shown and the program should end.
    bool CreationRefused() const { return creationRefused_; }
    // What makes the window's browser controls; others that load pages out of sight (the
    // page thumbnailer) make theirs with it too.
    const BrowserFactory& Factory() const { return factory_; }
    // The installation this run works on (Prefs.ini, its Path and the folders), as the
    // start built it.
    const settings::Installation& Installation() const { return Install; }
    // The worn skin's picture file (the control "Recursos"), which the windows drawn from
    // the skin (the bookmarks window) read their pictures from.
    skin::TRecFile* SkinResources() const { return Recursos; }

    // The windows around this one (bookmarks window, quick lists); not owned, nullptr
    // until the start hands them over, and the buttons that need them do nothing.
    void SetHost(TBrowserHost* host) { host_ = host; }
    TBrowserHost* Host() const { return host_; }

    // --- the tabs ---------------------------------------------------------------------
    // The number of open tabs (at most kMaxTabs), and tab index in header order (nullptr
    // out of range).
    int TabCount() const;
    TTabSheet* Tab(int index) const;
    // Every tab's browser control in header order (null for a control already gone).
    QList<QPointer<platform::BrowserControl>> Browsers() const;
    // The active tab's browser control, and the control of the tab NewTab opened last
    // (nullptr when that tab has gone or the last NewTab was refused).
    platform::BrowserControl* CurrentBrowser() const { return current_; }
    platform::BrowserControl* NewestBrowser() const { return newest_; }
    // The position of browser's tab, or -1.
    int IndexOfBrowser(const platform::BrowserControl* browser) const;
    // The active tab's address ("" without one) and header caption ("" before its page
    // has a title, or without a tab).
    QString CurrentLocation() const;
    QString CurrentCaption() const;

    // Opens a new tab after the last one; the active tab stays. NewestBrowser becomes the
    // new tab's control. With kMaxTabs open nothing opens, NewestBrowser becomes nullptr
    // and the status line says so; a control that cannot be made opens no tab either.
    void NewTab();
    // Navigate the active tab's / the newest tab's control to address, as the person asked
    // from the window (the address box takes the focus when that load completes in the
    // active tab). Throw platform::KorrixError when there is no such control.
    void NavigateCurrent(const QString& address);
    void NavigateNewest(const QString& address);

    // Rests the tabs out of sight for [Korrix] Descartar minutes (TVPrincipalDiscard.cpp).
    TTabDiscarder* Discarder() const { return Discarder_; }

    // --- what the skin leaves ---------------------------------------------------------
    // The status background and text colours (black until a skin with a settings file has
    // been applied), the picture behind every tab header (null until then) and the
    // user-agent token ("" until the first ApplySkin).
    QColor StatusBackColor() const { return statusBackColor_; }
    QColor StatusTextColor() const { return statusTextColor_; }
    const QImage& TabBackground() const { return tabBackground_; }
    const std::string& UserAgentToken() const { return userAgentToken_; }
    // True once a skin has laid the window out; until then the form's layout follows the
    // window's size (PlaceFormLayout).
    bool SkinLaidOut() const { return skinLaidOut_; }

    // --- the address box --------------------------------------------------------------
    // True from Enter on an address in the address box until the active tab's load ends:
    // its completed navigation is then recorded in the typed-address history. Lowered
    // without a record when no navigation follows (an empty box, a stopped load, a load
    // that ends without completing) and when the person clicks or types in that tab's page.
    bool TypedAddress() const { return typedFor_ != nullptr; }
    // True while the address box's list is open: a pick from it loads the page.
    bool AddressDropped() const { return addressDropped_; }

    // --- bookmark updates -------------------------------------------------------------
    // Starts one bookmark update check with the installation's settings (servidor,
    // directorio) and returns at once. False when none started: a setting is missing or a
    // check is already running (a second request is ignored).
    // tellOutcome: the person asked (Buscar ahora, the bookmarks window): nothing new and an
    // unreachable server are said too.
    bool ComprobarNuevosBookmarks(bool tellOutcome = false);
    // Cancels a running check and waits for its worker (a fraction of a second).
    void StopBookmarkUpdate();

    // Every tab's requests from now on carry the user-agent tokens the registry holds now;
    // called whenever the window changes them (a skin applied or chosen).
    void RefreshUserAgents();

    // --- downloads (TVPrincipalDownloads.cpp) --------------------------------------------
    // The downloads of this run: the real engine's go into it, the status line shows the
    // newest running one's progress, and closing the window while any runs asks first.
    platform::DownloadList& Downloads() const { return *downloads_; }
    // Shows the downloads window "Descargas" (Ctrl+J, the page menu's "Descargas").
    void ShowDownloads();
    // The downloads window once shown, else nullptr.
    TVDescargas* DownloadsWindow() const { return descargas_; }
    // What becomes of a package a link brought (asked, installed with tessaro).
    TPackageLink* PackageLink() const { return packageLink_; }

    // The update check's hand-overs (TDownloadHost): the bookmarks window closes its open
    // folder; after the announcement a visible bookmarks window lists the folders again
    // and reopens its current folder. Nothing happens while there is no bookmarks window.
    void CloseBookmarksFolder() override;
    void RefreshBookmarksFoldersIfVisible() override;

    // --- graphic bookmarks (TVPrincipalGrid.cpp) ----------------------------------------
    // The bookmark session of the run (not owned; outlives the window, or is set back to
    // nullptr first): with it a new tab the person opens shows the graphic grid when
    // CarpetaNueva says so, and the pictures of bookmarked pages renew themselves.
    void SetBookSession(bookmarks::TBookSession* session);
    // The grid tab index shows or keeps behind its page (nullptr: none).
    TGraphicGrid* GridOf(int index) const;

signals:
    // Applying a skin has put its pictures in Recursos: the windows drawn from it (the
    // bookmarks window) take theirs now. Emitted where the skin's order of steps puts it.
    void SkinPicturesChanged();

public:
    QWidget* AnnouncementParent() override { return this; }

    // Turns the skin whose index file is path into the window's look and layout
    // (TVPrincipalSkin.cpp): pictures, layout scaled to the screen width, the skin's
    // settings file, the tab background and the user-agent token; announces
    // SkinPicturesChanged at its step for the bookmarks window's pictures.
    // A missing or unreadable index file gives a window without pictures. Refused before
    // anything changes (the window stays exactly as it was): a skin over the memory budget
    // (skin::SkinBudgetError), one a picture of which does not decode (skin::
    // SkinPictureError), and one whose settings file lacks a "Direcciones"/"Estado" key or
    // holds no decimal or "$" hexadecimal integer there (skin::ConversionError). Throws
    // platform::RegistryError when the user-agent token cannot be written. The drawing
    // lock is released on every way out.
    void ApplySkin(const QString& path);
    // The form's own layout of panels, address box and tabs for the window's size; the
    // window uses it until a skin lays it out (SkinLaidOut).
    void PlaceFormLayout();

    // --- commands (buttons and keys) --------------------------------------------------
    void BanadirClick();       // new tab
    void BEliminarClick();     // close the active tab
    void BAtrasClick();        // back
    void BAdelanteClick();     // forward
    void BpararClick();        // stop
    void BInicioClick();       // home
    void BactualizarClick();   // reload
    void BminimizarClick();    // minimise the application
    void BSysCerrarClick();    // close the window, ending the program
    // Print, save, zoom, find, mail, Internet options, help (Shift: in a new last tab),
    // open a file, bookmarks window, quick lists, skin chooser, custom buttons.
    void BImprimirClick();
    void BsaveClick();
    void BZoomClick();
    void BFindClick();
    void BmailClick();
    void BPropiedadesClick();
    void BayudaMouseUp(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void BabrirClick();
    void BBookmarksClick();
    void BSMSClick();
    void BBuscadorClick();
    void BSkinsClick();
    void CustomButtonMouseUp(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // Keys beyond the buttons: the address box takes the focus with its text selected;
    // the next / previous tab becomes active (wrapping round) as a user's switch would.
    void FocusAddressBox();
    void NextTab(int step);

    // --- tabs kept and the keys of every browser (TVPrincipalTabs.cpp) ----------------
    // Reopens the tab closed last in this run (kClosedTabsMax are kept) as the last tab,
    // made active, with its back and forward list; nothing when none is left.
    void ReopenClosedTab();
    int ClosedTabCount() const { return closedTabs_.Count(); }
    // Ctrl+1..9: makes TabForNumber(n) active as a person's switch would.
    void SelectTab(int n);
    // Ctrl+plus / Ctrl+minus (step +1 / -1) and Ctrl+0 (step 0): the active page's text size.
    void ZoomStep(int step);
    // What a later start of the program on this installation hands over: address (an
    // address or a file; "" for a blank tab) in a new last tab made active, and the window
    // comes to the front.
    void OpenHandedAddress(const QString& address);
    // The tabs open now, as the session keeps them.
    TSession CurrentSession(bool ended) const;
    // Writes the session file now (ended: the run is ending normally); nothing without one
    // or before the start has decided about the last session. False when it failed.
    bool SaveSession(bool ended);
    // Writes the session file kSessionSaveDelayMs from now, once for every burst of changes.
    void ScheduleSessionSave();

    // --- window events ----------------------------------------------------------------
    void FormCreate();
    // The skin file the settings name (Prefs.ini's Skin in the skins folder).
    QString SkinOfSettings() const;
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void ControlChanging();
    void ControlChange();
    void ControlMouseDown();
    void ControlDrawTab(QPainter& painter, int index, const QRect& rect);
    void ApplicationHint(const QString& hint);

    // --- browser events ---------------------------------------------------------------
    void WebBrowserBeforeNavigate2(platform::BrowserControl* sender, const QString& address);
    void WebBrowserNavigateComplete2(platform::BrowserControl* sender, const QString& address);
    void WebBrowserDocumentComplete(platform::BrowserControl* sender);
    void WebBrowserDownloadBegin(platform::BrowserControl* sender);
    void WebBrowserDownloadComplete(platform::BrowserControl* sender);
    void WebBrowserProgressChange(platform::BrowserControl* sender, int progress, int progressMax);
    void WebBrowserStatusTextChange(platform::BrowserControl* sender, const QString& text);
    void WebBrowserTitleChange(platform::BrowserControl* sender, const QString& text);
    void WebBrowserCommandStateChange(platform::BrowserControl* sender, int command, bool enable);
    void WebBrowserNewWindow2(platform::BrowserControl* sender, platform::BrowserControl** newWindow);
    void WebBrowserCloseRequest(platform::BrowserControl* sender);
    void WebBrowserPageProcessGone(platform::BrowserControl* sender);
    // A page's window opened without the person asking was blocked: the active tab's status
    // line says so (kPopupBlockedText), offering to open it (kPopupOfferText, LEstadoClick)
    // when PopupCanBeOffered; a background tab's says nothing until it is shown.
    void WebBrowserPopupBlocked(platform::BrowserControl* sender, const QString& address);
    // A tab's page was discarded or came back: its header is marked or unmarked.
    void WebBrowserDiscardedChange(platform::BrowserControl* sender, bool discarded);

    // --- what pages ask (TVPrincipalQuestions.cpp) -------------------------------------
    // A page asks for a permission: asked in a box or answered as before (PageQuestions).
    void WebBrowserPermissionRequested(platform::BrowserControl* sender, const QString& origin,
                                       platform::PagePermission what);
    // The engine refused the certificate of a tab's page: the tab shows its certificate page
    // (TCertificatePage), titled kCertificatePageTitle until its next navigation.
    void WebBrowserCertificateRefused(platform::BrowserControl* sender, const QString& address, const QString& reason,
                                      bool overridable);
    // The person pressed "Continuar de todos modos" on sheet's certificate page.
    void CertificateContinueClick(TTabSheet* sheet);
    // The person clicked the status line while it offers the active tab's blocked window
    // (kPopupOfferText): its page opens, once, in a new last tab that becomes active. Nothing
    // when no window is on offer.
    void LEstadoClick();
    // The pages' questions and the answers kept for the run.
    TPageQuestions* PageQuestions() const { return Preguntas; }

    // --- address box ------------------------------------------------------------------
    void UrlComboDropDown(QObject* sender);
    void UrlComboChange(QObject* sender);
    // The list closed: a pick has already loaded; without one, typing must not load.
    void UrlComboCloseUp(QObject* sender);
    void UrlComboKeyPress(QObject* sender, char16_t& key);
    // Records a completed typed address in the history and saves the history.
    void RecordTypedAddress(const QString& address);

    // The desktop hooks the window was given (TDesktopHooks); nothing without them.
    // RegisterPackageFileTypes runs here and now, on the calling thread.
    void RegisterPackageFileTypes();
    void RewritePackageInstallCommand();
    // Starts the window's package-type registration on a worker thread, once: the start
    // of a page must not wait for registry writes and desktop tools.
    void StartDesktopRegistration();
    // True once that registration has ended, whatever its outcome.
    bool DesktopRegistrationDone() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateForm();
    void CreateShortcuts();
    skin::TRecImagen* MakeButton(const char* name, const char* hint);
    skin::TRecImagen* MakeFramePiece(QWidget* parent, const char* name);
    void BindBrowser(platform::BrowserControl* browser);
    void CloseTab(int index);
    void DestroyBrowser(platform::BrowserControl* browser);
    void SetButtonState(skin::TRecImagen* button, bool enabled);
    void StartAnimation();
    void StopAnimation();
    bool IsCurrent(const platform::BrowserControl* browser) const;
    TTabSheet* SheetOf(const platform::BrowserControl* browser) const;
    void SetTabIcon(platform::BrowserControl* browser, int imageIndex);
    static QString HintOf(QWidget* widget);
    // Marks browser's tab as loading what the person asked for from the window.
    void MarkLoadAskedFromWindow(platform::BrowserControl* browser);
    // The person clicked or typed in the page of browser's tab: what loads there now is
    // theirs, neither the address box's nor the toolbar's.
    void PageInput(platform::BrowserControl* browser);
    // The last session when this start reopens its tabs (asking when the last run did not
    // end normally, unless Restaurar=SI), else nothing.
    std::optional<TSession> SessionToRestore();
    // Starts keeping this run's session: the file now says a run is under way (with the
    // tabs of restored, until the tabs of this run replace them).
    void StartSession(const std::optional<TSession>& restored);
    // Notes on browser the start-up bookmark its tab was opened for ("" for none).
    void NoteStartupOrigin(platform::BrowserControl* browser, const QString& origin);
    // Loads kept into browser: its history when the control takes it back, else its address.
    void RestoreInto(platform::BrowserControl* browser, const TKeptTab& kept);
    // Keeps tab index for ReopenClosedTab before it is closed.
    void KeepClosedTab(int index);
    // Makes the tab keys (TVPrincipalTabs.cpp).
    void CreateTabShortcuts();

    // The graphic grid in tabs (TVPrincipalGrid.cpp). Covers the newest tab's page with a
    // grid when the settings ask for one; true when it did.
    bool ShowGridInNewest();
    // Caption, address box, colours and Back / Forward of sheet's tab as its grid has them
    // (nothing for a tab without a grid).
    void ApplyGridState(TTabSheet* sheet);
    // The state the toolbar shows for command of sheet's tab when its control reports
    // enable (enable itself for a tab without a grid).
    bool GridCommandState(TTabSheet* sheet, int command, bool enable);
    // Back from the first page opened from the grid shows the grid again, Forward from the
    // grid shows that page: true when the active tab did so.
    bool GridBack();
    bool GridForward();
    void OpenFromGrid(TTabSheet* sheet, const QString& address, bool background);
    void RefreshFromGrid(const QString& folder, const bookmarks::TLineMark& mark, const QString& address);
    bookmarks::TBookSession* bookSession_ = nullptr;
    TPictureRenewal* renewal_ = nullptr;
    TPageThumbnailer* gridPictures_ = nullptr; // the grid's "Actualizar imagen", made on first use
    // What the status line says for browser's tab when nothing else is to be said: the offer
    // of its blocked window (kPopupOfferText), else "".
    QString StatusOffer(const platform::BrowserControl* browser) const;

    // --- the form: each control named as its objectName -------------------------------
    QWidget* Parriba = nullptr;
    skin::TRecImagen* FArriba = nullptr;
    skin::TRecImagen* BSysCerrar = nullptr;
    skin::TRecImagen* Bminimizar = nullptr;
    skin::TRecImagen* BZoom = nullptr;
    skin::TRecImagen* BEliminar = nullptr;
    skin::TRecImagen* Banadir = nullptr;
    skin::TRecImagen* BAtras = nullptr;
    skin::TRecImagen* BAdelante = nullptr;
    skin::TRecImagen* Bparar = nullptr;
    skin::TRecImagen* BInicio = nullptr;
    skin::TRecImagen* Bactualizar = nullptr;
    skin::TRecImagen* BBookmarks = nullptr;
    skin::TRecImagen* BImprimir = nullptr;
    skin::TRecImagen* Bmail = nullptr;
    skin::TRecImagen* BPropiedades = nullptr;
    skin::TRecImagen* Boton5 = nullptr;
    skin::TRecImagen* Boton6 = nullptr;
    skin::TRecImagen* Bayuda = nullptr;
    skin::TRecImagen* Babrir = nullptr;
    skin::TRecImagen* Bsave = nullptr;
    skin::TRecImagen* Boton7 = nullptr;
    skin::TRecImagen* Boton8 = nullptr;
    skin::TRecImagen* BSMS = nullptr;
    skin::TRecImagen* BBuscador = nullptr;
    skin::TRecImagen* BFind = nullptr;
    skin::TRecImagen* BSkins = nullptr;
    skin::TRecImagen* Boton1 = nullptr;
    skin::TRecImagen* Boton2 = nullptr;
    skin::TRecImagen* Boton3 = nullptr;
    skin::TRecSimpleAnima* animacion = nullptr;
    skin::TRecImagen* Boton4 = nullptr;
    TUrlCombo* UrlCombo = nullptr;

    QWidget* PIzquierda = nullptr;
    skin::TRecImagen* FIzquierda = nullptr;
    QWidget* PDerecha = nullptr;
    skin::TRecImagen* Fderecha = nullptr;

    QWidget* PAbajo = nullptr;
    skin::TRecImagen* FAbajo = nullptr;
    TGauge* Progreso = nullptr;
    QWidget* PEstado = nullptr;
    QLabel* LEstado = nullptr;

    TTabControl* Control = nullptr;
    TImageList tabimg;
    skin::TRecFile* Recursos = nullptr;
    cab::TCABFile* CABFile = nullptr;
    // Runs the bookmark update checks; extracts with CABFile. Stopped first thing in the
    // destructor, so a running check never outlives CABFile or the bookmarks window.
    TBookmarkUpdater* Updater = nullptr;
    TTabDiscarder* Discarder_ = nullptr;
    void CreateDiscarder();
    // The mark of a discarded tab's header in r.
    void DrawRestingMark(QPainter& painter, const QRect& r) const;

    // --- state ------------------------------------------------------------------------
    const settings::Installation Install;
    // Install.PrefsPath: the settings file.
    const QString PrefsPath;
    // The tab whose load Enter in the address box started (TypedAddress).
    QPointer<platform::BrowserControl> typedFor_;
    // True once that tab's load has begun after Enter: a load that was already running
    // and ends now (replaced by the typed one) is not the typed load ending.
    bool typedLoadBegun_ = false;
    bool addressDropped_ = false;
    // Set while the window is being created, before its first ApplySkin; cleared by it.
    bool firstSkinApply_ = false;
    // The skin of the settings, decoding on a worker from the window's first line until
    // the first ApplySkin takes it (SkinAhead.h).
    std::shared_future<std::shared_ptr<const skin::TDecodedSkin>> skinAhead_;
    bool skinLaidOut_ = false;
    QColor statusBackColor_{Qt::black};
    QColor statusTextColor_{Qt::black};
    // True once a skin's settings file has given the two colours above.
    bool statusColoursSet_ = false;
    QImage tabBackground_;
    std::string userAgentToken_;
    // Which tab's control the toolbar drives, and the one NewTab made last; they go null
    // with their controls.
    QPointer<platform::BrowserControl> current_;
    QPointer<platform::BrowserControl> newest_;
    TBrowserHost* host_ = nullptr;

    BrowserFactory factory_;
    TDesktopHooks desktop_;
    QStringList arguments_;
    bool creationRefused_ = false;
    bool shown_ = false;
    QString lastHint_;
    // The registration's worker; waited for before the window goes.
    QThread* registration_ = nullptr;
    // The tabs closed in this run, and the session's writing: started once the start has
    // decided about the last session, ended by the window's normal close.
    TClosedTabs closedTabs_;
    QTimer* sessionTimer_ = nullptr;
    bool sessionStarted_ = false;
    bool sessionEnded_ = false;

    // Downloads: the list, its window, the package question (TVPrincipalDownloads.cpp).
    void CreateDownloads(bool engineDownloads);
    void DownloadChanged(platform::DownloadItem* item);
    // False when downloads run and the person chose to stay.
    bool DownloadsCloseQuery();
    platform::DownloadList* downloads_ = nullptr;
    TVDescargas* descargas_ = nullptr;
    TPackageLink* packageLink_ = nullptr;
    TPageQuestions* Preguntas = nullptr;
};
