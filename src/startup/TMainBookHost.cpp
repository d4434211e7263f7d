/*
 * Passes calls between the main window, the bookmark windows and the bookmark session, so that
 * none of them needs to know the others directly. The host holds plain pointers set from outside
 * and tests them before use, since it exists before the windows do. Without a target, queries give
 * an empty or default result and most actions do nothing, but the two navigation calls throw.
 */
#include "startup/TMainBookHost.h"

#include "browser/TPageThumbnailer.h"
#include "browser/TVPrincipal.h"
#include "browser/addresses.h"
#include "platform/errors.h"
#include "platform/updatelock.h"
#include "bookmarks/TBook.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/session/TPagePictureTaker.h"
#include "bookmarks/TVSMS.h"

namespace {

// The bookmarks window's page-picture taker: the browser room's thumbnailer.
class ThumbnailerTaker : public bookmarks::TPagePictureTaker {
public:
    ThumbnailerTaker(BrowserFactory factory, QObject* parent)
        : TPagePictureTaker(parent), thumbnailer_(std::move(factory)) {
        // Results are passed on signal to signal, so whoever listens to the base class needs no
        // knowledge of the thumbnailer.
        connect(&thumbnailer_, &TPageThumbnailer::Taken, this, &TPagePictureTaker::Taken);
        connect(&thumbnailer_, &TPageThumbnailer::Failed, this, &TPagePictureTaker::Failed);
    }
    void Take(const QString& address, int timeoutMs) override { thumbnailer_.Take(address, timeoutMs); }
    void Cancel() override { thumbnailer_.Cancel(); }

private:
    TPageThumbnailer thumbnailer_;
};

} // namespace



QString TMainBookHost::CurrentLocation() const { return window_ ? window_->CurrentLocation() : QString(); }

QString TMainBookHost::CurrentCaption() const { return window_ ? window_->CurrentCaption() : QString(); }

QString TMainBookHost::PageAddress(const QString& location) const { return FileUrlToPath(location); }

// The platform:: qualifier is needed: an unqualified call would find this method again and recurse
// without end.
void TMainBookHost::LockScreen(bool on) { platform::LockScreen(on); }

QColor TMainBookHost::StatusTextColor() const { return window_ ? window_->StatusTextColor() : QColor(Qt::black); }

// Without the window there is no tab: the same error the window gives for a missing one.
void TMainBookHost::NavigateCurrent(const QString& address) {
    if (!window_) throw platform::KorrixError("No main window");
    window_->NavigateCurrent(address);
}
void TMainBookHost::NavigateNewest(const QString& address) {
    // An address that cannot be opened is reported to the caller, whereas NewTab without a window
    // is silently skipped.
    if (!window_) throw platform::KorrixError("No main window");
    window_->NavigateNewest(address);
}
void TMainBookHost::NewTab() {
    if (window_) window_->NewTab();
}

void TMainBookHost::StartBookmarkUpdate() {
    if (window_) window_->ComprobarNuevosBookmarks(true);
}

// The first call creates the taker and later ones return the same object. taker_ is a QPointer, so
// it turns null when the window deletes its child and never dangles.
bookmarks::TPagePictureTaker* TMainBookHost::PagePictureTaker() {
    // The thumbnailer's hidden view goes with the main window, before the engine does.
    if (!taker_ && window_) taker_ = new ThumbnailerTaker(window_->Factory(), window_);
    return taker_;
}

void TMainBookHost::ShowBookmarks(const QByteArray& thumbnail) {
    if (book_) book_->ShowModal(thumbnail);
}

void TMainBookHost::ShowQuickList(bool searchEngines, QWidget* button) {
    // The flag picks the list: true shows the search engines, false the Sms list. The button is
    // handed through unchanged.
    if (quickLists_)
        quickLists_->ShowList(searchEngines ? bookmarks::QuickListKind::SearchEngines : bookmarks::QuickListKind::Sms,
                              button);
}

void TMainBookHost::CloseBookmarksFolder() {
    if (session_) session_->CloseFolder();
}

void TMainBookHost::RefreshBookmarksFoldersIfVisible() {
    // The shown views list the folders again and reopen the one they show.
    if (session_) session_->NotifyFoldersReplaced();
}
