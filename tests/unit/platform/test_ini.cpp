/*
 * Whole-file INI text goes through reading, writing, deleting and bulk updating, and the exact
 * bytes that come out are compared. The table tests work on strings alone: a row goes to its
 * TEST_P body, and the row's name serves as failure message and, cleaned up, as test suffix. The
 * IniFile tests repeat the operations on a path in a temporary folder and add what only a disk can
 * show: absent files, missing folders, read-only files and the exception they raise. The update
 * tests tie the bulk function to the single ones by replaying the same changes one at a time.
 */
#include "platform/ini.h"
#include "platform/errors.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

using platform::IniDeleteBytes;
using platform::IniReadBytes;
using platform::IniWriteBytes;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// One lookup and its answer. The content is a C string, so a row cannot hold a NUL byte.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    // Nothing means the key is absent, while an empty string means the key is there with an empty
    // value. The two must stay distinct, because callers can tell them apart.
    std::optional<std::string> expected;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsByTheProfileRules) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniReadBytes(c.content, c.section, c.key), c.expected) << c.name;
}

// Rows worth tracing: blanks go first, then one matching pair of quotes, so "= ' a ' " becomes "'
// a '" and then " a ", with its inner blanks kept. A lone or mixed quote is ordinary text. A
// header's name runs to its last bracket, so "[a]b]" is section "a]b", while "[oops" opens no
// section and lets K go on. The search ends with the first matching section and the first matching
// key line, even when that line has no equals sign; a later "v=1" then stays hidden.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"plain", "[Korrix]\r\nPath=/opt/k\r\n", "Korrix", "Path", "/opt/k"},
        ReadCase{"lf only", "[Korrix]\nPath=/opt/k\n", "Korrix", "Path", "/opt/k"},
        ReadCase{"no trailing newline", "[Korrix]\r\nPath=/opt/k", "Korrix", "Path", "/opt/k"},
        ReadCase{"section case-blind", "[KORRIX]\r\nPath=x\r\n", "korrix", "Path", "x"},
        ReadCase{"key case-blind", "[Korrix]\r\nskin=azul\r\n", "Korrix", "Skin", "azul"},
        ReadCase{"spaces trimmed", "[ Korrix ]\r\n  Path  =   a b  \r\n", "Korrix", "Path", "a b"},
        ReadCase{"empty value is not absent", "[Korrix]\r\nPath=\r\n", "Korrix", "Path", ""},
        ReadCase{"absent key", "[Korrix]\r\nSkin=a\r\n", "Korrix", "Path", std::nullopt},
        ReadCase{"absent section", "[Otra]\r\nPath=a\r\n", "Korrix", "Path", std::nullopt},
        ReadCase{"key of another section", "[Otra]\r\nPath=a\r\n[Korrix]\r\nSkin=b\r\n", "Korrix", "Path",
                 std::nullopt},
        ReadCase{"double quotes", "[K]\r\nv=\"  q  \"\r\n", "K", "v", "  q  "},
        ReadCase{"single quotes", "[K]\r\nv='q'\r\n", "K", "v", "q"},
        ReadCase{"unmatched quote kept", "[K]\r\nv=\"q\r\n", "K", "v", "\"q"},
        ReadCase{"first key wins", "[K]\r\nv=1\r\nv=2\r\n", "K", "v", "1"},
        ReadCase{"first section wins", "[K]\r\na=1\r\n[K]\r\nv=2\r\n", "K", "v", std::nullopt},
        ReadCase{"equals in value", "[K]\r\nu=http://x/?a=b\r\n", "K", "u", "http://x/?a=b"},
        ReadCase{"line without equals skipped", "[K]\r\nnothing\r\nv=1\r\n", "K", "v", "1"},
        ReadCase{"accented key case-blind", "[K]\r\n\xC1rbol=1\r\n", "K", "\xE1rbol", "1"},
        ReadCase{"tabs trimmed", "\t[K]\t\r\n\tv\t=\tq\t\r\n", "K", "v", "q"},
        ReadCase{"asked names trimmed", "[K]\r\nv=1\r\n", " K ", " v ", "1"},
        ReadCase{"spaces inside quotes kept", "[K]\r\nv= ' a ' \r\n", "K", "v", " a "},
        ReadCase{"empty quotes", "[K]\r\nv=\"\"\r\n", "K", "v", ""},
        ReadCase{"lone quote kept", "[K]\r\nv=\"\r\n", "K", "v", "\""},
        ReadCase{"mixed quotes kept", "[K]\r\nv=\"q'\r\n", "K", "v", "\"q'"},
        ReadCase{"text after header ignored", "[K] ; comment\r\nv=1\r\n", "K", "v", "1"},
        ReadCase{"header name runs to last bracket", "[a]b]\r\nv=1\r\n", "a]b", "v", "1"},
        ReadCase{"bracket line without close is a key", "[K]\r\n[x=1\r\nv=2\r\n", "K", "v", "2"},
        ReadCase{"bracket line without close keeps section", "[K]\r\n[oops\r\nv=2\r\n", "K", "v", "2"},
        ReadCase{"key without equals is absent", "[K]\r\nv\r\n", "K", "v", std::nullopt},
        ReadCase{"key without equals hides later one", "[K]\r\nv\r\nv=1\r\n", "K", "v", std::nullopt},
        ReadCase{"empty key name is absent", "[K]\r\n=1\r\n", "K", "", std::nullopt},
        ReadCase{"key before any section ignored", "v=1\r\n[K]\r\nw=2\r\n", "K", "v", std::nullopt},
        ReadCase{"semicolon is no comment marker", "[K]\r\n;v=1\r\n", "K", ";v", "1"},
        ReadCase{"blank lines inside section", "[K]\r\n\r\n   \r\nv=1\r\n", "K", "v", "1"},
        ReadCase{"high bytes kept", "[K]\r\nv=\xE9\x80\xFF\r\n", "K", "v", "\xE9\x80\xFF"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "lf only" becomes
        // "lf_only". Names within a suite must also be unique after this step: two rows that
        // differ only in punctuation would clash.
        std::string n = info.param.name;
        // The cast matters for bytes above 0x7F, since isalnum has undefined behaviour for
        // negative values other than EOF.
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

// The limit applies to the value alone; the key, the equals sign and the line break do not count
// towards it.
TEST(IniRead, ValuesAreCutTo1023Characters) {
    const std::string longValue(1500, 'x');
    auto v = IniReadBytes("[K]\r\nv=" + longValue + "\r\n", "K", "v");
    // Stops the test here when nothing was found, as the next line dereferences the optional.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 1023u);
    // A value exactly at the limit must come back whole. In quotes the same text is 1025
    // characters long; cutting it first would leave the opening quote and 1022 letters, with no
    // closing quote left to match.
    const std::string exact(1023, 'y');
    EXPECT_EQ(IniReadBytes("[K]\r\nv=" + exact + "\r\n", "K", "v"), exact);
    // Quotes come off before the cut.
    EXPECT_EQ(IniReadBytes("[K]\r\nv=\"" + exact + "\"\r\n", "K", "v"), exact);
}

// The section listing and the single-key reader must agree on where a section starts and ends, how
// names are trimmed and which line wins.
TEST(IniSection, ReadsEveryKeyAsTheReaderDoes) {
    using Lines = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // In the third row "[ b ]" matches "B", and its lines end at "[c]", so z=3 under the later
    // "[B]" is not listed. In the fourth, "[B]x]" is a header named "B]x" and closes the section
    // before 3=c. In the fifth, "[x]B]" names "x]B", so reading starts at the second header. A
    // line without an equals sign is listed with no value, and repeated keys are all listed in
    // file order.
    struct {
        const char* content;
        Lines lines;  // what the section reading gives for section "B"
    } rows[] = {
        {"", {}},
        {"[A]\nx=1\n", {}},
        {"[a]\nx=0\n[ b ]\r\n k = \"v\" \r\n\r\nsin igual\n=vacia\n[c]\ny=2\n[B]\nz=3\n",
         {{"k", "v"}, {"sin igual", std::nullopt}, {"", "vacia"}}},
        // A "[" line without "]" is a key line; the header's name runs to its last "]".
        {"[B]\n1=a\n[junk\n2=b\n[B]x]\n3=c\n", {{"1", "a"}, {"[junk", std::nullopt}, {"2", "b"}}},
        {"[x]B]\n1=a\n[B]\n1=b\n1=c\n", {{"1", "b"}, {"1", "c"}}},
        {"[\xC1rbol]\nq=1\n[b]\n\xC9=x\n\xE9=y\n", {{"\xC9", "x"}, {"\xE9", "y"}}},
    };
    for (auto& r : rows) {
        Lines got;
        // The entries are copied into plain pairs so that the whole list, order included, can be
        // compared with one equality test.
        for (auto& l : platform::IniSectionBytes(r.content, "B")) got.emplace_back(l.key, l.value);
        EXPECT_EQ(got, r.lines) << r.content;
        // For every key: the reader's value is the first line whose folded key matches.
        for (auto& [key, value] : got) {
            // The listing does give a line such as "=vacia" under an empty key, but the reader
            // treats an empty key name as absent, so the two differ here by design.
            if (key.empty()) continue;
            // Searches from the top for the first line with the same folded name. With 1=b and
            // 1=c, the second entry also expects "b" from the reader, because the first line wins.
            for (auto& [other, otherValue] : got) {
                if (platform::IniFoldedName(other) != platform::IniFoldedName(key)) continue;
                EXPECT_EQ(IniReadBytes(r.content, "B", key), otherValue) << r.content << " key " << key;
                break;
            }
        }
    }
    // Folding follows Windows-1252 pairs and not a fixed offset: C9 becomes E9, but 8A becomes 9A
    // and 9F becomes FF. D7 is the multiplication sign, which has no other case and stays as it
    // is.
    EXPECT_EQ(platform::IniFoldedName("Ab\xC9\x8A\x9F\xD7"), "ab\xE9\x9A\xFF\xD7");
}

// The text before and after one write. The last field is the complete expected file, so a row also
// fixes the line breaks and every byte around the changed line.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Comparing the whole result catches damage anywhere in the text, which reading the key back would
// miss.
TEST_P(IniWriteTest, LeavesEveryOtherByte) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(IniWriteBytes(c.before, c.section, c.key, c.value), c.after) << c.name;
}

