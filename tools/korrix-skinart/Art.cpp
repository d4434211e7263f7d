/*
 * Paints the pictures of a skin from a theme's colours, sizes and places, and writes the matching
 * settings text. PaintSkin hands the theme to a Painter, which draws the large backgrounds first
 * and then cuts the ground of each button and animation frame out of them, so those pieces blend
 * in where they are placed. The button lists join the skin library's picture stems with a glyph
 * and the states to draw. A button without a place, or with one outside its background, stops the
 * work with an exception.
 */
#include "Art.h"

#include "Glyphs.h"

#include "skin/SkinPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <map>
#include <stdexcept>

namespace skinart {

namespace {

// The four looks of a button. A state is chosen by a letter in a button's states string, and picks
// the face, the ink and the suffix of the picture's name.
enum class State { Normal, Light, Down, Disabled };

// The last return is for a value outside the enum, which the switch lets through.
const char* Suffix(State s) {
    switch (s) {
    case State::Normal: return "_N";
    case State::Light: return "_I";
    case State::Down: return "_P";
    case State::Disabled: return "_D";
    }
    return "_N";
}

// Reads one letter of a ButtonSpec's states string; the letters are those Suffix writes. Anything
// else throws, so a mistyped list fails at once instead of losing a picture.
State StateOf(QChar c) {
    switch (c.toLatin1()) {
    case 'N': return State::Normal;
    case 'I': return State::Light;
    case 'P': return State::Down;
    case 'D': return State::Disabled;
    }
    throw std::runtime_error("bad state letter");
}

QImage Blank(QSize s, const QColor& fill = Qt::black) {
    // A new QImage has undefined pixels, so the fill is needed. The format has no alpha:
    // translucent colours painted later blend into this ground.
    QImage img(s, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Replaces the alpha and does not scale it. Callers that want to fade a colour multiply its own
// alphaF() first.
QColor Alpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

// Blends each channel, alpha included: t of 0 gives a and 1 gives b. Keep t between 0 and 1, since
// fromRgbF expects channels in that range.
QColor Mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t, a.alphaF() * (1 - t) + b.alphaF() * t);
}

// Filled text whose left edge is at x and whose ink is vertically centred on cy.
void Text(QPainter& p, const QString& text, qreal x, qreal cy, qreal capHeight, const QColor& c,
          const QColor& shadow = Qt::transparent, bool bold = true) {
    QPainterPath path = TextPath(text, {0, 0}, capHeight, bold);
    // The outline is made at the origin and then moved by its ink, not its nominal start. With ink
    // beginning at 0.8 and x at 44, the shift is 43.2.
    path.translate(x - path.boundingRect().left(), cy);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow has to come before the text that covers it. The transparent default skips it.
    if (shadow.alpha() > 0) p.fillPath(path.translated(0.6, 1.0), shadow);
    p.fillPath(path, c);
    p.restore();
}

// Width of a text drawn by Text() with the same cap height.
qreal TextWidth(const QString& text, qreal capHeight, bool bold = true) {
    // Measures the same outline box that Text aligns, so bold must be given the same value in both
    // calls for right-aligned text to fit.
    return TextPath(text, {0, 0}, capHeight, bold).boundingRect().width();
}

// A sunken groove: darker fill, a shadow along the top edge and a light lower edge.
void Groove(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& light) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    // Drawn first and 1.2 pixels taller than the groove, so a light sliver is left below the fill
    // that follows.
    p.drawRoundedRect(r.adjusted(0, 0, 0, 1.2), radius, radius);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.darker(135));
    // Limits the top shadow to four pixels: at a height of 40 the stop is 0.1. The cap keeps it
    // valid when the groove is lower than four pixels.
    g.setColorAt(std::min(1.0, 4.0 / r.height()), fill);
    g.setColorAt(1, fill);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// Draws everything for one theme. It keeps a reference, so the theme must outlive it, and its
// drawing methods change no member. The style "aqua" picks round glossy buttons; any other style
// gets rounded rectangles.
class Painter {
public:
    explicit Painter(const Theme& t) : t_(t), aqua_(t.style == "aqua") {}

    std::vector<Picture> Paint();
    // The product's mark, a ring of diameter d centred on c.
    void Emblem(QPainter& p, QPointF c, qreal d) const;

private:
    QColor C(const char* key) const { return t_.color(QString::fromLatin1(key)); }
    Place MainPlace(const QString& base) const;

