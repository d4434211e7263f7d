/*
 * Checks how text settings are read from and written to Prefs.ini, and how registry values are
 * read, written and deleted. In both stores a missing value reads as the text REG_ERROR, while a
 * write that can't be stored throws. The ini tests name their file in each call, inside a fresh
 * temporary folder. The registry functions take no file, so a test must first set up a
 * TempRegistry, or choose the file itself and undo that at the end. Several tests look at the raw
 * bytes or at the registry object as well, so that a mistake shared by reading and writing would
 * still show.
 */
#include "settings/Prefs.h"

#include "platform/errors.h"
#include "settings/ProgramSettings.h"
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

// GoogleTest accepts only letters, digits and underscores in these suffixes, so "path present"
// becomes path_present. Two rows whose names differ only in punctuation would collide, and
// duplicates are refused. The cast matters because isalnum is undefined for negative char values.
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
    // Unused when fileName is null, since nothing is written then.
    const char* content;
    const char* key;
    std::string expected;
};

class ReadPrefTest : public ::testing::TestWithParam<PrefCase> {};

// The read asks for Prefs.ini whatever name the row put on disk; that is how the PREFS.INI row
// tests the search for the file.
TEST_P(ReadPrefTest, ReadsOrGivesRegError) {
    const PrefCase& c = GetParam();
    TempDir dir;
    if (c.fileName) WriteFile(dir.file(c.fileName), c.content);
    EXPECT_EQ(settings::ReadIniValue(dir.file("Prefs.ini"), "Korrix", c.key), c.expected);
}

// An empty Path gives an empty string, unlike an absent one. A stored REG_ERROR gives the same
// result as a missing key, so callers can't tell the two apart.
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

// The cut is silent: of 2000 characters the first 1023 come back, with no error.
TEST(Prefs, ValuesAreCutTo1023Characters) {
    TempDir dir;
    WriteFile(dir.file("Prefs.ini"), QByteArray("[Korrix]\r\nurl1=") + QByteArray(2000, 'u') + "\r\n");
    EXPECT_EQ(settings::ReadIniValue(dir.file("Prefs.ini"), "Korrix", "url1"), std::string(1023, 'u'));
}

// Covers three starting points in turn: no file, a file without the section, and a section that
// already has a key. A new section goes after the existing ones, whose bytes stay as they were.
TEST(Prefs, WritingCreatesFileSectionAndKey) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    settings::WriteIniValue(prefs, "Korrix", "Skin", "azul");
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nSkin=azul\r\n"));
    WriteFile(prefs, "[Otra]\r\nx=1\r\n");
    settings::WriteIniValue(prefs, "Korrix", "Comprobar", "NO");
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Otra]\r\nx=1\r\n[Korrix]\r\nComprobar=NO\r\n"));
    settings::WriteIniValue(prefs, "Korrix", "Titulo", "Korrix");
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "Titulo"), "Korrix");
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "Comprobar"), "NO");
}

// Needs a file system that tells case apart, or the check that Prefs.ini is absent would find
// prefs.ini. Creating a second file would split the settings, with Path in one and the skin in the
// other.
TEST(Prefs, WritingUpdatesTheFileFoundCaseBlind) {
    TempDir dir;
    WriteFile(dir.file("prefs.ini"), "[Korrix]\r\nPath=/k\r\n");
    settings::WriteIniValue(dir.file("Prefs.ini"), "Korrix", "skin", "verde");
    EXPECT_FALSE(QFile::exists(dir.file("Prefs.ini")));
    EXPECT_EQ(ReadFile(dir.file("prefs.ini")), QByteArray("[Korrix]\r\nPath=/k\r\nskin=verde\r\n"));
}

// Two refusals: a file that is read-only, and a folder that doesn't exist and is not created. The
// last check shows that the failed write left the old content whole.
TEST(Prefs, RefusedWriteRaises) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nPath=/k\r\n");
    QFile::setPermissions(prefs, QFileDevice::ReadOwner);
    EXPECT_THROW(settings::WriteIniValue(prefs, "Korrix", "Skin", "azul"), platform::IniError);
    EXPECT_THROW(settings::WriteIniValue(dir.file("no/such/folder/Prefs.ini"), "Korrix", "Skin", "azul"), platform::IniError);
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nPath=/k\r\n"));
}

// Otra comes first and has its own Skin, so a reader that ignored sections would return b. The
// settings object that writes c is a temporary, so the value must be in the file by the end of
// that statement for the next read to see it.
TEST(Prefs, ProgramSettingsUseTheProgramSection) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    EXPECT_EQ(settings::kProgramSection, "Korrix");
    WriteFile(prefs, "[Otra]\r\nSkin=b\r\n[korrix]\r\nSkin=a\r\n");
    EXPECT_EQ(settings::ProgramSettings(prefs).Skin(), "a");
    EXPECT_EQ(settings::ReadIniValue(prefs, "otra", "skin"), "b");
    settings::ProgramSettings(prefs).SetSkin("c");
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "Skin"), "c");
    EXPECT_EQ(settings::ReadIniValue(prefs, "Otra", "Skin"), "b");
}

// ---- Registry ----------------------------------------------------------------------------

