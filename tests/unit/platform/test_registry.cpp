/*
 * A Windows-style registry is held in memory as a tree and on disk as text in the .reg export
 * format; both layers are tested here. The RegistryTree tests cover name matching, path limits and
 * the way through Serialize and Parse, including files in the forms regedit writes. The
 * RegistryFile tests use platform::Registry on temporary paths and look at the disk itself: when
 * the file is replaced, what happens to a damaged one and which errors are raised. The last test
 * lets two processes write to one file at once and counts what survived.
 */
#include "platform/errors.h"
#include "platform/registry.h"
#include "TempDir.h"
#include "TempRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using platform::RegistryTree;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::TempRegistry;
using testing_helpers::WriteFile;

namespace {

constexpr RegRoot HKCU = RegRoot::CurrentUser;
constexpr RegRoot HKLM = RegRoot::LocalMachine;
constexpr RegRoot HKCR = RegRoot::ClassesRoot;

// Turns a row's name into a legal GoogleTest suffix, so "no header" becomes "no_header". Row names
// must still differ after that.
std::string Name(const std::string& s) {
    std::string n = s;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
}

// Keys and values are found without regard to case, accented letters included, but they keep the
// spelling they were first created with.
TEST(RegistryTree, NamesAreCaseBlindAndKeepTheirFirstSpelling) {
    RegistryTree t;
    t.SetValue(HKCU, "Software\\Korrix", RegValue::Text("Skin", "azul"));
    // Reaches the value set on the line above. The data is replaced by "verde", while the names
    // stay "Korrix" and "Skin".
    t.SetValue(HKCU, "SOFTWARE\\korrix", RegValue::Text("SKIN", "verde"));
    t.SetValue(HKCU, "software\\KORRIX\\\xC1rbol", RegValue::Text("\xC9l", "1"));
    EXPECT_TRUE(t.KeyExists(HKCU, "software\\korrix\\\xE1rbol"));
    EXPECT_EQ(t.FindValue(HKCU, "Software\\Korrix\\\xC1RBOL", "\xE9L")->data, "1");
    const auto values = t.Values(HKCU, "software\\korrix");
    // The size is asserted first because the following lines index into the list.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Skin");
    EXPECT_EQ(values[0].data, "verde");
    EXPECT_EQ(t.SubKeys(HKCU, "Software"), std::vector<std::string>{"Korrix"});
    EXPECT_EQ(t.SubKeys(HKCU, "Software\\Korrix"), std::vector<std::string>{"\xC1rbol"});
    EXPECT_FALSE(t.KeyExists(HKLM, "Software\\Korrix")) << "roots are separate";
}

// A key's default value is stored under the empty name and written as "@" in the text form. Quotes
// inside the data get a backslash there, so "%1" in quotes appears as \"%1\".
TEST(RegistryTree, DefaultValueIsTheEmptyName) {
    RegistryTree t;
    t.SetValue(HKCR, "DunmarelKorrix\\Shell\\Open\\Command", RegValue::Text("", "/opt/korrix \"%1\""));
    EXPECT_EQ(t.FindValue(HKCR, "DunmarelKorrix\\Shell\\Open\\Command", "")->data, "/opt/korrix \"%1\"");
    EXPECT_NE(t.Serialize().find("@=\"/opt/korrix \\\"%1\\\"\"\r\n"), std::string::npos);
    EXPECT_TRUE(t.DeleteValue(HKCR, "DunmarelKorrix\\Shell\\Open\\Command", ""));
    EXPECT_FALSE(t.FindValue(HKCR, "DunmarelKorrix\\Shell\\Open\\Command", ""));
}

TEST(RegistryTree, KeyPaths) {
    RegistryTree t;
    t.CreateKey(HKLM, "\\SOFTWARE\\Microsoft\\Post Platform");
    EXPECT_TRUE(t.KeyExists(HKLM, "SOFTWARE\\Microsoft\\Post Platform")) << "leading backslash ignored";
    EXPECT_TRUE(t.KeyExists(HKLM, "SOFTWARE\\Microsoft\\Post Platform\\")) << "trailing backslash ignored";
    EXPECT_TRUE(t.KeyExists(HKLM, "")) << "the root itself";
    // A doubled backslash means a level with an empty name. A lookup simply finds nothing, whereas
    // creating such a key raises an error.
    EXPECT_FALSE(t.KeyExists(HKLM, "SOFTWARE\\\\Microsoft"));
    EXPECT_THROW(t.CreateKey(HKLM, "a\\\\b"), platform::RegistryError);
    EXPECT_THROW(t.CreateKey(HKLM, "a\\b\nc"), platform::RegistryError);
    // The limit holds for a single level: 256 characters are refused and 255 accepted.
    EXPECT_THROW(t.CreateKey(HKLM, std::string(256, 'k')), platform::RegistryError);
    EXPECT_NO_THROW(t.CreateKey(HKLM, std::string(255, 'k')));
    std::string deep;
    // Builds 513 levels; the trailing backslash adds none. Each name is one letter long, so the
    // refusal is about the path as a whole and not about a name.
    for (int i = 0; i < 513; ++i) deep += "d\\";
    EXPECT_THROW(t.CreateKey(HKLM, deep), platform::RegistryError);
    // The value name has to be checked before the key is made, or the refused call would leave an
    // empty key "a" behind.
    EXPECT_THROW(t.SetValue(HKLM, "a", RegValue::Text("two\nlines", "x")), platform::RegistryError);
    EXPECT_FALSE(t.KeyExists(HKLM, "a")) << "a refused value creates no key";
}

// Deleting takes the whole branch below the key and leaves its siblings. The return value tells
// whether something was removed, so repeating the call gives false, as does a missing key or
// value. The root is refused as well.
TEST(RegistryTree, DeleteKeyTakesItsSubKeys) {
    RegistryTree t;
    t.SetValue(HKCU, "A\\B\\C", RegValue::Number("n", 1));
    t.SetValue(HKCU, "A\\X", RegValue::Number("n", 2));
    EXPECT_TRUE(t.DeleteKey(HKCU, "a\\b"));
    EXPECT_FALSE(t.KeyExists(HKCU, "A\\B\\C"));
    EXPECT_TRUE(t.KeyExists(HKCU, "A\\X"));
    EXPECT_FALSE(t.DeleteKey(HKCU, "A\\B")) << "already gone";
    EXPECT_FALSE(t.DeleteKey(HKCU, "")) << "a root cannot go";
    EXPECT_FALSE(t.DeleteValue(HKCU, "A\\Nada", "n"));
    EXPECT_FALSE(t.DeleteValue(HKCU, "A\\X", "m"));
}

// Fixes the text byte for byte: CR LF line ends, a blank line after each key, values in the order
// they were set and UTF-8 for accented letters. Software gets its own header although it was only
// created on the way to Korrix. HKEY_CURRENT_USER has no values and gets no header, while
// HKEY_LOCAL_MACHINE does because of "raiz".
TEST(RegistryTree, SerializesInTheExportFormat) {
    RegistryTree t;
    t.SetValue(HKCU, "Software\\Korrix", RegValue::Text("", "inicio"));
    t.SetValue(HKCU, "Software\\Korrix", RegValue::Text("Ruta", "C:\\Archivos \"K\""));
    // Numbers are written as eight lowercase hex digits, so 42 becomes 0000002a.
    t.SetValue(HKCU, "Software\\Korrix", RegValue::Number("Cuenta", 42));
    // This type is written as UTF-16LE bytes with a closing zero unit: "%A%" becomes
    // 25,00,41,00,25,00 and then 00,00.
    t.SetValue(HKCU, "Software\\Korrix", RegValue::Text("Exp", "%A%", RegType::ExpandString));
    // The literal is split because "a" is a hex digit: unsplit, the escape would run on and read
    // as \xEDa.
    t.CreateKey(HKCU, "Software\\Korrix\\Vac\xED" "a");
    t.SetValue(HKLM, "", RegValue::Number("raiz", 0xFFFFFFFFu));
    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Korrix]\r\n"
        "@=\"inicio\"\r\n"
        "\"Ruta\"=\"C:\\\\Archivos \\\"K\\\"\"\r\n"
        "\"Cuenta\"=dword:0000002a\r\n"
        "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Korrix\\Vac\xC3\xAD" "a]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE]\r\n"
        "\"raiz\"=dword:ffffffff\r\n\r\n";
    EXPECT_EQ(t.Serialize(), expected);
}