    QImage PaintTop() const;
    QImage PaintBottom() const;
    QImage PaintSide(bool left) const;
    QImage PaintLogo() const;
    QImage PaintBook() const;
    QImage PaintAnim(const QImage& top, const QRect& r) const;
    QImage PaintButton(const QImage& under, const QString& base, const QString& glyph, State s) const;
    GlyphInk Ink(State s) const;

    const Theme& t_;
    bool aqua_;
};

// Looks in the main window's layout alone; the bookmarks window has its own map. The error names
// both theme and picture, so the theme's author can find the gap.
Place Painter::MainPlace(const QString& base) const {
    auto it = t_.layout.find(base);
    if (it == t_.layout.end()) throw std::runtime_error(("theme " + t_.name + " does not place " + base).toStdString());
    return *it;
}

GlyphInk Painter::Ink(State s) const {
    // Filled by position, so this order must follow the field order of GlyphInk.
    GlyphInk ink{C("Glyph"), C("Accent"), C("Danger"), C("Cool"), C("Green"), C("Outline"), C("Shadow")};
    switch (s) {
    case State::Normal: break;
    case State::Light:
        ink.main = ink.main.lighter(112);
        ink.accent = ink.accent.lighter(115);
        ink.danger = ink.danger.lighter(115);
        ink.cool = ink.cool.lighter(115);
        ink.green = ink.green.lighter(115);
        break;
    case State::Down:
        // The pointers let one loop change five colours in place. Outline is left alone and the
        // shadow is halved.
        for (QColor* c : {&ink.main, &ink.accent, &ink.danger, &ink.cool, &ink.green}) *c = c->darker(115);
        ink.shadow = Alpha(ink.shadow, ink.shadow.alphaF() * 0.5);
        break;
    case State::Disabled: {
        const QColor grey = C("Disabled");
        for (QColor* c : {&ink.main, &ink.accent, &ink.danger, &ink.cool, &ink.green}) {
            // Each colour first becomes its own grey, then moves three quarters of the way to the
            // theme's. With a grey of 200 and a Disabled level of 120 the result is 50 + 90 = 140,
            // so light and dark parts of a glyph still differ a little.
            const int v = qGray(c->rgb());
            *c = Mix(QColor(v, v, v), grey, 0.75);
        }
        ink.outline = Alpha(ink.outline, ink.outline.alphaF() * 0.45);
        ink.shadow = Qt::transparent;
        break;
    }
    }
    return ink;
}

void Painter::Emblem(QPainter& p, QPointF c, qreal d) const {
    // The product's mark: a gold ring round a globe.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The centre of the gradient lies up and to the left, which puts the highlight there and makes
    // the disc look domed.
    QRadialGradient g(c - QPointF(d * 0.15, d * 0.2), d * 0.6);
    g.setColorAt(0, C("Accent").lighter(135));
    g.setColorAt(1, C("Accent").darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, d / 2, d / 2);
    GlyphInk ink = Ink(State::Normal);
    ink.main = QColor(255, 255, 255);
    ink.cool = C("Cool").darker(115);
    ink.shadow = Qt::transparent;
    // The globe fills 0.8 of the diameter and leaves the ring visible: with d at 20 the box is 16
    // wide and the gold shows for 2 on each side.
    DrawGlyph(p, "globe", QRectF(c.x() - d * 0.4, c.y() - d * 0.4, d * 0.8, d * 0.8), ink);
    p.restore();
}

QImage Painter::PaintTop() const {
    const QSize sz = t_.top;
    QImage img = Blank(sz);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A theme without this entry gets 0: no title band is drawn and the gloss starts at the top
    // edge.
    const int band = t_.decorInt("TitleHeight", 0);

    QLinearGradient bg(0, 0, 0, sz.height());
    bg.setColorAt(0, C("FrameTop"));
    bg.setColorAt(1, C("FrameBottom"));
    p.fillRect(img.rect(), bg);
    if (band > 0) {
        QLinearGradient b(0, 0, 0, band);
        b.setColorAt(0, C("Band").lighter(112));
        b.setColorAt(1, C("Band"));
        p.fillRect(QRect(0, 0, sz.width(), band), b);
        p.fillRect(QRectF(0, band - 2, sz.width(), 1.5), Alpha(Qt::black, 0.35));
        p.fillRect(QRectF(0, band - 0.5, sz.width(), 1.5), Alpha(Qt::white, 0.10));
    }
    // soft gloss over the upper half of the toolbar area
    QLinearGradient gloss(0, band, 0, band + (sz.height() - band) / 2.0);
    // Fades out halfway down the area below the band. With a height of 100 and a band of 20, the
    // gloss runs from 20 to 60.
    gloss.setColorAt(0, Alpha(Qt::white, aqua_ ? 0.22 : 0.07));
    gloss.setColorAt(1, Alpha(Qt::white, 0.0));
    p.fillRect(QRectF(0, band, sz.width(), (sz.height() - band) / 2.0), gloss);

    for (auto it = t_.decor.begin(); it != t_.decor.end(); ++it) {
        // Each decor entry whose key starts with "Well" is a rectangle to sink, so a theme can add
        // wells without a change here.
        if (!it.key().startsWith("Well")) continue;
        const QRect r = t_.decorRect(it.key());
        // Half the height as radius gives fully round ends in the aqua style.
        Groove(p, r, aqua_ ? r.height() / 2.0 : 7, Alpha(C("Groove"), aqua_ ? 0.35 : 0.55), Alpha(Qt::white, 0.10));
    }
    // the address box sits in a deeper well
    const QRectF a = QRectF(t_.address).adjusted(-3, -3, 3, 3);
    Groove(p, a, aqua_ ? a.height() / 2.0 : 4, C("AddressWell"), Alpha(Qt::white, 0.18));
    const QString label = t_.decor.value("AddressLabel");
    if (!label.isEmpty()) {
        const qreal h = 8.5;
        // Right-aligned against the well with a gap of 8: with the well at 100 and a label 40
        // wide, the text starts at 52.
        Text(p, label, a.left() - 8 - TextWidth(label, h, false), a.center().y(), h, C("TextDim"),
             Alpha(Qt::black, 0.5), false);
    }
    const QRect title = t_.decorRect("Title");
    if (!title.isEmpty()) {
        // The emblem takes a square as high as the title area at its left end; the text begins 6
        // pixels after it and is sized from the same height.
        Emblem(p, QPointF(title.left() + title.height() / 2.0, title.center().y() + 0.5), title.height());
        Text(p, t_.title, title.left() + title.height() + 6, title.center().y() + 0.5, title.height() * 0.55,
             C("Text"), Alpha(Qt::black, 0.6));
    }
    // a darker lip along the bottom edge, the top of the frame round the pages
    QLinearGradient lip(0, sz.height() - 4, 0, sz.height());
    // Starts fully transparent, so the lip grows out of the background without a visible step.
    lip.setColorAt(0, Alpha(C("FrameEdge"), 0.0));
    lip.setColorAt(1, C("FrameEdge"));
    p.fillRect(QRect(0, sz.height() - 4, sz.width(), 4), lip);
    return img;
}

QImage Painter::PaintBottom() const {
    const QSize sz = t_.bottom;
    QImage img = Blank(sz);
    QPainter p(&img);
    // flat where the status panel and the gauge sit (they are filled with the status
    // colour), with a bevel along the top that also edges the tab headers
    QLinearGradient bg(0, 0, 0, sz.height());
    bg.setColorAt(0, C("StatusBack").lighter(125));
    // At a height of 40 the flat part runs from 8 to 34. SettingsFile writes the same StatusBack
    // colour for the status panel, so the two must stay equal.
    bg.setColorAt(0.2, C("StatusBack"));
    bg.setColorAt(0.85, C("StatusBack"));
    bg.setColorAt(1, C("StatusBack").darker(118));
    p.fillRect(img.rect(), bg);
    p.fillRect(QRectF(0, 0, sz.width(), 1.5), Alpha(C("FrameEdge"), 0.9));
    p.fillRect(QRectF(0, 1.5, sz.width(), 1.2), Alpha(Qt::white, aqua_ ? 0.45 : 0.16));
    return img;
}

QImage Painter::PaintSide(bool left) const {
    const QSize sz = t_.side;
    QImage img = Blank(sz);
    QPainter p(&img);
    // Constant down the strip, so any height of it looks the same.
    QLinearGradient g(0, 0, sz.width(), 0);
    const QColor outer = C("FrameEdge"), mid = C("FrameBottom"), inner = C("FrameEdge").darker(130);
    const QColor lit = mid.lighter(aqua_ ? 115 : 108);
    // stops from the outer edge to the page side, mirrored for the right strip
    const std::pair<qreal, QColor> stops[] = {{0, outer}, {0.45, lit}, {0.75, mid}, {1, inner}};
    // Mirroring a stop is 1 - at: the lit stop at 0.45 moves to 0.55 on the right strip, and the
    // outer colour moves from 0 to 1.
    for (const auto& [at, c] : stops) g.setColorAt(left ? at : 1 - at, c);
    p.fillRect(img.rect(), g);
    return img;
}

// Paints one state over a copy of the background piece, so states do not build up on each other.
// First comes the face, by style and state, then the glyph in the box that the chosen style worked
// out.
QImage Painter::PaintButton(const QImage& under, const QString& base, const QString& glyph, State s) const {
    QImage img = under.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(1, 1, -1, -1);
    // These two close a window, and their lit and pressed faces use the Danger colour.
    const bool closeButton = base == "BCERRAR" || base == "BOOKSALIR";
    QRectF glyphBox;
    if (!aqua_) {
        // Low buttons get a smaller radius: an inner height of 18 gives about 5.1, while 38 is
        // held at 7.
        const qreal rad = std::min(7.0, r.height() / 3.5);
        switch (s) {
        case State::Normal:
        case State::Disabled: {
            // A disabled button has the normal face at half strength; the greyed ink does the
            // rest.
            const qreal k = s == State::Normal ? 1.0 : 0.5;
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, Alpha(Qt::white, 0.10 * k));
            g.setColorAt(1, Alpha(Qt::white, 0.02 * k));
            p.setBrush(g);
            p.setPen(QPen(Alpha(Qt::black, 0.35 * k), 1.0));
            // Moved in by half a pixel so that the one-pixel outline falls on whole pixels.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
            break;
        }
        case State::Light: {
            const QColor face = closeButton ? C("Danger") : C("FaceHover");
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, face.lighter(125));
            g.setColorAt(0.5, face);
            g.setColorAt(1, face.darker(115));
            p.setBrush(g);
            p.setPen(QPen(closeButton ? C("Danger").lighter(140) : C("Glow"), 1.6));
            p.drawRoundedRect(r.adjusted(0.8, 0.8, -0.8, -0.8), rad, rad);
            p.setPen(QPen(Alpha(Qt::white, 0.35), 1.0));
            p.setBrush(Qt::NoBrush);
            // The sheen stops short of both ends by the corner radius, so it does not cross the
            // rounded corners.
            p.drawLine(QPointF(r.left() + rad, r.top() + 2.2), QPointF(r.right() - rad, r.top() + 2.2));
            break;
        }
        case State::Down: {
            const QColor face = closeButton ? C("Danger").darker(140) : C("FacePressed");
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            // Dark at the top and light below, the reverse of the lit face, which makes the button
            // look pushed in.
            g.setColorAt(0, face.darker(125));
            g.setColorAt(0.3, face);
            g.setColorAt(1, face.lighter(125));
            p.setBrush(g);
            p.setPen(QPen(Alpha(Qt::black, 0.7), 1.2));
            p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), rad, rad);
            break;
        }
        }
        // The margin shrinks with the button so that small glyphs stay legible. A 32-pixel square
        // has 30 inside and a glyph of 22; a 20-pixel one has 18 inside and a glyph of 17.
        const qreal side = std::min(r.width(), r.height()) - (r.height() >= 28 ? 8 : r.height() >= 22 ? 4 : 1);
        glyphBox = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    } else {
        // Taken from the shorter side, so a button that is not square still gets a centred circle.
        const qreal d = std::min(r.width(), r.height()) - 1;
        const QRectF c(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
        QColor face = C("Face");
        if (s == State::Light) face = closeButton ? C("Danger") : C("FaceHover");
        if (s == State::Down) face = closeButton ? C("Danger").darker(130) : C("FacePressed");
        // Half of the face's own grey is kept, so the bubble still follows the theme's brightness.
        if (s == State::Disabled) face = Mix(QColor(qGray(face.rgb()), qGray(face.rgb()), qGray(face.rgb())), C("Disabled"), 0.5);
        // drop shadow, body, inner glow from below, glossy cap
        p.setPen(Qt::NoPen);
        p.setBrush(Alpha(Qt::black, s == State::Disabled ? 0.12 : 0.28));
        p.drawEllipse(c.translated(0, 1.0));
        // Centred on the bottom of the circle, which makes the body brightest below and darkest at
        // the top. The glossy cap then lies over the dark part.
        QRadialGradient body(QPointF(c.center().x(), c.bottom()), d * 0.95);
        body.setColorAt(0, face.lighter(s == State::Down ? 115 : 150));
        body.setColorAt(0.55, face);
        body.setColorAt(1, face.darker(150));
        p.setBrush(body);
        p.setPen(QPen(face.darker(s == State::Disabled ? 125 : 170), 1.0));
        p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
        const QRectF cap(c.left() + d * 0.16, c.top() + d * 0.05, d * 0.68, d * 0.46);
        QLinearGradient gl(cap.topLeft(), cap.bottomLeft());
        const qreal ga = s == State::Down ? 0.35 : (s == State::Disabled ? 0.3 : 0.75);
        gl.setColorAt(0, Alpha(Qt::white, ga));
        gl.setColorAt(1, Alpha(Qt::white, 0.02));
        p.setPen(Qt::NoPen);
        p.setBrush(gl);
        p.drawEllipse(cap);
        if (s == State::Light) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Alpha(C("Glow"), 0.9), 1.3));
            p.drawEllipse(c.adjusted(1.2, 1.2, -1.2, -1.2));
        }
        // small bubbles get relatively larger glyphs, or their badges vanish
        const qreal side = d * (d < 30 ? 0.7 : 0.62);
        // The step at 30 is deliberate in size: a circle of 29 gets a glyph of 20.3, one of 30 a
        // glyph of 18.6.
        glyphBox = QRectF(c.center().x() - side / 2, c.center().y() - side / 2 + 0.3, side, side);
    }
    // The glyph moves one pixel right and down with the press while the face stays put. This must
    // come before DrawGlyph.
    if (s == State::Down) glyphBox.translate(1, 1);
    GlyphInk ink = Ink(s);
    // Overrides the lit ink, because the face under it is the Danger colour in this state.
    if (closeButton && s == State::Light) ink.main = QColor(255, 255, 255);
    DrawGlyph(p, glyph, glyphBox, ink);
    return img;
}

