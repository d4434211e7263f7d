/*
 * Turns a screen width into the layout's scale, settings text into numbers and colours, and file
 * paths into skin names. Integers are read in two ways over the same StrToInt: RequiredSkinInt
 * lets ConversionError out, which is how CheckSkinSettings rejects a skin, while OptionalSkinInt
 * turns it into 0. No state is kept here between calls.
 */
#include "skin/SkinSettings.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "settings/Prefs.h"
#include "skin/SkinErrors.h"
#include "skin/TRecFile.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdint>

namespace skin {

double ScaleFactor(int screenWidth) {
    if (screenWidth <= 0) return 1.0;
    return screenWidth / 800.0;
}

int RoundHalfEven(double value) {
    // floor, unlike a cast, rounds negatives down too, so diff stays at 0 or above and below 1:
    // -2.5 gives -3 and 0.5, and the odd -3 moves up to -2.
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5) return static_cast<int>(lower) + 1;
    if (diff < 0.5) return static_cast<int>(lower);
    const int l = static_cast<int>(lower);
    return (l % 2 == 0) ? l : l + 1;
}

QString SkinBaseName(const QString& path) {
    // Without a slash lastIndexOf gives -1 and the whole path is taken. "x/a.b.dbr" yields "a"
    // here but "a.b" from SkinName.
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QStringList InstalledSkinFiles(const QString& folder) {
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return {};
    // QDir omits hidden and system files unless asked for them.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setNameFilters({QStringLiteral("*.dbr")});
    dir.setSorting(QDir::Unsorted);
    // Name filters are matched without regard to case, as the listing must be.
    return dir.entryList();
}

QString SkinName(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    return name.endsWith(QStringLiteral(".dbr"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QStringList InstalledSkins(const QString& folder) {
    QStringList out;
    for (const QString& file : InstalledSkinFiles(folder)) out << SkinName(file);
    return out;
}

int RequiredSkinInt(const QString& settingsFile, const char* section, const char* key) {
    std::string text = settings::ReadIniValue(settingsFile, section, key);
    if (text == settings::kRegError) text = "ERROR";
    // Decimal or "$" hexadecimal only: a "0x" prefix is refused here, unlike in the
    // optional values.
    size_t i = text.find_first_not_of(' ');
    // A sign is stepped over so that "-0x10" is refused like "0x10".
    if (i != std::string::npos && (text[i] == '+' || text[i] == '-')) ++i;
    if (i != std::string::npos && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        throw ConversionError("'" + text + "' is not a valid integer value");
    return StrToInt(text);
}

void CheckSkinSettings(const QString& indexPath) {
    const QString settings = platform::ResolveCaseBlind(TRecFile::SiblingPath(indexPath, QStringLiteral("ini")));
    // Having no settings file is allowed; only an existing one must be complete.
    if (!QFileInfo(settings).isFile()) return;
    // The numbers are discarded, as only the exception matters; the first bad key ends the check.
    for (const char* key : {"Left", "Top", "Width", "height"}) (void)RequiredSkinInt(settings, "Direcciones", key);
    for (const char* key : {"ColorFondo", "ColorFuente"}) (void)RequiredSkinInt(settings, "Estado", key);
}

int OptionalSkinInt(const QString& settingsFile, const char* section, const char* key) {
    const std::string text = settings::ReadIniValue(settingsFile, section, key);
    if (text == settings::kRegError) return 0;
    try {
        return StrToInt(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

QColor FromColorRef(int value) {
    // Red is the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::string UserAgentToken(const QString& base) { return "BelvaneClub; " + platform::ToAnsi(base); }

} // namespace skin
