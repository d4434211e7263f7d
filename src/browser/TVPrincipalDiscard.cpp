// The main window's resting tabs: the discarder made from the settings, and the mark of a
// discarded tab's header.
#include "browser/TTabDiscarder.h"
#include "browser/TVPrincipal.h"
#include "platform/guarded.h"
#include "settings/ProgramSettings.h"

#include <QPainter>
#include <chrono>

void TVPrincipal::CreateDiscarder() {
    Discarder_ = new TTabDiscarder([this] { return Browsers(); }, [this] { return current_.data(); }, this);
    Discarder_->setObjectName("Discarder");
    platform::Guarded("TVPrincipal::CreateDiscarder", [&] {
        Discarder_->SetRestAfter(std::chrono::minutes(settings::ProgramSettings(PrefsPath).DiscardMinutes()));
    });
}

void TVPrincipal::WebBrowserDiscardedChange(platform::BrowserControl* sender, bool) {
    platform::Guarded("TVPrincipal::WebBrowserDiscardedChange", [&] {
        if (IndexOfBrowser(sender) < 0) return;
        Control->Strip()->update();
        // A page that came back out of sight (a navigation of a background tab) waits anew.
        Discarder_->TabsChanged();
    });
}

void TVPrincipal::DrawRestingMark(QPainter& painter, const QRect& r) const {
    // Hatched in the skin's text colour, dim enough that the caption stays legible: the
    // page is not there, the tab reloads it when clicked.
    QColor hatch = statusTextColor_;
    hatch.setAlpha(110);
    painter.fillRect(r.adjusted(1, 1, -1, -1), QBrush(hatch, Qt::BDiagPattern));
}