// Builds a strip of five equal frames side by side, each on the piece of toolbar the animation
// covers. For a place 60 wide the strip is 300 wide.
QImage Painter::PaintAnim(const QImage& top, const QRect& r) const {
    const int frames = 5;
    QImage strip = Blank(QSize(r.width() * frames, r.height()));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage under = top.copy(r);
    const qreal d = std::min(r.width(), r.height());
    const int dots = 10;
    for (int f = 0; f < frames; ++f) {
        const QPointF c(f * r.width() + r.width() / 2.0, r.height() / 2.0);
        p.drawImage(f * r.width(), 0, under);
        GlyphInk ink = Ink(State::Normal);
        ink.main = QColor(255, 255, 255);
        DrawGlyph(p, "globe", QRectF(c.x() - d * 0.27, c.y() - d * 0.27, d * 0.54, d * 0.54), ink);
        // The head moves two dots a frame, so five frames pass all ten dots and the last leads
        // back into the first without a jump.
        const int head = f * 2;
        for (int i = 0; i < dots; ++i) {
            // How many dots i trails the head, wrapped into 0 to 9. With the head at 2, dot 1
            // trails by 1 and dot 3, just ahead, by 9. Adding dots first keeps the remainder from
            // going negative.
            const int behind = (head - i + dots) % dots;
            // The -90 puts dot 0 at the top; as y grows downwards, the dots then run clockwise.
            const qreal a = qDegreesToRadians(-90.0 + 360.0 * i / dots);
            const QPointF at(c.x() + d * 0.39 * std::cos(a), c.y() + d * 0.39 * std::sin(a));
            // Falls by 0.22 a dot: 1.0, 0.78, 0.56, 0.34, and then the floor of 0.18, which keeps
            // the rest of the ring in view.
            const qreal strength = std::max(0.18, 1.0 - behind * 0.22);
            const qreal rad = d * (behind == 0 ? 0.085 : 0.065);
            p.setPen(Qt::NoPen);
            // Strength sets both the colour and the opacity, the latter with a higher floor so
            // that the dimmest dots still show on the toolbar.
            p.setBrush(Alpha(Mix(C("AnimTrail"), C("Accent"), strength), std::max(0.45, strength)));
            p.drawEllipse(at, rad, rad);
        }
    }
    return strip;
}