// A written line ends in CR LF even in an LF file, and the other lines keep their own endings.
// Replacing a line drops its indent and blanks but keeps the key's spelling: asking for "path"
// rewrites "Path=a" as "Path=z". A new key goes after the section's last value line, ahead of
// trailing blank lines. A lone CR at the end is not a line break, so "v=1\r" first gets a CR LF of
// its own. In a value, CR and LF each become one space, hence two spaces in "a  b=c".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        WriteCase{"empty file", "", "Korrix", "Path", "/x", "[Korrix]\r\nPath=/x\r\n"},
        WriteCase{"replace in place keeps key spelling", "; c\r\n[Korrix]\r\nPath=a\r\nSkin=b\r\n", "Korrix",
                  "path", "z", "; c\r\n[Korrix]\r\nPath=z\r\nSkin=b\r\n"},
        WriteCase{"indented key line rewritten", "[K]\r\n  v = 1 \r\nw=2\r\n", "K", "v", "3",
                  "[K]\r\nv=3\r\nw=2\r\n"},
        WriteCase{"section found case-blind", "[KORRIX]\r\nPath=a\r\n", "korrix", "Skin", "b",
                  "[KORRIX]\r\nPath=a\r\nSkin=b\r\n"},
        WriteCase{"first of two sections written", "[K]\r\na=1\r\n[K]\r\nv=2\r\n", "K", "v", "3",
                  "[K]\r\na=1\r\nv=3\r\n[K]\r\nv=2\r\n"},
        WriteCase{"key without equals gets a value", "[K]\r\nv\r\nw=2\r\n", "K", "v", "1",
                  "[K]\r\nv=1\r\nw=2\r\n"},
        WriteCase{"empty section gets its first key", "[K]\r\n[L]\r\nx=1\r\n", "K", "v", "1",
                  "[K]\r\nv=1\r\n[L]\r\nx=1\r\n"},
        WriteCase{"last line ends in a lone cr", "[K]\r\nv=1\r", "K", "w", "2", "[K]\r\nv=1\r\r\nw=2\r\n"},
        WriteCase{"empty value written", "[K]\r\nv=1\r\n", "K", "v", "", "[K]\r\nv=\r\n"},
        WriteCase{"bytes outside the line kept", "\xEF\xBB\xBF;x\r\n[K]\r\nv=1\r\n\x1A", "K", "v", "\xE9",
                  "\xEF\xBB\xBF;x\r\n[K]\r\nv=\xE9\r\n\x1A"},
        WriteCase{"new key after last value line", "[Korrix]\r\nPath=a\r\n\r\n[Otra]\r\nx=1\r\n", "Korrix",
                  "Skin", "b", "[Korrix]\r\nPath=a\r\nSkin=b\r\n\r\n[Otra]\r\nx=1\r\n"},
        WriteCase{"new section appended", "[Otra]\nx=1\n", "Korrix", "Skin", "b",
                  "[Otra]\nx=1\n[Korrix]\r\nSkin=b\r\n"},
        WriteCase{"no final newline", "[Korrix]\r\nPath=a", "Korrix", "Skin", "b",
                  "[Korrix]\r\nPath=a\r\nSkin=b\r\n"},
        WriteCase{"lf file keeps lf elsewhere", "[K]\nv=1\nw=2\n", "K", "v", "3", "[K]\nv=3\r\nw=2\n"},
        WriteCase{"line breaks in value flattened", "", "K", "v", "a\r\nb=c", "[K]\r\nv=a  b=c\r\n"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

// A missing file is an ordinary state for the reader, which reports no value and does not throw.
// The first write makes the file, and the last read finds the value under differently cased names.
TEST(IniFile, AbsentFileReadsAsAbsentAndWriteCreatesIt) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    EXPECT_FALSE(platform::IniRead(f, "Korrix", "Path"));
    platform::IniWrite(f, "Korrix", "Path", "/home/u/k");
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nPath=/home/u/k\r\n"));
    EXPECT_EQ(platform::IniRead(f, "korrix", "PATH"), std::optional<std::string>("/home/u/k"));
}

