#pragma once
// How the browser ties itself into the desktop: the default-browser check of the start,
// the two package file types (skin packages ".tws", bookmark packages ".twb") that make
// the desktop start the installer, and the registry values behind both. Every registry
// value is also mirrored to the desktop through the shell seam (platform/shell.h) the
// caller hands in (not owned; the desktop's is platform::Shell()).
#include <QString>
#include <string>

class QWidget;

namespace platform {
class ShellSeam;
}

// The shell class the browser registers for itself.
inline constexpr char kShellClassName[] = "DunmarelKorrix";
// The registry classes of the two package types.
inline constexpr char kSkinPackageClass[] = "Quelmar.SkinCab";
inline constexpr char kBookPackageClass[] = "Quelmar.BookCab";

// The full path of the running program file in programDir (its program folder), as the
// registry stores and compares it: turned to lower case, Windows-1252. The desktop entries
// use the real spelling instead, since Linux paths are case-sensitive.
std::string ProgramFileForRegistry(const QString& programDir);
// The real path of the running program file in programDir.
QString ProgramFile(const QString& programDir);

// A quoted program followed by "%1" in quotes: "\"<program>\" \"%1\"".
std::string OpenCommand(std::string_view program);

// The installer beside the program of programDir: programDir + "/tessaro" (or the shared
// installation's, settings::InstallerOfProgram).
QString InstallerPath(const QString& programDir);

// Writes the ten registry values of the two package types (in their fixed order) and
// makes the desktop open such packages with the installer. Throws platform::RegistryError
// when a value cannot be written; the desktop side never throws.
void RegisterPackageFileTypes(platform::ShellSeam& shell, const QString& programDir);

// Rewrites the skin type's install command, and only that value, and points the
// installer's desktop entry at the installer beside the program.
void RewritePackageInstallCommand(platform::ShellSeam& shell, const QString& programDir);

// The two wordings of the question.
enum class QuestionWording { First, Second };

// The question's text and its check box's caption for a wording.
QString QuestionText(QuestionWording wording);
QString QuestionCheckCaption(QuestionWording wording);

// The default-browser check of the start with the start-up Prefs.ini: nothing unless its
// Comprobar is "SI"; registers the shell class when its open command is not this
// program's; asks (hiding splash, which may be nullptr) when the class was new, when
// "http" opens with another program, or when the desktop names another default browser
// (the desktop is asked only when the registry says this one); "Si" makes the browser the
// default of http, https, htmlfile and .url, and on the desktop. A cleared check box
// writes Comprobar=NO. Shows the question at most once. Registry errors go to the caller.
void CheckDefaultBrowser(const QString& prefsPath, platform::ShellSeam& shell, const QString& programDir,
                         QWidget* splash = nullptr);
