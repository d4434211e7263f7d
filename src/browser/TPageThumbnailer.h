#pragma once
// TPageThumbnailer: the picture of a page the user is not looking at. It loads an address
// in a browser control of its own, in a window that is never on screen, and once the page
// is complete takes its picture as the bookmarks command does (MakePageThumbnail: 258 x
// 156, a baseline JPEG of quality 75). One page at a time.
#include "browser/BrowserFactory.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// The bookmarks window's page picture: capture resampled (Lanczos3) to the thumbnail size
// 258 x 156 and encoded as a baseline JPEG of quality 75. Throws platform::ResampleError
// for an empty capture.
QByteArray MakePageThumbnail(const QImage& capture);

class TPageThumbnailer : public QObject {
    Q_OBJECT
public:
    // The longest a page may take before it counts as failed.
    static constexpr int kDefaultTimeoutMs = 20000;

    // factory makes the browser control (the main window's).
    explicit TPageThumbnailer(BrowserFactory factory, QObject* parent = nullptr);
    ~TPageThumbnailer() override;

    // Starts on address; a page still being taken is abandoned without a signal.
    void Take(const QString& address, int timeoutMs = kDefaultTimeoutMs);
    // Abandons the page being taken, without a signal.
    void Cancel();
    bool Busy() const { return busy_; }

signals:
    // The page's picture (a JPEG).
    void Taken(const QString& address, const QByteArray& jpeg);
    // The page did not load (refused, or not complete in time), or its picture could not
    // be made.
    void Failed(const QString& address);

private:
    void Complete(platform::BrowserControl* sender);
    void Finish(bool timedOut);

    BrowserFactory factory_;
    QWidget* holder_ = nullptr;
    QPointer<platform::BrowserControl> browser_;
    QTimer timeout_;
    QTimer settle_;
    QString address_;
    bool busy_ = false;
    bool refused_ = false; // the load ended on the engine's error page
};
