/*
 * Exercises the settings helpers on real files: preference reads and writes, registry access,
 * block-wise copying and the folder test. Preference and copy tests work in a fresh temporary
 * folder, and most registry tests hold a TempRegistry for as long as they run. Many checks write
 * through one helper and read back through another, or compare the raw bytes, so a change to the
 * stored form shows up here even if reads and writes still agree. Absence is reported by a marker
 * text, while refused writes raise.
 */
#include "settings/Prefs.h"

#include "platform/errors.h"
#include "TempDir.h"
#include "TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::TempRegistry;
using testing_helpers::WriteFile;

namespace {

// GoogleTest accepts only letters, digits and underscores in a case name, so "path absent" becomes
// "path_absent". Two case names that differ only in punctuation would collide.
std::string Name(const std::string& s) {
    std::string n = s;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
}

// ---- Prefs.ini ---------------------------------------------------------------------------

struct PrefCase {
    const char* name;
    const char* fileName;   // the name on disk; nullptr for no file
    const char* content;
    const char* key;
    std::string expected;
};

class ReadPrefTest : public ::testing::TestWithParam<PrefCase> {};

TEST_P(ReadPrefTest, ReadsOrGivesRegError) {
    const PrefCase& c = GetParam();
    TempDir dir;
    // The lookup below asks for "Prefs.ini" whatever name was written here, which is how the
    // "PREFS.INI" case tests the file name match.
    if (c.fileName) WriteFile(dir.file(c.fileName), c.content);
    EXPECT_EQ(ReadPref(dir.file("Prefs.ini"), c.key), c.expected);
}

// An empty value comes back as an empty text, unlike an absent one. A stored "REG_ERROR" cannot be
// told from a missing key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPrefTest,
    ::testing::Values(
        PrefCase{"path present", "Prefs.ini", "[Korrix]\r\nPath=/opt/korrix\r\n", "Path", "/opt/korrix"},
        PrefCase{"path absent", "Prefs.ini", "[Korrix]\r\nSkin=azul\r\n", "Path", "REG_ERROR"},
        PrefCase{"path empty", "Prefs.ini", "[Korrix]\r\nPath=\r\n", "Path", ""},
        PrefCase{"section absent", "Prefs.ini", "[Otra]\r\nPath=/x\r\n", "Path", "REG_ERROR"},
        PrefCase{"file absent", nullptr, "", "Path", "REG_ERROR"},
        PrefCase{"file name case-blind", "PREFS.INI", "[Korrix]\r\nPath=/y\r\n", "Path", "/y"},
        PrefCase{"stored REG_ERROR", "Prefs.ini", "[Korrix]\r\nSkin=REG_ERROR\r\n", "Skin", "REG_ERROR"},
        PrefCase{"key case-blind", "Prefs.ini", "[korrix]\r\nbookmark updates=21\r\n", "Bookmark Updates", "21"}),
    [](const auto& info) { return Name(info.param.name); });

TEST(Prefs, ValuesAreCutTo1023Characters) {
    TempDir dir;
    WriteFile(dir.file("Prefs.ini"), QByteArray("[Korrix]\r\nurl1=") + QByteArray(2000, 'u') + "\r\n");
    // Of the 2000 characters stored, the first 1023 come back and the rest are dropped without an
    // error.
    EXPECT_EQ(ReadPref(dir.file("Prefs.ini"), "url1"), std::string(1023, 'u'));
}

TEST(Prefs, WritingCreatesFileSectionAndKey) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    WritePref(prefs, "Skin", "azul");
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nSkin=azul\r\n"));
    // Starts over with a file that has another section only, so the next write must add [Korrix]
    // after it and leave the existing bytes alone.
    WriteFile(prefs, "[Otra]\r\nx=1\r\n");
    WritePref(prefs, "Comprobar", "NO");
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Otra]\r\nx=1\r\n[Korrix]\r\nComprobar=NO\r\n"));
    // This time both file and section exist; the key written before has to survive the addition.
    WritePref(prefs, "Titulo", "Korrix");
    EXPECT_EQ(ReadPref(prefs, "Titulo"), "Korrix");
    EXPECT_EQ(ReadPref(prefs, "Comprobar"), "NO");
}

