#pragma once
// The drawing lock: while an UpdateLock lives, the window does not repaint; it is
// released on every way out of the scope, errors included.
#include <QPointer>
#include <QWidget>

namespace platform {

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

} // namespace platform
