#include "settings/Installation.h"

#include "platform/paths.h"
#include "settings/Prefs.h"
#include "settings/ProgramSettings.h"
#include "settings/UserInstallation.h"

#include <QUrl>

namespace settings {

Installation Installation::At(const QString& prefsPath, const QString& installPath) {
    Installation i;
    i.PrefsPath = prefsPath;
    i.InstallPath = installPath;
    i.SkinsDir = platform::JoinPath(installPath, QStringLiteral("skins"));
    i.BookmarksDir = platform::JoinPath(installPath, QStringLiteral("bookmarks"));
    i.HelpDir = platform::JoinPath(installPath, QStringLiteral("ayuda"));
    i.DownDir = platform::JoinPath(installPath, QStringLiteral("down"));
    return i;
}

Installation Installation::Load(const QString& prefsPath) {
    // As text: the folder's name may hold characters Windows-1252 cannot (a UTF-8 file).
    // Without Path the folders are those of "REG_ERROR", as the start's refusal expects.
    const QString missing = QString::fromLatin1(kRegError.data(), qsizetype(kRegError.size()));
    return At(prefsPath, ProgramSettings(prefsPath).Path().value_or(missing));
}

// PrefsOfProgram may lay out or update the user's installation first, so this call can create
// files.
Installation Installation::OfProgram() {
    return Load(PrefsOfProgram(platform::ProgramDir()));
}

QString Installation::StartPageAddress() const {
    // The encoded address is pure ASCII, so the Latin-1 conversion loses nothing.
    const QString file = platform::ResolveCaseBlind(platform::JoinPath(HelpDir, QString::fromLatin1(kStartPageFile)));
    return QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
}

} // namespace settings