TEST(Prefs, WritingUpdatesTheFileFoundCaseBlind) {
    TempDir dir;
    WriteFile(dir.file("prefs.ini"), "[Korrix]\r\nPath=/k\r\n");
    WritePref(dir.file("Prefs.ini"), "skin", "verde");
    // Had the write gone to the name as given, a second file would now sit beside prefs.ini and
    // the settings would be split between them.
    EXPECT_FALSE(QFile::exists(dir.file("Prefs.ini")));
    EXPECT_EQ(ReadFile(dir.file("prefs.ini")), QByteArray("[Korrix]\r\nPath=/k\r\nskin=verde\r\n"));
}

TEST(Prefs, RefusedWriteRaises) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nPath=/k\r\n");
    // Takes away write access but leaves read access, so the last check can still show that the
    // content is unchanged.
    QFile::setPermissions(prefs, QFileDevice::ReadOwner);
    EXPECT_THROW(WritePref(prefs, "Skin", "azul"), platform::IniError);
    // Missing parent folders are not created on the way; the write raises instead.
    EXPECT_THROW(WriteIniValue(dir.file("no/such/folder/Prefs.ini"), "Korrix", "Skin", "azul"), platform::IniError);
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nPath=/k\r\n"));
}

TEST(Prefs, ReadPrefReadsTheProgramSection) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    EXPECT_EQ(ProgramSection, "Korrix");
    // The other section comes first and holds the same key, so a reader that ignored sections
    // would return "b".
    WriteFile(prefs, "[Otra]\r\nSkin=b\r\n[korrix]\r\nSkin=a\r\n");
    EXPECT_EQ(ReadPref(prefs, "Skin"), "a");
    EXPECT_EQ(ReadIniValue(prefs, "otra", "skin"), "b");
    WritePref(prefs, "Skin", "c");
    EXPECT_EQ(ReadIniValue(prefs, "Korrix", "Skin"), "c");
    EXPECT_EQ(ReadIniValue(prefs, "Otra", "Skin"), "b");
}

// ---- Registry ----------------------------------------------------------------------------

const char kPost[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform";

// An empty value and an absent one give the same marker, so a caller cannot tell them apart. This
// differs from Prefs.ini, where an empty value reads as empty.
TEST(RegHelpers, ReadGivesRegErrorForEveryAbsence) {
    TempRegistry temp;
    // Has to run before the first write, while nothing has been stored yet.
    EXPECT_EQ(ReadRegValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""), kRegError) << "no file at all";
    WriteRegValue(HKEY_CURRENT_USER, "Software\\K", "vacio", "");
    // An empty value name addresses the key's default value.
    WriteRegValue(HKEY_CURRENT_USER, "Software\\K", "", "defecto");
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\K", "vacio"), kRegError) << "empty value";
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\K", "nada"), kRegError) << "absent value";
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\Nada", "vacio"), kRegError) << "absent key";
    EXPECT_EQ(ReadRegValue(HKEY_LOCAL_MACHINE, "Software\\K", "vacio"), kRegError) << "another root";
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\K", ""), "defecto") << "default value";
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "\\software\\k", ""), "defecto") << "leading backslash, any case";
}

TEST(RegHelpers, ReadOfANonTextValueRaises) {
    TempRegistry temp;
    // A number is present but is not text, so reading it raises rather than passing for an
    // absence.
    WriteRegInteger(HKEY_CURRENT_USER, "Software\\K", "n", 5);
    temp.registry().SetExpandString(HKEY_CURRENT_USER, "Software\\K", "e", "%HOME%");
    EXPECT_THROW(ReadRegValue(HKEY_CURRENT_USER, "Software\\K", "n"), platform::RegistryError);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, "Software\\K", "e"), "%HOME%") << "expandable text is text";
}