// A failed write must be noticed by the caller and must leave the previous settings complete.
TEST(IniFile, RefusedWriteRaisesAndKeepsTheFile) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    WriteFile(f, "[Korrix]\r\nPath=a\r\n");
    // Only the file loses its write permission; the folder stays writable. Replacing the file by a
    // rename would still be possible there, so the function has to heed the file's own mode to
    // raise the error.
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_THROW(platform::IniWrite(f, "Korrix", "Skin", "b"), platform::IniError);
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nPath=a\r\n"));
}

// The write does not make missing parent folders; it reports them with the same exception type as
// a refused file.
TEST(IniFile, WriteIntoMissingFolderRaises) {
    TempDir dir;
    EXPECT_THROW(platform::IniWrite(dir.file("no/such/Prefs.ini"), "K", "v", "1"), platform::IniError);
}

// The text before and after one removal. Where nothing matches, both texts are the same.
struct DeleteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
};

class IniDeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(IniDeleteTest, RemovesOneLineAndLeavesEveryOtherByte) {
    const DeleteCase& c = GetParam();
    EXPECT_EQ(IniDeleteBytes(c.before, c.section, c.key), c.after) << c.name;
}

// The matched line goes together with its own line break, CR LF or LF. When the last line has no
// break, the one before it keeps its own: "a=1\r\nv=2" becomes "a=1\r\n". Only the first matching
// section is searched, so a v under a second [K] survives even though the first [K] has none.
// Repeated keys lose one line per call. An absent key adds nothing either, not even a missing
// final line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniDeleteTest,
    ::testing::Values(
        DeleteCase{"middle key", "; c\r\n[K]\r\na=1\r\nv=2\r\nw=3\r\n", "K", "v", "; c\r\n[K]\r\na=1\r\nw=3\r\n"},
        DeleteCase{"names case-blind and trimmed", "[KORRIX]\r\n  Url1 = x \r\n", " korrix", "URL1 ", "[KORRIX]\r\n"},
        DeleteCase{"only the first of two lines", "[K]\r\nv=1\r\nv=2\r\n", "K", "v", "[K]\r\nv=2\r\n"},
        DeleteCase{"only in the first matching section", "[K]\r\na=1\r\n[K]\r\nv=2\r\n", "K", "v",
                   "[K]\r\na=1\r\n[K]\r\nv=2\r\n"},
        DeleteCase{"same key of another section kept", "[L]\r\nv=1\r\n[K]\r\nv=2\r\n", "K", "v",
                   "[L]\r\nv=1\r\n[K]\r\n"},
        DeleteCase{"last line without a line break", "[K]\r\na=1\r\nv=2", "K", "v", "[K]\r\na=1\r\n"},
        DeleteCase{"lf line", "[K]\nv=1\nw=2\n", "K", "v", "[K]\nw=2\n"},
        DeleteCase{"absent key unchanged", "[K]\r\na=1", "K", "v", "[K]\r\na=1"},
        DeleteCase{"absent section unchanged", "[L]\r\nv=1\r\n", "K", "v", "[L]\r\nv=1\r\n"},
        DeleteCase{"empty file", "", "K", "v", ""}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

// Removing something that is not there must not create an empty file as a side effect. The second
// half shows that a present key does go and its neighbour stays.
TEST(IniFile, DeleteOfAnAbsentKeyMakesNoFile) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    platform::IniDelete(f, "Korrix", "url1");
    EXPECT_FALSE(QFile::exists(f));
    WriteFile(f, "[Korrix]\r\nurl1=a\r\nurl2=b\r\n");
    platform::IniDelete(f, "Korrix", "url1");
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nurl2=b\r\n"));
    EXPECT_FALSE(platform::IniRead(f, "Korrix", "url1"));
}

