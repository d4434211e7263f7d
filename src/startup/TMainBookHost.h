#pragma once
// The windows of the run seen through each other's host interfaces: the main window as
// the bookmark windows see it, and the bookmarks window and quick lists as the main
// window sees them.
#include "bookmarks/TBookHost.h"
#include "browser/TBrowserHost.h"

#include <QPointer>

class TVPrincipal;
namespace bookmarks {
class TBook;
class TBookSession;
class TVSMS;
} // namespace bookmarks

class TMainBookHost : public bookmarks::TBookHost, public TBrowserHost {
public:
    // The host of the run. The main window is not owned and must outlive the host; it is
    // set once created (SetWindow), as the host exists before it.
    TMainBookHost() = default;
    void SetWindow(TVPrincipal* window) { window_ = window; }
    // The bookmarks window and the quick lists (not owned; nullptr when gone).
    void SetWindows(bookmarks::TBook* book, bookmarks::TVSMS* quickLists) {
        book_ = book;
        quickLists_ = quickLists;
    }

    // The bookmark session of the run (not owned; nullptr when gone): the update check's
    // hand-overs go to it, and its views react.
    void SetSession(bookmarks::TBookSession* session) { session_ = session; }

    QString CurrentLocation() const override;
    QString CurrentCaption() const override;
    // FileUrlToPath of location: the form bookmarks keep local files in.
    QString PageAddress(const QString& location) const override;
    // The program's screen-wide drawing lock (platform::LockScreen).
    void LockScreen(bool on) override;
    // The status-text colour of the main window's skin; black without a window.
    QColor StatusTextColor() const override;
    void NavigateCurrent(const QString& address) override;
    void NavigateNewest(const QString& address) override;
    void NewTab() override;
    // The bookmarks window's update button: the main window's ComprobarNuevosBookmarks.
    void StartBookmarkUpdate() override;
    // A page thumbnailer with the main window's browser controls, made on first use and
    // owned by the main window; nullptr without the window.
    bookmarks::TPagePictureTaker* PagePictureTaker() override;

    void ShowBookmarks(const QByteArray& thumbnail) override;
    bool HasBookmarks() const override { return book_ != nullptr; }
    void ShowQuickList(bool searchEngines, QWidget* button) override;
    // The session's CloseFolder; its NotifyFoldersReplaced (the shown views list the
    // folders again).
    void CloseBookmarksFolder() override;
    void RefreshBookmarksFoldersIfVisible() override;

private:
    TVPrincipal* window_ = nullptr;
    bookmarks::TBook* book_ = nullptr;
    bookmarks::TVSMS* quickLists_ = nullptr;
    bookmarks::TBookSession* session_ = nullptr;
    QPointer<bookmarks::TPagePictureTaker> taker_;
};
