#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {
namespace {
std::optional<DisplayInfo> g_fixed;
}

DisplayInfo CurrentDisplay() {
    if (g_fixed) return *g_fixed;
    DisplayInfo info;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    // Qt scales logical pixels by the desktop's dpi; the checks are about the device.
    const qreal ratio = screen->devicePixelRatio();
    info.width = int(std::lround(screen->geometry().width() * ratio));
    info.height = int(std::lround(screen->geometry().height() * ratio));
    info.bitsPerPixel = screen->depth();
    info.logicalDpi = int(std::lround(screen->logicalDotsPerInchX() * ratio));
    return info;
}

void SetDisplayForTests(std::optional<DisplayInfo> info) { g_fixed = info; }

} // namespace platform