TEST(RegHelpers, WritesCreateTheKeyAndItsParents) {
    TempRegistry temp;
    WriteRegValue(HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; belvane", "IEAK");
    WriteRegInteger(HKEY_CURRENT_USER, "Software\\K\\N", "menos", -2);
    const platform::Registry reg = temp.registry();
    // Skips the leading backslash of kPost, which shows that the key written with it is the same
    // key without it. The value name also matches in another case.
    auto v = reg.ReadValue(HKEY_LOCAL_MACHINE, kPost + 1, "belvaneclub; BELVANE");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, platform::RegType::String);
    EXPECT_EQ(v->data, "IEAK");
    EXPECT_TRUE(reg.KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows"));
    auto n = reg.ReadValue(HKEY_CURRENT_USER, "Software\\K\\N", "menos");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, platform::RegType::DWord);
    // The number is kept as 32 unsigned bits, so -2 becomes 2^32 - 2, or 0xFFFFFFFE.
    EXPECT_EQ(n->dword(), 0xFFFFFFFEu);
}

TEST(RegHelpers, WriteThatCannotBeStoredRaises) {
    TempDir dir;
    WriteFile(dir.file("plain"), "x");
    // "plain" is an ordinary file, so no file can be created beneath it and storing fails.
    platform::SetRegistryFileForTests(dir.file("plain/registry.reg"));
    // Written out as try and catch because the message, which names the value, is checked as well
    // as the type.
    try {
        WriteRegValue(HKEY_CURRENT_USER, "Software\\K", "UserAgent", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::RegistryError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'UserAgent'");
    }
    EXPECT_THROW(WriteRegInteger(HKEY_CURRENT_USER, "Software\\K", "n", 1), platform::RegistryError);
    // Deleting reports failure through its result, where the writes above raise.
    EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, "Software"));
    // The redirection is not tied to an object's lifetime, so it is undone by hand. The checks
    // above are non-fatal, so a failed one still lets control get here.
    platform::SetRegistryFileForTests(QString());
}

TEST(RegHelpers, DeleteValueOnAMissingKeyCreatesNothing) {
    TempRegistry temp;
    EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul"));
    // A delete that opened its key by creating it would leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(temp.file()));
    EXPECT_FALSE(temp.registry().KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE"));
    WriteRegValue(HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul", "IEAK");
    EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, kPost, "otro"));
    EXPECT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, kPost, "BELVANECLUB; AZUL"));
    EXPECT_EQ(ReadRegValue(HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul"), kRegError);
    EXPECT_TRUE(temp.registry().KeyExists(HKEY_LOCAL_MACHINE, kPost)) << "the key stays";
}

TEST(RegHelpers, DeleteKeyTakesValuesAndSubKeys) {
    TempRegistry temp;
    WriteRegValue(HKEY_CURRENT_USER, "Software\\K\\TypedURLs", "url1", "http://a/");
    WriteRegValue(HKEY_CURRENT_USER, "Software\\K\\TypedURLs\\Sub", "x", "1");
    EXPECT_TRUE(DeleteRegKey(HKEY_CURRENT_USER, "software\\k\\typedurls"));
    EXPECT_FALSE(temp.registry().KeyExists(HKEY_CURRENT_USER, "Software\\K\\TypedURLs"));
    // Only the named key and what lies below it go; its parent stays.
    EXPECT_TRUE(temp.registry().KeyExists(HKEY_CURRENT_USER, "Software\\K"));
    EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, "Software\\K\\TypedURLs")) << "already gone";
    EXPECT_FALSE(DeleteRegKey(HKEY_CURRENT_USER, "")) << "a root";
}

// ---- CopyFileData ------------------------------------------------------------------------

struct BlockCase {
    std::int64_t size;
    std::vector<std::int64_t> blocks;
};

class CopyBlocksTest : public ::testing::TestWithParam<BlockCase> {};

