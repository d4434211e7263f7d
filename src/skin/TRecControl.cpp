#include "skin/TRecControl.h"

#include "platform/resample.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace skin {

TRecControl::TRecControl(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
    // OnMouseMove is raised for every move over the control, not only while a button is held.
    setMouseTracking(true);
}

void TRecControl::SetAutosize(bool on) {
    autosize_ = on;
    if (on) stretch_ = false;
    Redraw();
}

void TRecControl::SetStretch(bool on) {
    stretch_ = on;
    if (on) autosize_ = false;
    Redraw();
}

void TRecControl::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(showHint_ ? hint_ : QString());
}

void TRecControl::SetShowHint(bool on) {
    showHint_ = on;
    setToolTip(showHint_ ? hint_ : QString());
}

void TRecControl::SetDesignMode(bool on) {
    designMode_ = on;
    update();
}

void TRecControl::PlaceFromInfo(const std::string& info) {
    if (info.empty()) return;
    const InfoPlacement p = ParseInfoPlacement(info);
    move(p.left, p.top);
}

void TRecControl::ApplyAutosize(const QImage& picture) {
    if (autosize_ && size() != picture.size()) resize(picture.size());
}

void TRecControl::PrepareDrawing(const QImage& picture) {
    ApplyAutosize(picture);
    if (!stretch_ || width() <= 0 || height() <= 0) return;
    if (!picture.isNull() && stretched_.size() == size() && stretchedKey_ == picture.cacheKey()) return;
    QImage target(size(), QImage::Format_RGB32);
    target.fill(Qt::black);
    stretched_ = target;
    stretchedKey_ = 0;
    platform::Resample(picture, target, platform::ResampleFilter::Mitchell, 2.0);
    stretched_ = target;
    stretchedKey_ = picture.cacheKey();
}

void TRecControl::PrepareDrawings(const QList<TRecControl*>& controls) {
    struct Job {
        TRecControl* control;
        QImage source;
        QImage target;
        bool failed = false;
    };
    std::vector<Job> jobs;
    for (TRecControl* c : controls) {
        const QImage& picture = c->Shown();
        c->ApplyAutosize(picture);
        // A control without a picture is left to its paint, which draws it blank.
        if (!c->stretch_ || c->width() <= 0 || c->height() <= 0 || picture.isNull()) continue;
        if (c->stretched_.size() == c->size() && c->stretchedKey_ == picture.cacheKey()) continue;
        QImage target(c->size(), QImage::Format_RGB32);
        target.fill(Qt::black);
        jobs.push_back({c, picture, std::move(target)});
    }
    if (jobs.empty()) return;
    // The workers only read their sources (shared, never written) and write their own
    // targets; the controls are touched on this thread alone, before and after.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                platform::Resample(jobs[i].source, jobs[i].target, platform::ResampleFilter::Mitchell, 2.0);
            } catch (const std::exception&) {
                jobs[i].failed = true;
            }
        }
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min({jobs.size() - 1, cores - 1, size_t(7)});
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: this one does what the others would have.
    }
    work();
    for (std::thread& t : threads) t.join();
    for (Job& job : jobs) {
        // A failure leaves the blank picture of the size, as a paint's own would.
        job.control->stretched_ = job.target;
        job.control->stretchedKey_ = job.failed ? 0 : job.source.cacheKey();
    }
}

void TRecControl::PrepareDrawingQuietly(const QImage& picture) noexcept {
    try {
        PrepareDrawing(picture);
    } catch (const std::exception&) {
        // The resampler refuses an empty picture: the blank bitmap PrepareDrawing made is
        // what gets drawn.
    }
}

void TRecControl::paintEvent(QPaintEvent*) {
    const QImage& picture = Shown();
    // A paint has no caller to hand a resampler failure to, for the animation neither:
    // a blank picture is drawn instead.
    PrepareDrawingQuietly(picture);
    QPainter painter(this);
    if (stretch_ && width() > 0 && height() > 0) {
        painter.drawImage(0, 0, stretched_);
    } else {
        if (designMode_) painter.fillRect(rect(), Qt::white);
        if (!picture.isNull()) painter.drawImage(0, 0, picture);
    }
    if (designMode_) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TRecControl::enterEvent(QEnterEvent*) {
    if (hovered_) return;
    hovered_ = true;
    PointerEntered();
}

void TRecControl::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_ = false;
    PointerLeft();
}

void TRecControl::mousePressEvent(QMouseEvent* event) {
    // Accepted even when nothing happens, so the press never reaches the parent.
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        LeftPressed(event->modifiers(), pos);
    else
        OrdinaryPress(event->button(), event->modifiers(), pos);
}

void TRecControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other: two clicks, no OnDblClick.
    mousePressEvent(event);
}

void TRecControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        LeftReleased(event->modifiers(), pos);
        captured_ = false;
        clickArmed_ = false;
        // Qt reports no leave while the button is held; a release off the control is where
        // the pointer is seen to have left.
        const bool inside = rect().contains(pos);
        if (hovered_ && !inside) {
            hovered_ = false;
            PointerLeft();
        }
    } else {
        OrdinaryRelease(event->button(), event->modifiers(), pos);
    }
}

void TRecControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (captured_) {
        // While the button is held Qt keeps sending moves here but no enter/leave: the
        // pointer's crossings of the edge are found from the positions.
        const bool inside = rect().contains(pos);
        if (inside != hovered_) {
            hovered_ = inside;
            if (inside)
                PointerEntered();
            else
                PointerLeft();
        }
    }
    emit OnMouseMove(this, event->buttons(), event->modifiers(), pos);
}

void TRecControl::PointerEntered() { emit OnMouseEnter(this); }

void TRecControl::PointerLeft() { emit OnMouseLeave(this); }

void TRecControl::LeftPressed(Qt::KeyboardModifiers modifiers, QPoint pos) {
    OrdinaryPress(Qt::LeftButton, modifiers, pos);
}

void TRecControl::LeftReleased(Qt::KeyboardModifiers modifiers, QPoint pos) {
    OrdinaryRelease(Qt::LeftButton, modifiers, pos);
}

void TRecControl::OrdinaryPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (button == Qt::LeftButton) {
        captured_ = true;
        clickArmed_ = true;
    }
    emit OnMouseDown(this, button, modifiers, pos);
}

void TRecControl::OrdinaryRelease(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (button == Qt::LeftButton) {
        captured_ = false;
        const bool click = clickArmed_ && rect().contains(pos);
        clickArmed_ = false;
        if (click) emit OnClick(this);
    }
    emit OnMouseUp(this, button, modifiers, pos);
}

} // namespace skin
