#pragma once
// Prefs.ini and registry values as the programs use them, one value at a time (the named
// settings of the program section are settings/ProgramSettings.h). Each call opens its
// store, does one thing and closes it again. Texts are byte strings in Windows-1252
// (Prefs.ini itself may be Windows-1252 or UTF-8: platform/ini.h). A value that is not
// there reads as kRegError ("REG_ERROR"), compared exactly; a stored "REG_ERROR" cannot be
// told from a missing value.
#include "platform/registry.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace settings {

// The missing-value sentinel of ReadIniValue and ReadRegValue.
inline constexpr std::string_view kRegError = "REG_ERROR";

// A registry root, spelt as the callers know them.
using HKEY = platform::RegRoot;
inline constexpr HKEY HKEY_CLASSES_ROOT = platform::RegRoot::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = platform::RegRoot::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = platform::RegRoot::LocalMachine;

// The value of key in section of the INI file, or kRegError when the file (resolved
// case-blind), the section or the key is absent. A present empty value reads as "".
// At most 1023 characters come back.
std::string ReadIniValue(const QString& file, std::string_view section, std::string_view key);

// ReadIniValue as text, decoded in the file's own encoding (Windows-1252 or UTF-8, see
// platform/ini.h), so that a folder name outside Windows-1252 comes back whole; the text
// "REG_ERROR" when absent.
QString ReadIniText(const QString& file, std::string_view section, std::string_view key);

// Writes value as key in section, creating the file, the section or the key as needed.
// Throws platform::IniError when the file cannot be written.
void WriteIniValue(const QString& file, std::string_view section, std::string_view key, std::string_view value);

// The text value name (REG_SZ or REG_EXPAND_SZ, "" = default value) of keyPath under root,
// without creating anything; kRegError when the key or value is absent or the value is
// empty. Throws platform::RegistryError when the value is not of a text type.
std::string ReadRegValue(HKEY root, std::string_view keyPath, std::string_view name);

// Creates keyPath and its missing parents and sets name to text (REG_SZ) / number
// (REG_DWORD, the 32 bits as they stand). Throws platform::RegistryError when it cannot.
void WriteRegValue(HKEY root, std::string_view keyPath, std::string_view name, std::string_view text);
void WriteRegInteger(HKEY root, std::string_view keyPath, std::string_view name, int32_t number);

// Deletes keyPath with its values and sub-keys; false when it cannot (absent, a root).
bool DeleteRegKey(HKEY root, std::string_view keyPath);

// Deletes the value name of keyPath without creating anything; false when the key or the
// value is absent or the store cannot be written.
bool DeleteRegValue(HKEY root, std::string_view keyPath, std::string_view name);

} // namespace settings
