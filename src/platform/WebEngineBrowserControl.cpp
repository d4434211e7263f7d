#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineCatalog.h"

#include "platform/WebEngineDownloads.h"
#include "platform/WebEngineFindDialog.h"
#include "platform/debug.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <QDataStream>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <optional>

namespace platform {

namespace {

// The engine's own user agent, before any token was added.
QString& EngineUserAgent() {
    static QString agent;
    return agent;
}

// The certificates the person let through, by host, for this run; a child of the profile,
// whose pages share them. The engine keeps its own list of them and asks no more about a
// certificate on it, so this is how a later page of such a host is known to have none the
// engine trusts.
class CertificateExceptions : public QObject {
public:
    using QObject::QObject;
    QMultiHash<QString, QByteArray> allowed;
};

} // namespace

QWebEngineProfile* KorrixWebProfile() {
    // Created once and kept for the run: the pages of every tab share cookies and cache.
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QStringLiteral("korrix"));
        p->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // The user reads Spanish: servers are asked for it whatever the desktop's locale.
        p->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
        // Every window.open must reach the control, which opens those the person asked for
        // as tabs and tells of the others; off, the engine would drop them unseen.
        p->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        // A PDF opens in the tab with the engine's own viewer, which is a plugin to it.
        p->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        p->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        EngineUserAgent() = p->httpUserAgent();
        // Files the pages offer for download are asked for once per profile, not per tab.
        InstallDownloadHandler(p);
        new CertificateExceptions(p);
        DebugStep("web profile made");
        return p;
    }();
    return profile;
}

QStringList SavePageFilters() {
    return {QStringLiteral("Página web completa (*.htm *.html)"), QStringLiteral("Página web, solo HTML (*.htm *.html)"),
            QStringLiteral("Archivo web, un solo archivo (*.mht *.mhtml)")};
}

QWebEngineDownloadRequest::SavePageFormat SavePageFormatForFilter(const QString& filter) {
    switch (SavePageFilters().indexOf(filter)) {
    case 1: return QWebEngineDownloadRequest::SingleHtmlSaveFormat;
    case 2: return QWebEngineDownloadRequest::MimeHtmlSaveFormat;
    default: return QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    }
}

namespace {

// text as a plain file name: no separators, no characters Windows file systems refuse
// (the file may go to a shared or removable disk), no leading dot that would hide it.
QString CleanFileName(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    // Line breaks and tabs of a title are blanks; other control characters are refused.
    for (const QChar c : text.simplified())
        name += (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) ? QChar('_') : c;
    while (name.startsWith('.') || name.startsWith(' ')) name.remove(0, 1);
    name = name.left(100);
    // Windows drops trailing dots and blanks itself, which would change the name.
    while (name.endsWith('.') || name.endsWith(' ')) name.chop(1);
    return name;
}

} // namespace

QString ProposedSaveName(const QString& title, const QUrl& url) {
    // The engine gives the address (or a local file's name) as the title of a page without one.
    const bool untitled = title.trimmed().isEmpty() || title == url.toString() || title == url.fileName() ||
                          title == url.toString(QUrl::RemoveScheme).mid(2) || title == url.toString(QUrl::RemoveScheme);
    QString name = untitled ? QString() : CleanFileName(title);
    if (name.isEmpty() && url.path().startsWith('/')) name = CleanFileName(QFileInfo(url.fileName()).completeBaseName());
    if (name.isEmpty()) name = CleanFileName(url.host());
    return name.isEmpty() ? QStringLiteral("pagina") : name;
}

QString PageDialogCaption(const QUrl& page) {
    const QString host = page.host(QUrl::EncodeUnicode);
    return host.isEmpty() ? QStringLiteral("Esta página dice") : host + QStringLiteral(" dice");
}

