#pragma once
// Texts of the folder files (descriptions, notes) and the Unicode the windows show.
//
// Stored texts are Windows-1252 bytes. A character that Windows-1252 cannot hold (Greek,
// Cyrillic, Asian scripts, emoji) is stored as an HTML numeric character reference, its
// code point in decimal between "&#" and ";" ("&#937;" for U+03A9, "&#128512;" for
// U+1F600), as browsers send form text in a legacy encoding. Reading turns a reference
// whose value lies above 255 (and is a character: at most U+10FFFF, no surrogate) back
// into the character and takes every other byte as Windows-1252, so a file written
// without references reads as it always did, and Windows-1252 text is stored byte for
// byte as before. A reference to 255 or below is never written and reads as its own
// characters; so does a text that merely looks like one ("&#12", "&#x3A9;").
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace bookmarks {

// text as stored: Windows-1252 bytes, references for the rest. A lone surrogate (not a
// character) is stored as U+FFFD, "&#65533;".
std::string ToStoredText(QStringView text);

// The text that stored bytes hold.
QString FromStoredText(std::string_view stored);

// The number of bytes text takes when stored.
size_t StoredSize(QStringView text);

// stored cut to at most max bytes without splitting a reference that reads as a
// character: one that would not fit whole goes whole.
std::string CutStored(std::string_view stored, size_t max);

// text as a counted string of a record holds it: stored, cut to 255 bytes.
std::string StoredField(QStringView text);

// The longest beginning of text whose stored form fits max bytes.
QString FitStored(QStringView text, size_t max);

} // namespace bookmarks
