#pragma once
// The main window seen through the bookmark windows' host interface.
#include "bookmarks/TBookHost.h"

class TVPrincipal;

class TMainBookHost : public bookmarks::TBookHost {
public:
    // window is not owned and must outlive the host; it may be set later (SetWindow),
    // as the host exists before the main window's creation has finished.
    explicit TMainBookHost(TVPrincipal* window = nullptr) : window_(window) {}
    void SetWindow(TVPrincipal* window) { window_ = window; }

    QString PrefsPath() const override;
    QString BookmarksDir() const override;
    QString CurrentLocation() const override;
    QString CurrentCaption() const override;
    void NavigateCurrent(const QString& address) override;
    void NavigateNewest(const QString& address) override;
    void NewTab() override;
    // The bookmarks window's update button: the main window's ComprobarNuevosBookmarks.
    void StartBookmarkUpdate() override;

private:
    TVPrincipal* window_ = nullptr;
};
