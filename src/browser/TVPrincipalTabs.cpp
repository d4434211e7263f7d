// The main window's tabs kept (the tabs closed in this run, the session across runs), what
// a later start hands over, and the keys every browser has.
#include "browser/TVPrincipal.h"

#include "platform/errors.h"
#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/product.h"
#include "platform/updatelock.h"
#include "settings/ProgramSettings.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

using platform::Guarded;

namespace {

// Where a tab's start-up bookmark is noted on its control while the tab keeps it.
constexpr char kOriginProperty[] = "korrixStartupOrigin";

} // namespace

int ZoomedTextSize(int current, int step, int smallest, int largest) {
    if (step == 0) return std::clamp(platform::kTextSizeNormal, smallest, largest);
    return std::clamp(current + (step > 0 ? 1 : -1), smallest, largest);
}

int TabForNumber(int n, int count) {
    if (count <= 0 || n < 1 || n > 9) return -1;
    if (n == 9) return count - 1;
    return n <= count ? n - 1 : -1;
}

void TVPrincipal::CreateTabShortcuts() {
    auto add = [this](const QKeySequence& keys, auto command) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, command);
    };
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this] { ReopenClosedTab(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        if (Bactualizar->Enabled()) BactualizarClick();
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (BFind->Enabled()) BFindClick();
    });
    // Plus is Shift and "=" on many keyboards, and the keypad has its own keys.
    for (const QKeyCombination keys : std::initializer_list<QKeyCombination>{Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::SHIFT | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal,
          Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus})
        add(QKeySequence(keys), [this] { ZoomStep(1); });
    for (const QKeyCombination keys : std::initializer_list<QKeyCombination>{Qt::CTRL | Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus})
        add(QKeySequence(keys), [this] { ZoomStep(-1); });
    for (const QKeyCombination keys : std::initializer_list<QKeyCombination>{Qt::CTRL | Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0})
        add(QKeySequence(keys), [this] { ZoomStep(0); });
    for (int n = 1; n <= 9; ++n) add(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)), [this, n] { SelectTab(n); });
    connect(Control, &TTabControl::MiddleClick, this, [this](int index) {
        Guarded("TVPrincipal::MiddleClick", [&] { CloseTab(index); });
    });
}

void TVPrincipal::SelectTab(int n) {
    Guarded("TVPrincipal::SelectTab", [&] {
        const int i = TabForNumber(n, Control->PageCount());
        if (i < 0 || i == Control->ActivePageIndex()) return;
        ControlChanging();
        Control->SetActivePageIndex(i);
        ControlChange();
    });
}

void TVPrincipal::ZoomStep(int step) {
    Guarded("TVPrincipal::ZoomStep", [&] {
        if (!current_ || !current_->HasDocument()) return;
        int smallest = 0, largest = 0;
        current_->TextSizeRange(smallest, largest);
        const int next = ZoomedTextSize(current_->TextSize(), step, smallest, largest);
        if (next != current_->TextSize()) current_->SetTextSize(next);
    });
}

// --- tabs closed and reopened ---------------------------------------------------------

void TVPrincipal::KeepClosedTab(int index) {
    const TTabSheet* tab = Tab(index);
    platform::BrowserControl* b = tab ? tab->Browser() : nullptr;
    if (!b) return;
    closedTabs_.Push(TKeptTab{b->LocationURL(), QString(), b->SaveHistory()});
}

void TVPrincipal::RestoreInto(platform::BrowserControl* browser, const TKeptTab& kept) {
    // Bytes the control cannot take back (another engine's, damaged) still bring the page.
    if (kept.History.isEmpty() || !browser->RestoreHistory(kept.History)) browser->Navigate(kept.Address);
}

void TVPrincipal::ReopenClosedTab() {
    Guarded("TVPrincipal::ReopenClosedTab", [&] {
        if (closedTabs_.Count() == 0 || TabCount() >= kMaxTabs) return;
        const std::optional<TKeptTab> kept = closedTabs_.Pop();
        NewTab();
        if (!newest_) {
            // No tab could be made: the closed tab stays to be reopened later.
            closedTabs_.Push(*kept);
            return;
        }
        platform::BrowserControl* browser = newest_;
        ControlChanging();
        Control->SetActivePageIndex(Control->PageCount() - 1);
        ControlChange();
        RestoreInto(browser, *kept);
        ScheduleSessionSave();
    });
}

