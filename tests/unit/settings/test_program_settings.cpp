// The named settings of the program section: each getter on the stored texts it may meet,
// each setter's bytes in a fresh file, and the file found case-blind.
#include "settings/ProgramSettings.h"

#include "platform/errors.h"
#include "TempDir.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using settings::ProgramSettings;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// A getter as text: "-" for nothing, "true" / "false" for a switch.
using Getter = std::function<std::string(const ProgramSettings&)>;

// Absent and empty stay apart: nullopt becomes "-", while a stored empty value comes back as "".
// No row stores a lone "-", which would read the same as an absent key.
std::string Text(const std::optional<std::string>& v) { return v ? *v : "-"; }

// One row of the getter table. Because get turns its result into text, optional strings, switches
// and numbers share one expected field and one test body.
struct GetCase {
    const char* name;
    const char* prefs; // the file's bytes; nullptr for no file
    Getter get;
    std::string expected;
};

// The path is turned into UTF-8 here, so the three bytes \xE5\xBC\xA0 in the file must come back
// as the same three. Had the getter decoded them as Windows-1252, they would be three characters
// and six bytes.
const Getter kPath = [](const ProgramSettings& s) { return s.Path() ? s.Path()->toStdString() : "-"; };
// Skin hands back the stored bytes without a change of encoding: "a\xF1il" keeps its single byte
// F1, which is not valid UTF-8.
const Getter kSkin = [](const ProgramSettings& s) { return Text(s.Skin()); };
const Getter kTitle = [](const ProgramSettings& s) { return Text(s.Title()); };
// Only "SI" in upper case counts as on. "si", "NO" and a missing key all give false, so an unknown
// spelling means off and not an error.
const Getter kUpdate = [](const ProgramSettings& s) { return s.UpdateAtStart() ? "true" : "false"; };
const Getter kCheck = [](const ProgramSettings& s) { return s.CheckDefaultBrowser() ? "true" : "false"; };
const Getter kClass = [](const ProgramSettings& s) { return Text(s.ShellClass()); };
const Getter kCounter = [](const ProgramSettings& s) { return Text(s.ChangeCounter()); };
const Getter kServer = [](const ProgramSettings& s) { return Text(s.UpdateServer()); };
const Getter kFolder = [](const ProgramSettings& s) { return Text(s.UpdateFolder()); };
// A whole number from 0 up is taken, with blanks round it dropped. Absent, empty, negative or
// mixed text gives 10, so "5 min" is 10 and not 5. A number too large is cut to 43200, which is 30
// * 24 * 60 minutes.
const Getter kDiscard = [](const ProgramSettings& s) { return std::to_string(s.DiscardMinutes()); };

// Both getter tables in this namespace run through this one fixture under their own prefixes, so a
// row's name has to be unique only within its table.
class GetTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetTest, ReadsItsKeyOfTheProgramSection) {
    TempDir dir;
    // A null prefs skips the write and leaves the folder empty, which is a different case from a
    // file that lacks the key.
    if (GetParam().prefs) WriteFile(dir.file("Prefs.ini"), GetParam().prefs);
    // The settings object is built after the file is written, so the result does not depend on
    // whether the file is read at construction or in the getter.
    EXPECT_EQ(GetParam().get(ProgramSettings(dir.file("Prefs.ini"))), GetParam().expected);
}

