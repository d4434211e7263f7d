/*
 * Checks how a bookmark record is turned into 530 bytes and read back, and how descriptions are
 * ordered. Most tests start from BlankRecord, change some fields, pack the record and then compare
 * raw bytes or the unpacked copy. Byte comparisons fix the layout itself, so a change made alike
 * in packing and unpacking still fails here. Parameterized suites cover the 255-byte limit on
 * texts and the sign that CompareDescriptions returns.
 */
#include "bookmarks/store/TBookmarkRecord.h"

#include <gtest/gtest.h>
#include <string>

using namespace bookmarks;

namespace {

std::string Bytes(const TRecordBytes& b) { return std::string(b.data(), b.size()); }

// Builds the expected bytes of a 32-bit value, lowest byte first: 0x01020304 gives 04 03 02 01.
// The cast to unsigned comes before the shift so that negative values shift in zeros.
std::string Le(int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[k] = char(uint8_t(uint32_t(v) >> (8 * k)));
    return s;
}

TEST(BookmarkRecord, BlankRecordIsEmptyTextsMinusOnesAndClearFlags) {
    const TBookmarkRecord r = BlankRecord();
    EXPECT_EQ(r.Description, "");
    EXPECT_EQ(r.Address, "");
    EXPECT_FALSE(r.HasNotes());
    EXPECT_FALSE(r.HasPicture());
    // Two 256-byte counted strings, four 4-byte integers and two flag bytes add up to 530. The
    // size must be asserted first, because the substr calls below rely on it.
    const std::string b = Bytes(PackRecord(r));
    ASSERT_EQ(b.size(), 530u);
    EXPECT_EQ(b[0], '\0');
    EXPECT_EQ(b[256], '\0');
    // Four integers of -1 are sixteen FF bytes, and -1 as an offset is what marks a run as absent.
    EXPECT_EQ(b.substr(512, 16), std::string(16, '\xFF'));
    EXPECT_EQ(b.substr(528, 2), std::string(2, '\0'));
}

TEST(BookmarkRecord, FieldsSitAtTheirOffsetsLittleEndian) {
    TBookmarkRecord r;
    r.Description = "Zeta";
    r.Address = "http://a/";
    r.NotesOffset = 0x01020304;
    r.NotesSize = 7;
    r.PictureOffset = 0x7FFFFFFF;
    r.PictureSize = 10000;
    r.Checked = 1;
    r.Deleted = 0;
    const std::string b = Bytes(PackRecord(r));
    // The first byte is the length, 4, and the text follows it. The address works the same way
    // from byte 256: a count of 9 plus nine characters makes the ten bytes compared.
    EXPECT_EQ(b.substr(0, 5), "\x04Zeta");
    EXPECT_EQ(b.substr(256, 10), "\x09http://a/");
    EXPECT_EQ(b.substr(512, 4), Le(0x01020304));
    // Repeats the previous check with literal bytes, so that an error in Le cannot hide a wrong
    // byte order.
    EXPECT_EQ(b.substr(512, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.substr(516, 4), Le(7));
    EXPECT_EQ(b.substr(520, 4), Le(0x7FFFFFFF));
    EXPECT_EQ(b.substr(524, 4), Le(10000));
    EXPECT_EQ(b[528], '\x01');
    EXPECT_EQ(b[529], '\0');
    EXPECT_EQ(UnpackRecord(b.data()), r);
}

struct TextCase {
    const char* name;
    std::string text;
    std::string stored;
};

class RecordTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RecordTextTest, CountedStringsHoldAtMost255Bytes) {
    const TextCase& c = GetParam();
    TBookmarkRecord r = BlankRecord();
    r.Description = c.text;
    r.Address = c.text;
    const TRecordBytes b = PackRecord(r);
    const TBookmarkRecord back = UnpackRecord(b.data());
    EXPECT_EQ(back.Description, c.stored);
    EXPECT_EQ(back.Address, c.stored);
    // The count byte is a char, which may be signed. Without the cast a length of 255 could
    // compare as -1.
    EXPECT_EQ(uint8_t(b[0]), c.stored.size());
    EXPECT_EQ(CutText(c.text), c.stored);
}

// The references are placed around the limit. 250 + 6 bytes ends at 256, so the whole reference
// goes and 250 remain; 249 + 6 ends exactly at 255 and stays. The low one, 252 + 5 = 257, loses
// its last two bytes like ordinary text.
INSTANTIATE_TEST_SUITE_P(Cases, RecordTextTest,
                         ::testing::Values(TextCase{"empty", "", ""},
                                           TextCase{"windows_1252_bytes", "A\xF1o \x80", "A\xF1o \x80"},
                                           TextCase{"exactly_255", std::string(255, 'x'), std::string(255, 'x')},
                                           TextCase{"cut_at_255", std::string(254, 'x') + "yz", std::string(254, 'x') + "y"},
                                           TextCase{"nul_inside", std::string("a\0b", 3), std::string("a\0b", 3)},
                                           // A character reference is never split: it goes whole.
                                           TextCase{"reference_across_the_cut", std::string(250, 'x') + "&#937;",
                                                    std::string(250, 'x')},
                                           TextCase{"emoji_reference_across_the_cut",
                                                    std::string(247, 'x') + "&#128512;", std::string(247, 'x')},
                                           TextCase{"reference_ending_at_255", std::string(249, 'x') + "&#937;z",
                                                    std::string(249, 'x') + "&#937;"},
                                           // Text that only looks like one is cut as bytes.
                                           TextCase{"low_reference_is_plain_text", std::string(252, 'x') + "&#65;",
                                                    std::string(252, 'x') + "&#6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookmarkRecord, OnlyTheCountedBytesOfAStringCount) {
    TRecordBytes b = PackRecord(BlankRecord());
    b[0] = 2;
    b[1] = 'o';
    b[2] = 'k';
    b[3] = 'X'; // stale bytes after the count are ignored
    // Flags count as set when they are non-zero. Neither 07 nor 80 equals 1, so a comparison with
    // 1 would miss both.
    b[528] = '\x07';
    b[529] = '\x80';
    const TBookmarkRecord r = UnpackRecord(b.data());
    EXPECT_EQ(r.Description, "ok");
    EXPECT_EQ(DescriptionOf(b.data()), "ok");
    EXPECT_TRUE(r.IsChecked());
    EXPECT_TRUE(r.IsDeleted());
    EXPECT_TRUE(IsDeletedAt(b.data()));
    // The flag bytes are kept as they were.
    EXPECT_EQ(PackRecord(r)[528], '\x07');
    EXPECT_EQ(PackRecord(r)[529], '\x80');
}

// An offset of -1 means absent even with a size of 50, while offset 0 is a real position and means
// present even with a size of -1.
TEST(BookmarkRecord, PresenceOfARunIsDecidedByItsOffsetAlone) {
    TBookmarkRecord r = BlankRecord();
    r.NotesSize = 50;
    r.PictureOffset = 0;
    r.PictureSize = -1;
    EXPECT_FALSE(r.HasNotes());
    EXPECT_TRUE(r.HasPicture());
}

struct OrderCase {
    const char* name;
    const char* a;
    const char* b;
    int sign; // of CompareDescriptions(a, b)
};

class DescriptionOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DescriptionOrderTest, UnsignedBytesShorterFirst) {
    const OrderCase& c = GetParam();
    const int r = CompareDescriptions(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since the size of a non-zero result carries no meaning
    // here. The swapped call must give the opposite sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareDescriptions(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
}

// Bytes decide, not alphabet: F1 comes after 7A, so "Azul" precedes "A\xF1o", yet 41 is below 61,
// so both capitals precede "azul". Signed chars would turn 80 into -128 and put it before 7F.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionOrderTest,
    ::testing::Values(OrderCase{"capitals_before_small", "Zeta", "alfa", -1},
                      OrderCase{"accented_after_capitals", "Azul", "A\xF1o", -1},
                      OrderCase{"accented_before_small", "A\xF1o", "azul", -1},
                      OrderCase{"prefix_first", "abc", "abcd", -1},
                      OrderCase{"empty_first", "", "a", -1},
                      OrderCase{"equal", "same", "same", 0},
                      OrderCase{"bytes_unsigned", "\x7F", "\x80", -1},
                      OrderCase{"accented_after_all_ascii", "\xE9t\xE9", "zzz", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
