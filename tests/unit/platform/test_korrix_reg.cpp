// korrix-reg run as users run it: each case starts from the same registry file, runs one
// command line and compares exit status and output, then what the file holds.
#include "platform/registry.h"
#include "TempDir.h"

#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using platform::RegistryTree;
using platform::RegRoot;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::Tool;
using testing_helpers::WriteFile;

namespace {

// The first key holds one value of each kind these cases query. hex(2) is text in UTF-16LE with a
// closing zero: 25,00 is '%', 48,00 is 'H', so Ruta reads %HOME%. Software has no entry of its
// own, yet the queries find it, because a key brings its parents along. The order counts: "add
// overwrite forced" expects Skin at index 1, after the default value.
const char kSeed[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Korrix]\r\n"
    "@=\"inicio\"\r\n"
    "\"Skin\"=\"belvane\"\r\n"
    "\"Cuenta\"=dword:0000002a\r\n"
    "\"Ruta\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
    "\"A\xC3\xB1o\"=\"a\xC3\xB1o\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Korrix\\Sub]\r\n"
    "\"x\"=\"1\"\r\n\r\n";

const char kNotFound[] = "ERROR: el sistema no pudo encontrar la clave o el valor del Registro especificados.\n";
const char kDone[] = "La operación se completó correctamente.\n";

struct ToolRun {
    // Stays -1 when the tool did not start or end in time, which no case expects, so the test
    // fails instead of taking empty output for a result.
    int exitCode = -1;
    std::string out, err;
};

// Runs the tool once and returns its exit status and both outputs. registry goes into the child's
// environment only, so the test process keeps its own. input is all the tool can read before end
// of file; a start or a run over 30 seconds gives the default ToolRun.
ToolRun RunTool(const QString& registry, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tool at the test's file; without it the tool would work on the default registry
    // of whoever runs the tests.
    env.insert("KORRIX_REGISTRY", registry);
    p.setProcessEnvironment(env);
    p.start(Tool("korrix-reg"), args);
    if (!p.waitForStarted(30000)) return {};
    p.write(input);
    // Ends standard input, so that a tool asking for confirmation meets end of file rather than
    // waiting for an answer until the timeout. The case "add overwrite without answer" depends on
    // it.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) return {};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

using Check = std::function<void(const RegistryTree&)>;

// One command line with its results. The two last members have defaults, so a case may leave them
// out, but input can only be given after check, as the cases are filled by position.
struct ToolCase {
    const char* name;
    // "@DIR@" in an argument is replaced by the test's temporary folder, which is not known when
    // the table is built.
    QStringList args;
    int exitCode;
    std::string out;          // the whole standard output ("*" + text: output contains text)
    // An empty text is found in every string, so "" puts no condition on standard error.
    std::string err;          // contained in standard error
    Check check = nullptr;    // what the registry holds afterwards
    QByteArray input = {};
};

// gtest finds this by the type of its argument when it describes a case, so it has to stay in
// ToolCase's namespace. It prints the name in place of a dump of the object's bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class KorrixRegTest : public ::testing::TestWithParam<ToolCase> {};

// Each case gets a folder and a registry file of its own, so cases do not see each other's changes
// and can run in any order. The run comes first, then status and outputs, and last the file, which
// is read after the tool has ended.
TEST_P(KorrixRegTest, CommandLine) {
    const ToolCase& c = GetParam();
    TempDir dir;
    const QString file = dir.file("registry.reg");
    WriteFile(file, kSeed);
    QStringList args = c.args;
    for (QString& a : args) a.replace("@DIR@", dir.path());
    const ToolRun r = RunTool(file, args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (!c.out.empty() && c.out[0] == '*')
        EXPECT_NE(r.out.find(c.out.substr(1)), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.check) {
        auto tree = RegistryTree::Parse(ReadFile(file).toStdString());
        ASSERT_TRUE(tree);
        c.check(*tree);
    }
}

constexpr RegRoot HKCU = RegRoot::CurrentUser;
const std::string kKorrix = "Software\\Korrix";

// Compares trees through Serialize, not the raw bytes: Serialize writes an entry for Software,
// which the seed leaves out, so its text differs from kSeed though the content is the same. Order,
// spelling and types still count.
Check Unchanged() {
    return [](const RegistryTree& t) { EXPECT_EQ(t.Serialize(), RegistryTree::Parse(kSeed)->Serialize()); };
}

// The queries print the root by its full name, the key path as typed, and value names as stored:
// /V SKIN on software\korrix gives the path in lower case and the value as Skin. Without /s the
// sub-keys are listed by path only; with /s their values follow, and a search with /v shows just
// the keys that have the value. A missing key or value is an error with status 1 and empty
// standard output.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorrixRegTest,
    ::testing::Values(
        ToolCase{"query key",
                 {"query", "HKCU\\Software\\Korrix"},
                 0,
                 "\nHKEY_CURRENT_USER\\Software\\Korrix\n"
                 "    (Predeterminado)    REG_SZ    inicio\n"
                 "    Skin    REG_SZ    belvane\n"
                 "    Cuenta    REG_DWORD    0x2a\n"
                 "    Ruta    REG_EXPAND_SZ    %HOME%\n"
                 "    A\xC3\xB1o    REG_SZ    a\xC3\xB1o\n"
                 "\n"
                 "HKEY_CURRENT_USER\\Software\\Korrix\\Sub\n\n",
                 ""},
        ToolCase{"query one value any case",
                 {"query", "hkey_current_user\\software\\korrix", "/V", "SKIN"},
                 0,
                 "\nHKEY_CURRENT_USER\\software\\korrix\n    Skin    REG_SZ    belvane\n\n",
                 ""},
        ToolCase{"query accented value",
                 {"query", "HKCU\\Software\\Korrix", "/v", "A\xC3\x91O"},
                 0,
                 "*    A\xC3\xB1o    REG_SZ    a\xC3\xB1o\n",
                 ""},
        ToolCase{"query default value",
                 {"query", "HKCU\\Software\\Korrix", "/ve"},
                 0,
                 "\nHKEY_CURRENT_USER\\Software\\Korrix\n    (Predeterminado)    REG_SZ    inicio\n\n",
                 ""},
        ToolCase{"query recursive",
                 {"query", "HKCU\\Software", "/s"},
                 0,
                 "\nHKEY_CURRENT_USER\\Software\n"
                 "\nHKEY_CURRENT_USER\\Software\\Korrix\n"
                 "    (Predeterminado)    REG_SZ    inicio\n"
                 "    Skin    REG_SZ    belvane\n"
                 "    Cuenta    REG_DWORD    0x2a\n"
                 "    Ruta    REG_EXPAND_SZ    %HOME%\n"
                 "    A\xC3\xB1o    REG_SZ    a\xC3\xB1o\n"
                 "\nHKEY_CURRENT_USER\\Software\\Korrix\\Sub\n"
                 "    x    REG_SZ    1\n\n",
                 ""},
        ToolCase{"query value in sub-keys",
                 {"query", "HKCU", "/v", "x", "/s"},
                 0,
                 "\nHKEY_CURRENT_USER\\Software\\Korrix\\Sub\n    x    REG_SZ    1\n\n",
                 ""},
        ToolCase{"query missing key", {"query", "HKCU\\Software\\Nada"}, 1, "", kNotFound},
        ToolCase{"query missing value", {"query", "HKCU\\Software\\Korrix", "/v", "Nada"}, 1, "", kNotFound},
        ToolCase{"query missing default", {"query", "HKCU\\Software\\Korrix\\Sub", "/ve"}, 1, "", kNotFound},
        ToolCase{"query other root", {"query", "HKLM\\Software\\Korrix"}, 1, "", kNotFound},
        ToolCase{"query bad root", {"query", "HKU\\Software"}, 1, "", "ERROR: clave no válida."},
        ToolCase{"query without key", {"query"}, 1, "", "korrix-reg /?"},
        ToolCase{"query v without name", {"query", "HKCU\\Software\\Korrix", "/v"}, 1, "", "necesita un argumento"},
        ToolCase{"query v and ve", {"query", "HKCU\\Software\\Korrix", "/v", "a", "/ve"}, 1, "", "se excluyen"},
        ToolCase{"query with add switch", {"query", "HKCU\\Software\\Korrix", "/f"}, 1, "", "no vale"},
        ToolCase{"add string",
                 {"add", "HKCU\\Software\\Nueva\\Clave", "/v", "Nombre", "/d", "con espacios \xC3\xA9"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     // The key and its parent are created by the add. The name is looked up in
                     // another case than it was given.
                     auto v = t.FindValue(HKCU, "Software\\Nueva\\Clave", "nombre");
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->type, platform::RegType::String);
                     // The argument reaches the tool as text, and the tree holds Windows-1252: é,
                     // C3 A9 in the table, is the single byte E9 here.
                     EXPECT_EQ(v->data, "con espacios \xE9");
                 }},
        ToolCase{"add dword hex",
                 {"add", "HKCU\\Software\\Korrix", "/v", "N", "/t", "REG_DWORD", "/d", "0x10"},
                 0, kDone, "",
                 [](const RegistryTree& t) { EXPECT_EQ(t.FindValue(HKCU, kKorrix, "N")->dword(), 16u); }},
        ToolCase{"add dword decimal max",
                 {"add", "HKCU\\Software\\Korrix", "/v", "N", "/t", "reg_dword", "/d", "4294967295"},
                 0, kDone, "",
                 [](const RegistryTree& t) { EXPECT_EQ(t.FindValue(HKCU, kKorrix, "N")->dword(), 0xFFFFFFFFu); }},
        ToolCase{"add expandable default value",
                 {"add", "HKCU\\Software\\Korrix\\Sub", "/ve", "/t", "REG_EXPAND_SZ", "/d", "%HOME%\\k"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     auto v = t.FindValue(HKCU, kKorrix + "\\Sub", "");
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->type, platform::RegType::ExpandString);
                     EXPECT_EQ(v->data, "%HOME%\\k");
                 }},
        ToolCase{"add key only",
                 {"add", "HKLM\\SOFTWARE\\Vacia"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     // Without /v or /ve just the key is made, with no default value, and
                     // SOFTWARE\Vacia is found in lower case.
                     EXPECT_TRUE(t.KeyExists(RegRoot::LocalMachine, "software\\vacia"));
                     EXPECT_TRUE(t.Values(RegRoot::LocalMachine, "software\\vacia").empty());
                 }},
        ToolCase{"add overwrite forced",
                 {"add", "HKCU\\Software\\Korrix", "/v", "skin", "/d", "azul", "/f"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     // An overwrite changes the value in place. Were it deleted and added again,
                     // it would move to the end and index 1 would be Cuenta. Without /f the tool
                     // asks first: "s" goes on, while "n" or end of input cancels with status 1.
                     // The question is on standard output, hence the "*" in those cases.
                     auto values = t.Values(HKCU, kKorrix);
                     EXPECT_EQ(values[1].name, "Skin") << "keeps its place and spelling";
                     EXPECT_EQ(values[1].data, "azul");
                 }},
        ToolCase{"add overwrite confirmed",
                 {"add", "HKCU\\Software\\Korrix", "/v", "Skin", "/d", "azul"},
                 0, "*" + std::string(kDone), "",
                 [](const RegistryTree& t) { EXPECT_EQ(t.FindValue(HKCU, kKorrix, "Skin")->data, "azul"); },
                 "s\n"},
        ToolCase{"add overwrite refused",
                 {"add", "HKCU\\Software\\Korrix", "/v", "Skin", "/d", "azul"},
                 1, "*(S/N)", "cancelada", Unchanged(), "n\n"},
        ToolCase{"add overwrite without answer",
                 {"add", "HKCU\\Software\\Korrix", "/v", "Skin", "/d", "azul"}, 1, "*(S/N)", "cancelada", Unchanged()},
        ToolCase{"add bad dword",
                 {"add", "HKCU\\Software\\Korrix", "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
                 1, "", "REG_DWORD", Unchanged()},
        ToolCase{"add dword letters",
                 {"add", "HKCU\\Software\\Korrix", "/v", "N", "/t", "REG_DWORD", "/d", "12a"}, 1, "", "REG_DWORD"},
        ToolCase{"add other type",
                 {"add", "HKCU\\Software\\Korrix", "/v", "N", "/t", "REG_BINARY", "/d", "00"}, 1, "", "tipo no válido",
                 Unchanged()},
        ToolCase{"add data without name", {"add", "HKCU\\Software\\Korrix", "/d", "x"}, 1, "", "/ve", Unchanged()},
        ToolCase{"add bad key name",
                 {"add", "HKCU\\Software\\\\Korrix", "/v", "a", "/d", "b"}, 1, "", "ERROR: Invalid key path", Unchanged()},
        ToolCase{"add repeated switch", {"add", "HKCU\\a", "/v", "a", "/v", "b"}, 1, "", "repetida"},
        ToolCase{"delete value",
                 {"delete", "HKCU\\Software\\Korrix", "/v", "SKIN", "/f"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     EXPECT_FALSE(t.FindValue(HKCU, kKorrix, "Skin"));
                     EXPECT_TRUE(t.FindValue(HKCU, kKorrix, "Cuenta"));
                 }},
        ToolCase{"delete default value",
                 {"delete", "HKCU\\Software\\Korrix", "/ve", "/f"},
                 0, kDone, "",
                 [](const RegistryTree& t) { EXPECT_FALSE(t.FindValue(HKCU, kKorrix, "")); }},
        ToolCase{"delete all values",
                 {"delete", "HKCU\\Software\\Korrix", "/va", "/f"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     // /va takes the key's own values only; those in its sub-keys stay.
                     EXPECT_TRUE(t.Values(HKCU, kKorrix).empty());
                     EXPECT_TRUE(t.FindValue(HKCU, kKorrix + "\\Sub", "x"));
                 }},
        ToolCase{"delete key with sub-keys",
                 {"delete", "HKEY_CURRENT_USER\\Software\\Korrix", "/f"},
                 0, kDone, "",
                 [](const RegistryTree& t) {
                     // Without a value switch the whole key goes, with Sub in it, but its parent
                     // stays even when that leaves it empty.
                     EXPECT_FALSE(t.KeyExists(HKCU, kKorrix));
                     EXPECT_TRUE(t.KeyExists(HKCU, "Software"));
                 }},
        ToolCase{"delete key confirmed",
                 {"delete", "HKCU\\Software\\Korrix\\Sub"},
                 0, "*" + std::string(kDone), "",
                 [](const RegistryTree& t) { EXPECT_FALSE(t.KeyExists(HKCU, kKorrix + "\\Sub")); }, "S\n"},
        ToolCase{"delete key refused", {"delete", "HKCU\\Software\\Korrix\\Sub"}, 1, "*(S/N)", "cancelada", Unchanged(), "no\n"},
        ToolCase{"delete missing key", {"delete", "HKCU\\Software\\Nada", "/f"}, 1, "", kNotFound, Unchanged()},
        ToolCase{"delete missing value", {"delete", "HKCU\\Software\\Korrix", "/v", "Nada", "/f"}, 1, "", kNotFound,
                 Unchanged()},
        ToolCase{"delete root", {"delete", "HKCU", "/f"}, 1, "", "clave raíz", Unchanged()},
        ToolCase{"export all",
                 {"export", "@DIR@/copia.reg"},
                 0, kDone, ""},
        ToolCase{"export key", {"export", "HKCU\\Software\\Korrix\\Sub", "@DIR@/sub.reg"}, 0, kDone, ""},
        ToolCase{"export missing key", {"export", "HKCU\\Software\\Nada", "@DIR@/nada.reg"}, 1, "", kNotFound},
        ToolCase{"export without file", {"export"}, 1, "", "export [CLAVE] ARCHIVO"},
        ToolCase{"export into missing folder", {"export", "@DIR@/no/hay/copia.reg"}, 1, "", "no se pudo escribir"},
        ToolCase{"unknown command", {"import", "x.reg"}, 1, "", "orden desconocida"},
        ToolCase{"no command", {}, 1, "", "Uso:"},
        ToolCase{"help", {"/?"}, 0, "*korrix-reg query CLAVE", ""}),
    [](const auto& info) {
        // Turns "query v and ve" into query_v_and_ve, since gtest takes only letters, digits and
        // underscores. The names have to differ after this step as well.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST(KorrixReg, ExportWritesTheRegistryAsItStands) {
    TempDir dir;
    const QString file = dir.file("registry.reg");
    WriteFile(file, kSeed);
    ASSERT_EQ(RunTool(file, {"export", dir.file("todo.reg")}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.file("todo.reg")).toStdString(), platform::Registry(file).Export());
    ASSERT_EQ(RunTool(file, {"export", "HKCU\\software\\korrix\\sub", dir.file("sub.reg")}).exitCode, 0);
    // A key given in lower case is written in its stored spelling, under the usual header, without
    // its parents or their values.
    EXPECT_EQ(ReadFile(dir.file("sub.reg")), QByteArray("Windows Registry Editor Version 5.00\r\n\r\n"
                                                        "[HKEY_CURRENT_USER\\Software\\Korrix\\Sub]\r\n"
                                                        "\"x\"=\"1\"\r\n\r\n"));
    // An existing file is replaced only when asked.
    const QByteArray before = ReadFile(dir.file("sub.reg"));
    EXPECT_EQ(RunTool(file, {"export", dir.file("sub.reg")}, "n\n").exitCode, 1);
    EXPECT_EQ(ReadFile(dir.file("sub.reg")), before);
    EXPECT_EQ(RunTool(file, {"export", dir.file("sub.reg"), "/y"}).exitCode, 0);
    // /y answers the question beforehand. No key was named this time, so the file that held only
    // Sub now holds the whole registry.
    EXPECT_EQ(ReadFile(dir.file("sub.reg")).toStdString(), platform::Registry(file).Export());
}

TEST(KorrixReg, WritesWhatTheHelpersRead) {
    TempDir dir;
    // The folder sub does not exist yet, so the first write has to create it.
    const QString file = dir.file("sub/registry.reg");
    ASSERT_EQ(RunTool(file, {"add", "HKCR\\.twb", "/ve", "/d", "Korrix.Paquete"}).exitCode, 0);
    // Reads the file through the library in this process, so the tool and the library are shown to
    // agree on format, root and the case-blind key name.
    auto v = platform::Registry(file).ReadValue(RegRoot::ClassesRoot, ".TWB", "");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, "Korrix.Paquete");
}

} // namespace
