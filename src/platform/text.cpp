/*
 * Converts between Windows-1252 bytes and Unicode text, checks bytes for well-formed UTF-8 and
 * compares byte strings with ASCII-only case folding. Both directions of the conversion share one
 * table for 0x80 to 0x9F, so each byte survives a trip to Unicode and back. The functions keep no
 * state and do not depend on the locale.
 */
#include "platform/text.h"

namespace platform {
namespace {
// Windows-1252 0x80..0x9F; the undefined bytes keep their C1 control code point.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the byte for one UTF-16 unit, or -1 when there is none. U+20AC is found at index 0 and
// gives 0x80, while U+0080 itself is not in the table and gives -1.
int AnsiByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}
} // namespace

QString FromAnsi(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    return out;
}

std::string ToAnsi(QStringView text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        int b = AnsiByte(c.unicode());
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

bool FitsAnsi(QStringView text) {
    for (QChar c : text)
        if (AnsiByte(c.unicode()) < 0) return false;
    return true;
}

bool IsUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must lie in, which
        // shuts out overlong forms, surrogates and code points above U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Rejects a sequence cut off by the end of the text and keeps the reads below within
        // bounds. For E2 82 AC the length is 3, 82 lies in 80..BF, AC passes the mask, and i
        // advances by 3.
        if (bytes.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

std::string LowerAZ(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Gives the same answer as comparing two LowerAZ results, without building copies; the folding
// rule must stay the same in both.
bool SameTextAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace platform
