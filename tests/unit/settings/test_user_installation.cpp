// Which installation korrix and tessaro work on, and the user's own installation beside a
// shared one: laid out from the shipped files at the first start, never overwritten, given
// the shipped files of a later version that it does not have yet.
#include "settings/Installation.h"
#include "settings/Prefs.h"
#include "settings/UserInstallation.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFile(path, bytes);
}

// A shared installation as the package lays it out under root: the programs' folder and the
// shipped data folder at the place the build was configured with.
struct Shared {
    explicit Shared(const TempDir& root)
        : programDir(root.file("usr/lib/korrix")),
          dataDir(QDir::cleanPath(programDir + '/' + settings::SharedDataRelative())) {
        QDir().mkpath(programDir);
        Put(dataDir + "/Prefs.ini", "[Korrix]\r\nSkin=belvane\r\nComprobar=NO\r\n");
        Put(dataDir + "/skins/belvane.dbr", "belvane index");
        Put(dataDir + "/skins/belvane.mbr", "belvane data");
        Put(dataDir + "/skins/belvane.ini", "belvane settings");
        Put(dataDir + "/bookmarks/sms.dbb", "sms records");
        Put(dataDir + "/bookmarks/sms.mbb", "sms blobs");
        Put(dataDir + "/ayuda/ayuda.html", "<p>ayuda</p>");
    }
    QString programDir;
    QString dataDir;
};

// Points $XDG_DATA_HOME at a folder for the test's life.
class DataHome {
public:
    explicit DataHome(const QString& dir) : saved_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", dir.toUtf8());
    }
    ~DataHome() {
        if (had_) qputenv("XDG_DATA_HOME", saved_);
        else qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(UserInstallation, WhichInstallationAProgramFolderUses) {
    struct Case {
        const char* name;
        const char* ownPrefs;  // Prefs.ini name in the program folder, nullptr for none
        bool shippedData;      // the shipped data folder beside it
        bool user;             // expected: the user's installation
    };
    const Case cases[] = {
        {"the demo installation: Prefs.ini beside the program", "Prefs.ini", false, false},
        {"Prefs.ini beside the program wins over shipped data", "Prefs.ini", true, false},
        {"Prefs.ini found case-blind", "PREFS.INI", true, false},
        {"a shared installation", nullptr, true, true},
        {"neither: the start refuses as before", nullptr, false, false},
    };
    for (const Case& c : cases) {
        TempDir root;
        TempDir home;
        DataHome data(home.path());
        const QString program = root.file("usr/lib/korrix");
        QDir().mkpath(program);
        if (c.ownPrefs) Put(program + '/' + c.ownPrefs, "[Korrix]\r\nPath=/own\r\n");
        if (c.shippedData) Shared shared(root);
        EXPECT_EQ(settings::UsesUserInstallation(program), c.user) << c.name;
        const QString prefs = settings::PrefsOfProgram(program);
        const QString user = home.file("korrix");
        if (c.user) {
            EXPECT_EQ(prefs, user + "/Prefs.ini") << c.name;
            EXPECT_EQ(settings::PackageBaseOfProgram(program), user) << c.name;
            EXPECT_EQ(settings::Installation::Load(prefs).InstallPath, user) << c.name;
        } else {
            EXPECT_EQ(QFileInfo(prefs).dir().path(), program) << c.name;
            EXPECT_EQ(settings::PackageBaseOfProgram(program), program) << c.name;
            // A program folder of its own never makes a user's installation.
            EXPECT_FALSE(QFileInfo::exists(user)) << c.name;
        }
    }
}

TEST(UserInstallation, FirstStartLaysOutTheShippedFilesAndPrefsWithPath) {
    TempDir root;
    TempDir home;
    const Shared shared(root);
    const QString user = home.file("data/korrix");
    const QString prefs = settings::LayOutUserInstallation(shared.dataDir, user);
    ASSERT_EQ(prefs, user + "/Prefs.ini");
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nSkin=belvane\r\nComprobar=NO\r\nPath=") + user.toUtf8() + "\r\n");
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "Path"), user.toStdString());
    for (const char* file : {"skins/belvane.dbr", "skins/belvane.mbr", "skins/belvane.ini", "bookmarks/sms.dbb",
                             "bookmarks/sms.mbb", "ayuda/ayuda.html"})
        EXPECT_EQ(ReadFile(user + '/' + file), ReadFile(shared.dataDir + '/' + file)) << file;
    // A copy is readable by others as the shipped file is (a scratch file would be the owner's alone).
    EXPECT_TRUE(QFile(user + "/skins/belvane.mbr").permissions() & QFileDevice::ReadOther);
    // No scratch file is left behind under another name.
    for (const char* folder : {"", "/skins", "/bookmarks", "/ayuda"})
        for (const QString& name : QDir(user + folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.startsWith(".korrix-")) << folder << name.toStdString();
    // The installation names its folders after Path.
    const settings::Installation install = settings::Installation::Load(prefs);
    EXPECT_EQ(install.SkinsDir, user + "/skins");
    EXPECT_EQ(install.BookmarksDir, user + "/bookmarks");
}

