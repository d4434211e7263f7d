#pragma once
// The browser-control seam: what the main window asks of the embedded web browser of one
// tab, and the events the browser raises back. The window's handlers must work whatever
// the order of the events; WebEngineBrowserControl is the real one, tests use
// FakeBrowserControl (tests/helpers).
//
// Every event carries its sender first. Addresses are QStrings in their encoded (ASCII)
// form as far as the engine gives them.
#include "platform/PagePermission.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {

// The two commands CommandStateChange reports.
inline constexpr int kCommandForward = 1;
inline constexpr int kCommandBack = 2;

// The text sizes SetTextSize takes: 0 (smallest) .. 4 (largest), 2 the normal size.
inline constexpr int kTextSizeSmallest = 0;
inline constexpr int kTextSizeLargest = 4;
inline constexpr int kTextSizeNormal = 2;

// The zoom factor of a text size (0..4); sizes outside are taken as the nearest end.
double ZoomFactorForTextSize(int size);

// The address a load that failed completes with: the engine's own error page, which
// (like any "about:" address) is never recorded as a typed address.
inline constexpr char kErrorPageAddress[] = "about:neterror";

class BrowserControl : public QWidget {
    Q_OBJECT
public:
    explicit BrowserControl(QWidget* parent = nullptr);
    ~BrowserControl() override;

    // Starts loading address: a web address, an address without a scheme
    // ("www.ejemplo.es"), or a local file path. An empty address loads nothing.
    virtual void Navigate(const QString& address) = 0;
    // History steps; nothing when there is nowhere to go.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // Loads the engine layer's home page (BrowserSettings::HomePage).
    virtual void GoHome() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;

    // True while a page is loading.
    virtual bool Busy() const = 0;
    // The address of the page shown (or being loaded); "" before the first navigation.
    virtual QString LocationURL() const = 0;
    // True once a page has been loaded into the control.
    virtual bool HasDocument() const = 0;
    // True when the page shown came over an encrypted connection the engine accepted on its
    // own: an "https" page that loaded. False while a page loads, for the engine's error pages
    // (a refused certificate among them), for a page of a host whose certificate the person
    // let through (ContinueDespiteCertificate) and for every other scheme, whatever the
    // address holds.
    virtual bool Secure() const = 0;
    // True when the page shown came as the answer to a form's POST (false while a page
    // loads, for the error pages, and for controls that cannot tell).
    virtual bool PostAnswer() const { return false; }

    // Print and save as, each asking the user with a dialog; nothing without a document.
    virtual void PrintWithDialog() = 0;
    virtual void SaveAsWithDialog() = 0;
    // The text size range (smallest, largest), the current size and a new one.
    virtual void TextSizeRange(int& smallest, int& largest) const;
    virtual int TextSize() const = 0;
    virtual void SetTextSize(int size) = 0;
    // Opens the find-in-page dialog; nothing without a document.
    virtual void ShowFindDialog() = 0;
    // The pixels of the control's window as they are shown now.
    virtual QImage Capture() = 0;

    // The control's back and forward list with the page shown, as bytes RestoreHistory takes
    // back ("" when there is nothing to keep, or the control cannot keep it).
    virtual QByteArray SaveHistory() const { return {}; }
    // Puts back a list SaveHistory gave and loads its current page. False, and nothing
    // changed, for bytes it cannot read (damaged, of another engine version, "").
    virtual bool RestoreHistory(const QByteArray& history) {
        (void)history;
        return false;
    }

    // The engine layer's stored browsing data, which every control of the program shares:
    // the cache of fetched files, and every cookie (stored and of this session).
    virtual void ClearCache() = 0;
    virtual void ClearCookies() = 0;
    // Forgets the pages visited: this control's back and forward list (the page shown
    // stays, CommandStateChange reports the change) and the links every page marks as
    // visited.
    virtual void ClearHistory() = 0;

    // Every request from now on, of every control, carries the user agent with the
    // post-platform tokens the registry holds now (the agent is the engine layer's, shared
    // by all controls: one call serves them all).
    virtual void RefreshUserAgent() = 0;

    // --- what pages ask of the person -------------------------------------------------
    // Answers a PermissionRequested of origin (the address the request gave) for what: the
    // pages of origin waiting for it go on with that answer. An answer nobody waits for
    // changes nothing but the engine's own memory (below). Default: nothing.
    virtual void AnswerPermission(const QString& origin, PagePermission what, bool allowed);
    // The engine keeps answers on notifications and location itself, for every control, for
    // the rest of the run: this forgets its answer for origin, so that origin's next request
    // is asked again. Nothing for the other kinds, which it never keeps. Default: nothing.
    virtual void ForgetPermission(const QString& origin, PagePermission what);
    // Loads again the page whose certificate this control refused last (CertificateRefused),
    // letting that certificate through for its host, in every control, for the rest of the
    // run; pages of that host show no padlock (Secure). Nothing when no certificate was
    // refused or the refusal cannot be overridden. Only the person may call this (a page has
    // no way to): the window calls it from its own button. Default: nothing.
    virtual void ContinueDespiteCertificate();
    // --- resting out of sight ------------------------------------------------------
    // What a tab the person has not looked at for a while is asked before it is discarded
    // (the defaults: a control that cannot be discarded).
    // True while the page plays sound (and for the few seconds the engine counts after).
    virtual bool PlayingSound() const { return false; }
    // True while a file this control's page offered is being downloaded.
    virtual bool Downloading() const { return false; }
    // Calls answer once, on this thread, perhaps later, with whether the page holds a form
    // the person has changed (a field edited and not sent); never once the control is gone.
    virtual void AskFormEdited(std::function<void(bool edited)> answer) { answer(false); }
    // Frees the page (its document and its share of the engine's processes) keeping its
    // address, title and history; DiscardedChange tells. False, and nothing changes, for a
    // control that is shown, is already discarded or has no page.
    virtual bool Discard() { return false; }
    // True from a Discard until the page comes back: shown again (or navigated), the
    // control loads its page anew by itself and DiscardedChange tells.
    virtual bool Discarded() const { return false; }

