#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineCatalog.h"

#include "platform/WebEngineDownloads.h"
#include "platform/WebEngineFindDialog.h"
#include "platform/debug.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QInputDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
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

namespace platform {

namespace {

// The engine's own user agent, before any token was added.
QString& EngineUserAgent() {
    static QString agent;
    return agent;
}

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
        EngineUserAgent() = p->httpUserAgent();
        // Files the pages offer for download are asked for once per profile, not per tab.
        InstallDownloadHandler(p);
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
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                const bool wasLoading = loading_;
                loading_ = false;
                if (wasLoading) emit DownloadComplete(this);
                emit PageProcessGone(this);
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
        // Until the new page has come, nothing vouches for its connection.
        secure_ = false;
        emit DownloadBegin(this);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        loading_ = false;
        hasDocument_ = true;
        // A certificate the engine refuses fails the load, so a page that arrived over
        // "https" came over a connection the engine accepted.
        secure_ = !info.isErrorPage() && info.url().scheme() == QLatin1String("https");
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