namespace {

// The Spanish reason of each refusal the engine names (QWebEngineCertificateError::Type).
struct ReasonText {
    int error;
    const char* text;
};
constexpr ReasonText kCertificateReasons[] = {
    {QWebEngineCertificateError::SslPinnedKeyNotInCertificateChain,
     "El certificado no es el que este sitio ha declarado como suyo."},
    {QWebEngineCertificateError::CertificateCommonNameInvalid,
     "El certificado es de otro sitio: no corresponde a este nombre."},
    {QWebEngineCertificateError::CertificateDateInvalid, "El certificado ha caducado o todavía no es válido."},
    {QWebEngineCertificateError::CertificateAuthorityInvalid,
     "El certificado no lo ha emitido una autoridad de confianza (puede haberlo firmado el propio sitio)."},
    {QWebEngineCertificateError::CertificateContainsErrors, "El certificado contiene errores."},
    {QWebEngineCertificateError::CertificateNoRevocationMechanism,
     "El certificado no dice cómo comprobar si ha sido revocado."},
    {QWebEngineCertificateError::CertificateUnableToCheckRevocation,
     "No se ha podido comprobar si el certificado ha sido revocado."},
    {QWebEngineCertificateError::CertificateRevoked, "El certificado ha sido revocado."},
    {QWebEngineCertificateError::CertificateInvalid, "El certificado no es válido."},
    {QWebEngineCertificateError::CertificateWeakSignatureAlgorithm,
     "El certificado está firmado con un algoritmo débil."},
    {QWebEngineCertificateError::CertificateNonUniqueName, "El certificado es de un nombre que no es único."},
    {QWebEngineCertificateError::CertificateWeakKey, "La clave del certificado es demasiado débil."},
    {QWebEngineCertificateError::CertificateNameConstraintViolation,
     "El certificado es de un nombre que su autoridad no puede certificar."},
    {QWebEngineCertificateError::CertificateValidityTooLong, "El certificado es válido durante demasiado tiempo."},
    {QWebEngineCertificateError::CertificateTransparencyRequired,
     "El certificado no se ha hecho público como se exige."},
    {QWebEngineCertificateError::CertificateSymantecLegacy,
     "El certificado es de una autoridad en la que ya no se confía."},
    {QWebEngineCertificateError::CertificateKnownInterceptionBlocked,
     "El certificado es de un programa conocido por espiar las conexiones."},
    {QWebEngineCertificateError::SslObsoleteVersion, "La conexión usa una versión de seguridad obsoleta."},
};

} // namespace

QString CertificateReason(int error, const QString& engineDescription) {
    for (const ReasonText& r : kCertificateReasons)
        if (r.error == error) return QString::fromUtf8(r.text);
    const QString described = engineDescription.trimmed();
    return described.isEmpty() ? QStringLiteral("Error de certificado %1.").arg(error) : described;
}

namespace {

// The engine's feature of each question, and back; the pointer lock is no question of ours.
QWebEnginePage::Feature FeatureOf(PagePermission what) {
    switch (what) {
    case PagePermission::Notifications: return QWebEnginePage::Notifications;
    case PagePermission::Location: return QWebEnginePage::Geolocation;
    case PagePermission::Camera: return QWebEnginePage::MediaVideoCapture;
    case PagePermission::Microphone: return QWebEnginePage::MediaAudioCapture;
    case PagePermission::CameraAndMicrophone: return QWebEnginePage::MediaAudioVideoCapture;
    case PagePermission::Screen: return QWebEnginePage::DesktopVideoCapture;
    case PagePermission::ScreenAndSound: return QWebEnginePage::DesktopAudioVideoCapture;
    }
    return QWebEnginePage::Notifications;
}

std::optional<PagePermission> PermissionOf(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::Notifications: return PagePermission::Notifications;
    case QWebEnginePage::Geolocation: return PagePermission::Location;
    case QWebEnginePage::MediaVideoCapture: return PagePermission::Camera;
    case QWebEnginePage::MediaAudioCapture: return PagePermission::Microphone;
    case QWebEnginePage::MediaAudioVideoCapture: return PagePermission::CameraAndMicrophone;
    case QWebEnginePage::DesktopVideoCapture: return PagePermission::Screen;
    case QWebEnginePage::DesktopAudioVideoCapture: return PagePermission::ScreenAndSound;
    default: return std::nullopt;
    }
}

