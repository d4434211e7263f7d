#pragma once
// TTabDiscarder: rests the tabs a person has not looked at for a while. A tab out of sight
// (not the active one) for RestAfter has its page discarded: its control frees the page,
// keeping its address, title and history, and loads it again when the tab is shown. Never
// discarded: the active tab, a tab whose page plays sound, has a download running, is
// still loading, or holds a form the person has changed; such a tab is asked again after
// another RestAfter. A RestAfter of zero switches resting off.
#include "platform/BrowserControl.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

class TTabDiscarder : public QObject {
    Q_OBJECT
public:
    // Every tab's control in header order (null for one already gone), and the active one.
    using TabsFn = std::function<QList<QPointer<platform::BrowserControl>>()>;
    using CurrentFn = std::function<platform::BrowserControl*()>;

    // Resting off until SetRestAfter; tabs and current are asked at every look.
    TTabDiscarder(TabsFn tabs, CurrentFn current, QObject* parent = nullptr);

    // How long a tab waits out of sight; zero: never discarded. Counts from now for
    // tabs already out of sight.
    void SetRestAfter(std::chrono::milliseconds after);
    std::chrono::milliseconds RestAfter() const { return restAfter_; }

    // The tabs or the active one changed: a tab that has just left the screen starts its
    // wait now, the shown one's ends, and the next look is planned.
    void TabsChanged();

    // Looks at every tab now and discards those whose wait is over and that may rest (the
    // planned looks call it; a form question's answer may discard later).
    void Look();

private:
    qint64 Now() const { return clock_.elapsed(); }
    void Plan();
    // The control's wait starts again now (it was refused, or asked about its forms).
    void Restart(const platform::BrowserControl* browser) { outOfSight_[browser] = Now(); }

    TabsFn tabs_;
    CurrentFn current_;
    std::chrono::milliseconds restAfter_{0};
    QElapsedTimer clock_;
    // Since when (on clock_) each tab out of sight has been waiting.
    std::map<const platform::BrowserControl*, qint64> outOfSight_;
    QTimer timer_;
};
