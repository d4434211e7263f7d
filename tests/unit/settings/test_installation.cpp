// The installation a run works on, read from Prefs.ini in either of its encodings.
#include "settings/Installation.h"
#include "settings/Prefs.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// prefs is a function, not ready bytes, because the folder to write lies under a temporary
// directory known only when the test runs. name becomes the test's suffix, so it may hold only
// letters, digits and underscores.
struct FolderCase {
    const char* name;
    QByteArray (*prefs)(const QString& folder); // Prefs.ini's bytes naming folder in Path
    const char* folder;                          // UTF-8
};

// Keeps the low byte of each UTF-16 unit, so ó (U+00F3) is written as F3. That holds only for
// letters up to U+00FF: Ł (U+0141) would shrink to 41, an A, so a folder with such letters needs
// one of the UTF-8 writers.
QByteArray Windows1252(const QString& folder) {
    QByteArray out = "[Korrix]\r\nPath=";
    for (QChar c : folder) out.append(char(c.unicode())); // Latin-1 letters: the same bytes
    return out + "\r\nSkin=belvane\r\n";
}
QByteArray Utf8ByAnEditor(const QString& folder) { return "[Korrix]\nPath=" + folder.toUtf8() + "\nSkin=belvane\n"; }
QByteArray Utf8WithMark(const QString& folder) { return "\xEF\xBB\xBF" + Utf8ByAnEditor(folder); }

class InstallationFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(InstallationFolderTest, FoldersComeFromPathInTheFilesEncoding) {
    const FolderCase& c = GetParam();
    TempDir dir;
    const QString folder = dir.path() + QString::fromUtf8(c.folder);
    WriteFile(dir.file("Prefs.ini"), c.prefs(folder));
    const settings::Installation i = settings::Installation::Load(dir.file("Prefs.ini"));
    EXPECT_EQ(i.InstallPath, folder);
    EXPECT_EQ(i.SkinsDir, folder + "/skins");
    EXPECT_EQ(i.HelpDir, folder + "/ayuda");
    EXPECT_EQ(i.BookmarksDir, folder + "/bookmarks");
    // The start's test of Path and the skin's name read the same file as bytes.
    EXPECT_NE(settings::ReadIniValue(dir.file("Prefs.ini"), "Korrix", "Path"), "REG_ERROR");
    // Skin stands after Path, so finding it shows that the byte reader gets past the accented
    // line, and past the mark where there is one.
    EXPECT_EQ(settings::ReadIniValue(dir.file("Prefs.ini"), "Korrix", "Skin"), "belvane");
}

// The first three rows must give the same folder from different bytes: ó is F3 in the first and C3
// B3 in the other two. The last has letters that Windows-1252 lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationFolderTest,
    ::testing::Values(FolderCase{"windows_1252", Windows1252, "/Instalación de España"},
                      FolderCase{"utf8_by_an_editor", Utf8ByAnEditor, "/Instalación de España"},
                      FolderCase{"utf8_with_byte_order_mark", Utf8WithMark, "/Instalación de España"},
                      FolderCase{"utf8_outside_windows_1252", Utf8ByAnEditor, "/Łódź/korrix"}),
    [](const auto& info) { return std::string(info.param.name); });

// The value is passed with ñ as the single byte F1, but the file already holds UTF-8 in Path, so
// it is stored as C3 B1 and turned back into F1 on reading. Storing F1 as it came would leave a
// file that is no longer valid UTF-8, and Path could then be misread.
TEST(Installation, WritesKeepAUtf8PrefsIniReadingAsUtf8) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    const QString folder = dir.path() + QString::fromUtf8("/Año nuevo");
    WriteFile(prefs, "[Korrix]\nPath=" + folder.toUtf8() + "\n");
    // What the programs write: a skin chosen, a caption, an address.
    settings::WriteIniValue(prefs, "Korrix", "skin", "a\xF1il");
    settings::WriteIniValue(prefs, "Korrix", "Titulo", "Korrix");
    // New keys end in CRLF though the lines already there end in LF, and those stay untouched.
    EXPECT_EQ(ReadFile(prefs), "[Korrix]\nPath=" + folder.toUtf8() + "\nskin=a\xC3\xB1il\r\nTitulo=Korrix\r\n");
    EXPECT_EQ(settings::Installation::Load(prefs).InstallPath, folder);
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "Skin"), "a\xF1il");
}

// A missing Path leaves the text REG_ERROR in InstallPath, not an empty string, so a test for
// emptiness would not notice it.
TEST(Installation, WithoutPathTheFolderIsTheMissingValue) {
    TempDir dir;
    WriteFile(dir.file("Prefs.ini"), "[Korrix]\nSkin=\xC3\xB1\n");
    EXPECT_EQ(settings::Installation::Load(dir.file("Prefs.ini")).InstallPath, QStringLiteral("REG_ERROR"));
}

} // namespace