QImage Painter::PaintLogo() const {
    const QSize sz = t_.logo;
    QImage img = Blank(sz);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, sz.width() * 0.4, sz.height());
    bg.setColorAt(0, C("FrameTop").lighter(115));
    bg.setColorAt(1, C("FrameBottom"));
    p.fillRect(img.rect(), bg);
    // large faint mark in the lower right corner
    p.save();
    // Applies to all that is painted until restore(), so the globe's parts fade together and the
    // texts below are back at full strength.
    p.setOpacity(0.10);
    GlyphInk faint = Ink(State::Normal);
    faint.main = QColor(255, 255, 255);
    faint.cool = QColor(255, 255, 255);
    faint.outline = Qt::transparent;
    faint.shadow = Qt::transparent;
    // The box reaches 50 pixels past the right edge and 70 past the bottom, so the picture cuts
    // the mark off there on purpose.
    DrawGlyph(p, "globe", QRectF(sz.width() - 170, sz.height() - 150, 220, 220), faint);
    p.restore();

    const qreal em = sz.height() * 0.34;
    Emblem(p, QPointF(28 + em / 2, sz.height() * 0.40), em);
    const qreal tx = 28 + em + 16;
    // the product name as large as the room right of the mark allows
    const qreal room = sz.width() - tx - 24;
    qreal cap = sz.height() * 0.13;
    // Width grows in step with cap height, so one division finds the fit: a cap of 26 that is 400
    // wide in a room of 300 becomes 19.5. The minimum means a short title is not enlarged.
    cap = std::min(cap, cap * room / TextWidth(t_.title, cap));
    Text(p, t_.title, tx, sz.height() * 0.36, cap, C("Text"), Alpha(Qt::black, 0.6));
    Text(p, QString::fromUtf8("Navegador con Graphic Bookmarks"), tx + 1, sz.height() * 0.52, sz.height() * 0.05,
         C("TextDim"), Alpha(Qt::black, 0.5), false);
    p.fillRect(QRectF(28, sz.height() * 0.70, sz.width() - 56, 2), Alpha(C("Accent"), 0.8));
    Text(p, QString::fromUtf8("Cargando…"), 28, sz.height() * 0.82, sz.height() * 0.045, C("TextDim"),
         Alpha(Qt::black, 0.5), false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(C("FrameEdge"), 2));
    p.drawRect(QRectF(img.rect()).adjusted(1, 1, -1, -1));
    p.setPen(QPen(Alpha(Qt::white, 0.15), 1));
    p.drawRect(QRectF(img.rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    return img;
}

QImage Painter::PaintBook() const {
    // The background is drawn one pixel left of the window (picture x = window x + 1).
    const QSize sz = t_.book;
    QImage img = Blank(sz);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, sz.height());
    bg.setColorAt(0, C("FrameTop"));
    bg.setColorAt(0.55, C("FrameBottom"));
    bg.setColorAt(1, C("FrameBottom").darker(115));
    p.fillRect(img.rect(), bg);
    // Takes window coordinates and adds the one-pixel offset. Use it for anything that must line
    // up with a control; Paint applies the same offset to the buttons as a shift of {1, 0}.
    auto win = [](qreal x, qreal y, qreal w, qreal h) { return QRectF(x + 1, y, w, h); };

    // title and the maker's mark (the logo area of the window)
    GlyphInk ink = Ink(State::Normal);
    DrawGlyph(p, "bookmarks", win(10, 8, 26, 26), ink);
    Text(p, "Graphic Bookmarks", 44, 21, 12, C("Text"), Alpha(Qt::black, 0.6));
    const QRectF logo = win(17, 45, 180, 24);
    Emblem(p, QPointF(logo.left() + 11, logo.center().y()), 20);
    Text(p, t_.title, logo.left() + 27, logo.center().y(), 9.5, C("Brand"), Alpha(Qt::black, 0.35));

    const QColor well = C("AddressWell");
    const QColor light = Alpha(Qt::white, 0.15);
    Text(p, "Anotaciones", 12, 86, 8, C("TextDim"), Alpha(Qt::black, 0.5), false);
    // Each well is three pixels larger than its control on every side. A control at 9,97 sized 215
    // by 67 gets a well at 7,94 sized 221 by 73 in the picture.
    Groove(p, win(9, 97, 215, 67).adjusted(-3, -3, 3, 3), 4, well, light);
    Groove(p, win(232, 5, 260, 158).adjusted(-3, -3, 3, 3), 4, well, light);
    Groove(p, win(9, 201, 484, 118).adjusted(-3, -3, 3, 3), 4, well, light);
    // captions of the two button groups, placed after the folder buttons and before
    // the bookmark buttons
    Text(p, "Carpetas", win(114, 0, 0, 0).left(), 184, 8, C("TextDim"), Alpha(Qt::black, 0.5), false);
    const QString bm = "Bookmarks";
    // Right-aligned: the caption ends where window x 370 falls, that is at 371 in the picture. The
    // width must be measured with the same cap height and weight as the text.
    Text(p, bm, win(370, 0, 0, 0).left() - TextWidth(bm, 8, false), 184, 8, C("TextDim"), Alpha(Qt::black, 0.5),
         false);
    // outer border
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(C("FrameEdge"), 2));
    p.drawRect(QRectF(img.rect()).adjusted(1, 1, -1, -1));
    p.setPen(QPen(Alpha(Qt::white, 0.12), 1));
    p.drawRect(QRectF(img.rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    return img;
}

// Produces the pictures in a fixed order, each with its name and info text. The top and book
// backgrounds are finished before their buttons, which are cut out of them; empty info marks a
// background that carries no position.
std::vector<Picture> Painter::Paint() {
    std::vector<Picture> out;
    const QImage top = PaintTop();
    out.push_back({"ARRIBA", "", top});
    const QImage bottom = PaintBottom();
    out.push_back({"ABAJO", "", bottom});
    out.push_back({"IZQUIERDA", "", PaintSide(true)});
    out.push_back({"DERECHA", "", PaintSide(false)});

    const Place anim = MainPlace("ANIM");
    // Info holds the left and top of one frame, not the size of the strip, which is five frames
    // wide.
    out.push_back({"ANIM", QStringLiteral("%1,%2").arg(anim.rect.left()).arg(anim.rect.top()), PaintAnim(top, anim.rect)});

    // Draws each button of a list in all its states. The shift turns a window position into a
    // place in the background picture: none for the toolbar, one pixel right for the bookmarks
    // window.
    auto buttons = [&](const std::vector<ButtonSpec>& specs, const QImage& under, QPoint shift,
                       const QMap<QString, Place>& places) {
        for (const ButtonSpec& b : specs) {
            const QString base = b.base;
            auto it = places.find(base);
            if (it == places.end()) throw std::runtime_error(("theme " + t_.name + " does not place " + base).toStdString());
            const QRect r = it->rect;
            // QImage::copy does not fail outside the image but fills in blank pixels, so a bad
            // place has to be caught before the cut.
            if (!QRect(QPoint(0, 0), under.size()).contains(r.translated(shift)))
                throw std::runtime_error(("place of " + base + " lies outside its background").toStdString());
            const QImage crop = under.copy(r.translated(shift));
            // Written without the shift, because info speaks of the window. A button at x 370 in
            // the bookmarks window is cut from 371 but recorded as 370.
            const QString pos = QStringLiteral("%1,%2").arg(r.left()).arg(r.top());
            for (QChar c : QString::fromLatin1(b.states)) {
                const State s = StateOf(c);
                QString info = pos;
                // The link goes into the normal picture's info alone, after a '*'; the other
                // states carry just the position.
                if (s == State::Normal && !it->link.isEmpty()) info += "*" + it->link;
                out.push_back({base + Suffix(s), info, PaintButton(crop, base, QString::fromLatin1(b.glyph), s)});
            }
        }
    };
    buttons(MainButtons(), top, {0, 0}, t_.layout);

    out.push_back({"LOGO", "0,0", PaintLogo()});
    const QImage book = PaintBook();
    out.push_back({"VBOOKMARK", "", book});
    buttons(BookButtons(), book, {1, 0}, t_.bookLayout);
    return out;
}

} // namespace

