#pragma once
// The text manifest of korrix-skin (format in README.md): one entry a line,
// NAME<TAB>KIND<TAB>INFO<TAB>FILE, NAME and INFO with backslash escapes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korrix_skin {

// A manifest that cannot be read; the message names the line.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ManifestLine {
    std::string name; // Windows-1252 bytes
    uint8_t kind = 2;
    std::string info; // Windows-1252 bytes
    QString file;     // as written, relative to the manifest's folder
    int lineNumber = 0;
};

// Parses manifest text (UTF-8, LF or CR LF). Throws ManifestError.
std::vector<ManifestLine> ParseManifest(const QByteArray& text);

// A Windows-1252 byte string as a manifest field: UTF-8, with \\ \t \n \r and \xHH where
// a byte would break the line, be unreadable, or start a comment (a leading '#').
QByteArray EscapeField(const std::string& bytes, bool leadingHashEscaped);

// The inverse of EscapeField for one field. Throws ManifestError (what names the problem).
std::string UnescapeField(const QString& field);

} // namespace korrix_skin
