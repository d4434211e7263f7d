/*
 * Ties the program to web addresses and package files by writing values under HKEY_CLASSES_ROOT,
 * then telling the desktop through the shell seam. The start-up check compares the stored open
 * commands with the one built from the program's path, puts its question through a TPregunta when
 * they differ or the desktop names another browser, and on a yes copies the program's own class
 * values to the web protocols. The package functions build their command the same way, but around
 * the installer. Registry writes precede the desktop call, so a write that throws keeps that call
 * from being made.
 */
#include "startup/ShellRegistration.h"

#include "platform/paths.h"
#include "platform/product.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "startup/TPregunta.h"
#include "settings/Prefs.h"
#include "settings/ProgramSettings.h"
#include "settings/UserInstallation.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

namespace {

std::string ClassKey(const char* suffix) { return std::string(kShellClassName) + suffix; }

// Created on first need and kept for the run, as the question may come again in tests.
TPregunta* g_question = nullptr;

// True when the desktop names a default web browser and it is not this program.
bool DesktopNamesAnotherBrowser(platform::ShellSeam& shell) {
    const QString desktop = shell.DefaultWebBrowser();
    return !desktop.isEmpty() && desktop != QLatin1String(platform::kBrowserDesktopId);
}

} // namespace

QString ProgramFile(const QString& programDir) {
    // Only the file name comes from the running process; the folder is the caller's. An empty name
    // would leave a path to the folder itself, hence the fallback.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty()) name = QStringLiteral("korrix");
    return platform::JoinPath(programDir, name);
}

std::string ProgramFileForRegistry(const QString& programDir) {
    // Lower case makes a stored command and a newly built one equal however the path was spelled:
    // folder /opt/Korrix with file korrix gives /opt/korrix/korrix. CheckDefaultBrowser depends on
    // this for both of its comparisons.
    return platform::ToAnsi(ProgramFile(programDir).toLower());
}

std::string OpenCommand(std::string_view program) {
    // The quotes keep a path with spaces in one piece: /opt/my apps/korrix becomes "/opt/my
    // apps/korrix" "%1", with %1 standing for the address or file to open.
    return "\"" + std::string(program) + "\" \"%1\"";
}

QString InstallerPath(const QString& programDir) { return settings::InstallerOfProgram(programDir); }

void RegisterPackageFileTypes(platform::ShellSeam& shell, const QString& programDir) {
    const std::string command = OpenCommand(platform::ToAnsi(InstallerPath(programDir)));
    struct Type {
        const char* cls;
        const char* extension;
    };
    for (const Type& t : {Type{kSkinPackageClass, ".tws"}, Type{kBookPackageClass, ".twb"}}) {
        const std::string key = t.cls;
        settings::WriteRegInteger(settings::HKEY_CLASSES_ROOT, key, "BrowserFlags", 8);
        settings::WriteRegInteger(settings::HKEY_CLASSES_ROOT, key, "EditFlags", 0x10000);
        // An empty value name means the key's default value. Here it names the verb, which must
        // match the install subkey written next; the extension's default value then leads from the
        // file to this class.
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, key + "\\shell", "", "install");
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, key + "\\shell\\install\\command", "", command);
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, t.extension, "", t.cls);
    }
    shell.RegisterPackageTypes(InstallerPath(programDir));
}

void RewritePackageInstallCommand(platform::ShellSeam& shell, const QString& programDir) {
    settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, std::string(kSkinPackageClass) + "\\shell\\install\\command", "",
                  OpenCommand(platform::ToAnsi(InstallerPath(programDir))));
    shell.UpdateInstaller(InstallerPath(programDir));
}

QString QuestionText(QuestionWording wording) {
    const QString product = QString::fromLatin1(platform::kProductName);
    // The first wording's "per defecto" is the product's own text.
    const QString first = wording == QuestionWording::First ? QStringLiteral(" no es el navegador per defecto")
                                                            : QStringLiteral(" no es el navegador por defecto");
    return product + first + '\n' + QStringLiteral("Quiere que ") + product +
           QStringLiteral(" sea el navegador por defecto?");
}

QString QuestionCheckCaption(QuestionWording wording) {
    return (wording == QuestionWording::First ? QStringLiteral("Comprobar cada vez ")
                                              : QStringLiteral("Comprobar esto cada vez ")) +
           QString::fromLatin1(platform::kProductName);
}

void CheckDefaultBrowser(const QString& prefsPath, platform::ShellSeam& shell, const QString& programDir, QWidget* splash) {
    settings::ProgramSettings prefs(prefsPath);
    if (!prefs.CheckDefaultBrowser()) return;
    if (prefs.ShellClass() != kShellClassName) prefs.SetShellClass(kShellClassName);

    const std::string exe = ProgramFileForRegistry(programDir);
    const std::string cmd = OpenCommand(exe);
    const std::string openKey = ClassKey("\\Shell\\Open\\Command");
    const std::string iconKey = ClassKey("\\DefaultIcon");
    QuestionWording wording;
    // A differing or absent command is registered before the question, so it stays even after a
    // "No". The next start then finds it equal and takes the other branch, with the second
    // wording.
    if (settings::ReadRegValue(settings::HKEY_CLASSES_ROOT, openKey, "") != cmd) {
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, openKey, "", cmd);
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, iconKey, "", exe + ",0");
        wording = QuestionWording::First;
    } else {
        // The stored command is lower-cased because cmd already is; without that, a capital letter
        // in the path would bring the question back at each start.
        const bool registryDefault =
            platform::LowerAZ(settings::ReadRegValue(settings::HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "")) == cmd;
        // The registry holds only what this program wrote there; the desktop decides which
        // browser opens web addresses. One that names another browser overrules the registry,
        // one that cannot tell leaves it the say.
        if (registryDefault && !DesktopNamesAnotherBrowser(shell)) return;
        wording = QuestionWording::Second;
    }

    if (splash) splash->hide();
    // Lets the hiding of the splash take effect before the modal question opens.
    QCoreApplication::processEvents();
    if (!g_question) g_question = new TPregunta();
    g_question->Label1->setText(QuestionText(wording));
    g_question->CheckBox1->setText(QuestionCheckCaption(wording));
    g_question->CheckBox1->setChecked(true);
    const bool yes = g_question->Ask();

    if (yes) {
        for (const char* protocol : {"http", "https", "htmlfile"}) {
            const std::string p = protocol;
            // Copied from the program's own class, which holds cmd by now on either branch, so the
            // http value passes the comparison above at the next start.
            settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, p + "\\shell\\open\\command", "", settings::ReadRegValue(settings::HKEY_CLASSES_ROOT, openKey, ""));
            settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, p + "\\DefaultIcon", "", settings::ReadRegValue(settings::HKEY_CLASSES_ROOT, iconKey, ""));
        }
        settings::WriteRegValue(settings::HKEY_CLASSES_ROOT, ".url", "", kShellClassName);
        shell.MakeDefaultBrowser(ProgramFile(programDir));
    }
    // Applies to both answers: "No" with the box still checked asks again next time, while "Si"
    // with it cleared ends the checks.
    if (!g_question->CheckBox1->isChecked()) prefs.SetCheckDefaultBrowser(false);
}
