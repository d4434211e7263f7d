#pragma once
// Applying a skin to the main window: pictures, layout scaled to the screen width,
// the skin's settings file, the tab background and the user-agent token.
#include <QString>

class TVPrincipal;

namespace skin {

// The scale factor of a skin's 800-pixel reference layout for a screen width:
// width / 800 (0.8, 1.0, 1.28 and 1.6 for 640, 800, 1024 and 1280); 1.0 for a width of 0
// or less (no screen known).
double ScaleFactor(int screenWidth);

// value rounded to the nearest integer, a half going to the even neighbour.
int RoundHalfEven(double value);

// Turns the skin whose index file is path into the look and layout of window (and of
// the bookmarks window, created here when it does not exist yet and BookHost already
// serves a main window).
// A missing or unreadable index file gives a window without pictures. Throws
// ConversionError when the skin's settings file lacks a "Direcciones"/"Estado" key or
// holds a non-integer there (the later steps do not run), what decoding a picture
// throws, and platform::RegistryError when the user-agent token cannot be written.
// The window's drawing lock is released on every way out.
void ApplySkin(TVPrincipal& window, const QString& path);

// The registry key (under HKEY_LOCAL_MACHINE) whose value names the skin's user-agent
// token.
inline constexpr char kPostPlatformKeyPath[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform";

// The base name of a skin index path: its file name up to the first ".".
QString SkinBaseName(const QString& path);

} // namespace skin
