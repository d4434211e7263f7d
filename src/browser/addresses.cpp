#include "browser/addresses.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/Prefs.h"

#include <QApplication>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <vector>

void LoadTypedHistory(const QString& prefsPath, QStringList& list) {
    for (int n = 1; n <= kTypedHistoryMax; ++n) {
        const std::string value = ReadIniValue(prefsPath, ProgramSection, "url" + std::to_string(n));
        if (value == kRegError) break;
        list.append(platform::FromAnsi(value));
    }
}

bool AddTypedAddress(QStringList& list, const QString& address) {
    if (list.contains(address, Qt::CaseSensitive)) return false;
    list.insert(0, address);
    while (list.size() > kTypedHistoryMax) list.removeLast();
    return true;
}

std::string TypedHistoryRegKey(std::string_view section) {
    return "Software\\Dunmarel\\" + std::string(section) + "\\Typed";
}

void SaveTypedHistory(const QString& prefsPath, std::string_view section, const QStringList& list) {
    DeleteRegKey(HKEY_CURRENT_USER, TypedHistoryRegKey(section));
    for (int i = 0; i < list.size(); ++i)
        WriteIniValue(prefsPath, ProgramSection, "url" + std::to_string(i + 1), platform::ToAnsi(list[i]));
}

void ClearTypedHistory(const QString& prefsPath, std::string_view section) {
    DeleteRegKey(HKEY_CURRENT_USER, TypedHistoryRegKey(section));
    // Every key a history could have left: a shorter list written later leaves the keys
    // above it alone, and those would come back at the next start.
    // Found as every other access finds the file: "prefs.ini" on disk is the same file.
    const QString file = platform::ResolveCaseBlind(prefsPath);
    for (int n = 1; n <= kTypedHistoryMax; ++n) platform::IniDelete(file, section, "url" + std::to_string(n));
}

QString FileUrlToPath(const QString& address) {
    static const QString kPrefix = QStringLiteral("file:///");
    // Only the drive-letter form is rewritten: on this platform "file:///home/..." is the
    // ordinary local address, and cutting it the same way would corrupt it.
    if (!address.startsWith(kPrefix) || address.size() < kPrefix.size() + 2) return address;
    const QChar drive = address[kPrefix.size()];
    const QChar mark = address[kPrefix.size() + 1];
    const bool asciiLetter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    if (!asciiLetter || (mark != ':' && mark != '|')) return address;

    // The address starts with "file:///", so its first '/' is the sixth character: the
    // prefix is "file://" and the rest starts at the drive letter.
    QString result = address.left(7) + drive + ':';
    QString rest = address.mid(kPrefix.size() + 2);
    while (!rest.isEmpty() && !rest.startsWith('/')) rest.remove(0, 1);
    return result + rest;
}

namespace {

std::vector<QPointer<QWidget>> g_locked;

void LockOne(QWidget* w) {
    if (w && w->updatesEnabled()) {
        w->setUpdatesEnabled(false);
        g_locked.emplace_back(w);
    }
}

} // namespace

void UnlockDrawing() {
    auto locked = std::move(g_locked);
    g_locked.clear();
    for (const auto& w : locked)
        if (w) w->setUpdatesEnabled(true);
}

void LockDrawing(QWidget* window) {
    UnlockDrawing();
    LockOne(window);
}

QWidget* DrawingLockHolder() {
    return g_locked.size() == 1 ? g_locked.front().data() : nullptr;
}

void LockScreen(bool on) {
    UnlockDrawing();
    if (!on) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) LockOne(w);
}

bool TypedStartsNoLoad(const QString& shown, const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.startsWith('#')) return true;
    const QUrl to = QUrl::fromUserInput(text);
    const QUrl from(shown);
    if (!to.isValid() || !to.hasFragment() || from.isEmpty()) return false;
    return to.adjusted(QUrl::RemoveFragment) == from.adjusted(QUrl::RemoveFragment);
}
