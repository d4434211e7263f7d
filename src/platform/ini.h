#pragma once
// The settings-file seam: one value at a time with the rules of the Windows
// private-profile functions, on byte strings (Windows-1252).
//
// Reading: section and key names match case-blind; spaces and tabs around names and
// values are trimmed; a value wrapped in matching quotes ("..." or '...') is unquoted;
// the first matching section and the first matching key in it win; a value comes back
// cut to 1023 characters. A section header is a line "[name]"; a key line without '='
// (and an empty key name) reads as absent. Lines end in LF or CRLF.
// Writing: creates the file, the section (appended at the end) and the key (after the
// last value line of the section) as needed, replaces the first matching key line in
// place keeping the key's spelling, writes CRLF, and leaves every other byte of the file
// as it was. The file is replaced atomically (in place when its folder refuses new files).
#include <QString>
#include <optional>
#include <string>

namespace platform {

constexpr size_t kIniValueMax = 1023;

// The value, or nothing when the file, the section or the key is absent.
std::optional<std::string> IniRead(const QString& file, std::string_view section, std::string_view key);

// Writes key=value; throws IniError when the file cannot be written. Line breaks in
// the value become spaces: one value never turns into several lines.
void IniWrite(const QString& file, std::string_view section, std::string_view key, std::string_view value);

// Removes the first matching key line of the first matching section, leaving every other
// byte as it was; nothing happens (and no file is made) when the file, the section or the
// key is absent. Throws IniError when the file cannot be written.
void IniDelete(const QString& file, std::string_view section, std::string_view key);

// The same rules applied to a file's bytes (what the functions above do on disk).
std::optional<std::string> IniReadBytes(std::string_view content, std::string_view section, std::string_view key);
std::string IniWriteBytes(std::string_view content, std::string_view section, std::string_view key, std::string_view value);
std::string IniDeleteBytes(std::string_view content, std::string_view section, std::string_view key);

} // namespace platform
