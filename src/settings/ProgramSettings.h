#pragma once
// The named settings of the program: the keys of the program section ([Korrix]) of one
// Prefs.ini, each with a typed getter and setter. This is the one place a key or the
// section is spelt; every other room asks here. Each call reads or writes the file afresh
// (found case-blind, as platform/paths.h resolves it) and keeps nothing, so several
// objects and programs over one file see each other's changes. Text values are
// Windows-1252 byte strings, as the file keeps them (platform/ini.h). Setters throw
// platform::IniError when the file cannot be written.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The section of Prefs.ini the whole program uses.
inline constexpr std::string_view kProgramSection = "Korrix";

// The keys of the program section.
namespace key {
inline constexpr std::string_view kPath = "Path";             // the installation folder
inline constexpr std::string_view kSkin = "Skin";             // the skin in use
inline constexpr std::string_view kTitle = "Titulo";          // the main window's caption
inline constexpr std::string_view kUpdateAtStart = "Actualizar"; // "SI": check for new bookmarks at start
inline constexpr std::string_view kCheckDefault = "Comprobar";   // "SI": the default-browser question
inline constexpr std::string_view kShellClass = "Clase";      // the shell class registered for the browser
inline constexpr std::string_view kChangeCounter = "Bookmark Updates"; // changes made to bookmark folders
inline constexpr std::string_view kUpdateServer = "servidor"; // the host of the update check
inline constexpr std::string_view kUpdateFolder = "directorio"; // its folder on that host
// What a new tab shows, and how old a bookmark's picture may grow before a visit renews it.
inline constexpr std::string_view kNewTab = "CarpetaNueva";          // "favoritos": the graphic grid
inline constexpr std::string_view kRenewPictures = "RenovarImagenes"; // days; 0: never
inline constexpr std::string_view kSearch = "Busqueda";       // the search engine's URL, "%s" for the words
inline constexpr std::string_view kRestore = "Restaurar";     // "SI": a start reopens the last session's tabs
// Minutes a background tab waits before its page is discarded; 0: never.
inline constexpr std::string_view kDiscardMinutes = "Descartar";
inline constexpr int kDefaultDiscardMinutes = 10;
// The longest wait Descartar can ask for (a larger number is taken as this): 30 days.
inline constexpr int kMostDiscardMinutes = 30 * 24 * 60;
// The typed-address history: url1 .. url<kTypedAddressCount>.
inline constexpr int kTypedAddressCount = 20;
// "url<n>", the key of the nth typed address (n from 1).
std::string TypedAddress(int n);
} // namespace key

class ProgramSettings {
public:
    // The program section of prefsPath (which need not exist yet).
    explicit ProgramSettings(QString prefsPath);
    const QString& PrefsPath() const { return prefsPath_; }

    // Path: the installation folder, as text decoded in the file's own encoding (a UTF-8
    // file may name a folder Windows-1252 cannot hold); nothing when absent.
    std::optional<QString> Path() const;
    void SetPath(const QString& folder);

    // Skin: the name of the skin in use (no folder, no ".dbr"); nothing when absent.
    std::optional<std::string> Skin() const;
    void SetSkin(std::string_view name);

    // Titulo: the caption the main window had at its last start; nothing when absent.
    std::optional<std::string> Title() const;
    void SetTitle(std::string_view caption);

    // Actualizar: true only for "SI" (the update check at start); written as "SI" / "NO".
    bool UpdateAtStart() const;
    void SetUpdateAtStart(bool on);

    // Comprobar: true only for "SI" (the default-browser question at start); written as
    // "SI" / "NO".
    bool CheckDefaultBrowser() const;
    void SetCheckDefaultBrowser(bool on);

    // Clase: the shell class the browser registered for itself; nothing when absent.
    std::optional<std::string> ShellClass() const;
    void SetShellClass(std::string_view name);

    // Bookmark Updates: the count of changes made to bookmark folders, as stored (the
    // bookmarks store parses it); nothing when absent.
    std::optional<std::string> ChangeCounter() const;
    void SetChangeCounter(std::string_view value);

    // servidor / directorio: where the update check looks; nothing when absent.
    std::optional<std::string> UpdateServer() const;
    std::optional<std::string> UpdateFolder() const;

    // CarpetaNueva: true when a new tab shows the graphic bookmarks ("favoritos", any A-Z
    // case); a missing key or any other value keeps the blank new tab. Written as
    // "favoritos" / "blanco".
    bool GridInNewTabs() const;
    void SetGridInNewTabs(bool on);
    // RenovarImagenes: the days after which a visit renews a bookmark's picture; 0 renews
    // none. Missing or not a decimal number of 0..3650: kRenewPicturesDefault.
    static constexpr int kRenewPicturesDefault = 7;
    int RenewPicturesDays() const;
    void SetRenewPicturesDays(int days);
    // Busqueda: the address that searches for words typed in the address box, "%s" where
    // the words go; nothing when absent.
    std::optional<std::string> SearchUrl() const;
    void SetSearchUrl(std::string_view url);
    // Restaurar: true only for "SI" (a start reopens the tabs the last run left open without
    // asking); written as "SI" / "NO".
    bool RestoreSession() const;
    void SetRestoreSession(bool on);
    // Descartar: the minutes a tab out of sight waits before its page is discarded, 0 for
    // never; kDefaultDiscardMinutes when absent or not a whole number of minutes (blanks
    // round it allowed), kMostDiscardMinutes for anything above that.
    int DiscardMinutes() const;

private:
    std::optional<std::string> Read(std::string_view key) const;
    void Write(std::string_view key, std::string_view value) const;

    QString prefsPath_;
};

} // namespace settings