CertificateExceptions& Exceptions() { return *KorrixWebProfile()->findChild<CertificateExceptions*>(); }

// The same server: scheme, host and port.
bool SameServer(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

QString SuffixForFormat(QWebEngineDownloadRequest::SavePageFormat format) {
    return format == QWebEngineDownloadRequest::MimeHtmlSaveFormat ? QStringLiteral("mht") : QStringLiteral("html");
}

void UpdateProfileUserAgent() {
    QWebEngineProfile* profile = KorrixWebProfile();
    const QString agent = UserAgentWithTokens(EngineUserAgent(), PostPlatformTokens());
    if (profile->httpUserAgent() != agent) profile->setHttpUserAgent(agent);
}

} // namespace

class WebEngineBrowserControl::Page : public QWebEnginePage {
public:
    Page(WebEngineBrowserControl* owner) : QWebEnginePage(KorrixWebProfile(), owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isMainFrame && owner_) owner_->mainFrameUrl_ = url;
        // Frames and server redirects are part of the page's own load, not a navigation
        // the window shows in the address box.
        if (isMainFrame && type != NavigationTypeRedirect && owner_)
            emit owner_->BeforeNavigate2(owner_, QString::fromLatin1(url.toEncoded()));
        return true;
    }

    // No window is made here: the engine asks this before it says whether the person asked
    // for the window. It then hands the request to newWindowRequested, which knows.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    // A script's boxes, in Spanish and named after the page's host (the engine's own say
    // "JavaScript Alert - " and the whole address); through the message-box seam.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override {
        ShowMessage(QWebEngineView::forPage(this), PageDialogCaption(securityOrigin), msg, MbButtons::Ok,
                    MbIcon::Information);
    }
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override {
        return ShowMessage(QWebEngineView::forPage(this), PageDialogCaption(securityOrigin), msg,
                           MbButtons::OkCancel, MbIcon::Question) == MbAnswer::Ok;
    }
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        bool ok = false;
        const QString text = QInputDialog::getText(QWebEngineView::forPage(this), PageDialogCaption(securityOrigin),
                                                   msg, QLineEdit::Normal, defaultValue, &ok);
        if (ok && result) *result = text;
        return ok;
    }

private:
    QPointer<WebEngineBrowserControl> owner_;
};

// Watches the method of the page's main-frame requests (redirects included): whether the
// document now loading is the answer to a POST.
class WebEngineBrowserControl::PostWatch : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            loadingPosted = info.requestMethod() == QByteArrayLiteral("POST");
    }
    // Atomic: the engine may call the interceptor from its network thread.
    std::atomic<bool> loadingPosted{false};
};

WebEngineBrowserControl::WebEngineBrowserControl(QWidget* parent) : BrowserControl(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The profile's agent as the registry's tokens stand now (the first control sets it up).
    UpdateProfileUserAgent();
    view_ = new QWebEngineView(this);
    page_ = new Page(this);
    view_->setPage(page_);
    postWatch_ = new PostWatch(page_);
    page_->setUrlRequestInterceptor(postWatch_);
    layout->addWidget(view_);
    setFocusProxy(view_);
    DebugStep("web view made");

    connect(page_, &QWebEnginePage::loadingChanged, this, &WebEngineBrowserControl::OnLoadingChanged);
    connect(page_, &QWebEnginePage::newWindowRequested, this, &WebEngineBrowserControl::OnNewWindowRequested);
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        // Qt may report 100 % after the load has finished; the gauge then stays at 0.
        if (loading_) emit ProgressChange(this, percent, 100);
    });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { emit StatusTextChange(this, url); });
    connect(page_, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { emit TitleChange(this, title); });
    connect(page_, &QWebEnginePage::urlChanged, this, [this] { EmitCommandStates(); });
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] { emit CloseRequest(this); });
    connect(page_, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                const std::optional<PagePermission> what = PermissionOf(feature);
                // The page waits for an answer: with nobody to ask (a control out of sight,
                // the pointer lock) it is a refusal, now.
                if (!what || !isSignalConnected(QMetaMethod::fromSignal(&BrowserControl::PermissionRequested))) {
                    page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                    return;
                }
                emit PermissionRequested(this, QString::fromLatin1(origin.toEncoded()), *what);
            });
    connect(page_, &QWebEnginePage::certificateError, this, &WebEngineBrowserControl::OnCertificateError);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                const bool wasLoading = loading_;
                loading_ = false;
                if (wasLoading) emit DownloadComplete(this);
                emit PageProcessGone(this);
            });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = MakePageMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(view_->mapToGlobal(at));
    });
    connect(view_, &QWebEngineView::printFinished, this, [this](bool ok) {
        if (!printer_) return;
        printer_.reset();
        emit PrintFinished(ok);
    });
    // A page's window.print() asks the user as the print button does; queued, so the
    // dialog's own event loop does not run inside the engine's signal.
    connect(view_, &QWebEngineView::printRequested, this, &WebEngineBrowserControl::PrintWithDialog,
            Qt::QueuedConnection);
    connect(KorrixWebProfile(), &QWebEngineProfile::downloadRequested, this,
            &WebEngineBrowserControl::OnDownloadRequested);
    WatchRest();
}