// Whole blocks of 102400 come first, then one block with the remainder, even when that is 0. For
// 204801 that is 102400, 102400 and 1; for 102400 it is 102400 and 0.
TEST_P(CopyBlocksTest, MovesFullBlocksThenTheRest) {
    EXPECT_EQ(CopyBlockSizes(GetParam().size), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyBlocksTest,
                         ::testing::Values(BlockCase{0, {0}}, BlockCase{1, {1}}, BlockCase{102399, {102399}},
                                           BlockCase{102400, {102400, 0}}, BlockCase{102401, {102400, 1}},
                                           BlockCase{204800, {102400, 102400, 0}},
                                           BlockCase{204801, {102400, 102400, 1}}),
                         [](const auto& info) { return "s" + std::to_string(info.param.size); });

// Bytes that differ from one copy block to the next, so a repeated or swapped block is noticed.
// The first term alone repeats every 256 bytes, and 102400 is a multiple of 256. The i / 251 term
// breaks that: byte 0 is 0, while byte 102400 is 407 & 0xFF, or 151.
QByteArray Pattern(qsizetype size) {
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i) b[i] = char((i * 131 + i / 251) & 0xFF);
    return b;
}

TEST(CopyFileData, CopiesEverySizeExactly) {
    // Covers nothing, a single byte, one short of a block, exactly a block, and two blocks plus
    // one byte.
    for (qsizetype size : {0, 1, 102399, 102400, 2 * 102400 + 1}) {
        TempDir dir;
        const QByteArray data = Pattern(size);
        WriteFile(dir.file("a.dbb"), data);
        WriteFile(dir.file("a.db1"), QByteArray(300000, 'z')); // a longer leftover is emptied first
        CopyFileData(dir.file("a.dbb"), dir.file("a.db1"));
        EXPECT_EQ(ReadFile(dir.file("a.db1")), data) << size;
        EXPECT_EQ(ReadFile(dir.file("a.dbb")), data) << "source untouched";
    }
}

TEST(CopyFileData, Failures) {
    TempDir dir;
    WriteFile(dir.file("src"), "datos");
    EXPECT_THROW(CopyFileData(dir.file("nada"), dir.file("dst")), platform::FileError);
    EXPECT_FALSE(QFile::exists(dir.file("dst"))) << "no target when the source cannot be opened";
    EXPECT_THROW(CopyFileData(dir.file("src"), dir.file("no/such/dst")), platform::FileError);
    EXPECT_THROW(CopyFileData(dir.path(), dir.file("dst")), platform::FileError) << "a folder is no source";
    EXPECT_THROW(CopyFileData(dir.file("src"), dir.file("src")), platform::FileError);
    // The same file under another spelling, so comparing the two path texts would not catch it.
    // Emptying the target before reading would then destroy the source.
    EXPECT_THROW(CopyFileData(dir.file("src"), dir.path() + "/./src"), platform::FileError);
    EXPECT_EQ(ReadFile(dir.file("src")), QByteArray("datos")) << "copying onto itself loses nothing";
}

// ---- IsDirectory -------------------------------------------------------------------------

TEST(IsDirectory, OnlyExistingFolders) {
    TempDir dir;
    WriteFile(dir.file("f"), "x");
    QDir(dir.path()).mkdir("down");
    // A link to a folder counts as a folder in the checks below.
    QFile::link(dir.file("down"), dir.file("enlace"));
    EXPECT_TRUE(IsDirectory(dir.path()));
    EXPECT_TRUE(IsDirectory(dir.file("down")));
    EXPECT_TRUE(IsDirectory(dir.file("down/")));
    EXPECT_TRUE(IsDirectory(dir.file("enlace")));
    EXPECT_FALSE(IsDirectory(dir.file("f")));
    EXPECT_FALSE(IsDirectory(dir.file("nada")));
    // The parent here is a plain file, so the path cannot exist; the answer is false, not an
    // error.
    EXPECT_FALSE(IsDirectory(dir.file("f/down")));
    EXPECT_FALSE(IsDirectory(""));
}

} // namespace