// Besides plain values, the rows fix how a line is matched: section and key ignore letter case,
// blanks round the value are dropped (" x1 " gives "x1"), and a key in another section does not
// count. The names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, GetTest,
    ::testing::Values(
        GetCase{"path", "[Korrix]\r\nPath=/opt/k\r\n", kPath, "/opt/k"},
        GetCase{"path_utf8_whole", "[Korrix]\r\nPath=/home/\xE5\xBC\xA0\r\n", kPath, "/home/\xE5\xBC\xA0"},
        GetCase{"path_absent", "[Korrix]\r\nSkin=a\r\n", kPath, "-"},
        GetCase{"no_file", nullptr, kPath, "-"},
        GetCase{"skin", "[Korrix]\r\nSkin=azul\r\n", kSkin, "azul"},
        GetCase{"skin_key_case_blind", "[korrix]\r\nskin=verde\r\n", kSkin, "verde"},
        GetCase{"skin_windows_1252", "[Korrix]\r\nSkin=a\xF1il\r\n", kSkin, "a\xF1il"},
        GetCase{"skin_of_another_section", "[Otra]\r\nSkin=azul\r\n", kSkin, "-"},
        GetCase{"skin_empty_is_present", "[Korrix]\r\nSkin=\r\n", kSkin, ""},
        GetCase{"title", "[Korrix]\r\nTitulo=Inicio\r\n", kTitle, "Inicio"},
        GetCase{"update_si", "[Korrix]\r\nActualizar=SI\r\n", kUpdate, "true"},
        GetCase{"update_no", "[Korrix]\r\nActualizar=NO\r\n", kUpdate, "false"},
        GetCase{"update_lower_si_is_no", "[Korrix]\r\nActualizar=si\r\n", kUpdate, "false"},
        GetCase{"update_absent", "[Korrix]\r\n", kUpdate, "false"},
        GetCase{"check_si", "[Korrix]\r\nComprobar=SI\r\n", kCheck, "true"},
        GetCase{"check_other", "[Korrix]\r\nComprobar=1\r\n", kCheck, "false"},
        GetCase{"check_absent", nullptr, kCheck, "false"},
        GetCase{"class", "[Korrix]\r\nClase=DunmarelKorrix\r\n", kClass, "DunmarelKorrix"},
        GetCase{"counter", "[Korrix]\r\nBookmark Updates=7\r\n", kCounter, "7"},
        GetCase{"counter_as_stored", "[Korrix]\r\nbookmark updates= x1 \r\n", kCounter, "x1"},
        GetCase{"server", "[Korrix]\r\nservidor=127.0.0.1\r\n", kServer, "127.0.0.1"},
        GetCase{"folder", "[Korrix]\r\ndirectorio=/favoritos\r\n", kFolder, "/favoritos"},
        GetCase{"folder_absent", "[Korrix]\r\nservidor=x\r\n", kFolder, "-"},
        GetCase{"discard_absent_is_ten", "[Korrix]\r\n", kDiscard, "10"},
        GetCase{"discard_no_file_is_ten", nullptr, kDiscard, "10"},
        GetCase{"discard_minutes", "[Korrix]\r\nDescartar=3\r\n", kDiscard, "3"},
        GetCase{"discard_blanks_round", "[Korrix]\r\ndescartar=  25 \r\n", kDiscard, "25"},
        GetCase{"discard_zero_is_off", "[Korrix]\r\nDescartar=0\r\n", kDiscard, "0"},
        GetCase{"discard_empty_is_ten", "[Korrix]\r\nDescartar=\r\n", kDiscard, "10"},
        GetCase{"discard_negative_is_ten", "[Korrix]\r\nDescartar=-5\r\n", kDiscard, "10"},
        GetCase{"discard_words_are_ten", "[Korrix]\r\nDescartar=5 min\r\n", kDiscard, "10"},
        GetCase{"discard_huge_is_thirty_days", "[Korrix]\r\nDescartar=99999999999999999999\r\n", kDiscard,
                "43200"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the setter table. The file does not exist before set runs, so written is its entire
// content: section header, key and value, with CRLF after each line.
struct SetCase {
    const char* name;
    std::function<void(ProgramSettings&)> set;
    QByteArray written; // the fresh file's bytes
};

class SetTest : public ::testing::TestWithParam<SetCase> {};

// A setter has to create both the file and the section. The comparison is byte for byte, so a
// changed key spelling, a different line end or an extra line fails the row.
TEST_P(SetTest, WritesItsKeyInAFreshFile) {
    TempDir dir;
    ProgramSettings s(dir.file("Prefs.ini"));
    GetParam().set(s);
    EXPECT_EQ(ReadFile(dir.file("Prefs.ini")), GetParam().written);
}

// Turning a switch off stores "NO" and does not remove the key, although the getter would read
// false either way.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetTest,
    ::testing::Values(
        SetCase{"path", [](ProgramSettings& s) { s.SetPath("/opt/k"); }, "[Korrix]\r\nPath=/opt/k\r\n"},
        SetCase{"skin", [](ProgramSettings& s) { s.SetSkin("azul"); }, "[Korrix]\r\nSkin=azul\r\n"},
        SetCase{"title", [](ProgramSettings& s) { s.SetTitle("Inicio"); }, "[Korrix]\r\nTitulo=Inicio\r\n"},
        SetCase{"update_on", [](ProgramSettings& s) { s.SetUpdateAtStart(true); }, "[Korrix]\r\nActualizar=SI\r\n"},
        SetCase{"update_off", [](ProgramSettings& s) { s.SetUpdateAtStart(false); }, "[Korrix]\r\nActualizar=NO\r\n"},
        SetCase{"check_off", [](ProgramSettings& s) { s.SetCheckDefaultBrowser(false); }, "[Korrix]\r\nComprobar=NO\r\n"},
        SetCase{"check_on", [](ProgramSettings& s) { s.SetCheckDefaultBrowser(true); }, "[Korrix]\r\nComprobar=SI\r\n"},
        SetCase{"class", [](ProgramSettings& s) { s.SetShellClass("DunmarelKorrix"); }, "[Korrix]\r\nClase=DunmarelKorrix\r\n"},
        SetCase{"counter", [](ProgramSettings& s) { s.SetChangeCounter("3"); }, "[Korrix]\r\nBookmark Updates=3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the SI/NO switches, this value is compared without regard to case: "Favoritos" is on just
// as "favoritos" is. Any row with another value, or none, gives false.
const Getter kGrid = [](const ProgramSettings& s) { return s.GridInNewTabs() ? "true" : "false"; };
// Accepts 0 to 3650 (ten years of 365 days) and falls back to 7 for the rest. Too large is not cut
// to the limit as the discard minutes are: 3651 gives 7, not 3650.
const Getter kRenew = [](const ProgramSettings& s) { return std::to_string(s.RenewPicturesDays()); };

INSTANTIATE_TEST_SUITE_P(
    NewTabAndPictures, GetTest,
    ::testing::Values(
        GetCase{"grid", "[Korrix]\r\nCarpetaNueva=favoritos\r\n", kGrid, "true"},
        GetCase{"grid_any_case", "[Korrix]\r\ncarpetanueva=Favoritos\r\n", kGrid, "true"},
        GetCase{"grid_blank_tab", "[Korrix]\r\nCarpetaNueva=blanco\r\n", kGrid, "false"},
        GetCase{"grid_absent_keeps_the_blank_tab", "[Korrix]\r\nSkin=a\r\n", kGrid, "false"},
        GetCase{"grid_no_file", nullptr, kGrid, "false"},
        GetCase{"renew", "[Korrix]\r\nRenovarImagenes=30\r\n", kRenew, "30"},
        GetCase{"renew_off", "[Korrix]\r\nRenovarImagenes=0\r\n", kRenew, "0"},
        GetCase{"renew_absent", "[Korrix]\r\n", kRenew, "7"},
        GetCase{"renew_empty", "[Korrix]\r\nRenovarImagenes=\r\n", kRenew, "7"},
        GetCase{"renew_negative", "[Korrix]\r\nRenovarImagenes=-3\r\n", kRenew, "7"},
        GetCase{"renew_not_a_number", "[Korrix]\r\nRenovarImagenes=7d\r\n", kRenew, "7"},
        GetCase{"renew_too_big", "[Korrix]\r\nRenovarImagenes=99999999999\r\n", kRenew, "7"},
        GetCase{"renew_ten_years", "[Korrix]\r\nRenovarImagenes=3650\r\n", kRenew, "3650"},
        GetCase{"renew_beyond_ten_years", "[Korrix]\r\nRenovarImagenes=3651\r\n", kRenew, "7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative count is stored as 0, so SetRenewPicturesDays(-2) means off. That differs from a
// negative number already in the file, which the getter replaces with 7.
INSTANTIATE_TEST_SUITE_P(
    NewTabAndPictures, SetTest,
    ::testing::Values(
        SetCase{"grid_on", [](ProgramSettings& s) { s.SetGridInNewTabs(true); }, "[Korrix]\r\nCarpetaNueva=favoritos\r\n"},
        SetCase{"grid_off", [](ProgramSettings& s) { s.SetGridInNewTabs(false); }, "[Korrix]\r\nCarpetaNueva=blanco\r\n"},
        SetCase{"renew", [](ProgramSettings& s) { s.SetRenewPicturesDays(14); }, "[Korrix]\r\nRenovarImagenes=14\r\n"},
        SetCase{"renew_off", [](ProgramSettings& s) { s.SetRenewPicturesDays(0); }, "[Korrix]\r\nRenovarImagenes=0\r\n"},
        SetCase{"renew_negative_is_off", [](ProgramSettings& s) { s.SetRenewPicturesDays(-2); },
                "[Korrix]\r\nRenovarImagenes=0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A setter keeps the key's spelling and every other byte of an existing file, and finds the
// file as the getters do: "prefs.ini" on disk is updated, no second file appears.
TEST(ProgramSettings, SetterUpdatesTheFileFoundCaseBlind) {
    TempDir dir;
    // The file mixes what a careless rewrite would lose: a comment, LF line ends, lower-case names
    // and a second Skin in another section.
    WriteFile(dir.file("prefs.ini"), "; hecho a mano\n[korrix]\nskin=rojo\nPath=/x\n[Otra]\nSkin=b\n");
    ProgramSettings s(dir.file("Prefs.ini"));
    s.SetSkin("azul");
    // Only the changed line is written anew, so it alone ends in CRLF while the others keep LF.
    // The key stays "skin" as found, and the Skin of [Otra] keeps its value.
    EXPECT_EQ(ReadFile(dir.file("prefs.ini")), QByteArray("; hecho a mano\n[korrix]\nskin=azul\r\nPath=/x\n[Otra]\nSkin=b\n"));
    // This tells the two spellings apart only on a file system that respects letter case.
    EXPECT_FALSE(QFile::exists(dir.file("Prefs.ini")));
    // The object that wrote the value must also read it back, so a value remembered from before
    // the write would show here.
    EXPECT_EQ(s.Skin(), "azul");
}

TEST(ProgramSettings, SetterThatCannotWriteThrows) {
    TempDir dir;
    // A regular file stands where the folder should be, so nothing can be created below it,
    // whatever rights the test runs with.
    WriteFile(dir.file("no-es-carpeta"), "x");
    EXPECT_THROW(ProgramSettings(dir.file("no-es-carpeta/Prefs.ini")).SetUpdateAtStart(true), platform::IniError);
}

// Key numbers start at 1 and have no leading zeros, and the count equals the last number, so a
// loop over the keys runs from 1 to 20 inclusive.
TEST(ProgramSettings, TypedAddressKeys) {
    EXPECT_EQ(settings::key::TypedAddress(1), "url1");
    EXPECT_EQ(settings::key::TypedAddress(20), "url20");
    EXPECT_EQ(settings::key::kTypedAddressCount, 20);
}

} // namespace
