#include "platform/windowplace.h"

#include "platform/debug.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

namespace {

// The window's property that says its place has been checked since it was last shown.
constexpr char kPlaceCheckedProperty[] = "korrixPlaceChecked";

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

} // namespace

bool ResyncWindowPlace(QWindow* window) {
    if (!window || window->parent() || !window->handle()) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const auto id = xcb_window_t(window->winId());

    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry) return false;
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!place) return false;

    // Qt holds the place in device-independent pixels; the server speaks device pixels.
    const qreal ratio = window->devicePixelRatio();
    const int heldX = int(std::lround(window->x() * ratio));
    const int heldY = int(std::lround(window->y() * ratio));
    if (place->dst_x == heldX && place->dst_y == heldY) return false;

    // What a window manager sends a client it has moved: root coordinates, send_event set
    // by the server, so Qt takes the place as given rather than asking again.
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = id;
    event.window = id;
    event.above_sibling = XCB_NONE;
    event.x = place->dst_x;
    event.y = place->dst_y;
    event.width = geometry->width;
    event.height = geometry->height;
    event.border_width = geometry->border_width;
    event.override_redirect = 0;
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    if (DebugOutput())
        std::fprintf(stderr, "korrix: window \"%s\" is at %d,%d, not at %d,%d as believed\n",
                     qPrintable(window->title()), place->dst_x, place->dst_y, heldX, heldY);
    return true;
}

TWindowPlaceKeeper::TWindowPlaceKeeper(QObject* application) : QObject(application) {
    if (application) application->installEventFilter(this);
}

bool TWindowPlaceKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Hide) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || window->parent()) return false;
    if (type == QEvent::Hide) {
        window->setProperty(kPlaceCheckedProperty, QVariant());
        return false;
    }
    if (!window->isExposed() || window->property(kPlaceCheckedProperty).toBool()) return false;
    window->setProperty(kPlaceCheckedProperty, true);
    // After the events already queued: a late geometry event of the window comes first.
    QTimer::singleShot(0, window, [w = QPointer<QWindow>(window)] {
        if (w && w->isVisible()) ResyncWindowPlace(w);
    });
    return false;
}

} // namespace platform