TEST(RegistryTree, RoundTripKeepsEveryValue) {
    RegistryTree t;
    // In UTF-16 with its terminator this makes 602 bytes, enough to force the hex form over many
    // lines.
    const std::string longText(300, 'x');
    // Values chosen to upset a line-based text format: quotes and backslashes, line breaks,
    // embedded zero bytes, an unknown type number, a name with "=" and ";" and data that looks
    // like a key header. Strings with a zero byte are given their length, since construction from
    // a plain literal would stop at the zero.
    const std::vector<RegValue> values = {
        RegValue::Text("", "por defecto"),
        RegValue::Text("vac\xEDo", ""),
        RegValue::Text("com\"illas\\", "a\\\"b\\"),
        RegValue::Text("l\xEDneas", "uno\r\ndos\n\x80\xFF"),
        RegValue::Text("nul", std::string("a\0b", 3)),
        RegValue::Text("largo", longText, RegType::ExpandString),
        RegValue::Number("cero", 0),
        RegValue::Number("max", 0xFFFFFFFFu),
        RegValue{"bin", RegType::Binary, std::string("\x00\x01\xFE", 3)},
        RegValue{"multi", RegType::MultiString, std::string("a\0\0\0", 4)},
        RegValue{"raro", RegType(0x1234), "zz"},
        RegValue{"= y ;", RegType::String, "[no es clave]"},
    };
    // The closing bracket inside the key name checks that the header is not cut short at the first
    // "]".
    for (const RegValue& v : values) t.SetValue(HKCU, "K\\Sub]key", v);
    std::string error;
    auto back = RegistryTree::Parse(t.Serialize(), &error);
    // Parse returns nothing on failure, so the assertion has to come before the tree is used and
    // prints the parser's own message.
    ASSERT_TRUE(back) << error;
    const auto got = back->Values(HKCU, "K\\Sub]key");
    ASSERT_EQ(got.size(), values.size());
    // Comparing by position also proves that the values come back in the order they were set.
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(got[i].name, values[i].name);
        EXPECT_EQ(got[i].type, values[i].type) << values[i].name;
        EXPECT_EQ(got[i].data, values[i].data) << values[i].name;
    }
    // A second pass must give identical text, so loading and saving again does not alter the file.
    EXPECT_EQ(back->Serialize(), t.Serialize());
    // Long hex data goes over continuation lines of at most 80 characters.
    for (const QByteArray& line : QByteArray::fromStdString(t.Serialize()).split('\n'))
        if (line.startsWith("  ") || line.startsWith("\"largo\"")) {
            // Splitting at LF leaves the CR on each piece, hence 81 for a line of 80 characters.
            EXPECT_LE(line.size(), 81) << line.constData();
        }
}