TEST(UserInstallation, LaterStartsNeverOverwriteAndBringOnlyNewShippedFiles) {
    TempDir root;
    TempDir home;
    const Shared shared(root);
    const QString user = home.file("korrix");
    ASSERT_FALSE(settings::LayOutUserInstallation(shared.dataDir, user).isEmpty());

    // The user's own changes: a setting, a changed folder, a deleted shipped skin, a skin of
    // their own.
    Put(user + "/Prefs.ini", "[Korrix]\r\nPath=" + user.toUtf8() + "\r\nSkin=azul\r\n");
    Put(user + "/bookmarks/sms.dbb", "my records");
    QFile::remove(user + "/skins/belvane.mbr");
    Put(user + "/skins/mine.dbr", "mine");

    // A new version ships a changed skin, a new skin and a new folder, one of whose names the
    // user already has in another spelling.
    Put(shared.dataDir + "/skins/belvane.dbr", "belvane index, version 2");
    Put(shared.dataDir + "/skins/verde.dbr", "verde index");
    Put(shared.dataDir + "/skins/verde.mbr", "verde data");
    Put(shared.dataDir + "/skins/MINE.DBR", "shipped mine");
    Put(shared.dataDir + "/bookmarks/viajes.dbb", "viajes records");
    WriteFile(shared.dataDir + "/Prefs.ini", "[Korrix]\r\nSkin=verde\r\n");

    ASSERT_EQ(settings::LayOutUserInstallation(shared.dataDir, user), user + "/Prefs.ini");
    EXPECT_EQ(ReadFile(user + "/Prefs.ini"), "[Korrix]\r\nPath=" + user.toUtf8() + "\r\nSkin=azul\r\n");
    EXPECT_EQ(ReadFile(user + "/bookmarks/sms.dbb"), QByteArray("my records"));
    EXPECT_EQ(ReadFile(user + "/skins/belvane.dbr"), QByteArray("belvane index"));
    EXPECT_FALSE(QFile::exists(user + "/skins/belvane.mbr")) << "a deleted shipped file came back";
    EXPECT_EQ(ReadFile(user + "/skins/mine.dbr"), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(user + "/skins/MINE.DBR"));
    EXPECT_EQ(ReadFile(user + "/skins/verde.dbr"), QByteArray("verde index"));
    EXPECT_EQ(ReadFile(user + "/skins/verde.mbr"), QByteArray("verde data"));
    EXPECT_EQ(ReadFile(user + "/bookmarks/viajes.dbb"), QByteArray("viajes records"));

    // Given once: a new skin the user deletes stays deleted.
    QFile::remove(user + "/skins/verde.dbr");
    settings::LayOutUserInstallation(shared.dataDir, user);
    EXPECT_FALSE(QFile::exists(user + "/skins/verde.dbr"));
}

// While it lives, a write that would make a file larger than limit bytes fails (EFBIG)
// instead of ending the process: a disk that fills up, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit cut = old_;
        cut.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

bool Listed(const QString& user, const QString& entry) {
    return ReadFile(user + "/.shipped").split('\n').contains(entry.toUtf8());
}

// A shipped file whose first copy fails is named in the ".shipped" list only once it has
// been copied: it arrives at a later start, whole, beside the files that were copied the
// first time; nothing of it is left under its name or another.
TEST(UserInstallation, AShippedFileWhoseCopyFailedArrivesAtALaterStart) {
    struct Case {
        const char* name;
        bool writeFails; // the disk fills up while it is written, else it cannot be read
    };
    for (const Case& c : {Case{"a disk that fills up", true}, Case{"a shipped file that cannot be read", false}}) {
        SCOPED_TRACE(c.name);
        TempDir root;
        TempDir home;
        const Shared shared(root);
        const QString user = home.file("korrix");
        const QByteArray big(256 * 1024, 'x');
        const QString shipped = shared.dataDir + "/skins/grande.mbr";
        if (c.writeFails) {
            Put(shipped, big);
            const FileSizeLimit limit(64 * 1024);
            ASSERT_FALSE(settings::LayOutUserInstallation(shared.dataDir, user).isEmpty());
        } else {
            // A file that opens but whose read fails (EIO at its first byte).
            ASSERT_TRUE(QFile::link("/proc/self/mem", shipped));
            ASSERT_FALSE(settings::LayOutUserInstallation(shared.dataDir, user).isEmpty());
        }
        EXPECT_FALSE(QFile::exists(user + "/skins/grande.mbr"));
        EXPECT_FALSE(Listed(user, "skins/grande.mbr"));
        EXPECT_TRUE(Listed(user, "skins/belvane.mbr"));
        EXPECT_EQ(ReadFile(user + "/skins/belvane.mbr"), ReadFile(shared.dataDir + "/skins/belvane.mbr"));
        for (const QString& name : QDir(user + "/skins").entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.startsWith(".korrix-")) << name.toStdString();

        // The next start, with room on the disk and the file readable again.
        QFile::remove(shipped);
        Put(shipped, big);
        ASSERT_FALSE(settings::LayOutUserInstallation(shared.dataDir, user).isEmpty());
        EXPECT_EQ(ReadFile(user + "/skins/grande.mbr"), big);
        EXPECT_TRUE(Listed(user, "skins/grande.mbr"));
    }
}

