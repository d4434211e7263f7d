/*
 * Turns a glyph name into a stack of filled shapes and paints them with the caller's inks. Build
 * picks the design from one long if chain and returns its layers on the 24-unit grid, with y
 * growing downward; the small helpers before it make the outlines it combines. DrawGlyph maps
 * those layers into the target box, paints one shadow for the whole stack, then paints the layers
 * in list order with the ink RoleColor gives. Shapes carry a role instead of a colour, so one
 * design serves different sets of inks. No state is kept between calls.
 */
#include "Glyphs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <QtMath>
#include <functional>
#include <stdexcept>

namespace skinart {

namespace {

// Says how DrawGlyph treats a part as well as which ink it takes: Line parts are filled flat,
// while the other roles get a gradient and an edge. Light has no ink of its own and is derived
// from main in RoleColor.
enum class Role { Main, Accent, Danger, Cool, Green, Line, Light };

// One part of a glyph. Its position in the Layers list is its depth: later layers cover earlier
// ones, so reordering the add calls in Build changes the picture.
struct Layer {
    QPainterPath path;
    Role role;
};
using Layers = std::vector<Layer>;

QPainterPath Poly(std::initializer_list<QPointF> pts) {
    QPainterPath p;
    p.addPolygon(QPolygonF(pts));
    // Closing matters for the edge, not the fill: DrawGlyph also strokes the outline, and an open
    // polygon would lack its last side there.
    p.closeSubpath();
    return p;
}

QPainterPath RoundRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

QPainterPath Circle(qreal cx, qreal cy, qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

// An open path turned into a filled band of the given width (round ends).
QPainterPath Stroked(const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(cap);
    s.setJoinStyle(Qt::RoundJoin);
    // Merges the overlapping contours of the stroke, so that DrawGlyph's edge follows the outside
    // of the band instead of crossing it at bends.
    return s.createStroke(path).simplified();
}

// The round ends reach half the width past a and b. A Plus with len 8 and width 2.8 therefore
// spans 10.8 units, which counts when fitting a sign into a badge.
QPainterPath Line(QPointF a, QPointF b, qreal width) {
    QPainterPath p(a);
    p.lineTo(b);
    return Stroked(p, width);
}

QPainterPath Star(QPointF c, qreal outer, qreal inner) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2) ? inner : outer;
        // Ten points 36 degrees apart alternate between the outer and inner radius. Starting at
        // -90 puts the first tip straight up, because y grows downward.
        const qreal a = qDegreesToRadians(-90.0 + 36.0 * i);
        poly << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    QPainterPath p;
    p.addPolygon(poly);
    p.closeSubpath();
    return p;
}

QPainterPath Cross(QPointF c, qreal len, qreal width) {
    // Half the arm's length projected onto each axis, so len is measured along the diagonal. For
    // len 11, h is 5.5 / 1.414 = 3.89, and the arms run from 8.11 to 15.89 around a centre of 12.
    const qreal h = len / 2 / M_SQRT2;
    return Line({c.x() - h, c.y() - h}, {c.x() + h, c.y() + h}, width)
        .united(Line({c.x() - h, c.y() + h}, {c.x() + h, c.y() - h}, width));
}

QPainterPath Plus(QPointF c, qreal len, qreal width) {
    return Line({c.x() - len / 2, c.y()}, {c.x() + len / 2, c.y()}, width)
        .united(Line({c.x(), c.y() - len / 2}, {c.x(), c.y() + len / 2}, width));
}

QPainterPath Minus(QPointF c, qreal len, qreal width) {
    return Line({c.x() - len / 2, c.y()}, {c.x() + len / 2, c.y()}, width);
}

QPainterPath Arrow(bool left) {
    QPainterPath p = Poly({{2.5, 12}, {11, 3.5}, {11, 8.3}, {21, 8.3}, {21, 15.7}, {11, 15.7}, {11, 20.5}});
    // Mirrors the left arrow about the middle of the grid with x' = 24 - x: the tip at 2.5 moves
    // to 21.5.
    if (!left) p = QTransform(-1, 0, 0, 1, 24, 0).map(p);
    return p;
}

// The tab and the step beside it scale with the size, while the corner rounding stays fixed.
// Folder(2, 4, 18, 15) has its tab top end at x = 8.84 and the body's upper edge at y = 4 + 2.4 =
// 6.4.
QPainterPath Folder(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath p;
    p.moveTo(x, y + 2);
    p.quadTo(x, y, x + 2, y);
    p.lineTo(x + w * 0.38, y);
    p.lineTo(x + w * 0.48, y + h * 0.16);
    p.lineTo(x + w - 1.5, y + h * 0.16);
    p.quadTo(x + w, y + h * 0.16, x + w, y + h * 0.16 + 1.5);
    p.lineTo(x + w, y + h - 1.5);
    p.quadTo(x + w, y + h, x + w - 1.5, y + h);
    p.lineTo(x + 1.5, y + h);
    p.quadTo(x, y + h, x, y + h - 1.5);
    p.closeSubpath();
    return p;
}

// A small round badge in the lower right corner carrying a sign.
void Badge(Layers& out, Role fill, const QPainterPath& sign) {
    // The sign is not moved here, so callers must already centre it on (17.5, 17.5). The disc goes
    // in first to lie under the sign, and reaches 23.1, just inside the grid.
    out.push_back({Circle(17.5, 17.5, 5.6), fill});
    out.push_back({sign, Role::Light});
}

// Built lying along the x axis with its point at the origin, so the rotation turns it about the
// tip. A negative angle lifts the far end: tip (11, 22), length 15 and -45 degrees put that end
// near (21.6, 11.4).
QPainterPath Pencil(QPointF tip, qreal length, qreal angleDeg) {
    QPainterPath body = RoundRect(3.2, -2.1, length - 3.2, 4.2, 0.8);
    body.addPolygon(QPolygonF({{0, 0}, {3.6, -2.1}, {3.6, 2.1}}));
    body.closeSubpath();
    QTransform t;
    t.translate(tip.x(), tip.y());
    t.rotate(angleDeg);
    return t.map(body.simplified());
}

// The upper right corner is cut off diagonally by 4.5 units; the other three are rounded by 1.
QPainterPath Sheet(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath p;
    p.moveTo(x + 1, y);
    p.lineTo(x + w - 4.5, y);
    p.lineTo(x + w, y + 4.5);
    p.lineTo(x + w, y + h - 1);
    p.quadTo(x + w, y + h, x + w - 1, y + h);
    p.lineTo(x + 1, y + h);
    p.quadTo(x, y + h, x, y + h - 1);
    p.lineTo(x, y + 1);
    p.quadTo(x, y, x + 1, y);
    p.closeSubpath();
    return p;
}

QPainterPath TextLines(qreal x, qreal y, qreal w, int n, qreal gap) {
    QPainterPath p;
    // The last line is cut to 60% of the width, like the end of a paragraph. With x 5.5, y 7, w 9,
    // n 4 and gap 3, the lines lie at y = 7, 10, 13 and 16, and the last ends at x = 10.9. Zero
    // lines give an empty path.
    for (int i = 0; i < n; ++i) p = p.united(Line({x, y + i * gap}, {x + (i == n - 1 ? w * 0.6 : w), y + i * gap}, 1.2));
    return p;
}

QPainterPath Gear() {
    QPolygonF poly;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth takes four points, 11.25 degrees apart: phases 1 and 2 form its top at radius
        // 10.2, phases 0 and 3 lie at the root radius 7.6. The half step puts the first top
        // between 5.625 and 16.875 degrees.
        const qreal a = qDegreesToRadians(360.0 * (i - 0.5) / (teeth * 4));
        const int phase = i % 4;
        const qreal r = (phase == 1 || phase == 2) ? 10.2 : 7.6;
        poly << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
    }
    QPainterPath p;
    p.addPolygon(poly);
    p.closeSubpath();
    return p.subtracted(Circle(12, 12, 3.3));
}

