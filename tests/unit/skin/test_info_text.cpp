/*
 * Checks how the info text of a skin entry is read: StrToInt converts a single number,
 * ParseInfoPlacement applies the same strictness to a "left,top" pair, and InfoLink returns what
 * follows the star. Malformed numbers surface as ConversionError, whereas a missing link is just
 * empty text.
 */
#include "skin/SkinErrors.h"

#include <gtest/gtest.h>
#include <optional>

using namespace skin;

// Leading spaces are skipped, but a tab or a trailing space is refused. Hex may use all 32 bits,
// so "$FFFFFFFF" wraps to -1, while decimal 2147483648 is already out of range.
TEST(InfoText, StrToInt) {
    struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},          {"120", 120},        {"-35", -35},       {"+7", 7},
        {"  12", 12},      {"$1F", 31},         {"0x1f", 31},       {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"$100000000", std::nullopt}, {"", std::nullopt},
        {" ", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"12 ", std::nullopt},
        {"1.5", std::nullopt}, {"abc", std::nullopt}, {"\t1", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value) << c.text;
        } else {
            EXPECT_THROW(StrToInt(c.text), ConversionError) << c.text;
        }
    }
}

// The first star ends the placement: "-4,7*a*b" gives the link "a*b", and "1*2,3" fails because
// only "1" is left to hold both numbers.
TEST(InfoText, Placement) {
    struct {
        const char* info;
        bool ok;
        int left, top;
        const char* link;
    } cases[] = {
        {"120,35", true, 120, 35, ""},
        {"120,35*http://x", true, 120, 35, "http://x"},
        {"0,0*", true, 0, 0, ""},
        {"-4,7*a*b", true, -4, 7, "a*b"},
        {"1,2,3", false, 0, 0, ""},
        {"120", false, 0, 0, ""},
        {"120;35", false, 0, 0, ""},
        {",35", false, 0, 0, ""},
        {"120,", false, 0, 0, ""},
        {"120,*x", false, 0, 0, "x"},
        {"a,1", false, 0, 0, ""},
        {"1*2,3", false, 0, 0, "2,3"},
    };
    for (const auto& c : cases) {
        if (c.ok) {
            const InfoPlacement p = ParseInfoPlacement(c.info);
            EXPECT_EQ(p.left, c.left) << c.info;
            EXPECT_EQ(p.top, c.top) << c.info;
        } else {
            EXPECT_THROW(ParseInfoPlacement(c.info), ConversionError) << c.info;
        }
        // Runs for the refused rows too, since the link does not depend on a valid placement:
        // "120,*x" throws above and still yields "x".
        EXPECT_EQ(InfoLink(c.info), c.link) << c.info;
    }
}

// The message quotes just the half that failed, not the whole info text.
TEST(InfoText, ConversionMessageNamesTheText) {
    try {
        ParseInfoPlacement("12,x4");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'x4' is not a valid integer value");
    }
}
