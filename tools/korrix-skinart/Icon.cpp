#include "Icon.h"

#include "Art.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <stdexcept>

namespace skinart {
namespace {

constexpr int kDesignSize = 256;

// The mark fills the square but for a small margin, so its ring is not cut by the edge.
void PaintIcon(QPainter& p, const Theme& theme, qreal side) {
    PaintEmblem(p, theme, QPointF(side / 2, side / 2), side * 0.92);
}

} // namespace

const std::vector<int>& IconSizes() {
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QByteArray IconSvg(const Theme& theme) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kDesignSize, kDesignSize));
    svg.setViewBox(QRect(0, 0, kDesignSize, kDesignSize));
    svg.setTitle(theme.title);
    svg.setDescription(QStringLiteral("Drawn by korrix-skinart from the skin ") + theme.name);
    QPainter p;
    if (!p.begin(&svg)) throw std::runtime_error("cannot draw the SVG icon");
    PaintIcon(p, theme, kDesignSize);
    p.end();
    // The generator states the size in millimetres; an icon's size is in pixels.
    QString text = QString::fromUtf8(buffer.data());
    text.replace(QRegularExpression(QStringLiteral(R"(<svg width="[^"]*" height="[^"]*")")),
                 QStringLiteral(R"(<svg width="%1" height="%1")").arg(kDesignSize));
    return text.toUtf8();
}

QImage IconImage(const Theme& theme, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    PaintIcon(p, theme, size);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

} // namespace skinart
