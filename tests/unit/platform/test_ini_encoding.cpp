// Settings files in Windows-1252 and in UTF-8: how each is told apart, read and written.
#include "platform/ini.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using platform::IniDeleteContent;
using platform::IniEncoding;
using platform::IniEncodingOf;
using platform::IniReadContent;
using platform::IniWriteContent;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// gtest accepts only letters, digits and underscores in the name of a case, so each other
// character turns into '_': "utf8 accents" becomes "utf8_accents". Names must stay distinct after
// that. The cast matters because isalnum is undefined for a negative char.
std::string CaseName(const char* name) {
    std::string n = name;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
}

struct EncodingCase {
    const char* name;
    const char* content;
    IniEncoding expected;
};

class IniEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// The table fixes the rule: Utf8 needs content that is valid UTF-8 from start to end and has a
// byte order mark or at least one character beyond ASCII. All else, empty and plain ASCII
// included, is Windows1252, and one stray byte outweighs even a byte order mark.
TEST_P(IniEncodingTest, ToldApartByTheBytes) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(IniEncodingOf(c.content), c.expected) << c.name;
}

// Literals such as "\xF1" "a" are split because a hex escape swallows every hex digit after it.
// Among the rejected sequences, C0 AF spells '/' in two bytes, ED A0 80 gives U+D800, and F4 90 80
// 80 gives U+110000, one past the last code point 10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEncodingTest,
    ::testing::Values(
        EncodingCase{"empty", "", IniEncoding::Windows1252},
        EncodingCase{"ascii", "[Korrix]\r\nPath=/opt/k\r\n", IniEncoding::Windows1252},
        EncodingCase{"windows 1252 accents", "[Korrix]\r\nPath=/Espa\xF1" "a/ma\xE1z\r\n", IniEncoding::Windows1252},
        EncodingCase{"utf8 accents", "[Korrix]\nPath=/Espa\xC3\xB1" "a/ma\xC3\xA1z\n", IniEncoding::Utf8},
        EncodingCase{"utf8 byte order mark on ascii", "\xEF\xBB\xBF[K]\r\nv=1\r\n", IniEncoding::Utf8},
        EncodingCase{"byte order mark before 1252 bytes", "\xEF\xBB\xBF[K]\r\nv=\xE9\r\n", IniEncoding::Windows1252},
        EncodingCase{"utf8 then a stray 1252 byte", "[K]\r\na=\xC3\xB1\r\nb=\xF1\r\n", IniEncoding::Windows1252},
        EncodingCase{"overlong slash", "[K]\r\nv=\xC0\xAF\r\n", IniEncoding::Windows1252},
        EncodingCase{"surrogate", "[K]\r\nv=\xED\xA0\x80\r\n", IniEncoding::Windows1252},
        EncodingCase{"above the last code point", "[K]\r\nv=\xF4\x90\x80\x80\r\n", IniEncoding::Windows1252},
        EncodingCase{"cut sequence at the end", "[K]\r\nv=\xC3", IniEncoding::Windows1252},
        EncodingCase{"four bytes", "[K]\r\nv=\xF0\x9F\x98\x80\r\n", IniEncoding::Utf8}),
    [](const auto& info) { return CaseName(info.param.name); });

struct TextReadCase {
    const char* name;
    const char* content;
    const char* section;
    // Passed as Windows-1252 bytes whatever the file holds: "\xE1rbol" has to find a key stored in
    // UTF-8 as "\xC3\x81rbol".
    const char* key;
    std::optional<const char*> expected; // the text in UTF-8
};

class IniReadContentTest : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(IniReadContentTest, ReadsInTheFilesEncoding) {
    const TextReadCase& c = GetParam();
    const auto value = IniReadContent(c.content, c.section, c.key);
    // Leaves the test when only one side has a value, so *c.expected below is never read from an
    // empty optional.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.name;
    if (value) {
        EXPECT_EQ(*value, QString::fromUtf8(*c.expected)) << c.name;
    }
}

