#pragma once
// The settings-file seam: one value at a time (or several of a section in one replacement)
// with the rules of the Windows
// private-profile functions. Section and key names, and the values of IniRead and
// IniWrite, are Windows-1252 byte strings; IniReadText gives a value as text.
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
//
// Encoding: a file's text is Windows-1252 or UTF-8, told apart by its bytes alone
// (IniEncodingOf): UTF-8 when they are well-formed UTF-8 and either begin with its
// byte-order mark or hold a byte above 0x7F; Windows-1252 otherwise. Plain ASCII and the
// files the programs always wrote (Windows-1252 accented letters are not well-formed
// UTF-8) read as they always did; a file a Linux editor saved reads as UTF-8. A write
// keeps the file's encoding and its byte-order mark, so the file reads back as written:
// a Windows-1252 file whose new bytes would pass for UTF-8, or that is given a character
// Windows-1252 cannot hold, is written in UTF-8 from then on.
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace platform {

constexpr size_t kIniValueMax = 1023;

enum class IniEncoding { Windows1252, Utf8 };

// The encoding a file of these bytes is read and written in (see above).
IniEncoding IniEncodingOf(std::string_view content);

// The value in Windows-1252, or nothing when the file, the section or the key is absent.
// A character of a UTF-8 file that Windows-1252 cannot hold comes back as '?'.
std::optional<std::string> IniRead(const QString& file, std::string_view section, std::string_view key);

// The value as text, decoded in the file's encoding: nothing is lost. Nothing when the
// file, the section or the key is absent.
std::optional<QString> IniReadText(const QString& file, std::string_view section, std::string_view key);

// Writes key=value (Windows-1252) in the file's encoding; throws IniError when the file
// cannot be written. Line breaks in the value become spaces: one value never turns into
// several lines.
void IniWrite(const QString& file, std::string_view section, std::string_view key, std::string_view value);

// Removes the first matching key line of the first matching section, leaving every other
// byte as it was; nothing happens (and no file is made) when the file, the section or the
// key is absent. Throws IniError when the file cannot be written.
void IniDelete(const QString& file, std::string_view section, std::string_view key);

// One change of IniUpdate: key set to value (Windows-1252), or removed when value is
// nothing.
struct IniChange {
    std::string key;
    std::optional<std::string> value;
};

// Makes the changes to section in their order, each as IniWrite or IniDelete would make
// it, in one replacement of the file: a reader finds the file as it was before all of
// them or after all of them, never in between. Nothing happens (and no file is made) when
// every change removes a key that is absent. Throws IniError when the file cannot be
// written; it then stays as it was.
void IniUpdate(const QString& file, std::string_view section, const std::vector<IniChange>& changes);

// What the functions above do to a file's bytes, in the file's encoding.
std::optional<QString> IniReadContent(std::string_view content, std::string_view section, std::string_view key);
std::string IniWriteContent(std::string_view content, std::string_view section, std::string_view key, QStringView value);
std::string IniDeleteContent(std::string_view content, std::string_view section, std::string_view key);
std::string IniUpdateContent(std::string_view content, std::string_view section, const std::vector<IniChange>& changes);

// The profile rules alone, on text that is Windows-1252 bytes (what the functions above
// do to a Windows-1252 file).
std::optional<std::string> IniReadBytes(std::string_view content, std::string_view section, std::string_view key);
std::string IniWriteBytes(std::string_view content, std::string_view section, std::string_view key, std::string_view value);
std::string IniDeleteBytes(std::string_view content, std::string_view section, std::string_view key);

// One key line of a section as the profile rules read it: the key's trimmed name and its
// value (unquoted, cut as IniReadBytes cuts it), nothing for a line without '='.
struct IniKeyLine {
    std::string key;
    std::optional<std::string> value;
};

// Every key line of the first section matching section, in file order, read in one pass
// over Windows-1252 bytes: for every non-empty k, IniReadBytes(content, section, k) is the
// value of the first line whose key has k's IniFoldedName. Empty when the section is absent.
std::vector<IniKeyLine> IniSectionBytes(std::string_view content, std::string_view section);

// The form in which the profile rules compare Windows-1252 names: two names match exactly
// when their folded forms are equal.
std::string IniFoldedName(std::string_view name);

} // namespace platform