WebEngineBrowserControl::~WebEngineBrowserControl() {
    // Answers the engine gives while the page goes (a form question) reach no one.
    going_ = true;
    // The find dialog searches the page: it goes first.
    delete findDialog_;
    findDialog_ = nullptr;
    // A print still running is painted on its printer by the engine's own worker thread,
    // which nothing here can stop: the printer is left to it rather than freed under it.
    if (printer_) (void)printer_.release();
    // The page must go before the view that shows it (Qt warns and may crash otherwise).
    if (page_) {
        page_->disconnect(this);
        view_->setPage(nullptr);
        delete page_;
        page_ = nullptr;
    }
}

void WebEngineBrowserControl::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        loading_ = true;
        showsPdf_ = false;
        // Until the new page has come, nothing vouches for its connection.
        secure_ = false;
        emit DownloadBegin(this);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        loading_ = false;
        hasDocument_ = true;
        showsPdf_ = false;
        // The engine tells a document's type to its scripts only.
        if (!info.isErrorPage()) {
            QPointer<WebEngineBrowserControl> self(this);
            const QUrl shown = info.url();
            page_->runJavaScript(QStringLiteral("document.contentType"), [self, shown](const QVariant& type) {
                if (self && self->page_->url() == shown)
                    self->showsPdf_ = type.toString() == QLatin1String("application/pdf");
            });
        }
        // A certificate the engine refuses fails the load, so a page that arrived over
        // "https" came over a connection the engine accepted.
        secure_ = !info.isErrorPage() && info.url().scheme() == QLatin1String("https") &&
                  !Exceptions().allowed.contains(info.url().host().toLower());
        shownPosted_ = !info.isErrorPage() && postWatch_->loadingPosted;
        emit NavigateComplete2(this, QString::fromLatin1(info.url().toEncoded()));
        emit DownloadComplete(this);
        emit DocumentComplete(this);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        loading_ = false;
        hasDocument_ = true;
        secure_ = false;
        shownPosted_ = false;
        emit NavigateComplete2(this, QString::fromLatin1(kErrorPageAddress));
        emit DownloadComplete(this);
        // The engine's error page is the document now: the load has ended, as a
        // successful one does, and the tab's header must say so.
        emit DocumentComplete(this);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        loading_ = false;
        secure_ = false;
        emit DownloadComplete(this);
        break;
    }
    EmitCommandStates();
}

void WebEngineBrowserControl::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // As every browser does: a page gets a window only when the person asked for one (a
    // click, a key); windows a page opens by itself are blocked and told of.
    if (!request.isUserInitiated()) {
        emit PopupBlocked(this, QString::fromLatin1(request.requestedUrl().toEncoded()));
        return;
    }
    BrowserControl* target = nullptr;
    emit NewWindow2(this, &target);
    if (auto* control = qobject_cast<WebEngineBrowserControl*>(target)) request.openIn(control->page_);
}