const char kPost[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform";

// Here an empty value counts as missing, while the Prefs.ini reader returns it as empty text. An
// empty name means the key's default value. The first read comes before any write, so that it
// meets no registry file.
TEST(RegHelpers, ReadGivesRegErrorForEveryAbsence) {
    TempRegistry temp;
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""), settings::kRegError) << "no file at all";
    settings::WriteRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "vacio", "");
    settings::WriteRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "", "defecto");
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "vacio"), settings::kRegError) << "empty value";
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "nada"), settings::kRegError) << "absent value";
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\Nada", "vacio"), settings::kRegError) << "absent key";
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, "Software\\K", "vacio"), settings::kRegError) << "another root";
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\K", ""), "defecto") << "default value";
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "\\software\\k", ""), "defecto") << "leading backslash, any case";
}

// A number is not reported as missing but raises, so REG_ERROR doesn't cover a value of the wrong
// type. Expandable text comes back as stored, with %HOME% not replaced.
TEST(RegHelpers, ReadOfANonTextValueRaises) {
    TempRegistry temp;
    settings::WriteRegInteger(settings::HKEY_CURRENT_USER, "Software\\K", "n", 5);
    temp.registry().SetExpandString(settings::HKEY_CURRENT_USER, "Software\\K", "e", "%HOME%");
    EXPECT_THROW(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "n"), platform::RegistryError);
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "e"), "%HOME%") << "expandable text is text";
}

TEST(RegHelpers, WritesCreateTheKeyAndItsParents) {
    TempRegistry temp;
    settings::WriteRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; belvane", "IEAK");
    settings::WriteRegInteger(settings::HKEY_CURRENT_USER, "Software\\K\\N", "menos", -2);
    const platform::Registry reg = temp.registry();
    // Skipping the first character looks the key up without its leading backslash, which shows
    // that the write did not make the backslash part of the key's name.
    auto v = reg.ReadValue(settings::HKEY_LOCAL_MACHINE, kPost + 1, "belvaneclub; BELVANE");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, platform::RegType::String);
    EXPECT_EQ(v->data, "IEAK");
    EXPECT_TRUE(reg.KeyExists(settings::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows"));
    auto n = reg.ReadValue(settings::HKEY_CURRENT_USER, "Software\\K\\N", "menos");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, platform::RegType::DWord);
    // The number is kept as 32 unsigned bits, so -2 is stored as 2^32 - 2, which is FFFFFFFE.
    EXPECT_EQ(n->dword(), 0xFFFFFFFEu);
}

// plain is an ordinary file, so no registry file can be created beneath it and every write fails.
// The first write uses try and catch because the message, which names the value, is checked too.
// Deleting a key reports the failure as false instead of raising.
TEST(RegHelpers, WriteThatCannotBeStoredRaises) {
    TempDir dir;
    WriteFile(dir.file("plain"), "x");
    testing_helpers::UseRegistryFile(dir.file("plain/registry.reg"));
    try {
        settings::WriteRegValue(settings::HKEY_CURRENT_USER, "Software\\K", "UserAgent", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::RegistryError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'UserAgent'");
    }
    EXPECT_THROW(settings::WriteRegInteger(settings::HKEY_CURRENT_USER, "Software\\K", "n", 1), platform::RegistryError);
    EXPECT_FALSE(settings::DeleteRegKey(settings::HKEY_CURRENT_USER, "Software"));
    // Replaces the unusable path before the test ends. The checks above are non-fatal ones, so a
    // failed check still reaches this line; an ASSERT would return before it.
    testing_helpers::UseRegistryFile(QString());
}

// The result tells whether a value was removed. Deleting must not open the key in a way that
// creates it, so after the first call neither the registry file nor the top key may exist.
// Removing the last value leaves its key in place.
TEST(RegHelpers, DeleteValueOnAMissingKeyCreatesNothing) {
    TempRegistry temp;
    EXPECT_FALSE(settings::DeleteRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul"));
    EXPECT_FALSE(QFileInfo::exists(temp.file()));
    EXPECT_FALSE(temp.registry().KeyExists(settings::HKEY_LOCAL_MACHINE, "SOFTWARE"));
    settings::WriteRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul", "IEAK");
    EXPECT_FALSE(settings::DeleteRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "otro"));
    EXPECT_TRUE(settings::DeleteRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "BELVANECLUB; AZUL"));
    EXPECT_EQ(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, kPost, "BelvaneClub; azul"), settings::kRegError);
    EXPECT_TRUE(temp.registry().KeyExists(settings::HKEY_LOCAL_MACHINE, kPost)) << "the key stays";
}

// The key goes with its subkeys, but its parent stays. A second delete returns false, and so does
// an empty path, which would otherwise mean the whole root.
TEST(RegHelpers, DeleteKeyTakesValuesAndSubKeys) {
    TempRegistry temp;
    settings::WriteRegValue(settings::HKEY_CURRENT_USER, "Software\\K\\TypedURLs", "url1", "http://a/");
    settings::WriteRegValue(settings::HKEY_CURRENT_USER, "Software\\K\\TypedURLs\\Sub", "x", "1");
    EXPECT_TRUE(settings::DeleteRegKey(settings::HKEY_CURRENT_USER, "software\\k\\typedurls"));
    EXPECT_FALSE(temp.registry().KeyExists(settings::HKEY_CURRENT_USER, "Software\\K\\TypedURLs"));
    EXPECT_TRUE(temp.registry().KeyExists(settings::HKEY_CURRENT_USER, "Software\\K"));
    EXPECT_FALSE(settings::DeleteRegKey(settings::HKEY_CURRENT_USER, "Software\\K\\TypedURLs")) << "already gone";
    EXPECT_FALSE(settings::DeleteRegKey(settings::HKEY_CURRENT_USER, "")) << "a root";
}

} // namespace
