/*
 * Draws the bookmark windows' small icons at run time with QPainter, so no image files are needed.
 * Both folder shapes come from one routine that derives edge, tab and highlight from a single fill
 * colour; the lamp routine runs twice, for the normal and the disabled picture.
 */
#include "bookmarks/BookPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace bookmarks {

namespace {

QPixmap FolderPixmap(const QColor& fill, bool open) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge = fill.darker(200);
    p.setPen(edge);
    // The tab on the folder's back, then its body.
    p.setBrush(fill.darker(115));
    // An outlined rectangle covers one pixel more than its size each way: the tab fills y 3 to 5,
    // and the body's top edge overdraws y 5.
    p.drawRect(1, 3, 6, 2);
    p.setBrush(fill);
    if (open) {
        QPolygon front;
        front << QPoint(1, 14) << QPoint(4, 7) << QPoint(15, 7) << QPoint(12, 14);
        p.drawRect(1, 5, 12, 9);
        p.drawPolygon(front);
    } else {
        p.drawRect(1, 5, 13, 9);
        p.setPen(fill.lighter(140));
        p.drawLine(2, 6, 13, 6);
    }
    return pm;
}

} // namespace

QColor FolderColour(int image) {
    switch (image) {
    case kRecentFolderImage: return QColor(0, 255, 255);
    case 2: return QColor(192, 192, 192);
    default: return QColor(255, 255, 0);
    }
}

QList<QIcon> FolderImages() {
    return {QIcon(FolderPixmap(FolderColour(0), false)), QIcon(FolderPixmap(FolderColour(1), true)),
            QIcon(FolderPixmap(FolderColour(2), false)), QIcon(FolderPixmap(FolderColour(3), false))};
}

QIcon LampGlyph(const QColor& colour) {
    auto draw = [](const QColor& c) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        QRadialGradient g(QPointF(6, 6), 7);
        g.setColorAt(0, c.lighter(170));
        g.setColorAt(1, c);
        p.setPen(c.darker(200));
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        return pm;
    };
    QIcon icon(draw(colour));
    // qGray weighs green most: pure red (255, 0, 0) becomes (11 * 255) / 32 = 87.
    const int grey = qGray(colour.rgb());
    icon.addPixmap(draw(QColor(grey, grey, grey)), QIcon::Disabled);
    return icon;
}

} // namespace bookmarks