namespace {

// The glyph drawn on each button, by the stem of its pictures.
const char* GlyphOf(std::string_view stem) {
    // Keys and values are string literals, so the views and the returned pointers stay valid for
    // the whole run.
    static const std::map<std::string_view, const char*> glyphs = {
        {"BBACK", "back"},           {"BFORWARD", "forward"},       {"BSTOP", "stop"},
        {"BHOME", "home"},           {"BRELOAD", "reload"},         {"BVISUALBOOK", "bookmarks"},
        {"BIMPRIMIR", "print"},      {"BMAIL", "mail"},             {"BPROPIE", "gear"},
        {"BZOOM", "zoom"},           {"BMASCARPET", "tabplus"},     {"BMENOSCARPET", "tabminus"},
        {"BMIMIZAR", "minimize"},    {"BCERRAR", "close"},          {"BAYUDA", "help"},
        {"BABRIR", "open"},          {"BSAVE", "save"},             {"BSMS", "sms"},
        {"BBUSCADOR", "search"},     {"BFIND", "find"},             {"BSKINS", "palette"},
        {"PERSO01", "members"},      {"PERSO02", "forum"},          {"PERSO03", "gift"},
        {"PERSO04", "links"},        {"BOOKSALIR", "close"},        {"BOOKCARPMAS", "folderplus"},
        {"BOOKCARPMENOS", "folderminus"}, {"BOOKCARPMOD", "folderedit"}, {"BGNOTAS", "notes"},
        {"BOOKMAS", "starplus"},     {"BOOKMENOS", "starminus"},    {"BOOKMOD", "staredit"},
    };
    const auto it = glyphs.find(stem);
    // A stem that is not in the table gives an empty name, not a null pointer, so the caller can
    // build a string from it.
    return it == glyphs.end() ? "" : it->second;
}

} // namespace

