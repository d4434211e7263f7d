// The resting half of WebEngineBrowserControl: what the tab discarder asks of a page out
// of sight, and the engine's page lifecycle (Active, Frozen, Discarded) under Discard.
#include "platform/WebEngineBrowserControl.h"

#include <QShowEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace platform {

namespace {

// True when the page holds a field whose value is not the one the page gave it (typed,
// chosen, ticked), or the focus is in an editable element. Run in the program's own script
// world: the page's scripts can neither see nor replace it.
constexpr char kFormEditedScript[] = R"JS((function () {
  function changed(e) {
    if (e.tagName === 'SELECT') {
      for (var i = 0; i < e.options.length; ++i)
        if (e.options[i].selected !== e.options[i].defaultSelected) return true;
      return false;
    }
    var t = (e.type || '').toLowerCase();
    if (t === 'checkbox' || t === 'radio') return e.checked !== e.defaultChecked;
    if (t === 'file') return e.value !== '';
    if (t === 'hidden' || t === 'submit' || t === 'button' || t === 'reset' || t === 'image') return false;
    return e.value !== e.defaultValue;
  }
  var fields = document.querySelectorAll('input, textarea, select');
  for (var i = 0; i < fields.length; ++i) if (changed(fields[i])) return true;
  var a = document.activeElement;
  return !!(a && a.isContentEditable);
})())JS";

// The control's page as the engine's class (the control's own subclass is its .cpp's).
QWebEnginePage* EnginePage(QWebEngineView* view) { return view ? view->page() : nullptr; }

} // namespace

void WebEngineBrowserControl::WatchRest() {
    connect(EnginePage(view_), &QWebEnginePage::lifecycleStateChanged, this, [this](QWebEnginePage::LifecycleState state) {
        const bool discarded = state == QWebEnginePage::LifecycleState::Discarded;
        if (discarded == discarded_) return;
        discarded_ = discarded;
        emit DiscardedChange(this, discarded);
    });
    // After the profile's download handler (connected when the profile was made), which
    // has asked where to save by then: a refused download has finished already.
    connect(KorrixWebProfile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* d) {
        if (d && d->page() == EnginePage(view_) && !d->isSavePageDownload() && !d->isFinished()) downloads_ << d;
    });
}

bool WebEngineBrowserControl::PlayingSound() const {
    const QWebEnginePage* page = EnginePage(view_);
    return page && page->recentlyAudible();
}

bool WebEngineBrowserControl::Downloading() const {
    for (const QPointer<QWebEngineDownloadRequest>& d : downloads_)
        if (d && !d->isFinished()) return true;
    return false;
}

void WebEngineBrowserControl::AskFormEdited(std::function<void(bool)> answer) {
    QPointer<WebEngineBrowserControl> self(this);
    QWebEnginePage* page = EnginePage(view_);
    if (!page || going_) return;
    page->runJavaScript(QString::fromLatin1(kFormEditedScript), QWebEngineScript::ApplicationWorld,
                         [self, answer = std::move(answer)](const QVariant& result) {
                             // The engine answers with nothing for a page going away.
                             if (!self || self->going_) return;
                             // A page that could not run the question (busy elsewhere,
                             // crashed) may hold anything: it is taken as edited.
                             answer(!result.isValid() || result.toBool());
                         });
}

bool WebEngineBrowserControl::Discard() {
    QWebEnginePage* page = EnginePage(view_);
    if (!page || going_ || isVisible() || page->isVisible() || discarded_) return false;
    // Nothing this page started is still being fetched: the list only grows otherwise.
    downloads_.removeIf([](const QPointer<QWebEngineDownloadRequest>& d) { return !d || d->isFinished(); });
    page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    return page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
}

bool WebEngineBrowserControl::Discarded() const { return discarded_; }

void WebEngineBrowserControl::showEvent(QShowEvent* event) {
    BrowserControl::showEvent(event);
    // The engine wakes a page it is told is visible; told first, the page starts loading
    // before the view's first frame is asked for.
    QWebEnginePage* page = EnginePage(view_);
    if (page && !going_ && page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

} // namespace platform