QPainterPath Magnifier(QPointF c, qreal r, qreal handle) {
    QPainterPath ring = Circle(c.x(), c.y(), r + 1.3).subtracted(Circle(c.x(), c.y(), r - 1.3));
    // The handle starts at 45 degrees, slightly outside the ring's middle line, so it joins
    // without a gap. handle is an offset on both axes: centre 10, r 6.2 and handle 7.2 give a line
    // from 14.74 to 21.94 in x and y.
    const qreal d = (r + 0.5) / M_SQRT2;
    const QPointF a(c.x() + d, c.y() + d);
    return ring.united(Line(a, a + QPointF(handle, handle), 3.6));
}

QPainterPath Bubble(QRectF r, bool tailLeft) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() * 0.45, r.height() * 0.45);
    // The tail's root sits a quarter of the width in from the chosen side, and its tip leans
    // outward to that side, 3.5 below the bubble. For the rectangle (2, 8.5, 14, 9.5) with a left
    // tail, the root is at x = 5.5 and the tip at (2.3, 21.5).
    const qreal tx = tailLeft ? r.left() + r.width() * 0.25 : r.right() - r.width() * 0.25;
    const qreal dx = tailLeft ? -3.2 : 3.2;
    p.addPolygon(QPolygonF({{tx - 2.2, r.bottom() - 1.5}, {tx + 2.2, r.bottom() - 1.5}, {tx + dx, r.bottom() + 3.5}}));
    return p.simplified();
}

