#include "browser/TPageThumbnailer.h"

#include "bookmarks/store/TBookmarkRecord.h"
#include "platform/jpeg.h"
#include "platform/resample.h"

#include <QVBoxLayout>

namespace {
// The page is laid out as on a screen of this size: the thumbnail's proportions
// (258 x 156) at a width pages are made for.
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 619;
// After the document completes, the time its first paint takes to reach the picture.
constexpr int kSettleMs = 400;
} // namespace

QByteArray MakePageThumbnail(const QImage& capture) {
    const QImage thumb = platform::Resampled(capture, QSize(bookmarks::kThumbnailWidth, bookmarks::kThumbnailHeight),
                                             platform::ResampleFilter::Lanczos3);
    return platform::EncodeJpeg(thumb, 75);
}

TPageThumbnailer::TPageThumbnailer(BrowserFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
    timeout_.setSingleShot(true);
    settle_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] { Finish(true); });
    connect(&settle_, &QTimer::timeout, this, [this] { Finish(false); });
}

TPageThumbnailer::~TPageThumbnailer() { delete holder_; }

void TPageThumbnailer::Take(const QString& address, int timeoutMs) {
    Cancel();
    if (!holder_) {
        // A window that counts as shown, so the engine renders it, but is never on screen.
        // The engine's view may still map it on some platforms (X11): then it lies out of
        // sight, below every other window, and takes neither input nor the focus, so it
        // never hides the windows a person looks at.
        holder_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        holder_->setAttribute(Qt::WA_DontShowOnScreen);
        holder_->setAttribute(Qt::WA_ShowWithoutActivating);
        holder_->setGeometry(-2 * kViewWidth, -2 * kViewHeight, kViewWidth, kViewHeight);
        auto* layout = new QVBoxLayout(holder_);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = factory_(holder_);
        layout->addWidget(browser_);
        connect(browser_, &platform::BrowserControl::DocumentComplete, this, &TPageThumbnailer::Complete);
        // A load the engine refused ends on its error page, which is no picture of the page.
        connect(browser_, &platform::BrowserControl::NavigateComplete2, this,
                [this](platform::BrowserControl*, const QString& reached) {
                    if (busy_ && reached == QLatin1String(platform::kErrorPageAddress)) refused_ = true;
                });
        holder_->show();
    }
    address_ = address;
    refused_ = false;
    busy_ = true;
    timeout_.start(timeoutMs);
    browser_->Navigate(address);
}

void TPageThumbnailer::Cancel() {
    if (!busy_) return;
    busy_ = false;
    timeout_.stop();
    settle_.stop();
    if (browser_) browser_->Stop();
}

void TPageThumbnailer::Complete(platform::BrowserControl* sender) {
    // Frames complete too; the page's own completion comes once it holds a document.
    if (!busy_ || sender != browser_ || browser_->Busy()) return;
    settle_.start(kSettleMs);
}

void TPageThumbnailer::Finish(bool timedOut) {
    if (!busy_) return;
    busy_ = false;
    timeout_.stop();
    settle_.stop();
    const QString address = address_;
    if (timedOut || refused_ || !browser_ || !browser_->HasDocument()) {
        if (browser_) browser_->Stop();
        emit Failed(address);
        return;
    }
    QByteArray jpeg;
    try {
        jpeg = MakePageThumbnail(browser_->Capture());
    } catch (const std::exception&) {
        // An empty capture has no picture.
    }
    if (jpeg.isEmpty())
        emit Failed(address);
    else
        emit Taken(address, jpeg);
}
