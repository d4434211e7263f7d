#include "browser/TTabDiscarder.h"

#include <algorithm>
#include <set>

namespace {

// A planned look is at most this far off, so the timer's int milliseconds never overflow
// whatever the wait; a look before a tab is due does nothing.
constexpr qint64 kLongestPlan = 60LL * 60 * 1000;

} // namespace

TTabDiscarder::TTabDiscarder(TabsFn tabs, CurrentFn current, QObject* parent)
    : QObject(parent), tabs_(std::move(tabs)), current_(std::move(current)) {
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TTabDiscarder::Look);
}

void TTabDiscarder::SetRestAfter(std::chrono::milliseconds after) {
    restAfter_ = std::max(after, std::chrono::milliseconds(0));
    outOfSight_.clear();
    TabsChanged();
}

void TTabDiscarder::TabsChanged() {
    const platform::BrowserControl* shown = current_ ? current_() : nullptr;
    std::set<const platform::BrowserControl*> open;
    for (const QPointer<platform::BrowserControl>& b : tabs_()) {
        if (!b) continue;
        open.insert(b.data());
        if (b == shown || b->Discarded())
            outOfSight_.erase(b.data());
        else
            outOfSight_.try_emplace(b.data(), Now());
    }
    // Closed tabs' controls may be freed and their addresses reused by new ones.
    for (auto it = outOfSight_.begin(); it != outOfSight_.end();)
        it = open.count(it->first) ? std::next(it) : outOfSight_.erase(it);
    Plan();
}

void TTabDiscarder::Look() {
    TabsChanged();
    if (restAfter_.count() == 0) return;
    const qint64 now = Now();
    for (const QPointer<platform::BrowserControl>& b : tabs_()) {
        const auto it = b ? outOfSight_.find(b.data()) : outOfSight_.end();
        if (it == outOfSight_.end() || now - it->second < restAfter_.count()) continue;
        if (b->Busy() || b->PlayingSound() || b->Downloading()) {
            Restart(b);
            continue;
        }
        // Asked about its forms once per wait: the wait starts again while the answer comes.
        Restart(b);
        const qint64 asked = it->second;
        QPointer<platform::BrowserControl> browser = b;
        QPointer<TTabDiscarder> self(this);
        b->AskFormEdited([self, browser, asked](bool edited) {
            if (!self || !browser || edited) return;
            // The person may have come to the tab, or it began something, meanwhile.
            const platform::BrowserControl* shown = self->current_ ? self->current_() : nullptr;
            if (browser == shown || browser->Busy() || browser->PlayingSound() || browser->Downloading()) return;
            // Still in the wait it was asked in: not shown and hidden again since.
            const auto waiting = self->outOfSight_.find(browser.data());
            if (self->restAfter_.count() == 0 || waiting == self->outOfSight_.end() || waiting->second > asked) return;
            if (browser->Discard()) self->outOfSight_.erase(browser.data());
            self->Plan();
        });
    }
    Plan();
}

void TTabDiscarder::Plan() {
    if (restAfter_.count() == 0 || outOfSight_.empty()) {
        timer_.stop();
        return;
    }
    qint64 next = kLongestPlan;
    const qint64 now = Now();
    for (const auto& [browser, since] : outOfSight_) next = std::min(next, since + restAfter_.count() - now);
    timer_.start(int(std::clamp<qint64>(next, 0, kLongestPlan)));
}