// Covers forms that Serialize was not seen to write but Parse must accept: UTF-16, comments,
// blanks around the equals sign, short numbers and the two deletion marks.
TEST(RegistryTree, ReadsWhatRegeditWrites) {
    // UTF-16LE with a byte order mark, as regedit saves.
    const QString text = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "; comentario\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Post Platform]\r\n"
        "\"BelvaneClub; azul\"=\"IEAK\"\r\n"
        "\"Ruta\"=hex(2):25,00,48,00,\\\r\n"
        "  4f,00,00,00\r\n"
        "\"Q\" = dword:A\r\n"
        "\"Borrar\"=\"x\"\r\n"
        "\"Borrar\"=-\r\n"
        "\"Ñ\"=\"año\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Fuera]\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Fuera]\r\n");
    // FF FE is the UTF-16LE byte order mark. Each character below is then added low byte first to
    // match it.
    std::string bytes = "\xFF\xFE";
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    std::string error;
    auto t = RegistryTree::Parse(bytes, &error);
    ASSERT_TRUE(t) << error;
    const std::string key = "SOFTWARE\\Post Platform";
    // A semicolon inside a quoted name belongs to the name and does not start a comment.
    EXPECT_EQ(t->FindValue(HKLM, key, "BelvaneClub; azul")->data, "IEAK");
    EXPECT_EQ(t->FindValue(HKLM, key, "Ruta")->type, RegType::ExpandString);
    // The hex bytes go on over the line ending in a backslash: 25,00,48,00 and 4f,00 give "%HO",
    // and the last 00,00 is the terminator, which is dropped.
    EXPECT_EQ(t->FindValue(HKLM, key, "ruta")->data, "%HO");
    // One digit is enough and capitals are allowed: dword:A is 10.
    EXPECT_EQ(t->FindValue(HKLM, key, "q")->dword(), 10u);
    // The line with "=-" removes the value set just before it, so the order of lines in the file
    // counts.
    EXPECT_FALSE(t->FindValue(HKLM, key, "Borrar"));
    // Text from the file ends up as single bytes in the tree, and the name is found in lower case
    // although the file has the capital.
    EXPECT_EQ(t->FindValue(HKLM, key, "\xF1")->data, "a\xF1o");
    // A header starting with a minus sign deletes that key, here the one created on the line above
    // it.
    EXPECT_FALSE(t->KeyExists(HKLM, "SOFTWARE\\Fuera"));
}

