/*
 * Pins the text and path helpers to literal results. The text tests check Windows-1252 conversion
 * and letter folding. Two of the path tests build their files in a temporary folder of their own,
 * since the answer depends on what is on disk, while name and containment checks use plain strings
 * such as "/base".
 */
#include "platform/paths.h"
#include "platform/text.h"
#include "TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace platform;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

TEST(Text, Windows1252RoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
    EXPECT_EQ(FromAnsi("\x80\xF1"), QString::fromUtf8("€ñ"));
    // A character without a Windows-1252 byte turns into "?", so U+4E2D is lost, while the euro
    // sign has its own byte, 0x80.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("Año €\u4e2d")), std::string("A\xF1o \x80?"));
    EXPECT_FALSE(FitsAnsi(QString::fromUtf8("\u4e2d")));
}

TEST(Text, OnlyAToZFold) {
    EXPECT_EQ(LowerAZ("AbZ\xC1"), std::string("abz\xC1"));
    EXPECT_TRUE(SameTextAZ("Azul", "aZUL"));
    // 0xC1 and 0xE1 are the upper and lower case of one accented letter, yet they stay different
    // because folding stops at A to Z.
    EXPECT_FALSE(SameTextAZ("\xC1rbol", "\xE1rbol"));
}

TEST(Paths, CaseBlindResolutionPrefersTheExactName) {
    TempDir dir;
    QDir(dir.path()).mkpath("Skins");
    WriteFile(dir.file("Skins/Belvane.DBR"), "x");
    WriteFile(dir.file("prefs.ini"), "x");
    // Both spellings have to exist side by side, which takes a case-sensitive file system.
    WriteFile(dir.file("Prefs.ini"), "y");
    EXPECT_EQ(ResolveCaseBlind(dir.path() + "/skins/belvane.dbr"), dir.path() + "/Skins/Belvane.DBR");
    EXPECT_EQ(ResolveCaseBlind(dir.path() + "/prefs.ini"), dir.path() + "/prefs.ini");
    EXPECT_EQ(ResolveCaseBlind(dir.path() + "/PREFS.INI"), dir.path() + "/Prefs.ini");
    // The missing last part keeps the caller's spelling, while the folder that exists takes its
    // name from disk.
    EXPECT_EQ(ResolveCaseBlind(dir.path() + "/skins/nuevo.dbr"), dir.path() + "/Skins/nuevo.dbr");
    EXPECT_EQ(ResolveCaseBlind(dir.path() + "/otro/x"), dir.path() + "/otro/x");
}

TEST(Paths, ListingBySuffixIsCaseBlind) {
    TempDir dir;
    WriteFile(dir.file("a.dbb"), "");
    WriteFile(dir.file("B.DBB"), "");
    WriteFile(dir.file("c.mbb"), "");
    // A folder with a matching suffix, which the listing must leave out.
    QDir(dir.path()).mkpath("d.dbb");
    EXPECT_EQ(ListFilesWithSuffix(dir.path(), ".dbb"), QStringList({"B.DBB", "a.dbb"}));
}

TEST(Paths, PlainNamesAndContainment) {
    struct {
        const char* name;
        bool plain;
    } names[] = {{"sms", true},   {"Año nuevo", true}, {"a.b", true}, {"", false},   {".", false},
                 {"..", false},   {"a/b", false},      {"a\\b", false}, {"C:x", false}, {"a\x01", false}};
    for (auto& n : names) EXPECT_EQ(IsPlainName(QString::fromUtf8(n.name)), n.plain) << n.name;

    struct {
        const char* path;
        bool inside;
    } paths[] = {{"a/b", true}, {"a/../b", true}, {"../b", false}, {"a/../../b", false}, {"/etc/x", false},
                 {"/base/x", true}, {"/basement/x", false}, {"C:/x", false}, {"..a/b", true}, {"a\\..\\..\\b", false}};
    // "/basement/x" shares the letters of "/base" but not the folder, and "..a" is an ordinary
    // name, not a step up.
    for (auto& p : paths) EXPECT_EQ(IsInside("/base", p.path), p.inside) << p.path;
}
