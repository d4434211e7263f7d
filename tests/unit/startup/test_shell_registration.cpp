// The refusal order of the start, the command-line hand-over, the package file types in
// the registry and their mirror on the desktop (MIME package, desktop entries, defaults).
#include "ShellRecorder.h"
#include "TempDir.h"
#include "TempRegistry.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "startup/StartupChecks.h"
#include "startup/ShellRegistration.h"
#include "settings/Prefs.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::TempRegistry;
using testing_helpers::WriteFile;

namespace {

// A display that passes every check. The refusal test overwrites width, depth and dpi for each
// row; the other two fields stay as they are here.
platform::DisplayInfo Good() { return {1024, 768, 24, 96, platform::kPlatformFamilyWin9x}; }

// These texts are compared whole, accents included, so a change of wording in StartupRefusal has
// to be made here as well.
const QString kPathMsg = QStringLiteral("Debe instalar Belvane Club correctamente");
const QString kWidthMsg = QStringLiteral("La resolución de la pantalla tiene que ser de 1280x1024 como máximo");
const QString kDepthMsg = QStringLiteral("La densidad de color tiene que ser de 16 bits como mínimo");
const QString kDpiMsg = QStringLiteral("Se requieren fuentes pequeñas de windows");

// The single-fault rows sit on both sides of each limit: width 1280 passes and 1281 fails, depth
// 16 passes and 15 fails, while dpi must be exactly 96. The last three rows fail several checks at
// once and fix the order Path, width, depth, dpi: 1280 wide at 15 bits and 144 dpi gives the depth
// message.
TEST(StartupRefusal, FirstFailingCheckInOrder) {
    struct Case {
        const char* name;
        // Only the exact text REG_ERROR counts as no Path. An empty string or the same word in
        // lower case is taken as a value and passes.
        std::string path;
        int width, depth, dpi;
        QString expected; // empty: starts
    };
    const Case cases[] = {
        {"all good", "/opt/x", 1024, 24, 96, {}},
        {"empty Path passes", "", 1024, 24, 96, {}},
        {"width 1280 passes", "/x", 1280, 16, 96, {}},
        {"narrow screen passes", "/x", 640, 16, 96, {}},
        {"no Path", "REG_ERROR", 1024, 24, 96, kPathMsg},
        {"Path spelt otherwise is a value", "reg_error", 1024, 24, 96, {}},
        {"width 1281", "/x", 1281, 24, 96, kWidthMsg},
        {"depth 15", "/x", 1024, 15, 96, kDepthMsg},
        {"depth 8", "/x", 1024, 8, 96, kDepthMsg},
        {"dpi 120", "/x", 1024, 24, 120, kDpiMsg},
        {"dpi 95", "/x", 1024, 24, 95, kDpiMsg},
        {"all failing: Path first", "REG_ERROR", 1600, 8, 120, kPathMsg},
        {"width before depth and dpi", "/x", 1600, 8, 120, kWidthMsg},
        {"depth before dpi", "/x", 1280, 15, 144, kDepthMsg},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so no value carries over from the row before.
        platform::DisplayInfo d = Good();
        d.width = c.width;
        d.bitsPerPixel = c.depth;
        d.logicalDpi = c.dpi;
        const auto refusal = StartupRefusal(c.path, d);
        // No refusal becomes an empty string, which equals the default expected of the rows that
        // start.
        EXPECT_EQ(refusal.value_or(QString()), c.expected) << c.name;
    }
}

// The result is the program's name and at most one argument. A leading "--" is dropped and the
// word after it kept even when it begins with a dash, which fits the "-- %u" the browser's desktop
// entry puts on its Exec line.
TEST(BrowserArguments, FirstArgumentOnlyNeverAnOption) {
    struct Case {
        QStringList in, out;
    };
    const Case cases[] = {
        {{"korrix"}, {"korrix"}},
        {{"korrix", "http://a/"}, {"korrix", "http://a/"}},
        {{"korrix", "--", "-platform"}, {"korrix", "-platform"}},
        {{"korrix", "--"}, {"korrix"}},
        {{"korrix", "a.url", "b"}, {"korrix", "a.url"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowserArguments(c.in), c.out) << c.in.join(' ').toStdString();
}

// Two layers of escaping add up in the quoted rows. A quote, dollar or backquote first gets a
// backslash for the argument, then that backslash is doubled for the entry's string value, so one
// quote comes out as two backslashes and a quote. A single backslash becomes two and then four.
// Percent signs are doubled with or without quotes, since a lone one would start a field code.
TEST(QuoteExecArgument, DesktopEntryQuoting) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        // A word without reserved characters stays bare: openers that split on blanks
        // (xdg-open's generic mode) would take quotes as part of the program's name.
        {"/opt/k/tessaro", "/opt/k/tessaro"},
        {"/usr/lib/korrix/tessaro", "/usr/lib/korrix/tessaro"},
        {"/o/x-1_2.3+4,5=6@7:8", "/o/x-1_2.3+4,5=6@7:8"},
        {"/o/ñandú/é", "/o/ñandú/é"},
        {"/o/100%", "/o/100%%"},
        {"", R"("")"},
        {"/opt/a b/tessaro", R"("/opt/a b/tessaro")"},
        {"/o/\"q\"", R"("/o/\\"q\\"")"},
        {"/o/$HOME`x`", R"("/o/\\$HOME\\`x\\`")"},
        {"/o/a\\b", R"("/o/a\\\\b")"},
        {"/o/50% off", R"("/o/50%% off")"},
        {"/o/it's", R"("/o/it's")"},
        {"/o/~x", R"("/o/~x")"},
        {"/o/a;b", R"("/o/a;b")"},
        {"/o/a#b", R"("/o/a#b")"},
        {"/o/(a)", "\"/o/(a)\""},
        {"/o/a*?", R"("/o/a*?")"},
        {"/o/a<b>|&", R"("/o/a<b>|&")"},
        {"/o/a\nb", ""},
        {"/o/a\tb", ""},
    };
    // An empty result means the text cannot be written on an Exec line, as with a line break or a
    // tab. An empty argument is different: it gives a pair of quotes, so it still counts as an
    // argument.
    for (const Case& c : cases) EXPECT_EQ(platform::QuoteExecArgument(c.in), c.out) << c.in.toStdString();
}

// The expected texts carry the line breaks around them, so a whole line has to match and not just
// a part of one.
TEST(DesktopEntries, ExecLinesAndTypes) {
    const QByteArray installer = platform::InstallerDesktopEntry("/opt/a b/tessaro");
    // The field code stays outside the quotes, because the opener expands it only as a word of its
    // own.
    EXPECT_TRUE(installer.contains("\nExec=\"/opt/a b/tessaro\" %f\n"));
    EXPECT_TRUE(installer.contains("\nNoDisplay=true\n"));
    EXPECT_TRUE(installer.contains("\nMimeType=application/x-quelmar-skincab;application/x-quelmar-bookcab;\n"));
    const QByteArray browser = platform::BrowserDesktopEntry("/opt/k/korrix");
    EXPECT_TRUE(browser.contains("\nExec=/opt/k/korrix -- %u\n"));
    EXPECT_TRUE(browser.contains("x-scheme-handler/http;x-scheme-handler/https;"));
    EXPECT_TRUE(browser.contains("application/x-mswinurl;"));
    // A program path that QuoteExecArgument cannot express gives no entry at all, rather than one
    // with a broken Exec line.
    EXPECT_TRUE(platform::InstallerDesktopEntry("/a\nExec=evil").isEmpty());
}

// True means the file was written. False covers both a file that already holds the bytes and one
// that could not be written, so a caller cannot tell these two apart by the result.
TEST(WriteFileIfChanged, WritesOnlyDifferences) {
    TempDir dir;
    // Neither folder exists yet; the first write has to create both.
    const QString f = dir.file("sub/deeper/file.txt");
    EXPECT_TRUE(platform::WriteFileIfChanged(f, "abc"));
    EXPECT_FALSE(platform::WriteFileIfChanged(f, "abc"));
    EXPECT_TRUE(platform::WriteFileIfChanged(f, "abcd"));
    EXPECT_EQ(ReadFile(f), QByteArray("abcd"));
    // Emptying a file that has content is a change like any other.
    EXPECT_TRUE(platform::WriteFileIfChanged(f, ""));
    EXPECT_EQ(ReadFile(f), QByteArray());
    // A folder where the file should be: nothing written, no throw.
    QDir(dir.path()).mkpath("blocked/file.txt");
    EXPECT_FALSE(platform::WriteFileIfChanged(dir.file("blocked/file.txt"), "x"));
}

class PackageTypes : public ::testing::Test {
protected:
    std::string Value(const std::string& key, const std::string& name) {
        const auto v = reg.registry().ReadValue(platform::RegRoot::ClassesRoot, key, name);
        return v ? (v->type == platform::RegType::DWord ? std::to_string(v->dword()) : v->data) : "<none>";
    }
    TempDir program;
    TempRegistry reg;
    testing_helpers::ShellRecorder shell;
};

TEST_F(PackageTypes, TenValuesInOrderAndTheDesktopFollows) {
    RegisterPackageFileTypes(shell, program.path());
    // Both the program and the file are in quotes, so a blank in either path does not split the
    // command.
    const std::string cmd = "\"" + program.path().toStdString() + "/tessaro\" \"%1\"";
    // Paired by index with the expected list below: five values for the skin type, then the same
    // five for the book type. A row added to one list needs its partner in the other.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Quelmar.SkinCab", "BrowserFlags"}, {"Quelmar.SkinCab", "EditFlags"},
        {"Quelmar.SkinCab\\shell", ""}, {"Quelmar.SkinCab\\shell\\install\\command", ""},
        {".tws", ""}, {"Quelmar.BookCab", "BrowserFlags"}, {"Quelmar.BookCab", "EditFlags"},
        {"Quelmar.BookCab\\shell", ""}, {"Quelmar.BookCab\\shell\\install\\command", ""}, {".twb", ""}};
    const std::vector<std::string> expected = {"8", "65536", "install", cmd, "Quelmar.SkinCab",
                                               "8", "65536", "install", cmd, "Quelmar.BookCab"};
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Value(keys[i].first, keys[i].second), expected[i]) << keys[i].first;
    // Flags are integers, the rest texts.
    EXPECT_EQ(reg.registry().ReadValue(platform::RegRoot::ClassesRoot, "Quelmar.BookCab", "EditFlags")->type,
              platform::RegType::DWord);
    // The whole list is compared, so a second call to the shell would fail here too.
    EXPECT_EQ(shell.calls, QStringList{"types " + program.path() + "/tessaro"});
}

TEST_F(PackageTypes, MovedInstallationIsRepaired) {
    RegisterPackageFileTypes(shell, program.path());
    TempDir moved;
    const std::string newCmd = "\"" + moved.path().toStdString() + "/tessaro\" \"%1\"";
    // Activation rewrites the skin type's command alone.
    RewritePackageInstallCommand(shell, moved.path());
    EXPECT_EQ(Value("Quelmar.SkinCab\\shell\\install\\command", ""), newCmd);
    EXPECT_NE(Value("Quelmar.BookCab\\shell\\install\\command", ""), newCmd);
    // The desktop is told of the new installer by the narrower "installer" call, not by
    // registering the types again.
    EXPECT_EQ(shell.calls.last(), "installer " + moved.path() + "/tessaro");
    // The next creation points both types at the new installer.
    RegisterPackageFileTypes(shell, moved.path());
    EXPECT_EQ(Value("Quelmar.BookCab\\shell\\install\\command", ""), newCmd);
    EXPECT_EQ(Value("Quelmar.SkinCab\\shell\\install\\command", ""), newCmd);
}

TEST_F(PackageTypes, RegistryThatCannotBeWrittenRaises) {
    // The registry file's folder is a file: nothing can be saved.
    WriteFile(program.file("blocker"), "x");
    testing_helpers::UseRegistryFile(program.file("blocker/registry.reg"));
    EXPECT_THROW(RegisterPackageFileTypes(shell, program.path()), platform::KorrixError);
    // Back to the fixture's own file, so that nothing later in the process uses the blocked path.
    // EXPECT_THROW catches the exception, so this line is reached.
    testing_helpers::UseRegistryFile(reg.file());
}

// The desktop's own shell on a private HOME: files, databases and defaults.
class DesktopShell : public ::testing::Test {
protected:
    // The XDG variables are set as well as HOME because they take precedence over the folders
    // derived from it; with HOME alone, a machine that sets them would have its real files
    // written. The old values are saved before any is replaced.
    void SetUp() override {
        saved_[0] = qgetenv("HOME");
        saved_[1] = qgetenv("XDG_DATA_HOME");
        saved_[2] = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    }
    // qgetenv gives an empty array for an unset variable, so an empty saved value is put back by
    // unsetting it. The index is shifted by one because the first saved value is HOME.
    void TearDown() override {
        qputenv("HOME", saved_[0]);
        const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
        for (int i = 0; i < 2; ++i)
            if (saved_[i + 1].isEmpty()) qunsetenv(names[i]);
            else qputenv(names[i], saved_[i + 1]);
    }
    TempDir home;
    QByteArray saved_[3];
};

// The globs2 file is made by update-mime-database, not by the program, so its presence shows that
// the cache was rebuilt. Deleting it and registering the same path again then shows that no second
// rebuild took place.
TEST_F(DesktopShell, PackageTypesBecomeMimeTypesHandledByTheInstaller) {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty() ||
        QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "xdg-utils / shared-mime-info not installed";
    platform::Shell().RegisterPackageTypes("/opt/k b/tessaro");
    EXPECT_EQ(ReadFile(home.file("data/mime/packages/korrix-packages.xml")), platform::PackageMimeXml());
    EXPECT_TRUE(QFile::exists(home.file("data/mime/globs2")));
    EXPECT_TRUE(ReadFile(home.file("data/mime/globs2")).contains("application/x-quelmar-skincab:*.tws"));
    EXPECT_EQ(ReadFile(home.file("data/applications/tessaro.desktop")), platform::InstallerDesktopEntry("/opt/k b/tessaro"));
    EXPECT_EQ(platform::DefaultApplicationFor("application/x-quelmar-skincab"), "tessaro.desktop");
    EXPECT_EQ(platform::DefaultApplicationFor("application/x-quelmar-bookcab"), "tessaro.desktop");
    // Nothing changed: the MIME cache is not rebuilt.
    QFile::remove(home.file("data/mime/globs2"));
    platform::Shell().RegisterPackageTypes("/opt/k b/tessaro");
    EXPECT_FALSE(QFile::exists(home.file("data/mime/globs2")));
    // A moved installer rewrites the entry.
    platform::Shell().UpdateInstaller("/srv/tessaro");
    EXPECT_TRUE(ReadFile(home.file("data/applications/tessaro.desktop")).contains("Exec=/srv/tessaro %f\n"));
}

// PATH points at a folder without any tools. The entries are plain files and are still written,
// but the default stays unset because setting it needs xdg-mime.
TEST_F(DesktopShell, MissingToolsNeverFail) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", home.path().toUtf8());
    platform::Shell().RegisterPackageTypes("/opt/k/tessaro");
    platform::Shell().MakeDefaultBrowser("/opt/k/korrix");
    // Restored here because the fixture's TearDown does not cover PATH.
    qputenv("PATH", path);
    EXPECT_TRUE(QFile::exists(home.file("data/applications/tessaro.desktop")));
    EXPECT_TRUE(QFile::exists(home.file("data/applications/korrix.desktop")));
    EXPECT_EQ(platform::DefaultApplicationFor("application/x-quelmar-skincab"), "");
}