// --- what a later start hands over ------------------------------------------------------

void TVPrincipal::OpenHandedAddress(const QString& address) {
    Guarded("TVPrincipal::OpenHandedAddress", [&] {
        NewTab();
        if (newest_) {
            ControlChanging();
            Control->SetActivePageIndex(Control->PageCount() - 1);
            ControlChange();
            if (!address.isEmpty()) NavigateNewest(address);
            else UrlCombo->setFocus(Qt::OtherFocusReason);
        }
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    });
}

// --- the session ----------------------------------------------------------------------

TSession TVPrincipal::CurrentSession(bool ended) const {
    TSession s;
    s.Ended = ended;
    const int active = Control->ActivePageIndex();
    for (int i = 0; i < Control->PageCount(); ++i) {
        const TTabSheet* tab = Control->Page(i);
        const platform::BrowserControl* b = tab ? tab->Browser() : nullptr;
        if (!b || b->LocationURL().isEmpty()) continue;
        if (i == active) s.Active = int(s.Tabs.size());
        s.Tabs << TKeptTab{b->LocationURL(), b->property(kOriginProperty).toString(), b->SaveHistory()};
    }
    return s;
}

bool TVPrincipal::SaveSession(bool ended) {
    if (desktop_.SessionFile.isEmpty() || !sessionStarted_) return false;
    if (sessionTimer_) sessionTimer_->stop();
    return WriteSessionFile(desktop_.SessionFile, CurrentSession(ended));
}

void TVPrincipal::ScheduleSessionSave() {
    if (desktop_.SessionFile.isEmpty() || !sessionStarted_ || sessionEnded_) return;
    if (!sessionTimer_) {
        sessionTimer_ = new QTimer(this);
        sessionTimer_->setSingleShot(true);
        sessionTimer_->setInterval(kSessionSaveDelayMs);
        connect(sessionTimer_, &QTimer::timeout, this, [this] {
            Guarded("TVPrincipal::SaveSession", [&] { SaveSession(false); });
        });
    }
    if (!sessionTimer_->isActive()) sessionTimer_->start();
}

std::optional<TSession> TVPrincipal::SessionToRestore() {
    if (desktop_.SessionFile.isEmpty()) return std::nullopt;
    const std::optional<TSession> last = ReadSessionFile(desktop_.SessionFile);
    if (!last || last->Tabs.isEmpty()) return std::nullopt;
    if (settings::ProgramSettings(PrefsPath).RestoreSession()) return last;
    // After a normal end the tabs come back only when the settings say so; after a crash or
    // a kill the person is asked.
    if (last->Ended) return std::nullopt;
    // The splash stays above every window: the question would be hidden under it.
    if (desktop_.BeforeRefusal) desktop_.BeforeRefusal();
    // A drawing lock held by the start would hold the box too: it would not repaint what
    // the person does in it. The lock is given back as it was.
    QWidget* locked = platform::DrawingLockHolder();
    platform::UnlockDrawing();
    const platform::MbAnswer answer =
        platform::ShowMessage(this, QString::fromLatin1(platform::kProductName), QString::fromUtf8(kRestoreQuestion),
                              platform::MbButtons::YesNo, platform::MbIcon::Question);
    if (locked) platform::LockDrawing(locked);
    if (answer != platform::MbAnswer::Yes) return std::nullopt;
    return last;
}

void TVPrincipal::StartSession(const std::optional<TSession>& restored) {
    if (desktop_.SessionFile.isEmpty()) return;
    sessionStarted_ = true;
    // From now on the file says a run is under way: until the first tabs have loaded it keeps
    // what was reopened, so a kill right now loses nothing.
    TSession running = restored.value_or(TSession{});
    running.Ended = false;
    WriteSessionFile(desktop_.SessionFile, running);
}

void TVPrincipal::NoteStartupOrigin(platform::BrowserControl* browser, const QString& origin) {
    if (browser) browser->setProperty(kOriginProperty, origin);
}