TEST(UserInstallation, InstalledIntoTheUsersOwnDataFolder) {
    // cmake --install with the prefix ~/.local: the shipped folder is the user's installation.
    TempDir root;
    const Shared shared(root);
    const QByteArray shipped = ReadFile(shared.dataDir + "/skins/belvane.dbr");
    ASSERT_EQ(settings::LayOutUserInstallation(shared.dataDir, shared.dataDir), shared.dataDir + "/Prefs.ini");
    EXPECT_EQ(settings::ReadIniValue(shared.dataDir + "/Prefs.ini", "Korrix", "Path"), shared.dataDir.toStdString());
    EXPECT_EQ(settings::ReadIniValue(shared.dataDir + "/Prefs.ini", "Korrix", "Skin"), "belvane");
    EXPECT_EQ(ReadFile(shared.dataDir + "/skins/belvane.dbr"), shipped);
    // A Path the user set stays.
    settings::WriteIniValue(shared.dataDir + "/Prefs.ini", "Korrix", "Path", "/elsewhere");
    settings::LayOutUserInstallation(shared.dataDir, shared.dataDir);
    EXPECT_EQ(settings::ReadIniValue(shared.dataDir + "/Prefs.ini", "Korrix", "Path"), "/elsewhere");
}

TEST(UserInstallation, TwoUsersEachGetTheirOwn) {
    TempDir root;
    TempDir homes;
    const Shared shared(root);
    QString prefs[2];
    for (int i = 0; i < 2; ++i) {
        DataHome data(homes.file(QStringLiteral("user%1").arg(i)));
        prefs[i] = settings::PrefsOfProgram(shared.programDir);
    }
    ASSERT_NE(prefs[0], prefs[1]);
    const settings::Installation one = settings::Installation::Load(prefs[0]);
    const settings::Installation two = settings::Installation::Load(prefs[1]);
    EXPECT_EQ(one.InstallPath, homes.file("user0/korrix"));
    EXPECT_EQ(two.InstallPath, homes.file("user1/korrix"));
    Put(one.BookmarksDir + "/viajes.dbb", "one's folder");
    {
        DataHome data(homes.file("user1"));
        settings::PrefsOfProgram(shared.programDir);
    }
    EXPECT_FALSE(QFile::exists(two.BookmarksDir + "/viajes.dbb"));
}

TEST(UserInstallation, AFolderThatCannotBeTheInstallationGivesNoPrefs) {
    TempDir root;
    TempDir home;
    const Shared shared(root);
    // A file where the folder should be.
    Put(home.file("blocked"), "x");
    EXPECT_EQ(settings::LayOutUserInstallation(shared.dataDir, home.file("blocked/korrix")), QString());
    // Path is stored in Windows-1252: a folder it cannot spell is refused before anything is made.
    const QString greek = home.file(QStringLiteral("\u03b1\u03b2/korrix"));
    EXPECT_EQ(settings::LayOutUserInstallation(shared.dataDir, greek), QString());
    EXPECT_FALSE(QFileInfo::exists(greek));
    // The start then finds no Prefs.ini and refuses as it does without one.
    DataHome data(home.file("blocked"));
    EXPECT_EQ(settings::PrefsOfProgram(shared.programDir), shared.programDir + "/Prefs.ini");
    EXPECT_EQ(settings::ReadIniValue(settings::PrefsOfProgram(shared.programDir), "Korrix", "Path"), std::string(settings::kRegError));
}

TEST(UserInstallation, SplashSkinAndInstaller) {
    TempDir root;
    const Shared shared(root);
    EXPECT_EQ(settings::SplashSkinOfProgram(shared.programDir), shared.dataDir + "/skins/belvane.dbr");
    Put(shared.programDir + "/skins/belvane.dbr", "own");
    EXPECT_EQ(settings::SplashSkinOfProgram(shared.programDir), shared.programDir + "/skins/belvane.dbr");
    EXPECT_EQ(settings::InstallerOfProgram(shared.programDir), shared.programDir + "/tessaro");
}

TEST(UserInstallation, UserFolderFollowsTheXdgRules) {
    const QByteArray home = qgetenv("HOME");
    struct Case {
        const char* value; // nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {"/srv/data", "/srv/data/korrix"},
        {"/srv/data/", "/srv/data/korrix"},
        {"", QDir::homePath() + "/.local/share/korrix"},
        {"relative/data", QDir::homePath() + "/.local/share/korrix"},
        {nullptr, QDir::homePath() + "/.local/share/korrix"},
    };
    for (const Case& c : cases) {
        TempDir unused;
        DataHome data(unused.path());
        if (c.value) qputenv("XDG_DATA_HOME", c.value);
        else qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(settings::UserInstallationDir(), c.expected) << (c.value ? c.value : "unset");
    }
    EXPECT_EQ(qgetenv("HOME"), home);
}

} // namespace
