#include "platform/updatelock.h"

#include <QApplication>

namespace platform {
namespace {

// The mark of the windows the program's lock holds.
constexpr char kLockedMark[] = "korrixDrawingLocked";

void LockOne(QWidget* w) {
    // A window that does not repaint already belongs to another lock, which gives it back.
    if (w && w->updatesEnabled()) {
        w->setUpdatesEnabled(false);
        w->setProperty(kLockedMark, true);
    }
}

QWidgetList Held() {
    QWidgetList held;
    for (QWidget* w : QApplication::allWidgets())
        if (w->property(kLockedMark).toBool()) held.append(w);
    return held;
}

} // namespace

void UnlockDrawing() {
    for (QWidget* w : Held()) {
        w->setProperty(kLockedMark, QVariant());
        w->setUpdatesEnabled(true);
    }
}

void LockDrawing(QWidget* window) {
    UnlockDrawing();
    LockOne(window);
}

QWidget* DrawingLockHolder() {
    const QWidgetList held = Held();
    return held.size() == 1 ? held.front() : nullptr;
}

void LockScreen(bool on) {
    UnlockDrawing();
    if (!on) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) LockOne(w);
}

} // namespace platform