// Returns the layers of one glyph, back to front, in grid units. A new branch here also needs its
// name in GlyphNames, since nothing links the two lists.
Layers Build(const QString& g) {
    Layers L;
    auto add = [&](QPainterPath p, Role r) { L.push_back({std::move(p), r}); };
    if (g == "back" || g == "forward") {
        add(Arrow(g == "back"), Role::Main);
    } else if (g == "stop") {
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // The 22.5 degree offset places corners on either side of each axis, so the octagon
            // has flat top, bottom and sides.
            const qreal a = qDegreesToRadians(22.5 + 45.0 * i);
            oct << QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
        }
        QPainterPath o;
        o.addPolygon(oct);
        o.closeSubpath();
        add(o, Role::Danger);
        add(Cross({12, 12}, 11, 3.2), Role::Light);
    } else if (g == "home") {
        // The door is a real hole that shows what lies behind the glyph. It runs to y = 21.1, past
        // the wall's bottom at 21, so no sliver of wall is left under it.
        QPainterPath body = RoundRect(5.5, 11, 13, 10, 1).subtracted(RoundRect(10.2, 14.5, 3.6, 6.6, 0.8));
        add(body, Role::Main);
        add(RoundRect(15.2, 4.5, 2.8, 5, 0.5), Role::Main);
        // Added after the chimney so that the roof hides the chimney's foot.
        add(Poly({{1.8, 12.6}, {12, 3.2}, {22.2, 12.6}, {20.2, 14.4}, {12, 6.9}, {3.8, 14.4}}), Role::Accent);
    } else if (g == "reload") {
        QPainterPath arc;
        const QRectF r(4.2, 4.2, 15.6, 15.6);
        arc.arcMoveTo(r, 60);
        // Qt measures these angles counter-clockwise from three o'clock, so the arc runs from 60
        // to 345 degrees and leaves a 75 degree gap at the upper right for the arrow head.
        arc.arcTo(r, 60, 285);
        const QPointF end = arc.currentPosition();
        const qreal a = qDegreesToRadians(60.0 + 285.0);
        // tangent of a counter-clockwise arc in screen coordinates
        const QPointF tan(-std::sin(a), -std::cos(a));
        // Points outward from the centre. The head's base lies along it, 4.6 to each side of the
        // arc's end, and its tip goes 5.2 along the tangent into the gap.
        const QPointF nrm(std::cos(a), -std::sin(a));
        QPainterPath band = Stroked(arc, 3.4, Qt::FlatCap);
        QPainterPath head = Poly({end + nrm * 4.6, end - nrm * 4.6, end + tan * 5.2});
        add(band.united(head), Role::Main);
    } else if (g == "bookmarks") {
        QPainterPath book = RoundRect(3, 3.5, 13.5, 17.5, 1.5);
        add(book, Role::Cool);
        add(RoundRect(5.5, 3.5, 1.6, 17.5, 0.5), Role::Line);
        add(Star({15.2, 14.6}, 8, 3.5), Role::Accent);
    } else if (g == "print") {
        add(RoundRect(6.5, 2.5, 11, 8, 0.8), Role::Light);
        // The body covers the lower part of the rear sheet, and the front sheet added later covers
        // the body, so paper seems to pass through.
        add(RoundRect(2.5, 8.5, 19, 9, 2), Role::Main);
        add(Circle(18.3, 11.3, 1.2), Role::Accent);
        QPainterPath paper = RoundRect(6.5, 14, 11, 8, 0.8);
        add(paper, Role::Light);
        add(TextLines(8.5, 16.8, 7, 2, 2.6), Role::Line);
    } else if (g == "mail") {
        add(RoundRect(2.5, 5.5, 19, 13.5, 1.8), Role::Light);
        QPainterPath flap(QPointF(3.4, 6.6));
        flap.lineTo(12, 13.4);
        flap.lineTo(20.6, 6.6);
        add(Stroked(flap, 1.6), Role::Line);
    } else if (g == "gear") {
        add(Gear(), Role::Main);
    } else if (g == "zoom") {
        add(TextPath("A", {9, 12.8}, 15), Role::Main);
        add(Plus({18.8, 8}, 7, 2.6), Role::Accent);
    } else if (g == "tabplus" || g == "tabminus") {
        add(Poly({{1.5, 20.5}, {4.5, 9}, {19.5, 9}, {22.5, 20.5}}), Role::Main);
        if (g == "tabplus") add(Plus({12, 15}, 8, 2.8), Role::Green);
        else add(Minus({12, 15}, 8, 2.8), Role::Danger);
    } else if (g == "minimize") {
        add(RoundRect(5, 15.5, 14, 3.6, 1.2), Role::Main);
    } else if (g == "close") {
        add(Cross({12, 12}, 16, 3.6), Role::Main);
    } else if (g == "help") {
        add(TextPath("?", {12, 12}, 17), Role::Main);
    } else if (g == "open") {
        add(Folder(2, 4, 18, 15), Role::Accent);
        add(Poly({{5.5, 9.5}, {22.5, 9.5}, {19, 19}, {2, 19}}), Role::Light);
    } else if (g == "save") {
        QPainterPath body;
        body.moveTo(4, 3);
        body.lineTo(17, 3);
        body.lineTo(21, 7);
        body.lineTo(21, 20);
        body.quadTo(21, 21, 20, 21);
        body.lineTo(4, 21);
        body.quadTo(3, 21, 3, 20);
        body.lineTo(3, 4);
        body.quadTo(3, 3, 4, 3);
        body.closeSubpath();
        add(body, Role::Cool);
        add(RoundRect(7, 3, 9, 6, 0.6), Role::Main);
        add(RoundRect(12.5, 4.2, 2.2, 3.6, 0.4), Role::Line);
        add(RoundRect(6, 12.5, 12, 8.5, 0.8), Role::Light);
        add(TextLines(7.8, 15.3, 8.4, 2, 2.6), Role::Line);
    } else if (g == "sms") {
        add(RoundRect(4, 3, 11, 19, 2.2), Role::Main);
        add(RoundRect(5.8, 5.8, 7.4, 9.5, 0.6), Role::Cool);
        add(Circle(9.5, 18.7, 1.4), Role::Line);
        add(Bubble(QRectF(12.5, 1.5, 10, 7), true), Role::Accent);
    } else if (g == "search") {
        // The lens goes under the ring and is wider than its opening (5.6 against 6.2 - 1.3 =
        // 4.9), so no gap shows between them. The find glyph does the same with 3.6 against 2.9.
        add(Circle(10, 10, 5.6), Role::Cool);
        add(Magnifier({10, 10}, 6.2, 7.2), Role::Main);
    } else if (g == "find") {
        add(Sheet(3, 2.5, 14, 19), Role::Light);
        add(TextLines(5.5, 7, 9, 4, 3), Role::Line);
        add(Circle(15, 15, 3.6), Role::Cool);
        add(Magnifier({15, 15}, 4.2, 4.8), Role::Accent);
    } else if (g == "palette") {
        QPainterPath pal;
        pal.addEllipse(QRectF(2, 3.5, 20, 17));
        pal = pal.subtracted(Circle(15.5, 15.5, 2.2));
        // The triangle reaches past the ellipse's right edge at 22, so it cuts a notch open to the
        // outside rather than a second hole.
        pal = pal.subtracted(Poly({{22.5, 14}, {17.5, 17}, {22.5, 20}}));
        add(pal, Role::Main);
        add(Circle(7, 9.5, 2.2), Role::Danger);
        add(Circle(12, 7.5, 2.2), Role::Accent);
        add(Circle(17, 9.5, 2.2), Role::Cool);
        add(Circle(7.5, 15, 2.2), Role::Green);
    } else if (g == "members") {
        add(Circle(12, 7.5, 4.6), Role::Main);
        QPainterPath sh;
        sh.moveTo(3, 21.5);
        sh.cubicTo(3, 14, 7, 12.8, 12, 12.8);
        sh.cubicTo(17, 12.8, 21, 14, 21, 21.5);
        sh.closeSubpath();
        add(sh, Role::Main);
    } else if (g == "forum") {
        add(Bubble(QRectF(8.5, 2.5, 13.5, 9.5), false), Role::Accent);
        add(Bubble(QRectF(2, 8.5, 14, 9.5), true), Role::Main);
    } else if (g == "gift") {
        QPainterPath bow;
        bow.addEllipse(QRectF(5.5, 2, 6.8, 5.5));
        bow.addEllipse(QRectF(11.7, 2, 6.8, 5.5));
        add(Stroked(bow, 1.8), Role::Danger);
        // Box and lid follow the bow to cover its lower edge; the vertical ribbon comes last to
        // cross both.
        add(RoundRect(4, 11, 16, 10.5, 1), Role::Main);
        add(RoundRect(2.5, 7, 19, 4.6, 1), Role::Main);
        add(RoundRect(10.6, 7, 2.8, 14.5, 0.3), Role::Danger);
    } else if (g == "links") {
        // Both links are laid along the x axis around the origin, overlapping between -1.5 and
        // 1.5, then turned together and moved to the grid's centre.
        QTransform t;
        t.translate(12, 12);
        t.rotate(-45);
        QPainterPath a;
        a.addRoundedRect(QRectF(-10, -3.4, 11.5, 6.8), 3.4, 3.4);
        QPainterPath b;
        b.addRoundedRect(QRectF(-1.5, -3.4, 11.5, 6.8), 3.4, 3.4);
        add(t.map(Stroked(a, 2.6)), Role::Main);
        add(t.map(Stroked(b, 2.6)), Role::Accent);
    } else if (g == "folderplus" || g == "folderminus" || g == "folderedit") {
        add(Folder(1.5, 4, 17, 14), Role::Accent);
        if (g == "folderplus") Badge(L, Role::Green, Plus({17.5, 17.5}, 6, 2));
        else if (g == "folderminus") Badge(L, Role::Danger, Minus({17.5, 17.5}, 6, 2));
        else add(Pencil({11, 22}, 15, -45), Role::Cool);
    } else if (g == "starplus" || g == "starminus" || g == "staredit") {
        add(Star({11, 11}, 10, 4.4), Role::Accent);
        if (g == "starplus") Badge(L, Role::Green, Plus({17.5, 17.5}, 6, 2));
        else if (g == "starminus") Badge(L, Role::Danger, Minus({17.5, 17.5}, 6, 2));
        else add(Pencil({11, 22}, 15, -45), Role::Cool);
    } else if (g == "notes") {
        add(Sheet(3, 2, 15, 19.5), Role::Light);
        add(TextLines(5.5, 7, 9.5, 4, 3), Role::Line);
        add(Pencil({10, 21.5}, 15, -50), Role::Accent);
    } else if (g == "globe") {
        add(Circle(12, 12, 9.5), Role::Cool);
        QPainterPath grid;
        grid.addEllipse(QRectF(7.5, 2.5, 9, 19));
        grid.moveTo(12, 2.5);
        grid.lineTo(12, 21.5);
        grid.moveTo(2.5, 12);
        grid.lineTo(21.5, 12);
        grid.moveTo(4.2, 7);
        grid.lineTo(19.8, 7);
        grid.moveTo(4.2, 17);
        grid.lineTo(19.8, 17);
        // Clipping is needed because the round line ends stick out of the disc: the equator
        // reaches 22.05 while the disc ends at 21.5.
        add(Stroked(grid, 1.1).intersected(Circle(12, 12, 9.5)), Role::Light);
    } else {
        throw std::invalid_argument(("unknown glyph " + g).toStdString());
    }
    return L;
}

