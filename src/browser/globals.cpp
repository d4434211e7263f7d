/*
 * Defines the browser's process-wide values and turns the start page's place in HelpDir into an
 * address.
 */
#include "browser/globals.h"

#include "platform/paths.h"

#include <QUrl>

QString InstallPath;
QString SkinsDir;
QString BookmarksDir;
QString HelpDir;
bool TypedAddress = false;
bool FirstSkinApply = false;
QColor StatusBackColor{Qt::black};
QColor StatusTextColor{Qt::black};
QImage TabBackground;
std::string UserAgentToken;

QString StartPageAddress() {
    const QString file = platform::ResolveCaseBlind(platform::JoinPath(HelpDir, QString::fromLatin1(kStartPageFile)));
    // Percent-encoded, so the text is pure ASCII and fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
}
