/*
 * Draws a two-colour progress bar: the setters store a value and request a repaint, and painting
 * derives the bar's width anew from position, maximum and widget size.
 */
#include "browser/TGauge.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to clear the background, so paintEvent must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetMax(int max) {
    if (max == max_) return;
    max_ = max;
    update();
}

void TGauge::SetPosition(int position) {
    if (position == position_) return;
    position_ = position;
    update();
}

void TGauge::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TGauge::SetBarColor(const QColor& color) {
    barColor_ = color;
    update();
}

int TGauge::FilledWidth() const {
    if (max_ < 1) return 0;
    // Calculated in 64 bits, as position times width can exceed an int. Position 50 of 200 in a
    // width of 300 gives 75 pixels.
    const qint64 pos = std::clamp<qint64>(position_, 0, max_);
    return static_cast<int>(pos * width() / max_);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    const int filled = FilledWidth();
    if (filled > 0) p.fillRect(QRect(0, 0, filled, height()), barColor_);
}
