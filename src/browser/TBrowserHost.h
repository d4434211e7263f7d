#pragma once
// TBrowserHost: the windows around the main window, as the main window sees them. The
// browser room knows nothing of the bookmarks window or the quick lists: the start
// implements this interface and hands it to the main window (SetHost).
#include <QByteArray>

class QWidget;

class TBrowserHost {
public:
    virtual ~TBrowserHost() = default;

    // Shows the bookmarks window modally with thumbnail (JPEG) as the current page's
    // picture; returns when it closes. Does nothing when there is no bookmarks window.
    virtual void ShowBookmarks(const QByteArray& thumbnail) = 0;
    // True when a bookmarks window exists to show.
    virtual bool HasBookmarks() const = 0;
    // Drops the quick list of the SMS folder (searchEngines false) or of the search
    // engines next to button.
    virtual void ShowQuickList(bool searchEngines, QWidget* button) = 0;
    // The update check's steps on this thread: the bookmarks window closes its open folder
    // before an extraction, and a shown window lists its folders again after one.
    virtual void CloseBookmarksFolder() = 0;
    virtual void RefreshBookmarksFoldersIfVisible() = 0;
};