// With \xF1 in it, the marked file counts as Windows-1252, so its mark is three ordinary
// characters ahead of '[' and the section is not found. Blanks around name and value go, then the
// quotes, but the blank inside the quotes stays. Byte 0x81 has no character in Windows-1252 and is
// read as U+0081, which is C2 81 in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadContentTest,
    ::testing::Values(
        TextReadCase{"windows 1252 path", "[Korrix]\r\nPath=/inst/Espa\xF1" "a m\xE1s\r\n", "Korrix", "Path",
                     "/inst/España más"},
        TextReadCase{"utf8 path", "[Korrix]\nPath=/inst/Espa\xC3\xB1" "a m\xC3\xA1s\n", "Korrix", "Path",
                     "/inst/España más"},
        TextReadCase{"utf8 path outside 1252", "[Korrix]\nPath=/home/\xC5\x81ukasz/\xE4\xB8\xAD\n", "Korrix", "Path",
                     "/home/Łukasz/中"},
        TextReadCase{"utf8 byte order mark", "\xEF\xBB\xBF[Korrix]\r\nPath=/opt/k\r\n", "Korrix", "Path", "/opt/k"},
        TextReadCase{"byte order mark of a 1252 file stays in its first line",
                     "\xEF\xBB\xBF[Korrix]\r\nPath=/\xF1\r\n", "Korrix", "Path", std::nullopt},
        TextReadCase{"utf8 names case-blind", "[KORRIX]\n\xC3\x81rbol=\xC3\xB1\n", "korrix", "\xE1rbol", "ñ"},
        TextReadCase{"utf8 quotes trimmed", "[K]\n v = \"\xC3\xB1 \" \n", "K", "v", "ñ "},
        TextReadCase{"utf8 absent key", "[K]\na=\xC3\xB1\n", "K", "v", std::nullopt},
        TextReadCase{"utf8 bytes of an invalid file read as 1252", "[K]\r\nv=\xC3\xB1\xE9\r\n", "K", "v", "Ã±é"},
        TextReadCase{"1252 euro and undefined byte", "[K]\r\nv=\x80\x81\xE9\r\n", "K", "v", "€\xC2\x81" "é"}),
    [](const auto& info) { return CaseName(info.param.name); });

// The limit counts UTF-16 units, not bytes: 1500 times ñ is 3000 bytes, and 1023 characters come
// back.
TEST(IniReadContent, Utf8ValuesAreCutTo1023Characters) {
    std::string content = "[K]\nv=";
    for (int i = 0; i < 1500; ++i) content += "\xC3\xB1";
    EXPECT_EQ(IniReadContent(content, "K", "v"), std::optional<QString>(QString(1023, QChar(0xF1))));
    // A character outside the basic plane is never cut in half.
    const std::string astral = "[K]\nv=" + std::string(1022, 'a') + "\xF0\x9F\x98\x80";
    // 1022 letters plus a surrogate pair make 1024 units. A cut at 1023 would leave half the pair,
    // so the whole character is dropped and 1022 remain.
    EXPECT_EQ(IniReadContent(astral, "K", "v"), std::optional<QString>(QString(1022, QChar('a'))));
}

struct TextWriteCase {
    const char* name;
    const char* before;
    const char* key;
    const char* value; // the text in UTF-8
    const char* after;
};

class IniWriteContentTest : public ::testing::TestWithParam<TextWriteCase> {};

TEST_P(IniWriteContentTest, KeepsTheFileReadingAsWritten) {
    const TextWriteCase& c = GetParam();
    const QString value = QString::fromUtf8(c.value);
    const std::string after = IniWriteContent(c.before, "Korrix", c.key, value);
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_EQ(IniReadContent(after, "Korrix", c.key), std::optional<QString>(value)) << c.name;
    // What was there before still reads as the same text.
    EXPECT_EQ(IniReadContent(after, "Korrix", "Path"), IniReadContent(c.before, "Korrix", "Path")) << c.name;
}

