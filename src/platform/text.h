#pragma once
// Stored texts are Windows-1252 byte strings; the user interface speaks Unicode.
// These helpers are the one place where the two meet.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes -> Unicode. The five bytes 1252 leaves undefined map to U+0081 etc.
QString FromAnsi(std::string_view bytes);

// Unicode -> Windows-1252 bytes; a character the code page cannot hold becomes '?'.
std::string ToAnsi(QStringView text);

// True when every character of text has a Windows-1252 byte.
bool FitsAnsi(QStringView text);

// True when bytes are well-formed UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF. The empty string and ASCII are.
bool IsUtf8(std::string_view bytes);

// Only A-Z become a-z: the comparison rule of folder names and descriptions.
std::string LowerAZ(std::string_view bytes);

// Byte strings equal when A-Z and a-z are taken as the same letter (nothing else folds).
bool SameTextAZ(std::string_view a, std::string_view b);

} // namespace platform
