#pragma once
// Where a top-level window really is on an X screen, and what Qt believes of it.
//
// Qt learns a top-level window's place from the ConfigureNotify events the X server and the
// window manager send; for a real (not window-manager) event it asks the server where the
// window is at the moment it handles the event. A window manager that reparents a new
// window into a frame made at the screen's corner and only then moves the frame into place
// (openbox does) sends nothing more when the place is the one the window asked for, so a
// program that handles the first event late, inside that short moment, keeps believing the
// window sits at the corner. The window looks right and takes clicks (the server reports
// those relative to the window), but everything Qt maps between the window and the screen
// goes wrong: menus open at the wrong place and a drag within the window is answered for
// another point of it, so a drop lands nowhere.
#include <QObject>

class QWindow;

namespace platform {

// Compares the place the X server gives for the top-level window with the one Qt holds
// and, when they differ, tells Qt the server's place as the window manager would have (a
// synthetic ConfigureNotify), which Qt takes when it handles its next events. True when a
// correction was sent; false when they agree, and for child windows, windows not created
// yet, and platforms other than X11 (nothing to do there). Call it from the thread the
// windows live on.
bool ResyncWindowPlace(QWindow* window);

// Watches every window of the application (installed on the application object, which
// owns it): once a top-level window has been shown and the window system exposes it (the
// window manager has placed it by then), its place is checked with ResyncWindowPlace, once
// per showing.
class TWindowPlaceKeeper : public QObject {
public:
    explicit TWindowPlaceKeeper(QObject* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