// Bytes C3 B1 mean "Ã±" in Windows-1252 but ñ in UTF-8. Written into an otherwise ASCII file they
// would be read back as ñ, so the whole file becomes UTF-8 and the value C3 83 C2 B1. The same
// happens to Path once the \xE9 that marked the file as Windows-1252 is replaced. A line that is
// added or replaced ends in \r\n even among lines ending in \n.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteContentTest,
    ::testing::Values(
        TextWriteCase{"utf8 file stays utf8", "[Korrix]\nPath=/Espa\xC3\xB1" "a\n", "Skin", "añil",
                      "[Korrix]\nPath=/Espa\xC3\xB1" "a\nSkin=a\xC3\xB1il\r\n"},
        TextWriteCase{"utf8 byte order mark kept", "\xEF\xBB\xBF[Korrix]\r\nPath=/k\r\nSkin=x\r\n", "Skin", "añil",
                      "\xEF\xBB\xBF[Korrix]\r\nPath=/k\r\nSkin=a\xC3\xB1il\r\n"},
        TextWriteCase{"1252 file stays 1252", "[Korrix]\r\nPath=/Espa\xF1" "a\r\n", "Skin", "añil",
                      "[Korrix]\r\nPath=/Espa\xF1" "a\r\nSkin=a\xF1il\r\n"},
        TextWriteCase{"ascii file takes 1252", "[Korrix]\r\nPath=/k\r\n", "Skin", "añil",
                      "[Korrix]\r\nPath=/k\r\nSkin=a\xF1il\r\n"},
        TextWriteCase{"1252 bytes that would pass for utf8 turn the file to utf8", "[Korrix]\r\nPath=/k\r\n",
                      "Skin", "Ã±", "[Korrix]\r\nPath=/k\r\nSkin=\xC3\x83\xC2\xB1\r\n"},
        TextWriteCase{"1252 line with the only invalid bytes replaced", "[Korrix]\r\nPath=/\xC3\xB1\r\nSkin=\xE9\r\n",
                      "Skin", "x", "[Korrix]\r\nPath=/\xC3\x83\xC2\xB1\r\nSkin=x\r\n"},
        TextWriteCase{"character outside 1252 turns the file to utf8", "[Korrix]\r\nPath=/Espa\xF1" "a\r\n", "Skin",
                      "Łódź", "[Korrix]\r\nPath=/Espa\xC3\xB1" "a\r\nSkin=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"},
        TextWriteCase{"utf8 key found case-blind", "[korrix]\n\xC3\xA1rbol=1\nPath=\xC3\xB1\n", "\xC1rbol", "2",
                      "[korrix]\n\xC3\xA1rbol=2\r\nPath=\xC3\xB1\n"}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST(IniDeleteContent, KeepsTheFileReadingAsBefore) {
    // The byte-order mark and the encoding of a UTF-8 file stay.
    EXPECT_EQ(IniDeleteContent("\xEF\xBB\xBF[K]\r\nurl1=a\r\nv=\xC3\xB1\r\n", "K", "url1"),
              "\xEF\xBB\xBF[K]\r\nv=\xC3\xB1\r\n");
    EXPECT_EQ(IniDeleteContent("[K]\nurl1=\xC3\xB1\nv=\xC3\xA9\n", "K", "URL1"), "[K]\nv=\xC3\xA9\n");
    // A Windows-1252 file that loses its only invalid bytes would read as other characters.
    const std::string after = IniDeleteContent("[K]\r\nurl1=\xE9\r\nv=\xC3\xB1\r\n", "K", "url1");
    // Without \xE9 the remaining C3 B1 would pass for a UTF-8 ñ, so each of the two characters is
    // converted by itself: Ã to C3 83, ± to C2 B1.
    EXPECT_EQ(after, "[K]\r\nv=\xC3\x83\xC2\xB1\r\n");
    EXPECT_EQ(IniReadContent(after, "K", "v"), std::optional<QString>(QString::fromUtf8("Ã±")));
}

TEST(IniFile, Utf8FileReadAndWrittenByTheProgramsCalls) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    WriteFile(f, "[Korrix]\nPath=/inst/Espa\xC3\xB1" "a\nSkin=a\xC3\xB1il\n");
    // Windows-1252 for the callers that work on bytes; the whole text for those that ask.
    EXPECT_EQ(platform::IniRead(f, "Korrix", "Skin"), std::optional<std::string>("a\xF1il"));
    EXPECT_EQ(platform::IniReadText(f, "Korrix", "Path"), std::optional<QString>(QString::fromUtf8("/inst/España")));
    // The value comes in as Windows-1252, and \xED is stored as C3 AD because the file is UTF-8.
    // The key is found in any case and keeps the spelling Skin.
    platform::IniWrite(f, "Korrix", "skin", "ma\xEDz");
    platform::IniWrite(f, "Korrix", "url1", "http://x/");
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\nPath=/inst/Espa\xC3\xB1" "a\nSkin=ma\xC3\xADz\r\nurl1=http://x/\r\n"));
    WriteFile(f, "[Korrix]\nPath=/\xC5\x81\nurl1=x\n");
    // Ł has no place in Windows-1252, so the byte interface gives '?' for it.
    EXPECT_EQ(platform::IniRead(f, "Korrix", "Path"), std::optional<std::string>("/?"));
    platform::IniDelete(f, "Korrix", "url1");
    // Deleting works on the stored text, not on that lossy reading: the bytes C5 81 are still
    // there.
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\nPath=/\xC5\x81\n"));
}

} // namespace
