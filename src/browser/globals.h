#pragma once
// Process-wide values of the browser: the installation folders the main window's creation
// sets, the typed-address flag, and what applying a skin leaves for every window.
#include <QColor>
#include <QImage>
#include <QString>
#include <string>

// The installation folder (Path of Prefs.ini) and its "skins", "bookmarks" and "ayuda"
// subfolders; empty until the main window has been created.
extern QString InstallPath;
extern QString SkinsDir;
extern QString BookmarksDir;
extern QString HelpDir;

// Raised by Enter in the address box; the next completed navigation is then recorded in
// the typed-address history and the flag is lowered.
extern bool TypedAddress;

// Set while the main window is being created, before its first ApplySkin; cleared by it.
extern bool FirstSkinApply;

// The skin's status background and text colours (black until a skin with a settings
// file has been applied), the picture drawn behind every tab header (null until a skin
// has been applied) and the current user-agent token ("" until the first ApplySkin).
extern QColor StatusBackColor;
extern QColor StatusTextColor;
extern QImage TabBackground;
extern std::string UserAgentToken;

// The maker's web host, used for its pages on the web.
inline constexpr char kMakerHost[] = "www.dunmarel.example";

// The start page (the maker's home page) ships with the installation: this file in HelpDir.
inline constexpr char kStartPageFile[] = "inicio.html";

// The address of the start page for the current HelpDir.
QString StartPageAddress();
