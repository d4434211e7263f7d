#pragma once
// The installation a run works on: its Prefs.ini (beside the program, or the user's own,
// see UserInstallation.h) and the folders that its Path names. Built once from Prefs.ini and handed to the windows that need it.
#include <QString>

namespace settings {

// The file of the start page (the maker's home page) in the help folder.
inline constexpr char kStartPageFile[] = "inicio.html";

struct Installation {
    QString PrefsPath;    // Prefs.ini beside the program, or the user's own
    QString InstallPath;  // the value of Path: the installation folder
    QString SkinsDir;     // InstallPath + "/skins"
    QString BookmarksDir; // InstallPath + "/bookmarks"
    QString HelpDir;      // InstallPath + "/ayuda"
    QString DownDir;      // InstallPath + "/down", made by the update check

    // The installation whose folder is installPath, with prefsPath as its settings file.
    static Installation At(const QString& prefsPath, const QString& installPath);
    // The installation whose folder the Path of prefsPath names. The start refuses to
    // run without that value; read without it, the folder is the text "REG_ERROR".
    static Installation Load(const QString& prefsPath);
    // The installation of the running program: Prefs.ini in the program folder, or the
    // user's own installation beside a shared one (UserInstallation.h).
    static Installation OfProgram();
    // The file address (encoded) of the start page in HelpDir, found case-blind.
    QString StartPageAddress() const;
};

} // namespace settings