// Every main-window button is drawn in all four states; the custom buttons have no
// disabled state.
const std::vector<ButtonSpec>& MainButtons() {
    // Built on the first call and kept, so the returned reference stays valid. Library buttons
    // come first, then the custom ones, and Paint keeps this order in its output.
    static const std::vector<ButtonSpec> v = [] {
        std::vector<ButtonSpec> out;
        // The stem is a view that need not end in a null, so its length is passed along with the
        // pointer.
        for (const skin::ButtonPictures& b : skin::kMainButtons)
            out.push_back({QString::fromLatin1(b.stem.data(), qsizetype(b.stem.size())), GlyphOf(b.stem), "NIPD"});
        // Custom buttons are numbered from 1, with the count itself included.
        for (int n = 1; n <= skin::kCustomButtonCount; ++n) {
            const std::string stem = skin::CustomButtonStem(n);
            out.push_back({QString::fromStdString(stem), GlyphOf(stem), "NIP"});
        }
        return out;
    }();
    return v;
}

// The bookmarks window's buttons, with the disabled state where the window asks for it.
const std::vector<ButtonSpec>& BookButtons() {
    // Same scheme as MainButtons, but each entry says for itself whether it has a disabled
    // picture.
    static const std::vector<ButtonSpec> v = [] {
        std::vector<ButtonSpec> out;
        for (const skin::ButtonPictures& b : skin::kBookButtons)
            out.push_back({QString::fromLatin1(b.stem.data(), qsizetype(b.stem.size())), GlyphOf(b.stem),
                           b.disabled ? "NIPD" : "NIP"});
        return out;
    }();
    return v;
}

