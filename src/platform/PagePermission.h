#pragma once
// What a page may ask the person for, as the browser-control seam reports it
// (BrowserControl::PermissionRequested). Plain values: the windows' rules keep them without
// the engine.

namespace platform {

enum class PagePermission {
    Notifications,
    Location,
    Camera,
    Microphone,
    // Both at once, asked and answered as one.
    CameraAndMicrophone,
    // The screen's picture; with its sound.
    Screen,
    ScreenAndSound,
};

} // namespace platform
