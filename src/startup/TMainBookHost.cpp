#include "startup/TMainBookHost.h"

#include "browser/TVPrincipal.h"
#include "platform/errors.h"
#include "startup/AppWindows.h"

bookmarks::TBook* Book = nullptr;
bookmarks::TVSMS* VSMS = nullptr;
bookmarks::TVCMod* VCMod = nullptr;
bookmarks::TVCModLink* VCModLink = nullptr;
bookmarks::TBookHost* BookHost = nullptr;

QString TMainBookHost::PrefsPath() const { return window_ ? window_->PrefsPath : QString(); }
QString TMainBookHost::BookmarksDir() const { return window_ ? window_->Install.BookmarksDir : QString(); }

QString TMainBookHost::CurrentLocation() const {
    return window_ && window_->CurrentBrowser ? window_->CurrentBrowser->LocationURL() : QString();
}

QString TMainBookHost::CurrentCaption() const {
    if (!window_) return {};
    const TTabSheet* sheet = window_->Control->Page(window_->Control->ActivePageIndex());
    return sheet ? sheet->Caption() : QString();
}

// Without the window there is no tab: the same error the window gives for a missing one.
void TMainBookHost::NavigateCurrent(const QString& address) {
    if (!window_) throw platform::KorrixError("No main window");
    window_->NavigateCurrent(address);
}
void TMainBookHost::NavigateNewest(const QString& address) {
    if (!window_) throw platform::KorrixError("No main window");
    window_->NavigateNewest(address);
}
void TMainBookHost::NewTab() {
    if (window_) window_->NewTab();
}

void TMainBookHost::StartBookmarkUpdate() {
    if (window_) window_->ComprobarNuevosBookmarks();
}
