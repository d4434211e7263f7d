#pragma once
// A skin's theme description: the colours, sizes and places from which korrix-skinart
// draws every picture of one skin. The file is a small INI text (UTF-8):
//
//   [Skin]     Name, Title (product name drawn on the art), Style (graphite | aqua), Quality
//   [Colors]   named colours as #rrggbb
//   [Sizes]    Top, Bottom, Side, Logo, Book as WxH
//   [Address]  Rect = left,top,width,height of the address box in the 800-pixel layout
//   [Layout]   picture base name = left,top,width,height [*link] in the 800-pixel layout
//   [Book]     bookmarks-window button base name = left,top,width,height (window pixels)
//   [Decor]    free decoration values of the style (title band height, groove rectangles)
//
// Lines starting with '#' or ';' are comments; names and values are trimmed.
#include <QColor>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace skinart {

// One button or piece placed on its parent: its rectangle and an optional link.
struct Place {
    QRect rect;
    QString link;
};

struct Theme {
    QString name;        // skin base name: belvane -> belvane.dbr / .mbr / .ini
    QString title;       // product name drawn on the logo, title bar and splash
    QString style;       // "graphite" (rounded keys) or "aqua" (round glossy bubbles)
    int quality = 92;    // JPEG quality of every picture

    QMap<QString, QColor> colors;
    QSize top, bottom, side, logo, book;
    QRect address;
    QMap<QString, Place> layout;     // main window, keyed by base name (BBACK, PERSO02, ANIM)
    QStringList layoutOrder;         // keys of layout in file order
    QMap<QString, Place> bookLayout; // bookmarks window
    QStringList bookOrder;
    QMap<QString, QString> decor;

    // A decoration rectangle left,top,width,height, or an empty one when absent.
    QRect decorRect(const QString& key) const;
    // A decoration integer, or fallback when absent.
    int decorInt(const QString& key, int fallback) const;

    // The named colour; throws std::runtime_error naming the key when it is missing.
    QColor color(const QString& key) const;
};

// Reads a theme file; throws std::runtime_error with the file, line and reason on a
// malformed line, an unknown section or a missing required value.
Theme LoadTheme(const QString& path);

} // namespace skinart