// Here the key exists, so the delete has a real change to make and must raise when the file is
// read-only.
TEST(IniFile, RefusedDeleteRaisesAndKeepsTheFile) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    WriteFile(f, "[Korrix]\r\nurl1=a\r\n");
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_THROW(platform::IniDelete(f, "Korrix", "url1"), platform::IniError);
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nurl1=a\r\n"));
}

// ---- Several keys in one replacement -------------------------------------------------------

struct UpdateCase {
    const char* name;
    const char* before;
    // A change with a value writes the key, and one without removes it. They apply in the order of
    // the list, so writing v and then removing it leaves only the section header.
    std::vector<platform::IniChange> changes;
    const char* after;
};

class IniUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

// Every change as IniWrite / IniDelete would make it alone, in order, and every other byte
// of the file as it was.
TEST_P(IniUpdateTest, MakesEachChangeAsTheSingleFunctionsWould) {
    const UpdateCase& c = GetParam();
    // The section is the same for all rows, so a row only has to describe its text and changes.
    EXPECT_EQ(platform::IniUpdateContent(c.before, "Korrix", c.changes), c.after) << c.name;
    // Each step works on the text the step before produced, just as separate calls would, so later
    // changes see earlier ones.
    std::string oneByOne = c.before;
    // A removal is skipped when the key reads as absent. That covers a line such as "url1" without
    // an equals sign, which has to stay in the text. Values are turned from Latin-1 bytes into a
    // QString, so F1 arrives as the letter it stands for and can be written in the encoding of the
    // text.
    for (const platform::IniChange& change : c.changes)
        oneByOne = change.value ? platform::IniWriteContent(oneByOne, "Korrix", change.key, QString::fromLatin1(change.value->c_str()))
                                : (platform::IniReadContent(oneByOne, "Korrix", change.key)
                                       ? platform::IniDeleteContent(oneByOne, "Korrix", change.key)
                                       : oneByOne);
    // The replay is held against the expected text and not against the bulk result, so the two
    // ways are checked independently.
    EXPECT_EQ(oneByOne, c.after) << "the same as one change at a time";
}