void WebEngineBrowserControl::OnCertificateError(const QWebEngineCertificateError& refused) {
    QWebEngineCertificateError error = refused;
    const QUrl url = error.url();
    const QList<QSslCertificate> chain = error.certificateChain();
    const QByteArray digest = chain.isEmpty() ? QByteArray() : chain.first().digest(QCryptographicHash::Sha256);
    const QString host = url.host().toLower();
    // The person let this very certificate through for this host: another certificate of the
    // same host is asked about again.
    if (error.isOverridable() && Exceptions().allowed.contains(host, digest)) {
        error.acceptCertificate();
        return;
    }
    error.rejectCertificate();
    if (!SameServer(url, mainFrameUrl_)) return;
    refusedUrl_ = url;
    refusedDigest_ = digest;
    refusedOverridable_ = error.isOverridable();
    emit CertificateRefused(this, QString::fromLatin1(url.toEncoded()),
                            CertificateReason(int(error.type()), error.description()), refusedOverridable_);
}

void WebEngineBrowserControl::ContinueDespiteCertificate() {
    if (refusedUrl_.isEmpty() || !refusedOverridable_) return;
    const QString host = refusedUrl_.host().toLower();
    if (!Exceptions().allowed.contains(host, refusedDigest_)) Exceptions().allowed.insert(host, refusedDigest_);
    const QUrl url = refusedUrl_;
    refusedUrl_.clear();
    page_->load(url);
}

void WebEngineBrowserControl::AnswerPermission(const QString& origin, PagePermission what, bool allowed) {
    page_->setFeaturePermission(QUrl::fromEncoded(origin.toLatin1()), FeatureOf(what),
                                allowed ? QWebEnginePage::PermissionGrantedByUser
                                        : QWebEnginePage::PermissionDeniedByUser);
}

void WebEngineBrowserControl::ForgetPermission(const QString& origin, PagePermission what) {
    // The engine keeps answers on these two only; "unknown" makes it forget one.
    if (what == PagePermission::Notifications || what == PagePermission::Location)
        page_->setFeaturePermission(QUrl::fromEncoded(origin.toLatin1()), FeatureOf(what),
                                    QWebEnginePage::PermissionUnknown);
}

void WebEngineBrowserControl::EmitCommandStates() {
    QWebEngineHistory* history = page_->history();
    emit CommandStateChange(this, kCommandForward, history->canGoForward());
    emit CommandStateChange(this, kCommandBack, history->canGoBack());
}

void WebEngineBrowserControl::Navigate(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return;
    // Relative file names are taken from the current folder when such a file exists.
    const QUrl url = QUrl::fromUserInput(text, QDir::currentPath());
    if (!url.isValid()) return;
    page_->load(url);
}

void WebEngineBrowserControl::GoBack() { page_->triggerAction(QWebEnginePage::Back); }
void WebEngineBrowserControl::GoForward() { page_->triggerAction(QWebEnginePage::Forward); }
void WebEngineBrowserControl::GoHome() { Navigate(BrowserSettings::HomePage()); }
void WebEngineBrowserControl::Refresh() {
    // The engine would send the form again without a word (a second order, a second message).
    if (shownPosted_ && ShowMessage(window(), QString::fromUtf8(kRepostCaption), QString::fromUtf8(kRepostText),
                                    MbButtons::YesNo, MbIcon::Question) != MbAnswer::Yes)
        return;
    page_->triggerAction(QWebEnginePage::Reload);
}
void WebEngineBrowserControl::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

QString WebEngineBrowserControl::LocationURL() const {
    const QUrl url = page_->url();
    return url.isEmpty() ? QString() : QString::fromLatin1(url.toEncoded());
}

