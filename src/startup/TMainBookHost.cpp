#include "startup/TMainBookHost.h"

#include "browser/TVPrincipal.h"
#include "browser/addresses.h"
#include "platform/errors.h"
#include "bookmarks/TBook.h"
#include "bookmarks/TVSMS.h"

TMainBookHost::TMainBookHost(settings::Installation install) : install_(std::move(install)) {}

QString TMainBookHost::PrefsPath() const { return install_.PrefsPath; }
QString TMainBookHost::BookmarksDir() const { return install_.BookmarksDir; }

QString TMainBookHost::CurrentLocation() const {
    return window_ && window_->CurrentBrowser ? window_->CurrentBrowser->LocationURL() : QString();
}

QString TMainBookHost::CurrentCaption() const {
    if (!window_) return {};
    const TTabSheet* sheet = window_->Control->Page(window_->Control->ActivePageIndex());
    return sheet ? sheet->Caption() : QString();
}

QString TMainBookHost::PageAddress(const QString& location) const { return FileUrlToPath(location); }

void TMainBookHost::LockScreen(bool on) { ::LockScreen(on); }

QColor TMainBookHost::StatusTextColor() const { return window_ ? window_->StatusTextColor : QColor(Qt::black); }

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

void TMainBookHost::ShowBookmarks(const QByteArray& thumbnail) {
    if (book_) book_->ShowModal(thumbnail);
}

void TMainBookHost::ShowQuickList(bool searchEngines, QWidget* button) {
    if (quickLists_)
        quickLists_->ShowList(searchEngines ? bookmarks::QuickListKind::SearchEngines : bookmarks::QuickListKind::Sms,
                              button);
}

void TMainBookHost::CloseBookmarksFolder() {
    if (book_) book_->CloseFolder();
}

void TMainBookHost::RefreshBookmarksFoldersIfVisible() {
    // A shown window must find its current folder open again after the refresh, or its
    // commands would work on no folder: FoldersReplaced lists and reopens.
    if (book_ && book_->isVisible()) book_->FoldersReplaced();
}
