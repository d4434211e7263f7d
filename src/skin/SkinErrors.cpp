/*
 * Strict integer parsing, and on top of it the splitting of info texts into a position and a link.
 * Failures to convert leave through NotAnInteger, which quotes the text it was given.
 */
#include "skin/SkinErrors.h"

#include <cstdint>

namespace skin {
namespace {
[[noreturn]] void NotAnInteger(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

int StrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) NotAnInteger(text);
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) NotAnInteger(text);
        value = value * (hex ? 16 : 10) + uint64_t(d);
        // Checked after each digit, so the 64-bit value cannot wrap however long the text is. The
        // decimal limit is one above the largest int to let -2147483648 through; the unsigned case
        // is refused after the loop.
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull)) NotAnInteger(text);
    }
    if (hex) {
        // Hexadecimal is a bit pattern: $FFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        // Negated in 64 bits because the lowest int has no 32-bit opposite; -$FFFFFFFF gives 1.
        return negative ? int(-int64_t(bits)) : bits;
    }
    if (!negative && value > 0x7FFFFFFFull) NotAnInteger(text);
    return negative ? int(-int64_t(value)) : int(value);
}

InfoPlacement ParseInfoPlacement(std::string_view info) {
    const size_t comma = info.find(',');
    // Without a comma the left part is empty, which is no integer.
    if (comma == std::string_view::npos) NotAnInteger("");
    InfoPlacement p;
    p.left = StrToInt(info.substr(0, comma));
    std::string_view rest = info.substr(comma + 1);
    // Without a "*" find returns npos and substr takes the whole rest. "12,34*x" gives 12 and 34,
    // while "12 ,34" throws for the blank after the digits.
    p.top = StrToInt(rest.substr(0, rest.find('*')));
    return p;
}

std::string InfoLink(std::string_view info) {
    const size_t star = info.find('*');
    return star == std::string_view::npos ? std::string() : std::string(info.substr(star + 1));
}

} // namespace skin
