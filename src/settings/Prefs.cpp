/*
 * Reads, writes and deletes single values in an INI file or the registry, keeping no state between
 * calls. INI paths are resolved case-blind for reading and writing alike, so both sides reach the
 * same file. Registry reads and deletes turn a RegistryError from the store into the sentinel or
 * false, while the two writers go through SetRegValue and still throw.
 */
#include "settings/Prefs.h"

#include "platform/errors.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace settings {

std::string ReadIniValue(const QString& file, std::string_view section, std::string_view key) {
    auto value = platform::IniRead(platform::ResolveCaseBlind(file), section, key);
    return value ? *value : std::string(kRegError);
}

QString ReadIniText(const QString& file, std::string_view section, std::string_view key) {
    auto value = platform::IniReadText(platform::ResolveCaseBlind(file), section, key);
    return value ? *value : QString::fromLatin1(kRegError.data(), qsizetype(kRegError.size()));
}

void WriteIniValue(const QString& file, std::string_view section, std::string_view key, std::string_view value) {
    // Resolved like the reader, so "prefs.ini" on disk is updated rather than joined by a
    // second "Prefs.ini".
    platform::IniWrite(platform::ResolveCaseBlind(file), section, key, value);
}

std::string ReadRegValue(HKEY root, std::string_view keyPath, std::string_view name) {
    // Declared outside the try so that the type check below runs outside it too: its RegistryError
    // reaches the caller instead of becoming the sentinel.
    std::optional<platform::RegValue> value;
    try {
        value = platform::Registry().ReadValue(root, keyPath, name);
    } catch (const platform::RegistryError&) {
        // A registry file that cannot be read is a key that cannot be opened.
        return std::string(kRegError);
    }
    if (!value) return std::string(kRegError);
    if (value->type != platform::RegType::String && value->type != platform::RegType::ExpandString)
        throw platform::RegistryError("Invalid data type for '" + std::string(name) + "'");
    // Unlike ReadIniValue, which hands back a present empty value as "", an empty registry text
    // counts as missing.
    if (value->data.empty()) return std::string(kRegError);
    return value->data;
}

namespace {
// Replaces the store's message with one that names the value, so both writers fail with the same
// wording.
void SetRegValue(HKEY root, std::string_view keyPath, const platform::RegValue& value) {
    try {
        platform::Registry().SetValue(root, keyPath, value);
    } catch (const platform::RegistryError&) {
        throw platform::RegistryError("Failed to set data for '" + value.name + "'");
    }
}
} // namespace

void WriteRegValue(HKEY root, std::string_view keyPath, std::string_view name, std::string_view text) {
    SetRegValue(root, keyPath, platform::RegValue::Text(std::string(name), std::string(text)));
}

void WriteRegInteger(HKEY root, std::string_view keyPath, std::string_view name, int32_t number) {
    // The cast keeps the bit pattern: -1 is stored as 4294967295 (0xFFFFFFFF).
    SetRegValue(root, keyPath, platform::RegValue::Number(std::string(name), static_cast<uint32_t>(number)));
}

// Swallowing the error lets TypedHistory::Save and Clear carry on to the INI file when the
// registry fails.
bool DeleteRegKey(HKEY root, std::string_view keyPath) {
    try {
        return platform::Registry().DeleteKey(root, keyPath);
    } catch (const platform::RegistryError&) {
        return false;
    }
}

bool DeleteRegValue(HKEY root, std::string_view keyPath, std::string_view name) {
    try {
        return platform::Registry().DeleteValue(root, keyPath, name);
    } catch (const platform::RegistryError&) {
        return false;
    }
}

} // namespace settings
