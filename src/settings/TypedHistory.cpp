#include "settings/TypedHistory.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/Prefs.h"

#include <QFile>

namespace settings {

TypedHistory::TypedHistory(QString prefsPath) : prefsPath_(std::move(prefsPath)) {}

void TypedHistory::Load() {
    // One read of the file for the whole list: key by key, a save between two reads
    // would give a list that was never stored.
    QByteArray bytes;
    QFile file(platform::ResolveCaseBlind(prefsPath_));
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    const std::string_view content(bytes.constData(), size_t(bytes.size()));
    QStringList list;
    for (int n = 1; n <= key::kTypedAddressCount; ++n) {
        const auto value = platform::IniReadContent(content, kProgramSection, key::TypedAddress(n));
        if (!value) break;
        // Through Windows-1252, as every setting is read (platform::IniRead).
        list.append(platform::FromAnsi(platform::ToAnsi(*value)));
    }
    addresses_ = std::move(list);
}

void TypedHistory::Assign(QStringList addresses) {
    while (addresses.size() > key::kTypedAddressCount) addresses.removeLast();
    addresses_ = std::move(addresses);
}

bool TypedHistory::AddTo(QStringList& list, const QString& address) {
    if (list.contains(address, Qt::CaseSensitive)) return false;
    list.insert(0, address);
    while (list.size() > key::kTypedAddressCount) list.removeLast();
    return true;
}

bool TypedHistory::Add(const QString& address) { return AddTo(addresses_, address); }

std::string TypedHistory::RegistryKey() {
    return "Software\\Dunmarel\\" + std::string(kProgramSection) + "\\Typed";
}

void TypedHistory::Save() const {
    settings::DeleteRegKey(settings::HKEY_CURRENT_USER, RegistryKey());
    std::vector<platform::IniChange> changes;
    for (int i = 0; i < addresses_.size(); ++i)
        changes.push_back({key::TypedAddress(i + 1), platform::ToAnsi(addresses_[i])});
    // One replacement for the whole list: a reader between two keys would see a list
    // that was never typed, and twenty rewrites per navigation cost the disk for nothing.
    if (!changes.empty()) platform::IniUpdate(platform::ResolveCaseBlind(prefsPath_), kProgramSection, changes);
}

void TypedHistory::Clear() {
    addresses_.clear();
    settings::DeleteRegKey(settings::HKEY_CURRENT_USER, RegistryKey());
    // Every key a history could have left: a shorter list written later leaves the keys
    // above it alone, and those would come back at the next start.
    std::vector<platform::IniChange> changes;
    for (int n = 1; n <= key::kTypedAddressCount; ++n) changes.push_back({key::TypedAddress(n), std::nullopt});
    // Found as every other access finds the file: "prefs.ini" on disk is the same file.
    platform::IniUpdate(platform::ResolveCaseBlind(prefsPath_), kProgramSection, changes);
}

} // namespace settings