// In the first row url1 under [Otra] is left alone, the two rewritten lines get CR LF and the
// final z=1 still has no line break. When the section is missing, z=1 is closed with a CR LF and
// the header is added once for both keys. Removing the absent url3 is harmless. In the UTF-8 row
// the change holds the single byte F1 and the file receives C3 B1, so the text stays in one
// encoding throughout.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniUpdateTest,
    ::testing::Values(
        UpdateCase{"replace in place keeping spelling and the rest",
                   "; c\n[Otra]\nurl1=o\n[korrix]\nPath=/x\nURL1=a\nurl2=b\nSkin=s\n[Z]\nz=1",
                   {{"url1", "n1"}, {"url2", "n2"}},
                   "; c\n[Otra]\nurl1=o\n[korrix]\nPath=/x\nURL1=n1\r\nurl2=n2\r\nSkin=s\n[Z]\nz=1"},
        UpdateCase{"new keys after the last value line, in order",
                   "[Korrix]\r\nPath=/x\r\n\r\n[Z]\r\n", {{"url1", "a"}, {"url2", "b"}},
                   "[Korrix]\r\nPath=/x\r\nurl1=a\r\nurl2=b\r\n\r\n[Z]\r\n"},
        UpdateCase{"section made once at the end", "[Z]\r\nz=1", {{"url1", "a"}, {"url2", "b"}},
                   "[Z]\r\nz=1\r\n[Korrix]\r\nurl1=a\r\nurl2=b\r\n"},
        UpdateCase{"removals", "[Korrix]\r\nurl1=a\r\nPath=/x\r\nurl2=b\r\n",
                   {{"url1", std::nullopt}, {"url2", std::nullopt}, {"url3", std::nullopt}},
                   "[Korrix]\r\nPath=/x\r\n"},
        UpdateCase{"a key line without a value is not removed", "[Korrix]\r\nurl1\r\nurl2=b\r\n",
                   {{"url1", std::nullopt}, {"url2", std::nullopt}}, "[Korrix]\r\nurl1\r\n"},
        UpdateCase{"a write then a removal of the same key", "[Korrix]\r\n", {{"v", "1"}, {"v", std::nullopt}},
                   "[Korrix]\r\n"},
        UpdateCase{"no changes", "[Korrix]\nx=1", {}, "[Korrix]\nx=1"},
        UpdateCase{"a UTF-8 file stays UTF-8", "\xEF\xBB\xBF[Korrix]\nPath=/home/\xC3\xB1\n", {{"url1", "a\xF1o"}},
                   "\xEF\xBB\xBF[Korrix]\nPath=/home/\xC3\xB1\nurl1=a\xC3\xB1o\r\n"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

// The bulk update must be all or nothing: after a refusal neither the first nor the second key may
// show its new value.
TEST(IniFile, UpdateWritesOnceAndKeepsTheFileOnFailure) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    platform::IniUpdate(f, "Korrix", {{"url1", "a"}, {"url2", "b"}});
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nurl1=a\r\nurl2=b\r\n")) << "an absent file is made";
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_THROW(platform::IniUpdate(f, "Korrix", {{"url1", "x"}, {"url2", "y"}}), platform::IniError);
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nurl1=a\r\nurl2=b\r\n")) << "nothing half-written";
    // As with a single write, a missing parent folder is an error and is not created.
    EXPECT_THROW(platform::IniUpdate(dir.file("no/such/Prefs.ini"), "K", {{"v", "1"}}), platform::IniError);
}

// Whether anything has to change is settled before write access matters. Otherwise a pointless
// removal would create a file or fail on a read-only one.
TEST(IniFile, UpdateRemovingAbsentKeysTouchesNothing) {
    TempDir dir;
    const QString f = dir.file("Prefs.ini");
    platform::IniUpdate(f, "Korrix", {{"url1", std::nullopt}});
    EXPECT_FALSE(QFile::exists(f)) << "no file is made";
    WriteFile(f, "[Korrix]\r\nPath=/x\r\n");
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_NO_THROW(platform::IniUpdate(f, "Korrix", {{"url1", std::nullopt}, {"url2", std::nullopt}}))
        << "a read-only file without the keys is no error";
    // Path does exist, so this removal is a real change and the read-only file now counts as an
    // error.
    EXPECT_THROW(platform::IniUpdate(f, "Korrix", {{"Path", std::nullopt}}), platform::IniError);
    EXPECT_EQ(ReadFile(f), QByteArray("[Korrix]\r\nPath=/x\r\n"));
}

} // namespace
