/*
 * Converts between manifest text and the Windows-1252 byte strings a skin record holds.
 * ParseManifest decodes the whole text as UTF-8, splits it into rows and fields, and passes name
 * and info through UnescapeField. EscapeField goes the other way for the tool's output. Errors are
 * thrown as ManifestError, and ParseManifest puts the row number in front of those that concern
 * one row.
 */
#include "manifest.h"

#include "platform/text.h"

#include <QStringDecoder>
#include <QStringList>

namespace korrix_skin {
namespace {
const char* kHex = "0123456789ABCDEF";

// Bytes Windows-1252 leaves undefined: they read back as C1 controls, so they are escaped.
bool Undefined1252(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Accepts both cases, though EscapeField writes capitals. The -1 for anything else lets the caller
// test both digits at once.
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
} // namespace

QByteArray EscapeField(const std::string& bytes, bool leadingHashEscaped) {
    QByteArray out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            // Bytes with a short escape are handled before the general \xHH case, which would
            // otherwise take them as control codes.
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F || Undefined1252(b) || (b == '#' && i == 0 && leadingHashEscaped)) {
            // High half first: byte 0x81 gives \x81, and a leading '#' gives \x23.
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += platform::FromAnsi(std::string_view(&bytes[i], 1)).toUtf8();
        }
    }
    return out;
}

std::string UnescapeField(const QString& field) {
    std::string out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != '\\') {
            // A character beyond the 16-bit range arrives as two surrogates, and neither half
            // means anything alone, so it is refused.
            if (c.isSurrogate() || !platform::FitsAnsi(QStringView(field).mid(i, 1)))
                throw ManifestError("un carácter no cabe en Windows-1252");
            out += platform::ToAnsi(QStringView(field).mid(i, 1));
            continue;
        }
        if (++i >= field.size()) throw ManifestError("barra invertida al final del campo");
        switch (field[i].unicode()) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // A missing digit counts as -1, so "\x4" at the end of a field throws instead of
            // reading past it. "\x41" gives 4 * 16 + 1 = 65, the letter A.
            const int hi = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
            const int lo = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw ManifestError("\\x necesita dos cifras hexadecimales");
            out += char(hi * 16 + lo);
            // Stops on the second digit; the loop's own increment then steps past it.
            i += 2;
            break;
        }
        default:
            throw ManifestError("escape desconocido \\" + QString(field[i]).toStdString());
        }
    }
    return out;
}

std::vector<ManifestLine> ParseManifest(const QByteArray& text) {
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Stateless decoding makes a sequence cut off at the end of the text an error instead of input
    // still to be continued.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(bytes);
    if (decoder.hasError()) throw ManifestError("el manifiesto no es texto UTF-8");
    std::vector<ManifestLine> lines;
    const QStringList rows = all.split('\n');
    for (qsizetype n = 0; n < rows.size(); ++n) {
        QString row = rows[n];
        if (row.endsWith('\r')) row.chop(1);
        if (row.trimmed().isEmpty() || row.startsWith('#')) continue;
        // Counted over all rows, skipped ones included, so it matches what an editor shows.
        const int lineNumber = int(n + 1);
        const auto fail = [&](const std::string& why) -> ManifestError {
            return ManifestError("línea " + std::to_string(lineNumber) + ": " + why);
        };
        const QStringList fields = row.split('\t');
        if (fields.size() != 4) throw fail("se esperan 4 campos separados por tabuladores (NOMBRE, TIPO, INFO, FICHERO)");
        ManifestLine line;
        line.lineNumber = lineNumber;
        try {
            line.name = UnescapeField(fields[0]);
            line.info = UnescapeField(fields[2]);
        } catch (const ManifestError& e) {
            throw fail(e.what());
        }
        bool ok = false;
        const uint kind = fields[1].toUInt(&ok, 10);
        // toUInt ignores blanks around the number, so the trimmed comparison is what refuses " 2".
        if (!ok || kind > 255 || fields[1].trimmed() != fields[1]) throw fail("el tipo debe ser un número de 0 a 255");
        line.kind = uint8_t(kind);
        // Measured after unescaping, in bytes: \x81 counts as one.
        if (line.name.size() > 50) throw fail("el nombre pasa de 50 caracteres");
        if (line.info.size() > 50) throw fail("el texto de información pasa de 50 caracteres");
        line.file = fields[3];
        if (line.file.isEmpty()) throw fail("falta el fichero");
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace korrix_skin
