/*
 * Holds small pictures that are drawn by index, and paints the tab icons in code instead of
 * loading them. TabIcons fills a list with three coloured balls and two padlocks.
 */
#include "browser/TImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

void TImageList::Draw(QPainter& painter, int x, int y, int index) const {
    // An index outside the list draws nothing, so callers can pass one to mean no picture.
    if (index < 0 || index >= Count()) return;
    painter.drawPixmap(x, y, images_.at(index));
}

QColor TabBallColor(int index) {
    switch (index) {
    case 0: return QColor(220, 30, 30);
    case 1: return QColor(240, 200, 20);
    // Any index other than 0 and 1 is green, negative ones included.
    default: return QColor(30, 170, 40);
    }
}

namespace {

QPixmap Ball(const QColor& colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred up and left of the ball's middle at (8, 8), which places the highlight there.
    QRadialGradient g(QPointF(6, 6), 8);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(0.45, colour);
    g.setColorAt(1, colour.darker(160));
    p.setPen(QPen(colour.darker(200), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // The centre keeps the plain colour so the state can be read at a glance.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
    return pm;
}

QPixmap Padlock(bool open) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold(200, 150, 20);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    if (open) {
        shackle.moveTo(11, 5);
        // Qt counts angles anticlockwise from three o'clock. The arc ends on the left and runs
        // down into the body, while its right end hangs free at x 14, beyond the body's edge at
        // 12.5.
        shackle.arcTo(QRectF(8, 1, 6, 7), 0, 180);
        shackle.lineTo(8, 8);
    } else {
        shackle.moveTo(5, 8);
        shackle.arcTo(QRectF(5, 1, 6, 7), 180, -180);
        shackle.lineTo(11, 8);
    }
    p.drawPath(shackle);
    p.setPen(QPen(gold.darker(160), 1));
    p.setBrush(gold);
    // Drawn after the shackle to cover its lower ends.
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    return pm;
}

} // namespace

// The order is the contract with callers: 0 to 2 are the balls in TabBallColor's numbering, 3 the
// open padlock, 4 the closed one.
TImageList TImageList::TabIcons() {
    TImageList list;
    list.Add(Ball(TabBallColor(0)));
    list.Add(Ball(TabBallColor(1)));
    list.Add(Ball(TabBallColor(2)));
    list.Add(Padlock(true));
    list.Add(Padlock(false));
    return list;
}
