#pragma once
// What the bookmarks window and the quick-list popup need of the main window: the active
// tab's page and the ways to open a page (the folders and settings are the session's).
// TVPrincipal provides it; tests put a fake in its place.
#include <QColor>
#include <QString>

namespace bookmarks {

class TPagePictureTaker;

// The maker's pages the bookmarks window opens (its logo area and its hidden download
// button). The home page may be replaced by the host (MakerHomePage).
inline constexpr char kMakerHomePage[] = "http://www.dunmarel.example/";
inline constexpr char kMakerBookPage[] = "http://www.dunmarel.example/book.html";

class TBookHost {
public:
    virtual ~TBookHost() = default;

    // The LocationURL of the active tab's browser control in its encoded (ASCII) form;
    // "" when there is no active tab.
    virtual QString CurrentLocation() const = 0;
    // The caption of the active tab (the page title as the tab shows it).
    virtual QString CurrentCaption() const = 0;
    // The address under which a page is bookmarked: FileUrlToPath of its location.
    virtual QString PageAddress(const QString& location) const { return location; }

    // Navigate the active tab / the newest tab; NewTab opens a tab behind the active one
    // and makes it the newest. They may throw when there is no such tab.
    virtual void NavigateCurrent(const QString& address) = 0;
    virtual void NavigateNewest(const QString& address) = 0;
    virtual void NewTab() = 0;

    // The screen-wide drawing lock (on while lists are refilled, off otherwise).
    virtual void LockScreen(bool on) {}

    // The skin's status-text colour, given to the bookmarks window's update row.
    virtual QColor StatusTextColor() const { return QColor(Qt::black); }

    // The maker's home page, opened by the window's logo area.
    virtual QString MakerHomePage() const { return QString::fromLatin1(kMakerHomePage); }

    // Starts the bookmark update check (the window's hidden "Actualizar" button).
    virtual void StartBookmarkUpdate() {}

    // Lends the taker of page pictures that the window's picture refresh uses (owned by
    // the host, alive as long as the host; one user at a time), or nullptr when there is
    // none: the refresh commands are then unavailable.
    virtual TPagePictureTaker* PagePictureTaker() { return nullptr; }
};

} // namespace bookmarks
