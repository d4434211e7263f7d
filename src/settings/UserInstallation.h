#pragma once
// Where korrix and tessaro find their installation. There are two layouts, and both
// programs decide between them the same way, here:
//
// - A program folder that holds Prefs.ini (the build's demo installation, or a folder a
//   person set up by hand): that file is the settings file, its Path names the installation,
//   and tessaro unpacks into the skins and bookmarks folders beside the program.
// - A shared installation, as the Debian package lays it out: the programs in a folder
//   without Prefs.ini (/usr/lib/korrix), the shipped files in a data folder at a fixed
//   place relative to it (/usr/share/korrix: Prefs.ini without Path, skins/, bookmarks/,
//   ayuda/). Every user then works on an installation of their own under
//   $XDG_DATA_HOME/korrix, laid out from the shipped files at the first start.
//
// The user's installation is the user's: a file in it is never overwritten. Shipped files
// that a later version of the package adds (a new skin, say) reach it at the next start of
// either program; which shipped files it has already been given is kept in its ".shipped"
// list, so a shipped file that the user deleted does not come back.
#include <QString>
#include <QStringList>

namespace settings {

// The folders of a user's installation that are laid out from the shipped files.
inline constexpr const char* kShippedFolders[] = {"skins", "bookmarks", "ayuda"};
// The list of shipped files (one "folder/name" a line, UTF-8) already given to a user's
// installation, kept in that installation's folder.
inline constexpr char kShippedList[] = ".shipped";

// The path of the shipped data folder relative to the program folder, as the build was
// configured ("../../share/korrix" for /usr/lib/korrix and /usr/share/korrix).
QString SharedDataRelative();

// The shipped data folder of the programs in programDir (cleaned, absolute), or "" when
// there is none there: a folder that holds no skins folder is not one.
QString SharedDataDir(const QString& programDir);

// $XDG_DATA_HOME/korrix (~/.local/share/korrix by default): the user's own installation.
QString UserInstallationDir();

// True when the programs in programDir work on the user's installation: their folder holds
// no Prefs.ini (found case-blind) and the shipped data folder is there. Whether the folder
// could be written does not decide it: root can write everywhere, and a person who unpacks
// the package into a folder of their own still has a shared installation.
bool UsesUserInstallation(const QString& programDir);

// Lays out the user's installation userDir from the shipped folder sharedDir, or brings it
// the shipped files it has not been given yet: each file of the shipped folders that the
// ".shipped" list does not name is copied when userDir has no file of that name (case-blind),
// then named in the list; on the first layout Prefs.ini follows last, made from the shipped
// Prefs.ini with Path set to userDir; a Prefs.ini without Path gets it (the shipped folder
// is the user's own after an installation with the prefix ~/.local). Nothing else that
// exists is ever overwritten; every file appears whole under its name or not at all; two
// programs starting at once take turns.
// Returns userDir's Prefs.ini, or "" when it is not there afterwards (a folder that cannot
// be written, or a userDir that Path cannot hold in Windows-1252).
QString LayOutUserInstallation(const QString& sharedDir, const QString& userDir);

// The Prefs.ini of the programs in programDir: the one in that folder, or, for a shared
// installation, the user's (laid out or brought up to date first). When the user's cannot
// be laid out, the program folder's (absent) file, so the start refuses as without one.
QString PrefsOfProgram(const QString& programDir);

// The folder whose skins and bookmarks folders tessaro unpacks into: programDir itself,
// or for a shared installation the user's installation (laid out first).
QString PackageBaseOfProgram(const QString& programDir);

// The splash picture's skin: programDir's skins/belvane.dbr, or for a program folder
// without skins the shipped one.
QString SplashSkinOfProgram(const QString& programDir);

// The package installer of the programs in programDir: programDir + "/tessaro".
QString InstallerOfProgram(const QString& programDir);

} // namespace settings