QColor RoleColor(Role r, const GlyphInk& ink) {
    switch (r) {
    case Role::Main: return ink.main;
    case Role::Accent: return ink.accent;
    case Role::Danger: return ink.danger;
    case Role::Cool: return ink.cool;
    case Role::Green: return ink.green;
    case Role::Line: return ink.outline;
    // A light part follows the main ink: a main colour of brightness 200 becomes 224.
    case Role::Light: return ink.main.lighter(112);
    }
    return ink.main;
}

} // namespace

QStringList GlyphNames() {
    return {"back", "forward", "stop", "home", "reload", "bookmarks", "print", "mail", "gear", "zoom",
            "tabplus", "tabminus", "minimize", "close", "help", "open", "save", "sms", "search", "find",
            "palette", "members", "forum", "gift", "links", "folderplus", "folderminus", "folderedit",
            "starplus", "starminus", "staredit", "notes", "globe"};
}

QPainterPath TextPath(const QString& text, QPointF centre, qreal height, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // A working size only, as the path is rescaled below; being large, it keeps the measured
    // outline precise.
    f.setPixelSize(100);
    f.setBold(bold);
    QPainterPath p;
    p.addText(0, 0, f, text);
    const QRectF b = p.boundingRect();
    // Scales by the inked height of this very text, so a descender leaves less room for the
    // capitals. An outline 75 units high with height 15 gives 0.2. The text must have visible ink,
    // because its height is the divisor.
    const qreal s = height / b.height();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(s, s);
    // Transforms added last act first: the text's middle moves to the origin, is scaled there,
    // then goes to centre.
    t.translate(-b.center().x(), -b.center().y());
    return t.map(p);
}