// Lets other code draw the mark alone, with the theme's colours, on a painter of its own. The
// painter's state is restored afterwards.
void PaintEmblem(QPainter& p, const Theme& theme, QPointF centre, qreal diameter) {
    Painter(theme).Emblem(p, centre, diameter);
}

std::vector<Picture> PaintSkin(const Theme& theme) {
    return Painter(theme).Paint();
}

QString SettingsColor(const QColor& c) {
    // Blue goes in the high byte and red in the low one, the reverse of web notation. Red 12,
    // green 34 and blue 56 in hex give $563412; padding to six digits keeps the zeros of dark
    // colours.
    const unsigned v = unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
    return QStringLiteral("$%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

// Ini text with CR LF line ends for the address box, the status colours and the window colour. The
// position and size come from the same rectangle PaintTop draws the address well around, so the
// box lands in its well.
QByteArray SettingsFile(const Theme& t) {
    const QRect a = t.address;
    QString s;
    s += "[Direcciones]\r\n";
    s += QStringLiteral("Left=%1\r\nTop=%2\r\nWidth=%3\r\nheight=%4\r\n").arg(a.left()).arg(a.top()).arg(a.width()).arg(a.height());
    s += "\r\n[Estado]\r\n";
    s += "ColorFondo=" + SettingsColor(t.color("StatusBack")) + "\r\n";
    s += "ColorFuente=" + SettingsColor(t.color("StatusText")) + "\r\n";
    s += "\r\n[Ventana]\r\n";
    s += "Color=" + SettingsColor(t.color("Window")) + "\r\n";
    // The text is made of ASCII names, numbers and hex digits, so this conversion loses nothing.
    return s.toLatin1();
}

} // namespace skinart
