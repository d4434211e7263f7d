#include "platform/WebEngineBrowserControl.h"

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <QDir>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>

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
        // A page's window.open must reach createWindow, so the new window becomes a tab.
        p->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        EngineUserAgent() = p->httpUserAgent();
        return p;
    }();
    return profile;
}

QStringList PostPlatformTokens() {
    QStringList tokens;
    try {
        for (const RegValue& v : Registry().Values(RegRoot::LocalMachine, kPostPlatformKey))
            tokens << FromAnsi(v.name);
    } catch (const KorrixError&) {
        // An unreadable registry adds no tokens; the engine's agent is used as it is.
    }
    return tokens;
}

QString UserAgentWithTokens(const QString& base, const QStringList& tokens) {
    QString added;
    for (const QString& token : tokens) {
        QString clean;
        // Control characters would end the request header; parentheses would break the part.
        for (const QChar c : token)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != '(' && c != ')') clean += c;
        clean = clean.trimmed();
        if (!clean.isEmpty()) added += QStringLiteral("; ") + clean;
    }
    if (added.isEmpty()) return base;
    const int close = base.indexOf(')');
    const int open = base.indexOf('(');
    if (open >= 0 && close > open) return base.left(close) + added + base.mid(close);
    const int space = base.indexOf(' ');
    const QString part = QStringLiteral(" (") + added.mid(2) + QStringLiteral(")");
    return space < 0 ? base + part : base.left(space) + part + base.mid(space);
}

namespace {

void RefreshUserAgent() {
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

    QWebEnginePage* createWindow(WebWindowType) override {
        if (!owner_) return nullptr;
        BrowserControl* target = nullptr;
        emit owner_->NewWindow2(owner_, &target);
        auto* control = qobject_cast<WebEngineBrowserControl*>(target);
        return control ? control->page_ : nullptr;
    }

private:
    QPointer<WebEngineBrowserControl> owner_;
};

WebEngineBrowserControl::WebEngineBrowserControl(QWidget* parent) : BrowserControl(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A skin chosen since the last tab opened announces itself in the next tab's requests.
    RefreshUserAgent();
    view_ = new QWebEngineView(this);
    page_ = new Page(this);
    view_->setPage(page_);
    layout->addWidget(view_);
    setFocusProxy(view_);

    connect(page_, &QWebEnginePage::loadingChanged, this, &WebEngineBrowserControl::OnLoadingChanged);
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
}

WebEngineBrowserControl::~WebEngineBrowserControl() {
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
        emit DownloadBegin(this);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        loading_ = false;
        hasDocument_ = true;
        emit NavigateComplete2(this, QString::fromLatin1(info.url().toEncoded()));
        emit DownloadComplete(this);
        emit DocumentComplete(this);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        loading_ = false;
        hasDocument_ = true;
        emit NavigateComplete2(this, QString::fromLatin1(kErrorPageAddress));
        emit DownloadComplete(this);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        loading_ = false;
        emit DownloadComplete(this);
        break;
    }
    EmitCommandStates();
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
void WebEngineBrowserControl::Refresh() { page_->triggerAction(QWebEnginePage::Reload); }
void WebEngineBrowserControl::Stop() { page_->triggerAction(QWebEnginePage::Stop); }

QString WebEngineBrowserControl::LocationURL() const {
    const QUrl url = page_->url();
    return url.isEmpty() ? QString() : QString::fromLatin1(url.toEncoded());
}

// The print, save and find dialogs arrive with the toolbar commands; until then these
// calls do nothing rather than pretend.
void WebEngineBrowserControl::PrintWithDialog() {}
void WebEngineBrowserControl::SaveAsWithDialog() {}
void WebEngineBrowserControl::ShowFindDialog() {}

void WebEngineBrowserControl::SetTextSize(int size) {
    textSize_ = std::clamp(size, kTextSizeSmallest, kTextSizeLargest);
    page_->setZoomFactor(ZoomFactorForTextSize(textSize_));
}

QImage WebEngineBrowserControl::Capture() { return view_->grab().toImage(); }

// The profile is shared by every tab: clearing it once clears it for all of them.
void WebEngineBrowserControl::ClearCache() { KorrixWebProfile()->clearHttpCache(); }

void WebEngineBrowserControl::ClearCookies() { KorrixWebProfile()->cookieStore()->deleteAllCookies(); }

void WebEngineBrowserControl::ClearHistory() {
    page_->history()->clear();
    KorrixWebProfile()->clearAllVisitedLinks();
    // Clearing the list raises no signal of the page: the window's back and forward
    // buttons learn it here.
    EmitCommandStates();
}

} // namespace platform