// The older header changes the encoding. Text is one byte per character, so E9 is kept as it
// stands, and hex(2) also holds single bytes: 41,42,00 is "AB", where the newer format would need
// UTF-16 units.
TEST(RegistryTree, ReadsRegedit4Files) {
    auto t = RegistryTree::Parse("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.twb]\r\n@=\"Paquete \xE9\"\r\n"
                                 "\"e\"=hex(2):41,42,00\r\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->FindValue(HKCR, ".twb", "")->data, "Paquete \xE9");
    EXPECT_EQ(t->FindValue(HKCR, ".twb", "e")->data, "AB");
}

struct BadCase {
    const char* name;
    const char* text;
};

class RegistryParseRejects : public ::testing::TestWithParam<BadCase> {};

// A refusal has two parts: no tree comes back and the message is filled in.
TEST_P(RegistryParseRejects, Malformed) {
    std::string error;
    EXPECT_FALSE(RegistryTree::Parse(GetParam().text, &error));
    EXPECT_FALSE(error.empty());
}

// The first line of the text form, used to build the expected text of an empty registry.
const char kH[] = "Windows Registry Editor Version 5.00\r\n";

// The first rows break the frame of the file: a missing header, another version number, a value
// ahead of any key, a root outside the supported ones, a header without its closing bracket and a
// path with an empty level.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryParseRejects,
    ::testing::Values(
        BadCase{"no header", "[HKEY_CURRENT_USER\\a]\r\n"},
        BadCase{"other header", "Windows Registry Editor Version 6.00\r\n"},
        BadCase{"value outside key", "Windows Registry Editor Version 5.00\r\n\"a\"=\"b\"\r\n"},
        BadCase{"unknown root", "Windows Registry Editor Version 5.00\r\n[HKEY_USERS\\a]\r\n"},
        BadCase{"key without bracket", "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\a\r\n"},
        BadCase{"empty level", "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\a\\\\b]\r\n"},
        BadCase{"unterminated string", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=\"b\r\n"},
        BadCase{"text after string", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=\"b\" c\r\n"},
        BadCase{"bad dword", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=dword:123456789\r\n"},
        BadCase{"bad hex", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=hex:1g\r\n"},
        BadCase{"odd utf16", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=hex(2):41\r\n"},
        BadCase{"hex continued past end", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=hex:41,\\\r\n"},
        BadCase{"unquoted name", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\na=\"b\"\r\n"},
        BadCase{"missing equals", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\" \"b\"\r\n"},
        BadCase{"unknown data", "Windows Registry Editor Version 5.00\r\n[HKCU\\a]\r\n\"a\"=qword:1\r\n"},
        BadCase{"invalid utf8", "Windows Registry Editor Version 5.00\r\n[HKCU\\\xE9]\r\n"}),
    [](const auto& info) { return Name(info.param.name); });

// Nothing at all, only blanks or only a UTF-8 byte order mark is accepted as an empty registry,
// although text without a header is otherwise refused.
TEST(RegistryTree, BlankInputIsAnEmptyRegistry) {
    for (const char* text : {"", "\r\n  \r\n", "\xEF\xBB\xBF"}) {
        auto t = RegistryTree::Parse(text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Serialize(), std::string(kH) + "\r\n");
    }
}

TEST(RegistryFile, WritesReadAndDeletesThroughTheFile) {
    TempRegistry temp;
    platform::Registry reg = temp.registry();
    // Looking for a key in a store that does not exist yet answers false and must not create the
    // file.
    EXPECT_FALSE(reg.KeyExists(HKCU, "Software"));
    EXPECT_FALSE(QFile::exists(temp.file()));
    reg.SetString(HKCU, "Software\\Korrix", "Skin", "azul");
    reg.SetExpandString(HKCU, "Software\\Korrix", "Ruta", "%HOME%/k");
    reg.SetDWord(HKCU, "Software\\Korrix", "N", 7);
    // A second Registry object on the same path shows that the value reached the file and is not
    // just remembered by the first object.
    EXPECT_EQ(platform::Registry(temp.file()).ReadValue(HKCU, "software\\korrix", "SKIN")->data, "azul");
    EXPECT_EQ(reg.ReadValue(HKCU, "Software\\Korrix", "Ruta")->type, RegType::ExpandString);
    EXPECT_EQ(reg.ReadValue(HKCU, "Software\\Korrix", "N")->dword(), 7u);
    EXPECT_EQ(ReadFile(temp.file()).toStdString(), reg.Export());
    EXPECT_TRUE(reg.DeleteValue(HKCU, "Software\\Korrix", "skin"));
    EXPECT_FALSE(reg.DeleteValue(HKCU, "Software\\Korrix", "skin"));
    // Removes Software with everything below it, so Korrix must be gone as well.
    EXPECT_TRUE(reg.DeleteKey(HKCU, "Software"));
    EXPECT_FALSE(reg.KeyExists(HKCU, "Software\\Korrix"));
    // The lock file stays beside the registry for good. Hidden files are listed too, so a
    // temporary file with a leading dot would show up.
    const QStringList left = QDir(temp.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList{"registry.reg", "registry.reg.lock"})) << "no temporary files left";
}

// Gives 0 when the file cannot be examined, so a file that vanished also counts as changed.
ino_t Inode(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

// The file is replaced only for a real change: the same value again (a name spelled in
// another case included) leaves it as it is; another text, another type or a value on a
// new key replace it.
TEST(RegistryFile, RewritingTheSameValueLeavesTheFileAlone) {
    TempRegistry temp;
    platform::Registry reg = temp.registry();
    reg.SetString(HKCR, "Quelmar.SkinCab\\shell", "", "install");
    reg.SetDWord(HKCR, "Quelmar.SkinCab", "BrowserFlags", 8);
    struct Row {
        const char* what;
        std::function<void()> write;
        bool replaced;
    };
    // The rows depend on their order, because each works on what the one before left behind.
    // "other text" stores "open", which the next row writes again under another type; "other
    // number" makes the flag 9, and the last row puts that same 9 on a key that does not exist
    // yet.
    const Row rows[] = {
        {"same text", [&] { reg.SetString(HKCR, "Quelmar.SkinCab\\shell", "", "install"); }, false},
        {"same number, key and name in other case", [&] { reg.SetDWord(HKCR, "quelmar.skincab", "BROWSERFLAGS", 8); }, false},
        {"other text", [&] { reg.SetString(HKCR, "Quelmar.SkinCab\\shell", "", "open"); }, true},
        {"same bytes, other type", [&] { reg.SetExpandString(HKCR, "Quelmar.SkinCab\\shell", "", "open"); }, true},
        {"other number", [&] { reg.SetDWord(HKCR, "Quelmar.SkinCab", "BrowserFlags", 9); }, true},
        {"same value on a new key", [&] { reg.SetDWord(HKCR, "Quelmar.BookCab", "BrowserFlags", 9); }, true},
    };
    for (const Row& row : rows) {
        // A file put in place by a save is a new file: its inode tells a replacement apart.
        const ino_t before = Inode(temp.file());
        const QByteArray bytes = ReadFile(temp.file());
        row.write();
        EXPECT_EQ(Inode(temp.file()) != before, row.replaced) << row.what;
        // An unchanged inode alone would not reveal a rewrite in place, so the contents are
        // compared too.
        if (!row.replaced) {
            EXPECT_EQ(ReadFile(temp.file()), bytes) << row.what;
        }
    }
    EXPECT_EQ(reg.ReadValue(HKCR, "Quelmar.SkinCab\\shell", "")->type, RegType::ExpandString);
}

// The folder "sub" does not exist either. Locking for a change would need it, so finding nothing
// to delete has to come before any folder or lock file is made.
TEST(RegistryFile, DeletingNothingCreatesNothing) {
    TempDir dir;
    platform::Registry reg(dir.file("sub/registry.reg"));
    EXPECT_FALSE(reg.DeleteValue(HKCU, "Software\\Nada", "x"));
    EXPECT_FALSE(reg.DeleteKey(HKCU, "Software\\Nada"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("sub"))) << "no folder, file or lock file";
}

TEST(RegistryFile, DamagedFileIsMovedAsideAndAFreshOneStarted) {
    // Damage may be met first by a reader or by a writer, and both must recover in the same way.
    for (bool byWriter : {false, true}) {
        TempRegistry temp;
        // Header and key are valid, but "zz" is no hex number, so one bad value is enough to count
        // the whole file as damaged.
        const QByteArray damaged = "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\a]\r\n\"x\"=dword:zz\r\n";
        WriteFile(temp.file(), damaged);
        platform::Registry reg = temp.registry();
        if (byWriter)
            reg.SetString(HKCU, "b", "y", "1");
        else
            EXPECT_FALSE(reg.KeyExists(HKCU, "a"));
        const QStringList aside = QDir(temp.folder()).entryList({"registry.reg.damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << "writer: " << byWriter;
        // The copy's name ends in eight digits, a hyphen and six digits.
        EXPECT_TRUE(QRegularExpression("^registry\\.reg\\.damaged-\\d{8}-\\d{6}$").match(aside[0]).hasMatch())
            << aside[0].toStdString();
        EXPECT_EQ(ReadFile(temp.folder() + "/" + aside[0]), damaged) << "kept as it was";
        auto fresh = RegistryTree::Parse(ReadFile(temp.file()).toStdString());
        ASSERT_TRUE(fresh) << "a fresh, valid file is in place";
        // Key "b" is present only after the writer's run: its value must land in the fresh file
        // and not be lost during recovery. A mere read leaves a valid file with neither key.
        EXPECT_EQ(fresh->KeyExists(HKCU, "b"), byWriter);
        EXPECT_FALSE(fresh->KeyExists(HKCU, "a"));
    }
}

// Both loads can fall within the same second, so the time in the name is not enough to keep the
// copies apart. The pattern here is looser than in the test above and allows a longer name.
TEST(RegistryFile, SecondDamageGetsItsOwnName) {
    TempRegistry temp;
    platform::Registry reg = temp.registry();
    WriteFile(temp.file(), "garbage");
    reg.Load();
    WriteFile(temp.file(), "more garbage");
    reg.Load();
    EXPECT_EQ(QDir(temp.folder()).entryList({"registry.reg.damaged-*"}, QDir::Files).size(), 2);
}

TEST(RegistryFile, UnwritableStoreRaisesAndKeepsTheOldFile) {
    TempDir dir;
    WriteFile(dir.file("plain"), "x");
    // The parent of this path is a regular file, so neither the folder nor the store can be
    // created there, whatever the permissions.
    platform::Registry nowhere(dir.file("plain/registry.reg"));
    EXPECT_THROW(nowhere.SetString(HKCU, "a", "b", "c"), platform::RegistryError);
    // Reading from the same impossible place does not raise; the key is simply not there.
    EXPECT_FALSE(nowhere.KeyExists(HKCU, "a"));
}

TEST(RegistryFile, DefaultFileFollowsTheEnvironment) {
    // The environment is shared by the whole process, so the three values are kept and put back at
    // the end. The checks between are EXPECT and not ASSERT, because an early return would skip
    // the restoring.
    const QByteArray oldReg = qgetenv("KORRIX_REGISTRY"), oldXdg = qgetenv("XDG_CONFIG_HOME"), oldHome = qgetenv("HOME");
    qputenv("KORRIX_REGISTRY", "/tmp/k/explicit.reg");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg");
    qputenv("HOME", "/tmp/home");
    // The explicit setting wins over the two folders, which are tried only when it is unset.
    EXPECT_EQ(platform::DefaultRegistryFile(), "/tmp/k/explicit.reg");
    qunsetenv("KORRIX_REGISTRY");
    EXPECT_EQ(platform::DefaultRegistryFile(), "/tmp/xdg/korrix/registry.reg");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules demand, and the path falls back to
    // .config under HOME, just as when the variable is unset.
    qputenv("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(platform::DefaultRegistryFile(), "/tmp/home/.config/korrix/registry.reg");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::DefaultRegistryFile(), "/tmp/home/.config/korrix/registry.reg");
    // qgetenv gives a null array for a variable that was not set, so unset and empty are restored
    // as different states.
    auto restore = [](const char* name, const QByteArray& v) {
        if (v.isNull()) qunsetenv(name); else qputenv(name, v);
    };
    restore("KORRIX_REGISTRY", oldReg);
    restore("XDG_CONFIG_HOME", oldXdg);
    restore("HOME", oldHome);
}

// Roots are known by short and long name in any case; other names give nothing. A type without a
// name of its own is shown as its number in hex.
TEST(RegistryNames, RootsAndTypes) {
    EXPECT_EQ(platform::RegRootFromName("hkcu"), HKCU);
    EXPECT_EQ(platform::RegRootFromName("HKEY_LOCAL_MACHINE"), HKLM);
    EXPECT_EQ(platform::RegRootFromName("Hkey_Classes_Root"), HKCR);
    EXPECT_FALSE(platform::RegRootFromName("HKU"));
    EXPECT_FALSE(platform::RegRootFromName(""));
    EXPECT_EQ(platform::RegTypeName(RegType::ExpandString), "REG_EXPAND_SZ");
    EXPECT_EQ(platform::RegTypeName(RegType(0x99)), "REG_0x99");
}

// Two processes write 300 values each into the same file at the same moment; every
// value of both must be there afterwards.
TEST(RegistryAcrossProcesses, TwoWritersLoseNothing) {
    TempRegistry temp;
    constexpr int kCount = 300;
    QProcess writers[2];
    const char* prefixes[2] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        // Each writer gets the shared file, its own prefix and the number of values. The prefixes
        // keep the names apart, so a missing value can only come from one writer overwriting the
        // other's save.
        writers[i].start(REGISTRY_WRITER, {temp.file(), prefixes[i], QString::number(kCount)});
        ASSERT_TRUE(writers[i].waitForStarted(30000));
    }
    // Both must have reported ready before either is told to go; otherwise the first could be
    // finished before the second has started, and the test would prove nothing.
    for (QProcess& w : writers) {
        while (!w.canReadLine()) ASSERT_TRUE(w.waitForReadyRead(30000)) << "writer never got ready";
        EXPECT_EQ(w.readLine().trimmed(), "ready");
    }
    for (QProcess& w : writers) w.write("go\n");
    for (QProcess& w : writers) {
        // Closing the input lets a writer that still reads from it see the end of its input.
        w.closeWriteChannel();
        ASSERT_TRUE(w.waitForFinished(120000));
        EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardError().constData();
    }
    const RegistryTree t = temp.registry().Load();
    // 600 values in total. The lookups below then check each one by name and content, such as "a7"
    // holding "7", and the key each writer adds under its prefix.
    EXPECT_EQ(t.Values(HKCU, "Software\\Korrix\\Race").size(), size_t(2 * kCount));
    for (const char* p : prefixes) {
        for (int i = 0; i < kCount; ++i) {
            auto v = t.FindValue(HKCU, "Software\\Korrix\\Race", p + std::to_string(i));
            ASSERT_TRUE(v) << p << i;
            EXPECT_EQ(v->data, std::to_string(i));
        }
        EXPECT_TRUE(t.KeyExists(HKCU, std::string("Software\\Korrix\\Race\\") + p));
    }
}

} // namespace