void DrawGlyph(QPainter& p, const QString& glyph, const QRectF& box, const GlyphInk& ink) {
    // Done before the painter is touched, so an unknown name throws with its state unchanged.
    const Layers layers = Build(glyph);
    const qreal side = std::min(box.width(), box.height());
    const qreal s = side / 24.0;
    QTransform t;
    // Puts grid point (12, 12) on the box's centre. A 32 x 20 box gives s = 20 / 24 = 0.83, so the
    // glyph is 20 wide with 6 free on each side.
    t.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    t.scale(s, s);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (ink.shadow.alpha() > 0) {
        QPainterPath all;
        // One united outline keeps the shadow even; separate shadows would darken wherever parts
        // overlap.
        for (const Layer& l : layers) all = all.united(t.map(l.path));
        // The farther, fainter copy goes down first and the nearer one over it, which softens the
        // rim. With a shadow alpha of 0.4 they use 0.14 and 0.30, adding up to about 0.4 where
        // both lie.
        for (int i = 2; i >= 1; --i) {
            QColor c = ink.shadow;
            c.setAlphaF(ink.shadow.alphaF() * (i == 1 ? 0.75 : 0.35));
            p.fillPath(all.translated(0.4 * i * s, 0.7 * i * s), c);
        }
    }
    for (const Layer& l : layers) {
        const QPainterPath path = t.map(l.path);
        const QColor c = RoleColor(l.role, ink);
        // Line parts already have the outline's colour, so they need no edge, which would only
        // thicken these fine strokes.
        if (l.role == Role::Line) {
            p.fillPath(path, c);
            continue;
        }
        const QRectF b = path.boundingRect();
        // The gradient spans this part's own height, so a small part gets the full change from
        // light to dark as well.
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        g.setColorAt(0, c.lighter(118));
        g.setColorAt(1, c.darker(112));
        p.fillPath(path, g);
        if (ink.outline.alpha() > 0) {
            // The path is already scaled, so the pen width has to be scaled separately. The floor
            // of 0.9 keeps the edge visible on small glyphs: s = 1 gives 0.9, s = 2 gives 1.7.
            QPen pen(ink.outline, std::max<qreal>(0.9, 0.85 * s));
            pen.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, pen);
        }
    }
    p.restore();
}

} // namespace skinart
