#pragma once
// Draws every picture of one skin from its theme: the frame pieces, the buttons of the
// main window and of the bookmarks window in their states, the busy animation strip,
// the splash picture and the bookmarks window's background.
#include "Theme.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <vector>

namespace skinart {

// One skin entry: its name, its info text (placement "left,top" and an optional
// "*link") and its picture.
struct Picture {
    QString name;
    QString info;
    QImage image;
};

// A main-window or bookmarks-window button: entry base name, glyph, and the state
// suffixes it ships ("NIPD" = normal, light, down, disabled).
struct ButtonSpec {
    QString base;
    const char* glyph;
    const char* states;
};

// The buttons of the main window's top panel and of the bookmarks window.
const std::vector<ButtonSpec>& MainButtons();
const std::vector<ButtonSpec>& BookButtons();

// Every picture of the skin, in the order the manifest lists them. Throws
// std::runtime_error when the theme lacks a place or a colour the art needs.
std::vector<Picture> PaintSkin(const Theme& theme);

// The product's mark as the skin draws it on its logo and splash (a gold ring round a
// globe, in the theme's Accent and Cool colours): a disc of diameter pixels centred on centre.
void PaintEmblem(QPainter& p, const Theme& theme, QPointF centre, qreal diameter);

// The skin's settings file (address box place, status colours, window colour), CRLF.
QByteArray SettingsFile(const Theme& theme);

// A colour as the settings file stores it: "$" and the hexadecimal 0x00BBGGRR.
QString SettingsColor(const QColor& c);

} // namespace skinart
