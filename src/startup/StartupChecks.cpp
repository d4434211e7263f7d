/*
 * Decides from plain values whether the start may go on and which arguments the main window gets;
 * neither function keeps state.
 */
#include "startup/StartupChecks.h"

#include "settings/Prefs.h"
#include "platform/product.h"

std::optional<QString> StartupRefusal(std::string_view path, const platform::DisplayInfo& display) {
    if (path == settings::kRegError)
        return QStringLiteral("Debe instalar ") + QString::fromLatin1(platform::kProductName) + QStringLiteral(" correctamente");
    // The limits themselves pass: a width of 1280 and 16 bits are accepted, 1281 or 15 refused.
    if (display.width > 1280)
        return QStringLiteral("La resolución de la pantalla tiene que ser de 1280x1024 como máximo");
    if (display.bitsPerPixel < 16) return QStringLiteral("La densidad de color tiene que ser de 16 bits como mínimo");
    if (display.logicalDpi != 96) return QStringLiteral("Se requieren fuentes pequeñas de windows");
    return std::nullopt;
}

QStringList BrowserArguments(const QStringList& arguments) {
    // value() yields an empty string past the end, so an empty list still gives one entry.
    // {korrix, --, a.html, b.html} becomes {korrix, a.html}.
    QStringList result{arguments.value(0)};
    int first = 1;
    if (arguments.value(first) == QStringLiteral("--")) ++first;
    if (first < arguments.size()) result << arguments[first];
    return result;
}
