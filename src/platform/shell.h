#pragma once
// The desktop-shell seam: opening an address with the desktop, and making the desktop do
// what the registry's file-type and default-browser keys promise. On Linux that is the
// freedesktop world: a MIME package under $XDG_DATA_HOME/mime/packages, desktop entries
// under $XDG_DATA_HOME/applications and the defaults set with xdg-mime / xdg-settings.
// Nothing here ever fails the caller: a missing tool or an unwritable folder is reported
// on stderr with KORRIX_DEBUG=1 and otherwise ignored.
#include <QByteArray>
#include <QString>

namespace platform {

// The MIME types of skin packages (*.tws), bookmark packages (*.twb) and Internet
// shortcut files (*.url, from the shared MIME database).
inline constexpr char kSkinPackageMime[] = "application/x-quelmar-skincab";
inline constexpr char kBookPackageMime[] = "application/x-quelmar-bookcab";
inline constexpr char kInternetShortcutMime[] = "application/x-mswinurl";
// The desktop entries of the installer and the browser.
inline constexpr char kInstallerDesktopId[] = "tessaro.desktop";
inline constexpr char kBrowserDesktopId[] = "korrix.desktop";

class ShellSeam {
public:
    virtual ~ShellSeam() = default;
    // Opens address with the desktop's handler. Only an absolute URL with a scheme is
    // handed on (so it can never be read as an option); false otherwise or on failure.
    virtual bool OpenAddress(const QString& address) = 0;
    // Makes the desktop open *.tws and *.twb packages with installer (full path of
    // tessaro): the MIME types, the installer's entry and the default handler.
    virtual void RegisterPackageTypes(const QString& installer) = 0;
    // Points the installer's entry at installer again (cheap when nothing changed).
    virtual void UpdateInstaller(const QString& installer) = 0;
    // Makes program (full path of korrix) the default web browser and the handler of
    // HTML and *.url files.
    virtual void MakeDefaultBrowser(const QString& program) = 0;
    // The desktop entry the desktop names as its default web browser ("firefox.desktop",
    // kBrowserDesktopId for korrix), as xdg-settings reports it; "" when the desktop cannot
    // tell (no tool, a failure, an answer that is no entry's name).
    virtual QString DefaultWebBrowser() = 0;
};

// The desktop's shell, one for the program (safe from any thread). Components that reach
// the desktop take a ShellSeam; this is the one the program hands them.
ShellSeam& Shell();

// One argument of a desktop entry's Exec line by the desktop entry rules, escaped as a
// string value: '%' doubled; quoted only when it holds a reserved character (blank, quote,
// '\', '<', '>', '~', '|', '&', ';', '$', '*', '?', '#', '(', ')', '`') or is empty, then in
// double quotes with '"', '`', '$' and '\' escaped inside them. Unquoted words work with
// every opener, xdg-open's generic mode included, which does not undo quotes. Empty for a
// text with control characters, which an Exec line cannot carry.
QString QuoteExecArgument(const QString& argument);

// The MIME package that declares the two package types (UTF-8 XML, comments in English and
// Spanish); the Debian package installs the same text (data/desktop/korrix.xml).
QByteArray PackageMimeXml();
// The installer's desktop entry (hidden from menus, Exec with %f), and the browser's
// (Exec with -- %u, so an address is never taken as an option); both show the icon the
// package installs ("korrix"), as the package's entries of the same names do. Empty when the path
// cannot be put on an Exec line.
QByteArray InstallerDesktopEntry(const QString& installer);
QByteArray BrowserDesktopEntry(const QString& program);

// Replaces path with bytes atomically (creating its folder) unless it already holds
// exactly those bytes. True when the file was written; false when it was already so or
// could not be written.
bool WriteFileIfChanged(const QString& path, const QByteArray& bytes);

// $XDG_DATA_HOME / $XDG_CONFIG_HOME, or their defaults under $HOME.
QString XdgDataHome();
QString XdgConfigHome();

// The first desktop entry that $XDG_CONFIG_HOME/mimeapps.list names as the default of
// mimeType ("" when none).
QString DefaultApplicationFor(const QString& mimeType);

} // namespace platform
