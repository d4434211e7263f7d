// Stored texts: Windows-1252 bytes, and numeric character references for what the code
// page cannot hold; files written before read as they always did.
#include "bookmarks/store/StoredText.h"

#include <gtest/gtest.h>
#include <string>

using namespace bookmarks;

namespace {

// Decodes literals as UTF-8, so this file has to stay saved in that encoding.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Each pair must hold in both directions. Stored forms that can be read but would be written
// differently belong in ReadCase.
struct StoredCase {
    const char* name;
    QString text;       // as the windows show it
    std::string stored; // as the folder files hold it
};

class StoredTextTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredTextTest, StoresAndReadsBack) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(ToStoredText(c.text), c.stored);
    // StoredSize has to agree with the length of what ToStoredText really produces, as limits are
    // counted in those bytes.
    EXPECT_EQ(StoredSize(c.text), c.stored.size());
    EXPECT_EQ(FromStoredText(c.stored), c.text);
}

// Characters the code page holds take one byte, such as € as 80; others become a decimal
// reference, such as Ω as "&#937;". The emoji is two UTF-16 units in a QString but must give one
// reference, 128512, not one per surrogate. Bytes 81 and 8D, which the code page leaves undefined,
// map to the characters of the same number.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTextTest,
    ::testing::Values(StoredCase{"empty", U(""), ""},
                      // Windows-1252 text is stored byte for byte as it always was.
                      StoredCase{"windows_1252", U("Año € “x” Œ"), "A\xF1o \x80 \x93x\x94 \x8C"},
                      StoredCase{"greek", U("Ωμέγα"), "&#937;&#956;&#941;&#947;&#945;"},
                      StoredCase{"cyrillic_among_latin", U("Café Москва!"),
                                 "Caf\xE9 &#1052;&#1086;&#1089;&#1082;&#1074;&#1072;!"},
                      StoredCase{"chinese", U("中文"), "&#20013;&#25991;"},
                      StoredCase{"emoji_is_one_reference", U("ok 😀"), "ok &#128512;"},
                      StoredCase{"undefined_1252_bytes_keep_their_place", U("\u0081\u008D"), "\x81\x8D"},
                      StoredCase{"line_breaks", U("a\r\nΩ\r\n"), "a\r\n&#937;\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checked for reading alone, since some forms do not survive a round trip: "&#0937;" reads as Ω,
// which is written back as "&#937;".
struct ReadCase {
    const char* name;
    std::string stored;
    QString text;
};

class StoredReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoredReadTest, OnlyReferencesAbove255AreCharacters) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(FromStoredText(c.stored), c.text);
}

// A reference is decoded from 256 up to 1114111, leaving out surrogates such as 55357. Seven
// digits are accepted and eight are not, even when the extra ones are zeros. Whatever fails these
// conditions stays as literal text, and a stray ampersand does not stop the reference right after
// it from being read.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredReadTest,
    ::testing::Values(ReadCase{"plain_1252", "Caf\xE9 \x80", U("Café €")},
                      ReadCase{"reference_to_255_or_below_is_text", "&#65;&#233;&#255;", U("&#65;&#233;&#255;")},
                      ReadCase{"first_above_255", "&#256;", U("Ā")},
                      ReadCase{"leading_zeros", "&#0937;", U("Ω")},
                      ReadCase{"highest_character", "&#1114111;", QString::fromUcs4(U"\U0010FFFF", 1)},
                      ReadCase{"beyond_unicode", "&#1114112;", U("&#1114112;")},
                      ReadCase{"surrogate_is_not_a_character", "&#55357;", U("&#55357;")},
                      ReadCase{"too_many_digits", "&#00000937;", U("&#00000937;")},
                      ReadCase{"no_semicolon", "&#937 y", U("&#937 y")},
                      ReadCase{"hexadecimal_is_not_written_and_not_read", "&#x3A9;", U("&#x3A9;")},
                      ReadCase{"named_reference_is_text", "&amp;&Omega;", U("&amp;&Omega;")},
                      ReadCase{"cut_reference_at_the_end", "ab&#93", U("ab&#93")},
                      ReadCase{"ampersands_around", "&&#937;&", U("&Ω&")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredText, ALoneSurrogateIsStoredAsTheReplacementCharacter) {
    // D83D is the first half of a pair, but "x" follows instead of the second half, so it stands
    // for no character and becomes U+FFFD, which is 65533.
    const QString lone = QString(QChar(0xD83D)) + U("x");
    EXPECT_EQ(ToStoredText(lone), "&#65533;x");
}

// The limit counts stored bytes, not characters, so the same limit keeps fewer characters when
// they need references.
struct FitCase {
    const char* name;
    QString text;
    size_t max;
    QString fits;
};

class FitStoredTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitStoredTest, WholeCharactersWithinTheStoredBytes) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitStored(c.text, c.max), c.fits);
    EXPECT_LE(StoredSize(FitStored(c.text, c.max)), c.max);
    // StoredField has a fixed limit of 255 bytes, so this check does not depend on the case's own
    // maximum.
    EXPECT_EQ(StoredField(c.text), CutStored(ToStoredText(c.text), 255));
}

// The emoji needs nine bytes: after "abcd" that makes 13, one over the limit of 12, so it is
// dropped whole. A single Ω needs six and does not fit in five, which leaves an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitStoredTest,
    ::testing::Values(FitCase{"fits", U("Año"), 250, U("Año")},
                      FitCase{"latin_counted_by_bytes", QString(300, QChar('x')), 250, QString(250, QChar('x'))},
                      // Six bytes each: 41 of them fit 250 bytes.
                      FitCase{"greek_counted_by_bytes", QString(300, QChar(0x3A9)), 250, QString(41, QChar(0x3A9))},
                      FitCase{"emoji_whole_or_not_at_all", U("abcd😀"), 12, U("abcd")},
                      FitCase{"nothing", U("Ω"), 5, U("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference of seven digits (U+F4240 and above: ten bytes) across the 255-byte cut of a
// field, at every place it can straddle it: it goes whole or not at all. A look-back that
// misses the reference's first bytes keeps a broken "&#100..." that reads as text.
TEST(StoredText, ASevenDigitReferenceAcrossTheCutGoesWhole) {
    const QString wide = QString::fromUcs4(U"\U000F4240");
    ASSERT_EQ(ToStoredText(wide), "&#1000000;");
    for (int before = 240; before <= 255; ++before) {
        const QString text = QString(before, QChar('x')) + wide;
        const std::string field = StoredField(text);
        const bool fits = before + 10 <= 255;
        EXPECT_EQ(field, std::string(size_t(before), 'x') + (fits ? "&#1000000;" : "")) << before;
        EXPECT_EQ(FromStoredText(field), fits ? text : QString(before, QChar('x'))) << before;
    }
}

} // namespace