void WebEngineBrowserControl::PrintWithDialog() {
    // A page's script may ask to print again while the dialog is open: one dialog is enough.
    if (!hasDocument_ || printer_ || inDialog_) return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The engine paints each page as a picture at the printer's resolution: 300 dpi prints
    // sharp text without pictures of hundreds of megabytes per page.
    printer->setResolution(300);
    printer->setDocName(page_->title());
    QPointer<WebEngineBrowserControl> self(this);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), this);
    dialog->setObjectName(QStringLiteral("DImprimir"));
    inDialog_ = true;
    const int answer = dialog->exec();
    // The tab may have been closed while the dialog was open: the dialog went with it.
    if (!self) return;
    inDialog_ = false;
    if (!dialog) return;
    delete dialog;
    if (answer == QDialog::Accepted) Print(std::move(printer));
}

bool WebEngineBrowserControl::Print(std::unique_ptr<QPrinter> printer) {
    if (!printer || !hasDocument_ || printer_) return false;
    printer_ = std::move(printer);
    view_->print(printer_.get());
    return true;
}

void WebEngineBrowserControl::SaveAsWithDialog() {
    if (!hasDocument_ || inDialog_) return;
    QPointer<WebEngineBrowserControl> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Guardar como"));
    dialog->setObjectName(QStringLiteral("DGuardar"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(SavePageFilters());
    dialog->selectNameFilter(SavePageFilters().first());
    dialog->setDefaultSuffix(SuffixForFormat(SavePageFormatForFilter(SavePageFilters().first())));
    dialog->setDirectory(SaveDialogFolder());
    dialog->selectFile(ProposedSaveName(page_->title(), page_->url()) + QStringLiteral(".html"));
    QFileDialog* d = dialog;
    connect(d, &QFileDialog::filterSelected, d, [d](const QString& filter) {
        // The proposed name follows the chosen type, so a web archive is not named ".html".
        const QString suffix = SuffixForFormat(SavePageFormatForFilter(filter));
        d->setDefaultSuffix(suffix);
        const QFileInfo current(d->selectedFiles().value(0));
        static const QStringList ours = {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("mht"),
                                         QStringLiteral("mhtml")};
        const QString old = current.suffix().toLower();
        const bool fits = suffix == QLatin1String("mht") ? old.startsWith(QLatin1String("mht"))
                                                         : old.startsWith(QLatin1String("htm"));
        if (current.fileName().isEmpty() || !ours.contains(old) || fits) return;
        d->selectFile(current.completeBaseName() + '.' + suffix);
    });
    inDialog_ = true;
    const int answer = dialog->exec();
    // The tab may have been closed while the dialog was open: the dialog went with it.
    if (!self) return;
    inDialog_ = false;
    if (!dialog) return;
    const QString file = dialog->selectedFiles().value(0);
    const QString filter = dialog->selectedNameFilter();
    delete dialog;
    if (answer != QDialog::Accepted || file.isEmpty()) return;
    SetSaveDialogFolder(QFileInfo(file).absolutePath());
    SaveAs(file, SavePageFormatForFilter(filter));
}

bool WebEngineBrowserControl::SaveAs(const QString& path, QWebEngineDownloadRequest::SavePageFormat format) {
    if (!hasDocument_ || path.isEmpty()) return false;
    if (format != QWebEngineDownloadRequest::SingleHtmlSaveFormat &&
        format != QWebEngineDownloadRequest::CompleteHtmlSaveFormat &&
        format != QWebEngineDownloadRequest::MimeHtmlSaveFormat)
        return false;
    page_->save(QFileInfo(path).absoluteFilePath(), format);
    return true;
}

void WebEngineBrowserControl::OnDownloadRequested(QWebEngineDownloadRequest* request) {
    // Every control hears the shared profile: each takes its own page's saves. Other
    // downloads are the profile's download handler's (WebEngineDownloads).
    if (!request || request->page() != page_ || !request->isSavePageDownload()) return;
    // A save asked by QWebEnginePage::save comes accepted already; accepting it again
    // keeps it going should that ever change.
    if (request->state() == QWebEngineDownloadRequest::DownloadRequested) request->accept();
    const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    QPointer<QWebEngineDownloadRequest> item(request);
    auto finished = [this, item, path] {
        if (!item || !item->isFinished()) return;
        emit SaveFinished(path, item->state() == QWebEngineDownloadRequest::DownloadCompleted);
        item->disconnect(this);
    };
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, finished);
    finished();
}

void WebEngineBrowserControl::DownloadDocument() {
    if (!hasDocument_ || page_->url().isEmpty()) return;
    page_->download(page_->url());
}

QMenu* WebEngineBrowserControl::MakePageMenu() {
    // The engine's own lines describe the point last right-clicked; without one (the menu
    // asked for by the program) only ours are there.
    QMenu* menu = view_->lastContextMenuRequest() ? view_->createStandardContextMenu() : new QMenu(view_);
    menu->setObjectName(QStringLiteral("MenuPagina"));
    if (!menu->isEmpty()) menu->addSeparator();
    if (showsPdf_) {
        QAction* download = menu->addAction(QStringLiteral("Descargar"));
        download->setObjectName(QStringLiteral("MDescargar"));
        connect(download, &QAction::triggered, this, &WebEngineBrowserControl::DownloadDocument);
    }
    QAction* list = menu->addAction(QStringLiteral("Descargas"));
    list->setObjectName(QStringLiteral("MDescargas"));
    // Shown beside the line; the window's own key does the work.
    list->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    list->setShortcutContext(Qt::WidgetShortcut);
    connect(list, &QAction::triggered, this, [this] { emit DownloadsRequested(this); });
    return menu;
}

void WebEngineBrowserControl::hideEvent(QHideEvent* event) {
    // A spontaneous hide is the whole window being minimised: the dialog goes along with it
    // and the search stays. Otherwise the page leaves the screen and its search with it.
    if (!event->spontaneous() && findDialog_ && findDialog_->isVisible()) findDialog_->reject();
    BrowserControl::hideEvent(event);
}

void WebEngineBrowserControl::ShowFindDialog() {
    if (!hasDocument_) return;
    if (!findDialog_) findDialog_ = new WebEngineFindDialog(page_, this);
    findDialog_->Open();
}

void WebEngineBrowserControl::SetTextSize(int size) {
    textSize_ = std::clamp(size, kTextSizeSmallest, kTextSizeLargest);
    page_->setZoomFactor(ZoomFactorForTextSize(textSize_));
}

QImage WebEngineBrowserControl::Capture() { return view_->grab().toImage(); }

// The profile is shared by every tab: clearing it once clears it for all of them.
void WebEngineBrowserControl::ClearCache() { KorrixWebProfile()->clearHttpCache(); }

void WebEngineBrowserControl::ClearCookies() { KorrixWebProfile()->cookieStore()->deleteAllCookies(); }

void WebEngineBrowserControl::RefreshUserAgent() { UpdateProfileUserAgent(); }

void WebEngineBrowserControl::ClearHistory() {
    page_->history()->clear();
    KorrixWebProfile()->clearAllVisitedLinks();
    // Clearing the list raises no signal of the page: the window's back and forward
    // buttons learn it here.
    EmitCommandStates();
}

} // namespace platform

namespace platform {
namespace {

// The saved history: this mark, the engine's version and the engine's own stream of the
// list. Bytes of another mark or version are never handed to the engine.
constexpr char kHistoryMark[] = "KRXH";

QByteArray EngineVersionTag() { return QByteArrayLiteral(QT_VERSION_STR); }

} // namespace

QByteArray WebEngineBrowserControl::SaveHistory() const {
    QWebEngineHistory* history = page_->history();
    if (history->count() == 0) return {};
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(kHistoryMark, 4);
    out << EngineVersionTag();
    out << *history;
    return out.status() == QDataStream::Ok ? bytes : QByteArray();
}

bool WebEngineBrowserControl::RestoreHistory(const QByteArray& bytes) {
    if (bytes.size() < 4 || !bytes.startsWith(kHistoryMark)) return false;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    in.skipRawData(4);
    QByteArray version;
    in >> version;
    if (in.status() != QDataStream::Ok || version != EngineVersionTag()) return false;
    // The engine reads its own part and loads the page that was shown.
    in >> *page_->history();
    return in.status() == QDataStream::Ok && page_->history()->count() > 0;
}

} // namespace platform
