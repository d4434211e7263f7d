/*
 * Converts between Unicode text and its stored byte form, and shortens either to a byte limit.
 * Encode is the one writer: ToStoredText joins its pieces and StoredSize adds up their lengths, so
 * the two agree by construction. ReferenceAt is the one recognizer: FromStoredText decodes by it
 * and CutStored uses it to avoid splitting what FromStoredText would decode. There is no shared
 * state; the functions depend only on their arguments.
 */
#include "bookmarks/store/StoredText.h"

#include "bookmarks/store/TBookmarkRecord.h"
#include "platform/text.h"

namespace bookmarks {
namespace {

// The longest reference that reads as a character: "&#1114111;".
constexpr size_t kMaxDigits = 7;

// The reference that reads as a character starting at stored[at]: its length and its code
// point, or 0 when there is none.
size_t ReferenceAt(std::string_view stored, size_t at, char32_t* value) {
    if (at + 2 >= stored.size() || stored[at] != '&' || stored[at + 1] != '#') return 0;
    size_t k = at + 2;
    char32_t v = 0;
    // Stopping at seven digits keeps v at or below 9999999, so it cannot overflow. An eighth digit
    // is left at k, where the test for ";" rejects the whole reference.
    while (k < stored.size() && k - (at + 2) < kMaxDigits && stored[k] >= '0' && stored[k] <= '9') {
        v = v * 10 + char32_t(stored[k] - '0');
        ++k;
    }
    if (k == at + 2 || k >= stored.size() || stored[k] != ';') return 0;
    if (v <= 0xFF || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *value = v;
    return k + 1 - at;
}

// Calls put(ansiRun) for each run of Windows-1252 characters of text and put(reference)
// for each character stored as a reference.
template <typename Put>
void Encode(QStringView text, Put put) {
    qsizetype runStart = 0;
    // Must run before a reference is put, or the pending plain characters would come out after it;
    // an empty run puts nothing.
    auto flush = [&](qsizetype end) {
        if (end > runStart) put(platform::ToAnsi(text.mid(runStart, end - runStart)));
    };
    for (qsizetype k = 0; k < text.size();) {
        const QChar c = text[k];
        qsizetype width = 1;
        char32_t code = c.unicode();
        // Both halves are joined into one code point first; taken singly, each would become 65533.
        if (c.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[k + 1]);
            width = 2;
        } else if (c.isSurrogate()) {
            code = 0xFFFD;
        } else if (platform::FitsAnsi(text.mid(k, 1))) {
            // The character stays in the open run, converted later in one call.
            k += 1;
            continue;
        }
        flush(k);
        put("&#" + std::to_string(uint32_t(code)) + ";");
        k += width;
        runStart = k;
    }
    flush(text.size());
}

} // namespace

std::string ToStoredText(QStringView text) {
    std::string out;
    out.reserve(size_t(text.size()));
    Encode(text, [&](const std::string& piece) { out += piece; });
    return out;
}

size_t StoredSize(QStringView text) {
    size_t n = 0;
    Encode(text, [&](const std::string& piece) { n += piece.size(); });
    return n;
}

QString FromStoredText(std::string_view stored) {
    QString out;
    out.reserve(qsizetype(stored.size()));
    size_t runStart = 0;
    for (size_t k = 0; k < stored.size();) {
        char32_t value = 0;
        const size_t length = stored[k] == '&' ? ReferenceAt(stored, k, &value) : 0;
        if (length == 0) {
            // An "&" that starts no reference stays in the run and is decoded as plain text.
            ++k;
            continue;
        }
        out += platform::FromAnsi(stored.substr(runStart, k - runStart));
        out += QString::fromUcs4(&value, 1);
        k += length;
        runStart = k;
    }
    out += platform::FromAnsi(stored.substr(runStart));
    return out;
}

std::string CutStored(std::string_view stored, size_t max) {
    if (stored.size() <= max) return std::string(stored);
    size_t cut = max;
    // A reference that straddles the cut begins at most kMaxDigits + 2 bytes before it.
    const size_t from = cut > kMaxDigits + 2 ? cut - (kMaxDigits + 2) : 0;
    // Looks in the uncut bytes, since the closing ";" may lie past the cut. With "ab&#937;" and
    // max 5, the reference at 2 ends at 8, so the cut moves back to 2 and "ab" remains.
    for (size_t at = from; at < cut; ++at) {
        char32_t value;
        const size_t length = ReferenceAt(stored, at, &value);
        if (length > 0 && at + length > cut) {
            cut = at;
            break;
        }
    }
    return std::string(stored.substr(0, cut));
}

std::string StoredField(QStringView text) { return CutStored(ToStoredText(text), size_t(kTextMax)); }

QString FitStored(QStringView text, size_t max) {
    size_t used = 0;
    qsizetype end = 0;
    bool full = false;
    // Whole characters only: a surrogate pair is one.
    for (qsizetype k = 0; k < text.size() && !full;) {
        const qsizetype width = text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate() ? 2 : 1;
        const size_t size = StoredSize(text.mid(k, width));
        // Stops at the first character that does not fit, even if a later one is shorter, so the
        // result stays a prefix. With max 8, "a" and U+03A9 use 1 + 6 = 7 bytes, and a second
        // U+03A9 would make 13.
        if (used + size > max) {
            full = true;
            break;
        }
        used += size;
        k += width;
        end = k;
    }
    return text.left(end).toString();
}

} // namespace bookmarks
