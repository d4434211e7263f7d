#pragma once
// What the picture refresh (TPictureRefresh) needs to take a fresh picture of a bookmarked
// page: something that loads an address out of sight and answers with the page's
// thumbnail (a JPEG of kThumbnailWidth x kThumbnailHeight, as the add command stores). The
// main window lends one through TBookHost::PagePictureTaker; tests put a fake in its place.
//
// One page at a time: after Take, exactly one of Taken or Failed follows for that address,
// unless Cancel or another Take comes first (then nothing more is said of it). The signals
// come later from the event loop, never from inside Take.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace bookmarks {

// The longest a page may take before its picture counts as failed.
inline constexpr int kPagePictureTimeoutMs = 20000;

class TPagePictureTaker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TPagePictureTaker() override = default;

    // Starts loading address; the page counts as failed when it is not complete within
    // timeoutMs. A page still being taken is abandoned without a signal.
    virtual void Take(const QString& address, int timeoutMs) = 0;
    // Abandons the page being taken, without a signal; nothing when none is.
    virtual void Cancel() = 0;

signals:
    // The picture of the page at address.
    void Taken(const QString& address, const QByteArray& jpeg);
    // The page at address did not load in time, was refused, or gave no picture.
    void Failed(const QString& address);
};

} // namespace bookmarks
