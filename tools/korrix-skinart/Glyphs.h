#pragma once
// Vector glyphs of the browser's commands, drawn on a 24 x 24 design grid and scaled
// into whatever box the caller gives.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace skinart {

// The inks of one glyph drawing. Each glyph part takes one role's colour; "line" parts
// are drawn in the outline colour; a transparent shadow draws no shadow.
struct GlyphInk {
    QColor main;     // most of the glyph
    QColor accent;   // gold/amber touches (stars, folders, roofs)
    QColor danger;   // red touches (stop sign, minus badges)
    QColor cool;     // blue touches (screens, floppies, lenses)
    QColor green;    // plus badges, palette blob
    QColor outline;  // a thin edge round every part, and "line" parts
    QColor shadow;   // a soft drop shadow under the glyph
};

// Every glyph name DrawGlyph knows.
QStringList GlyphNames();

// Draws the named glyph centred in box (the 24-unit grid scaled to the box's smaller
// side). Throws std::invalid_argument for an unknown name.
void DrawGlyph(QPainter& p, const QString& glyph, const QRectF& box, const GlyphInk& ink);

// Text as a filled path in the bold sans face, its bounding box centred on centre and
// scaled to the given cap height (pixels).
QPainterPath TextPath(const QString& text, QPointF centre, qreal height, bool bold = true);

} // namespace skinart