    // Accepted and kept; they change nothing on this platform.
    bool TheaterMode() const { return theaterMode_; }
    void SetTheaterMode(bool on) { theaterMode_ = on; }
    bool RegisterAsBrowser() const { return registerAsBrowser_; }
    void SetRegisterAsBrowser(bool on) { registerAsBrowser_ = on; }

signals:
    // A navigation to address is about to start (it is never cancelled).
    void BeforeNavigate2(platform::BrowserControl* sender, const QString& address);
    // A navigation has completed (for a failed load: with kErrorPageAddress).
    void NavigateComplete2(platform::BrowserControl* sender, const QString& address);
    // The document of a navigation has been loaded in full; after a failed load, the
    // engine's error page has.
    void DocumentComplete(platform::BrowserControl* sender);
    // Loading begins / has ended (whatever the outcome).
    void DownloadBegin(platform::BrowserControl* sender);
    void DownloadComplete(platform::BrowserControl* sender);
    // Loading progress: progress of progressMax; progress <= 0 means nothing to show.
    void ProgressChange(platform::BrowserControl* sender, int progress, int progressMax);
    // The status text (the address of a hovered link, "" when it is left).
    void StatusTextChange(platform::BrowserControl* sender, const QString& text);
    // The page title.
    void TitleChange(platform::BrowserControl* sender, const QString& text);
    // kCommandForward / kCommandBack became possible or not; raised after every change
    // of the history.
    void CommandStateChange(platform::BrowserControl* sender, int command, bool enable);
    // A page asks for a new window the person asked for (a click or a key went before). The
    // handler (connected directly) stores in *newWindow the control that takes the new page;
    // left nullptr, the window is not opened.
    void NewWindow2(platform::BrowserControl* sender, platform::BrowserControl** newWindow);
    // A page tried to open a window by itself (while loading, from a timer): it was not
    // opened. address is the page it would have shown ("" when none was named).
    void PopupBlocked(platform::BrowserControl* sender, const QString& address);
    // A page's script closed its window.
    void CloseRequest(platform::BrowserControl* sender);
    // A page of origin ("scheme://host:port" as the engine gives it) asks for what. It waits
    // until AnswerPermission; a control nobody listens to refuses by itself. Asked again for
    // notifications and location only when the engine holds no answer for origin.
    void PermissionRequested(platform::BrowserControl* sender, const QString& origin,
                             platform::PagePermission what);
    // The engine refused the certificate of the page being loaded from address: nothing of it
    // was loaded, the load ends as a failed one (its NavigateComplete2, DownloadComplete and
    // DocumentComplete follow or have come). reason says why in Spanish; overridable is false
    // where the engine allows no way through (ContinueDespiteCertificate does nothing). A
    // frame's or a file's refused certificate is not told: the page stays as it is.
    void CertificateRefused(platform::BrowserControl* sender, const QString& address, const QString& reason,
                            bool overridable);
    // The process that rendered the page ended abnormally; the page is gone until the
    // next Refresh or navigation.
    void PageProcessGone(platform::BrowserControl* sender);
    // The person asked for the list of downloads from the page's menu ("Descargas").
    void DownloadsRequested(platform::BrowserControl* sender);
    // The page was discarded (true) or has come back (false).
    void DiscardedChange(platform::BrowserControl* sender, bool discarded);

private:
    bool theaterMode_ = false;
    bool registerAsBrowser_ = false;
};

// The engine layer's own settings, kept across runs in a small INI file of the user's
// configuration folder.
class BrowserSettings {
public:
    // The page GoHome opens: the stored one, else the default the program set ("about:blank"
    // when none).
    static QString HomePage();
    // Stores address as the home page for this and later runs. Throws IniError when the
    // settings file cannot be written.
    static void SetHomePage(const QString& address);
    // What HomePage gives while nothing is stored.
    static void SetDefaultHomePage(const QString& address);

    // $XDG_CONFIG_HOME/korrix/motor.ini (else ~/.config/korrix/motor.ini), or the file a
    // test put in place (empty restores the real one).
    static QString File();
    static void SetFileForTests(const QString& file);
};

} // namespace platform
