#pragma once
// The drawing lock (LockWindowUpdate of the design): a window under it does not repaint.
// Two forms of the one lock: UpdateLock for the length of a scope, and the program's lock
// that one window holds until it is released or moved to another window (LockDrawing), or
// that every shown window holds (LockScreen). The program's lock keeps no store of its
// own: it is a mark on the windows it holds, so a window that is destroyed simply leaves it.
#include <QPointer>
#include <QWidget>

namespace platform {

// While an UpdateLock lives, the window does not repaint; it is released on every way
// out of the scope, errors included. A window already locked stays locked after it.
class UpdateLock {
public:
    explicit UpdateLock(QWidget* window) : window_(window) {
        if (window_) {
            wasEnabled_ = window_->updatesEnabled();
            window_->setUpdatesEnabled(false);
        }
    }
    ~UpdateLock() { Release(); }
    void Release() {
        if (window_ && wasEnabled_) window_->setUpdatesEnabled(true);
        window_ = nullptr;
    }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    QPointer<QWidget> window_;
    bool wasEnabled_ = false;
};

// Stops window repainting under the program's lock; whatever the lock held before is
// released first. A window that was not repainting already (an UpdateLock, say) is left
// as it is and not taken. Nothing for nullptr but the release.
void LockDrawing(QWidget* window);

// Releases the program's lock, whichever windows hold it. Nothing when nothing is locked.
void UnlockDrawing();

// The one window the program's lock holds, or nullptr (nothing held, or LockScreen's).
QWidget* DrawingLockHolder();

// With true, stops every shown top-level window repainting under the program's lock;
// with false, releases that lock or the one LockDrawing holds.
void LockScreen(bool on);

} // namespace platform
