#pragma once
// The parts of applying a skin that need no window: the scale of the 800-pixel reference
// layout, the skin's settings file (<skin>.ini beside its index file), the skin's names
// and its user-agent token.
#include <QColor>
#include <QString>
#include <QStringList>
#include <string>

namespace skin {

// The scale factor of a skin's 800-pixel reference layout for a screen width:
// width / 800 (0.8, 1.0, 1.28 and 1.6 for 640, 800, 1024 and 1280); 1.0 for a width of 0
// or less (no screen known).
double ScaleFactor(int screenWidth);

// value rounded to the nearest integer, a half going to the even neighbour.
int RoundHalfEven(double value);

// The base name of a skin index path: its file name up to the first ".".
QString SkinBaseName(const QString& path);

// The file names of the "*.dbr" files (any case) of folder, in the order the file system
// lists them; none for a missing folder.
QStringList InstalledSkinFiles(const QString& folder);

// The name a skin is listed and recorded under: its index file's name without the final
// ".dbr" (any case), dots before it kept ("a.b.dbr" is "a.b").
QString SkinName(const QString& fileName);

// The names (SkinName) of InstalledSkinFiles(folder), in that order.
QStringList InstalledSkins(const QString& folder);

// A value the skin's settings file must hold ("Direcciones", "Estado"): decimal or "$"
// hexadecimal. Throws ConversionError (the value's text in its message, "ERROR" for a
// missing key) otherwise.
int RequiredSkinInt(const QString& settingsFile, const char* section, const char* key);

// Throws ConversionError when the skin whose index file is indexPath has a settings file
// that lacks a value the main window's layout needs ("Direcciones" Left, Top, Width,
// height; "Estado" ColorFondo, ColorFuente) or holds one that is no integer. Nothing for a
// skin without a settings file.
void CheckSkinSettings(const QString& indexPath);

// A value the settings file may leave out ("Ventana"): decimal, "$" or "0x" hexadecimal;
// 0 when missing or unreadable.
int OptionalSkinInt(const QString& settingsFile, const char* section, const char* key);

// A colour of the settings file (0x00BBGGRR) as a colour.
QColor FromColorRef(int value);

// The registry key (under HKEY_LOCAL_MACHINE) whose value names the skin's user-agent
// token.
inline constexpr char kPostPlatformKeyPath[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform";

// The user-agent token of the skin called base: "BelvaneClub; <base>" in Windows-1252.
std::string UserAgentToken(const QString& base);

} // namespace skin