// The desktop's default web browser as xdg-settings reports it; a stand-in for the tool
// answers here, so the machine's desktop is neither read nor changed.
TEST_F(DesktopShell, DefaultWebBrowserAsTheDesktopNamesIt) {
    struct Case {
        const char* name;
        const char* script; // the tool's body; nullptr: no tool at all
        QString expected;
    };
    // An answer counts only when the tool exits with 0 and prints, blanks aside, a single line
    // that is a plain file name ending in .desktop. Whatever else it does gives an empty string.
    const Case cases[] = {
        {"another browser", "printf 'firefox-esr.desktop\\n'", "firefox-esr.desktop"},
        {"this one", "printf 'korrix.desktop'", "korrix.desktop"},
        {"blanks around", "printf '  chromium.desktop  \\n\\n'", "chromium.desktop"},
        {"nothing set", "exit 0", ""},
        {"unknown desktop", "echo 'xdg-settings: unknown desktop environment' >&2; exit 3", ""},
        {"failure with an answer", "printf 'firefox.desktop\\n'; exit 1", ""},
        {"no entry's name", "printf 'firefox\\n'", ""},
        {"a path", "printf '../../x.desktop\\n'", ""},
        {"several lines", "printf 'a.desktop\\nb.desktop\\n'", ""},
        {"no tool", nullptr, ""},
    };
    const QByteArray path = qgetenv("PATH");
    const QString bin = home.file("bin");
    QDir().mkpath(bin);
    // Only this folder is searched, so the machine's own xdg-settings cannot answer. The scripts
    // therefore keep to commands built into the shell.
    qputenv("PATH", bin.toUtf8());
    for (const Case& c : cases) {
        // The script of the row before must go, or the row without a tool would still find one.
        QFile::remove(bin + "/xdg-settings");
        if (c.script) {
            WriteFile(bin + "/xdg-settings",
                      QByteArray("#!/bin/sh\n[ \"$1 $2\" = 'get default-web-browser' ] || exit 9\n") + c.script + "\n");
            QFile::setPermissions(bin + "/xdg-settings", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        EXPECT_EQ(platform::Shell().DefaultWebBrowser(), c.expected) << c.name;
    }
    qputenv("PATH", path);
}

// Outside the DesktopShell fixture, so it saves and restores XDG_CONFIG_HOME itself.
TEST(DefaultApplicationFor, ReadsTheDefaultsSection) {
    TempDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // The same type stands under both headings with different programs, so reading the wrong
    // section would give other.desktop. The second section also checks that the first of several
    // entries wins and that blanks around the equals sign are ignored.
    WriteFile(dir.file("mimeapps.list"),
              "[Added Associations]\ntext/html=other.desktop;\n"
              "[Default Applications]\ntext/html=korrix.desktop;firefox.desktop;\nx/y = a.desktop\n");
    EXPECT_EQ(platform::DefaultApplicationFor("text/html"), "korrix.desktop");
    EXPECT_EQ(platform::DefaultApplicationFor("x/y"), "a.desktop");
    EXPECT_EQ(platform::DefaultApplicationFor("x/z"), "");
    if (saved.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", saved);
}

// The last text has a scheme but a blank in its host, so having a scheme is not enough to be
// accepted.
TEST(OpenAddress, OnlyAbsoluteUrls) {
    // Refused before the desktop is asked: relative, option-like and malformed texts.
    for (const char* bad : {"-platform", "--renderer-cmd-prefix=x", "relative/path", "", "http://a b/"})
        EXPECT_FALSE(platform::Shell().OpenAddress(bad)) << bad;
}

} // namespace
