#include "browser/TPictureRenewal.h"

#include "browser/TPageThumbnailer.h"
#include "browser/addresses.h"
#include "platform/debug.h"
#include "platform/guarded.h"

#include <QTimer>

namespace {
// What the renewal keeps on each control it follows: the number of loads ended so far (a
// pending picture is taken only if no other load has ended since) and whether the last
// one ended on the engine's error page.
constexpr char kLoads[] = "korrixRenewalLoads";
constexpr char kErrorPage[] = "korrixRenewalErrorPage";
} // namespace

TPictureRenewal::TPictureRenewal(bookmarks::TBookSession* session, std::function<int()> days, int settleMs,
                                 QObject* parent)
    : QObject(parent), session_(session), days_(std::move(days)), settleMs_(settleMs) {}

void TPictureRenewal::Watch(platform::BrowserControl* browser) {
    using BC = platform::BrowserControl;
    connect(browser, &BC::BeforeNavigate2, this, [browser](BC*, const QString&) {
        browser->setProperty(kLoads, browser->property(kLoads).toULongLong() + 1);
    });
    connect(browser, &BC::NavigateComplete2, this, [browser](BC*, const QString& reached) {
        browser->setProperty(kErrorPage, reached == QLatin1String(platform::kErrorPageAddress));
    });
    connect(browser, &BC::DocumentComplete, this, [this](BC* sender) {
        platform::Guarded("TPictureRenewal::DocumentComplete", [&] { Completed(sender); });
    });
}

void TPictureRenewal::Completed(platform::BrowserControl* browser) {
    // Frames complete too; the page's own completion comes once nothing loads.
    if (!browser || browser->Busy() || browser->property(kErrorPage).toBool()) return;
    const QString location = browser->LocationURL();
    if (location.isEmpty() || days_() <= 0) return;
    const quint64 load = browser->property(kLoads).toULongLong();
    QTimer::singleShot(settleMs_, this, [this, b = QPointer<platform::BrowserControl>(browser), location, load] {
        platform::Guarded("TPictureRenewal::Take", [&] { Take(b, location, load); });
    });
}

void TPictureRenewal::Take(QPointer<platform::BrowserControl> browser, const QString& location, quint64 load) {
    if (!browser || browser->Busy() || browser->property(kLoads).toULongLong() != load) return;
    if (browser->LocationURL() != location || browser->property(kErrorPage).toBool()) return;
    // A form's answer is the person's own page, not the bookmark's.
    if (browser->PostAnswer()) return;
    // Only what is on screen has been painted: a background tab's page (or one under its
    // grid) is hidden, and a minimised window's capture is no picture either.
    const QWidget* top = browser->window();
    if (!browser->isVisible() || !top || top->isMinimized()) return;
    const int days = days_();
    const QString address = FileUrlToPath(location);
    const std::optional<bookmarks::TPictureDue> due = session_->PictureDue(address, days);
    if (!due) return;
    const QByteArray jpeg = MakePageThumbnail(browser->Capture());
    if (jpeg.isEmpty()) return;
    if (session_->StorePictureIn(due->Folder, due->Mark, jpeg)) {
        platform::DebugStep("bookmark picture renewed");
        emit Renewed(due->Folder, address);
    }
}
