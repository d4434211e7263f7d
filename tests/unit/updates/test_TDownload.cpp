// The bookmark update check end to end against a loopback server: the list, the packages
// (cabinets made by gcab), extraction into the bookmarks folder, re-dating, the
// announcement, the hand-overs to the user-interface thread, and the bounds of what a
// server can make the check write.
#include "BookmarkFolderFiles.h"
#include "CabBuilder.h"
#include "Gzip.h"
#include "InternetOptionDefault.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxRecorder.h"
#include "StallLimit.h"
#include "TempDir.h"
#include "TestApp.h"
#include "cab/TCABFile.h"
#include "platform/cabinet.h"
#include "platform/folderlock.h"
#include "platform/leftovers.h"
#include "platform/ini.h"
#include "updates/TBookmarkUpdater.h"
#include "updates/UpdatePublishing.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

using testing_helpers::LoopbackHttpServer;
using testing_helpers::RecordedRequest;
using testing_helpers::MessageBoxRecorder;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;
using Tree = std::vector<std::pair<QString, QByteArray>>;

namespace {

// A loopback port nothing listens on: one the system handed out and that was let go again.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 1;
}

const QDateTime kLongAgo(QDate(2001, 2, 3), QTime(4, 5));

// The windows' side: records what the worker handed over, and which folder files existed
// at each folder close.
struct FakeHost : TDownloadHost {
    QString bookmarksDir;
    std::vector<std::string> events;
    std::vector<QStringList> filesAtClose;
    size_t boxesAtRefresh = 0;
    MessageBoxRecorder* boxes = nullptr;

    void CloseBookmarksFolder() override {
        events.push_back("close");
        filesAtClose.push_back(QDir(bookmarksDir).entryList(QDir::Files, QDir::Name));
    }
    void RefreshBookmarksFoldersIfVisible() override {
        events.push_back("refresh");
        boxesAtRefresh = boxes ? boxes->boxes.size() : 0;
    }
};

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        install = tmp.path() + "/inst";
        bookmarks = install + "/bookmarks";
        served = tmp.path() + "/served";
        QDir().mkpath(bookmarks);
        QDir().mkpath(served);
        QDir().mkpath(tmp.path() + "/src");
        host.bookmarksDir = bookmarks;
        host.boxes = &boxes;
        server.ServeFolder("/dir/", served);
        updater = std::make_unique<TBookmarkUpdater>(&host, &cabFile);
        updater->PrefsPath = install + "/Prefs.ini";
        updater->InstallPath = install;
        updater->BookmarksDir = bookmarks;
        updater->ServerPort = server.port();
        QObject::connect(updater.get(), &TBookmarkUpdater::CheckFinished, [this] { ++finished; });
        Settings("127.0.0.1", "/dir");
    }
    void TearDown() override { updater.reset(); }

    void Settings(const char* servidor, const char* directorio) {
        std::string text = "[Korrix]\r\nPath=" + install.toStdString() + "\r\n";
        if (servidor) text += std::string("servidor=") + servidor + "\r\n";
        if (directorio) text += std::string("directorio=") + directorio + "\r\n";
        WriteFile(install + "/Prefs.ini", QByteArray::fromStdString(text));
    }

    void List(const std::string& ini) { WriteFile(served + "/uploads.cfg", QByteArray::fromStdString(ini)); }

    // A package served as name, holding folder.dbb and folder.mbb.
    void Package(const QString& name, const QString& folder) {
        const QString src = tmp.path() + "/src";
        WriteFile(src + "/" + folder + ".dbb", "records of " + folder.toUtf8());
        WriteFile(src + "/" + folder + ".mbb", "pictures of " + folder.toUtf8());
        testing_helpers::MakeGcabCabinet(src, served + "/" + name, {folder + ".dbb", folder + ".mbb"});
    }

    // Starts a check and runs the event loop until it has ended; false when none started.
    // tellOutcome: as the person's "Buscar ahora" asks.
    bool Check(bool tellOutcome = false) {
        const int before = finished;
        if (!updater->ComprobarNuevosBookmarks(tellOutcome)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (finished == before && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_GT(finished, before) << "the check did not end";
        return true;
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (auto& r : server.Requests()) out.push_back(r.target);
        return out;
    }

    QString Announcement() const { return boxes.boxes.empty() ? QString() : boxes.boxes.back().text; }

    // Everything in the download folder, hidden files (a temporary download) included.
    QStringList DownloadFolder() const {
        return QDir(install + "/down").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    }

    // An older bookmark folder pair, last written long ago.
    void OldFolder(const QString& folder) {
        for (const char* ext : {".dbb", ".mbb"}) {
            const QString path = bookmarks + "/" + folder + ext;
            WriteFile(path, "older " + folder.toUtf8());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(kLongAgo, QFileDevice::FileModificationTime);
        }
    }

    static bool DatedToday(const QString& path) {
        const QDateTime modified = QFileInfo(path).lastModified();
        const QDate today = QDate::currentDate();
        return modified == QDateTime(today, QTime(0, 0)) || modified == QDateTime(today.addDays(-1), QTime(0, 0));
    }

    TempDir tmp;
    QString install, bookmarks, served;
    LoopbackHttpServer server;
    FakeHost host;
    MessageBoxRecorder boxes;
    cab::TCABFile cabFile;
    std::unique_ptr<TBookmarkUpdater> updater;
    int finished = 0;
};

} // namespace

TEST(UpdateList, ListedPackages) {
    struct {
        const char* ini;
        std::vector<std::string> names;
    } rows[] = {
        {"", {}},
        {"[bookmarks]\r\n1=a.twb\r\n2=b.twb\r\n", {"a.twb", "b.twb"}},
        {"[bookmarks]\n1=a.twb\n2=b.twb\n5=e.twb\n", {"a.twb", "b.twb", ""}},          // a gap
        {"[bookmarks]\n2=b.twb\n1=a.twb\n", {"a.twb", "b.twb"}},                        // read by number
        {"[bookmarks]\n1=a.twb\n2=\n3=c.twb\n", {"a.twb", "", }},                         // empty values do not count
        {"[bookmarks]\n1=a.twb\n1=z.twb\nx=y\n", {"a.twb", ""}},                          // duplicates count once
        {"[BookMarks]\n 1 = a.twb \n[otra]\n2=b\n[bookmarks]\n2=c\n", {"a.twb"}},          // the first section only
        {"[skins]\n1=s.tws\n[bookmarks]\n01=a\n", {""}},                                  // "01" is not "1"
        {"[bookmarks]\nnombre=a.twb\n", {""}},
        {"[bookmarks]\n1=\"con espacios.twb\"\n", {"con espacios.twb"}},
        // Read as the settings reader reads them: a "[" line without "]" is a key line, not
        // the end of the section; a line without "=" hides later lines of its key; keys
        // match case-blind in Windows-1252 letters too.
        {"[bookmarks]\n1=a.twb\n[junk\n2=b.twb\n", {"a.twb", "b.twb"}},
        {"[bookmarks]\n2\n1=a.twb\n2=b.twb\n", {"a.twb"}},
        {"[bookmarks]\n1=a.twb\n\xC9=x\n\xE9=y\n", {"a.twb", ""}},
        {"[bookmarks]\n=a.twb\n1=b.twb\n", {"b.twb"}},
    };
    for (auto& r : rows) {
        EXPECT_EQ(ListedPackages(r.ini), r.names) << r.ini;
        // Each name is what the settings reader gives for its number.
        const auto names = ListedPackages(r.ini);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], platform::IniReadBytes(r.ini, "bookmarks", std::to_string(i + 1)).value_or(""))
                << r.ini << " key " << i + 1;
    }
}

TEST(UpdateList, ListsNamingTooManyPackagesYieldNone) {
    auto list = [](size_t keys) {
        std::string ini = "[bookmarks]\r\n";
        for (size_t i = 1; i <= keys; ++i) ini += std::to_string(i) + "=p" + std::to_string(i) + ".twb\r\n";
        return ini;
    };
    const auto atCap = ListedPackages(list(kListedPackagesMax));
    ASSERT_EQ(atCap.size(), kListedPackagesMax);
    EXPECT_EQ(atCap.back(), "p" + std::to_string(kListedPackagesMax) + ".twb");
    EXPECT_TRUE(ListedPackages(list(kListedPackagesMax + 1)).empty());
    // The largest list a server may send, as many short keys as fit: read in one pass (a
    // look-up per key would keep this test past its time-out).
    std::string hostile = "[bookmarks]\n";
    for (size_t i = 0; hostile.size() < size_t(kUploadsListMaxBytes) - 16; ++i) hostile += "k" + std::to_string(i) + "=x\n";
    EXPECT_TRUE(ListedPackages(hostile).empty());
}

TEST(UpdateList, AnnouncementText) {
    struct {
        std::vector<QString> folders;
        const char* text;
    } rows[] = {
        {{"viajes"}, "Han llegado nuevos Favoritos!\r\rviajes\r"},
        {{"b", "a"}, "Han llegado nuevos Favoritos!\r\rb\ra\r"},
        {{"Ejemplos", "v1.2", "Ñandú"}, "Han llegado nuevos Favoritos!\r\rEjemplos\rv1.2\rÑandú\r"},
        {{}, "Han llegado nuevos Favoritos!\r\r"},
    };
    for (auto& r : rows) EXPECT_EQ(AnnouncementText(r.folders), QString::fromUtf8(r.text));
    EXPECT_EQ(PackageFolder("x.y.z"), "x");
    EXPECT_EQ(PackageFolder("sinpunto"), "");
    EXPECT_EQ(PackageFolder(".oculto"), "");
}

TEST(UpdateLeftovers, TemporaryDownloadsOfKilledChecksAreSwept) {
    TempDir tmp;
    const QString down = tmp.path() + "/down";
    QDir().mkpath(down);
    int error = 0;
    const auto folder = platform::ExtractFolder::Open(down, false, &error);
    ASSERT_TRUE(folder);
    // Two downloads begun as a check begins them: one whose check was killed (its handle
    // gone), one whose check still runs.
    QString killed, running;
    const int killedFd = folder->CreateTemp(&killed, &error);
    ASSERT_GE(killedFd, 0);
    platform::CloseHandle(killedFd);
    const int runningFd = folder->CreateTemp(&running, &error);
    ASSERT_GE(runningFd, 0);
    ASSERT_TRUE(platform::HoldInUse(runningFd));
    const QStringList others = {"uploads.cfg", "viajes.twb", ".korrix-lock", ".korrix-0123.part",
                                ".korrix-0123456789abcdef.part.twb", ".korrix-0123456789ABCDEF.part"};
    for (const QString& name : others) WriteFile(down + "/" + name, "kept");
    // Scratch folders of packages: one whose check was killed (a folder of the package
    // half unpacked in it), one a running check holds, and folders of other names.
    QDir().mkpath(down + "/.korrix-paquete-Ab12Cd");
    WriteFile(down + "/.korrix-paquete-Ab12Cd/Viajes.dbb", "half");
    QDir().mkpath(down + "/.korrix-paquete-Zz99Yy");
    const QStringList otherFolders = {".korrix-paquete-Ab12C", ".korrix-paquete-Ab12Cd.x", "korrix-paquete-Ab12Cd"};
    for (const QString& name : otherFolders) QDir().mkpath(down + "/" + name);
    {
        const platform::InUseFolder held(down + "/.korrix-paquete-Zz99Yy");
        SweepDownloadLeftovers(down);
    }
    QStringList expected = others;
    expected << running;
    expected.sort();
    EXPECT_EQ(QDir(down).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QStringList folders = otherFolders;
    folders << ".korrix-paquete-Zz99Yy";
    folders.sort();
    EXPECT_EQ(QDir(down).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), folders);
    platform::CloseHandle(runningFd);
}

TEST_F(UpdateCheck, MissingSettingsStartNothing) {
    struct {
        const char* servidor;
        const char* directorio;
    } rows[] = {{nullptr, "/dir"}, {"127.0.0.1", nullptr}, {nullptr, nullptr}, {"ERR", "/dir"}, {"127.0.0.1", "ERR"}};
    List("[bookmarks]\n1=a.twb\n");
    for (auto& r : rows) {
        Settings(r.servidor, r.directorio);
        EXPECT_FALSE(updater->ComprobarNuevosBookmarks());
        EXPECT_FALSE(updater->Running());
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(QFileInfo(install + "/down").isDir());  // made before the settings are read
}

TEST_F(UpdateCheck, NewPackagesArriveAndAreAnnounced) {
    Package("viajes.twb", "viajes");
    Package("cocina.twb", "cocina");
    List("[bookmarks]\r\n1=viajes.twb\r\n2=cocina.twb\r\n");
    WriteFile(bookmarks + "/sms.dbb", "old");
    ASSERT_TRUE(Check());

    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb", "/dir/cocina.twb"}));
    for (const char* f : {"uploads.cfg", "viajes.twb", "cocina.twb"})
        EXPECT_TRUE(QFileInfo::exists(install + "/down/" + f)) << f;
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), ReadFile(served + "/uploads.cfg"));
    for (const char* f : {"viajes.dbb", "viajes.mbb", "cocina.dbb", "cocina.mbb"}) {
        EXPECT_TRUE(DatedToday(bookmarks + "/" + f)) << f << " " << QFileInfo(bookmarks + "/" + f).lastModified().toString().toStdString();
    }
    EXPECT_EQ(ReadFile(bookmarks + "/viajes.dbb"), "records of viajes");
    EXPECT_FALSE(DatedToday(bookmarks + "/sms.dbb") && QFileInfo(bookmarks + "/sms.dbb").lastModified().time() == QTime(0, 0));
    // Each package went in holding off the folders' other writers, who can tell it came.
    EXPECT_EQ(platform::FolderLock(bookmarks).Generation(), 2u);

    // The open folder is closed before each extraction; the refresh comes after the box.
    EXPECT_EQ(host.events, std::vector<std::string>({"close", "close", "refresh"}));
    ASSERT_EQ(host.filesAtClose.size(), 2u);
    EXPECT_EQ(host.filesAtClose[0], QStringList({"sms.dbb"}));
    EXPECT_EQ(host.filesAtClose[1], QStringList({"sms.dbb", "viajes.dbb", "viajes.mbb"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(host.boxesAtRefresh, 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Belvane Club");
    EXPECT_EQ(boxes.boxes[0].text, "Han llegado nuevos Favoritos!\n\nviajes\ncocina\n");
    EXPECT_EQ(boxes.boxes[0].buttons, platform::MbButtons::Ok);
    EXPECT_EQ(boxes.boxes[0].icon, platform::MbIcon::Information);
    // No temporary download file is left behind.
    EXPECT_EQ(QDir(install + "/down").entryList(QDir::Files, QDir::Name),
              QStringList({"cocina.twb", "uploads.cfg", "viajes.twb"}));
}

// An update package named for one folder and bringing another: the announcement names the
// folder that arrived; the person's folder of that name keeps every bookmark the person
// has, with notes and pictures, and takes the package's (one of the same address replaced).
// A later package finds the folder the person's, so it merges again.
TEST_F(UpdateCheck, PackagesMergeIntoThePersonsFoldersAndNameWhatArrived) {
    using testing_helpers::Bookmark;
    const Bookmark mine{"Mi casa", "http://casa.example/", "mis notas", "mi foto", 1};
    const Bookmark oldSample{"Ejemplo", "http://ejemplo.example/", "notas viejas", "foto vieja"};
    const Bookmark newSample{"Ejemplo nuevo", "http://ejemplo.example/", std::nullopt, "foto nueva"};
    const Bookmark more{"Otro ejemplo", "http://otro.example/", "del editor", "otra foto"};
    testing_helpers::WriteBookmarkFolder(bookmarks, "Ejemplos", {oldSample, mine});
    const QString src = tmp.path() + "/pkg";
    QDir().mkpath(src);
    testing_helpers::WriteBookmarkFolder(src, "Ejemplos", {newSample, more});
    testing_helpers::MakeGcabCabinet(src, served + "/Extra.twb", {"Ejemplos.dbb", "Ejemplos.mbb"});
    List("[bookmarks]\r\n1=Extra.twb\r\n");
    ASSERT_TRUE(Check());
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nEjemplos\n");
    Bookmark replaced = newSample;
    replaced.Notes = "notas viejas";
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(bookmarks, "Ejemplos"), (std::vector<Bookmark>{replaced, mine, more}));
    EXPECT_FALSE(QFileInfo::exists(bookmarks + "/Extra.dbb"));
    EXPECT_TRUE(DatedToday(bookmarks + "/Ejemplos.dbb"));
    // Nothing is left of the scratch folder in the download folder.
    EXPECT_EQ(DownloadFolder(), QStringList({"Extra.twb", "uploads.cfg"}));
}

TEST_F(UpdateCheck, AlreadyPresentPackagesFetchOnlyTheList) {
    Package("viajes.twb", "viajes");
    List("[bookmarks]\n1=viajes.twb\n2=Cocina.TWB\n");
    QDir().mkpath(install + "/down");
    WriteFile(install + "/down/viajes.twb", "received long ago");
    WriteFile(install + "/down/cocina.twb", "received long ago");  // found case-blind
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg"}));
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(QDir(bookmarks).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateCheck, KeysWithAGapReadOnlyTheFirstN) {
    Package("a.twb", "a");
    Package("b.twb", "b");
    Package("e.twb", "e");
    List("[bookmarks]\n1=a.twb\n2=b.twb\n5=e.twb\n");
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/a.twb", "/dir/b.twb"}));
    // Key 3 is missing: its empty name can be neither fetched nor extracted, so it is not
    // announced either.
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\na\nb\n");
    EXPECT_FALSE(QFileInfo::exists(bookmarks + "/e.dbb"));
    EXPECT_EQ(host.events, std::vector<std::string>({"close", "close", "refresh"}));
}

TEST_F(UpdateCheck, NameWithoutADotAnnouncesTheFolderItBrought) {
    Package("sinpunto", "sinpunto");
    List("[bookmarks]\n1=sinpunto\n");
    QDir().mkpath(bookmarks);
    WriteFile(bookmarks + "/.dbb", "odd");
    {
        QFile old(bookmarks + "/.dbb");
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        old.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/sinpunto"}));
    // The announcement names the folder that arrived, whatever the package's name.
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nsinpunto\n");
    EXPECT_TRUE(QFileInfo::exists(bookmarks + "/sinpunto.dbb"));
    EXPECT_TRUE(DatedToday(bookmarks + "/sinpunto.dbb"));
    EXPECT_TRUE(QFileInfo(bookmarks + "/.dbb").lastModified().date() == QDate(2001, 2, 3));
}

TEST_F(UpdateCheck, RequestPathsFollowDirectorio) {
    Package("a.twb", "a");
    struct {
        std::string directorio;
        std::vector<std::string> targets;
    } rows[] = {
        {"/dir/", {"/dir//uploads.cfg"}},  // two slashes before the name
        {server.base() + "/dir", {"/dir/uploads.cfg", "/dir/a.twb"}},
        {"http://127.0.0.1:" + std::to_string(server.port()) + "/dir", {"/dir/uploads.cfg", "/dir/a.twb"}},
    };
    List("[bookmarks]\n1=a.twb\n");
    size_t seen = 0;
    for (auto& r : rows) {
        QDir(install + "/down").removeRecursively();
        // A full address names its own host and port: servidor is not used for it.
        Settings(r.directorio.find("://") != std::string::npos ? "nadie.invalid" : "127.0.0.1", r.directorio.c_str());
        ASSERT_TRUE(Check());
        auto all = Targets();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(seen), all.end()), r.targets) << r.directorio;
        seen = all.size();
    }
}

TEST_F(UpdateCheck, HostileNamesAreNeitherFetchedNorWritten) {
    Package("ok.twb", "ok");
    List("[bookmarks]\n1=../fuera.twb\n2=/etc/passwd\n3=sub/x.twb\n4=..\\fuera.twb\n5=ok.twb\n6=C:evil.twb\n7=..\n");
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/ok.twb"}));
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nok\n");
    EXPECT_EQ(QDir(install + "/down").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"ok.twb", "uploads.cfg"}));
    EXPECT_EQ(QDir(install).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Prefs.ini", "bookmarks", "down"}));
}

TEST_F(UpdateCheck, OnlyPackagesThatArriveWholeAreKeptAnnouncedAndRedated) {
    using F = LoopbackHttpServer::Fault;
    using R = LoopbackHttpServer::Response;
    Package("nuevo.twb", "nuevo");
    Package("cortado.twb", "cortado");
    const std::string cabinet = ReadFile(served + "/cortado.twb").toStdString();
    // Every failing package's folder is already in the bookmarks folder from long ago.
    struct Row {
        QString name;
        std::optional<R> reply;  // none: the server's own 404 page
        bool kept;               // stays in the download folder, not fetched again
    };
    const std::vector<Row> rows = {
        {"cortado.twb", R{.body = cabinet, .fault = F::CutShort, .faultAfter = cabinet.size() / 2}, false},
        {"reset.twb", R{.body = cabinet, .fault = F::Reset, .faultAfter = 100}, false},
        {"falta.twb", std::nullopt, false},
        // The status decides, whatever the body: even a whole cabinet.
        {"prohibido.twb", R{.status = 403, .reason = "Forbidden", .body = cabinet}, false},
        {"roto.twb", R{.status = 500, .reason = "Internal Server Error", .body = "<html>error</html>"}, false},
        {"ocupado.twb", R{.status = 503, .reason = "Service Unavailable", .body = cabinet}, false},
        // A success that is no cabinet, or one that is damaged: nothing arrives from it,
        // and it is not kept either.
        {"basura.twb", R{.body = "no es un paquete"}, false},
        {"danado.twb", R{.body = cabinet.substr(0, 60) + std::string(cabinet.size() - 60, 'x')}, false},
    };
    std::string list = "[bookmarks]\n1=nuevo.twb\n";
    std::vector<std::string> again = {"/dir/uploads.cfg"};
    QStringList kept = {"nuevo.twb", "uploads.cfg"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        list += std::to_string(i + 2) + "=" + r.name.toStdString() + "\n";
        if (r.reply) server.Route("/dir/" + r.name.toStdString(), *r.reply);
        OldFolder(r.name.section('.', 0, 0));
        if (r.kept) kept << r.name;
        else again.push_back("/dir/" + r.name.toStdString());
    }
    kept.sort();
    List(list);

    // Checked twice while the server keeps failing: nothing but the one good package is
    // kept, announced or dated as new; the failed ones are asked for again.
    for (int check = 0; check < 2; ++check) {
        ASSERT_TRUE(Check());
        EXPECT_EQ(DownloadFolder(), kept) << "check " << check;
        ASSERT_EQ(boxes.boxes.size(), 1u) << "check " << check;
        EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nnuevo\n");
        EXPECT_TRUE(DatedToday(bookmarks + "/nuevo.dbb"));
        for (const Row& r : rows) {
            const QString folder = r.name.section('.', 0, 0);
            for (const char* ext : {".dbb", ".mbb"}) {
                const QString path = bookmarks + "/" + folder + ext;
                EXPECT_EQ(QFileInfo(path).lastModified(), kLongAgo) << path.toStdString();
                EXPECT_EQ(ReadFile(path), "older " + folder.toUtf8()) << path.toStdString();
            }
        }
    }
    auto all = Targets();
    EXPECT_EQ(std::vector<std::string>(all.end() - std::ptrdiff_t(again.size()), all.end()), again);

    // Once the server sends it whole, the package arrives like any other (over the older
    // folder the person has since removed: one still there would be merged, not replaced).
    server.Route("/dir/cortado.twb", {.body = cabinet});
    for (const char* ext : {".dbb", ".mbb"}) QFile::remove(bookmarks + "/cortado" + ext);
    ASSERT_TRUE(Check());
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\ncortado\n");
    EXPECT_TRUE(DatedToday(bookmarks + "/cortado.dbb"));
    EXPECT_EQ(ReadFile(bookmarks + "/cortado.dbb"), "records of cortado");
    EXPECT_EQ(ReadFile(install + "/down/cortado.twb").toStdString(), cabinet);
}

TEST_F(UpdateCheck, OversizedDownloadsStopAsTheyStream) {
    // A stalled transfer would hold a check for a long time: only the bounds end these.
    StallLimit patience(10 * 60 * 1000);
    using F = LoopbackHttpServer::Fault;
    using R = LoopbackHttpServer::Response;
    constexpr qint64 kCap = 64 * 1024;
    Package("grande.twb", "grande");
    const std::string list = "[bookmarks]\n1=grande.twb\n";
    const std::string cabinet = ReadFile(served + "/grande.twb").toStdString();
    const std::string bigList = list + std::string(size_t(kUploadsListMaxBytes) + 64 * 1024, ';');
    const std::vector<std::string> listOnly = {"/dir/uploads.cfg"};
    const std::vector<std::string> both = {"/dir/uploads.cfg", "/dir/grande.twb"};
    struct Row {
        const char* what;
        R listReply;
        R packageReply;
        qint64 keepFree;
        std::vector<std::string> targets;
    };
    const std::vector<Row> rows = {
        {"list past its cap",
         R{.body = bigList, .fault = F::Stall, .faultAfter = size_t(kUploadsListMaxBytes) + 32 * 1024},
         R{.body = cabinet}, 0, listOnly},
        {"list announcing more than its cap",
         R{.body = list, .contentLength = std::to_string(kUploadsListMaxBytes + 1), .fault = F::Stall, .faultAfter = 5},
         R{.body = cabinet}, 0, listOnly},
        {"package past its cap", R{.body = list},
         R{.body = cabinet + std::string(2 * kCap, 'x'), .fault = F::Stall, .faultAfter = size_t(kCap) + 16 * 1024}, 0,
         both},
        {"package announcing more than its cap", R{.body = list},
         R{.body = cabinet, .contentLength = std::to_string(kCap + 1), .fault = F::Stall, .faultAfter = 5}, 0, both},
        {"package beyond the free space", R{.body = list}, R{.body = cabinet}, qint64(1) << 62, listOnly},
    };
    updater->PackageMaxBytes = kCap;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QDir(install + "/down").removeRecursively();
        QDir().mkpath(install + "/down");
        WriteFile(install + "/down/uploads.cfg", "[bookmarks]\n");  // an earlier, empty list
        server.Route("/dir/uploads.cfg", r.listReply);
        server.Route("/dir/grande.twb", r.packageReply);
        updater->KeepFreeBytes = r.keepFree;
        const size_t before = server.Requests().size();
        ASSERT_TRUE(Check());
        auto all = Targets();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()), r.targets);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(QDir(bookmarks).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // Nothing of the refused download is left; a refused list leaves the earlier one.
        EXPECT_EQ(DownloadFolder(), QStringList({"uploads.cfg"}));
        if (r.targets == listOnly && r.keepFree == 0) {
            EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), "[bookmarks]\n");
        }
    }
}

TEST_F(UpdateCheck, CompressedResponsesAreStoredDecoded) {
    // As a server that keeps .gz files beside the originals sends them, asked or not.
    Package("comprimido.twb", "comprimido");
    const std::string list = "[bookmarks]\r\n1=comprimido.twb\r\n";
    const QByteArray cabinet = ReadFile(served + "/comprimido.twb");
    const std::vector<std::pair<std::string, std::string>> gzip = {{"Content-Encoding", "gzip"}};
    server.Route("/dir/uploads.cfg",
                 {.headers = gzip, .body = testing_helpers::Gzip(QByteArray::fromStdString(list)).toStdString()});
    server.Route("/dir/comprimido.twb", {.headers = gzip, .body = testing_helpers::Gzip(cabinet).toStdString()});
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/comprimido.twb"}));
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg").toStdString(), list);
    EXPECT_EQ(ReadFile(install + "/down/comprimido.twb"), cabinet);
    EXPECT_EQ(ReadFile(bookmarks + "/comprimido.dbb"), "records of comprimido");
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\ncomprimido\n");
}

TEST_F(UpdateCheck, TricklingServerEndsTheCheckAtTheTransferTimeOut) {
    // A byte every few milliseconds never stalls; the bound of the whole transfer ends
    // the list's download, and nothing of it is kept.
    testing_helpers::InternetOptionDefault whole(platform::inet::INTERNET_OPTION_TRANSFER_TIMEOUT, 300);
    Package("a.twb", "a");
    server.Route("/dir/uploads.cfg", {.body = "[bookmarks]\n1=a.twb\n" + std::string(400, ';'),
                                      .fault = LoopbackHttpServer::Fault::Trickle, .trickleMs = 20});
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg"}));
    EXPECT_TRUE(DownloadFolder().isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(UpdateCheck, LinksInTheDownloadFolderAreReplacedNotFollowed) {
    Package("enlazado.twb", "enlazado");
    List("[bookmarks]\n1=enlazado.twb\n");
    const QString outside = tmp.path() + "/outside";
    QDir().mkpath(outside);
    QDir().mkpath(install + "/down");
    WriteFile(outside + "/victima.cfg", "not a list");
    // The list's name leads to a file elsewhere; the package's to a file not yet there (a
    // package that is not there counts as not received).
    ASSERT_TRUE(QFile::link(outside + "/victima.cfg", install + "/down/uploads.cfg"));
    ASSERT_TRUE(QFile::link(outside + "/nuevo.twb", install + "/down/enlazado.twb"));
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/enlazado.twb"}));
    EXPECT_EQ(testing_helpers::TreeContents(outside), (Tree{{"victima.cfg", "not a list"}}));
    for (const char* name : {"uploads.cfg", "enlazado.twb"}) {
        const QFileInfo info(install + "/down/" + name);
        EXPECT_FALSE(info.isSymLink()) << name;
        EXPECT_EQ(ReadFile(info.filePath()), ReadFile(served + "/" + name)) << name;
    }
    EXPECT_EQ(DownloadFolder(), QStringList({"enlazado.twb", "uploads.cfg"}));
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nenlazado\n");
}

// A package the server answers with no package (304 Not Modified, a 302 that names no
// place to go) is not kept, and the next check asks for it again.
TEST_F(UpdateCheck, PackagesAnsweredWithoutABodyAreAskedForAgain) {
    struct Row {
        const char* what;
        int status;
        const char* reason;
    };
    for (const Row& r : {Row{"not modified", 304, "Not Modified"}, Row{"a redirect to nowhere", 302, "Found"}}) {
        SCOPED_TRACE(r.what);
        QDir(install + "/down").removeRecursively();
        List("[bookmarks]\n1=viajes.twb\n");
        LoopbackHttpServer::Response answer;
        answer.status = r.status;
        answer.reason = r.reason;
        server.Route("/dir/viajes.twb", answer);
        const size_t before = server.Requests().size();
        ASSERT_TRUE(Check());
        ASSERT_TRUE(Check());
        std::vector<std::string> asked;
        for (size_t k = before; k < server.Requests().size(); ++k) asked.push_back(server.Requests()[k].target);
        EXPECT_EQ(asked, std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb", "/dir/uploads.cfg",
                                                   "/dir/viajes.twb"}));
        EXPECT_FALSE(QFileInfo::exists(install + "/down/viajes.twb"));
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(UpdateCheck, ListThatDoesNotArriveYieldsNothing) {
    // A list from an earlier check stays, but is not read again.
    QDir().mkpath(install + "/down");
    WriteFile(install + "/down/uploads.cfg", "[bookmarks]\n1=viejo.twb\n");
    server.Route("/dir/uploads.cfg", {.body = std::string(500, ';'), .fault = LoopbackHttpServer::Fault::Reset, .faultAfter = 10});
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg"}));
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), "[bookmarks]\n1=viejo.twb\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A check the person asked for says when nothing came and when the server could not be
// reached; the start's own check stays silent then, and an arrival is announced alone.
TEST_F(UpdateCheck, AskedForChecksSayWhatCameOfThem) {
    struct Row {
        const char* what;
        bool asked;
        enum { NothingNew, Unreachable, Arrives } server;
        std::vector<QString> texts;
    };
    const QString nothing = QString::fromUtf8(kNothingNewText);
    const QString unreachable = QString::fromUtf8(kUnreachableText);
    const Row rows[] = {
        {"asked, nothing new", true, Row::NothingNew, {nothing}},
        {"asked, server unreachable", true, Row::Unreachable, {unreachable}},
        {"asked, a folder arrives", true, Row::Arrives, {"Han llegado nuevos Favoritos!\n\nviajes\n"}},
        {"the start's, nothing new", false, Row::NothingNew, {}},
        {"the start's, server unreachable", false, Row::Unreachable, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        boxes.boxes.clear();
        QDir(install + "/down").removeRecursively();
        QDir(bookmarks).removeRecursively();
        QDir().mkpath(bookmarks);
        Package("viajes.twb", "viajes");
        List("[bookmarks]\n1=viajes.twb\n");
        if (r.server == Row::NothingNew) {
            QDir().mkpath(install + "/down");
            WriteFile(install + "/down/viajes.twb", "received long ago");
        }
        // Nothing listens on the port of a server that is gone.
        if (r.server == Row::Unreachable) updater->ServerPort = ClosedPort();
        ASSERT_TRUE(Check(r.asked));
        updater->ServerPort = server.port();
        std::vector<QString> texts;
        for (const auto& b : boxes.boxes) texts.push_back(b.text);
        if (r.server == Row::Arrives) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_TRUE(texts[0].startsWith("Han llegado nuevos Favoritos!")) << texts[0].toStdString();
            continue;
        }
        EXPECT_EQ(texts, r.texts);
        for (const auto& b : boxes.boxes) EXPECT_EQ(b.caption, QStringLiteral("Belvane Club"));
    }
}

TEST_F(UpdateCheck, SecondCheckIsIgnoredAndStopEndsARunningOne) {
    server.Route("/dir/uploads.cfg", {.fault = LoopbackHttpServer::Fault::NoAnswer});
    ASSERT_TRUE(updater->ComprobarNuevosBookmarks());
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    EXPECT_TRUE(updater->Running());
    EXPECT_FALSE(updater->ComprobarNuevosBookmarks());
    updater->Stop();  // what closing the program does; a hang ends the test by its time-out
    EXPECT_FALSE(updater->Running());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(install + "/down/uploads.cfg"));
}

TEST_F(UpdateCheck, ListOfHostileLengthEndsTheCheckAndYieldsToStop) {
    // As many keys as the largest list holds, numbered ones among them: refused whole.
    std::string list = "[bookmarks]\n";
    for (size_t i = 1; list.size() < size_t(kUploadsListMaxBytes) - 16; ++i) list += std::to_string(i) + "=p.twb\n";
    // Sent from memory: a transfer stopped midway must not cost the server a SIGPIPE.
    server.Route("/dir/uploads.cfg", {.body = list});
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg"}));
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    // Stopped while it reads the list: the program's end is not held up.
    QFile::remove(install + "/down/uploads.cfg");
    ASSERT_TRUE(updater->ComprobarNuevosBookmarks());
    ASSERT_TRUE(server.WaitForRequests(2, 10000));
    updater->Stop();
    EXPECT_FALSE(updater->Running());
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(UpdateCheck, StopWhileTheWorkerWaitsForTheWindow) {
    Package("a.twb", "a");
    List("[bookmarks]\n1=a.twb\n");
    ASSERT_TRUE(updater->ComprobarNuevosBookmarks());
    // No events are processed here: the worker ends up waiting for the folder close.
    ASSERT_TRUE(server.WaitForRequests(2, 10000));
    updater->Stop();
    EXPECT_FALSE(updater->Running());
    // The abandoned hand-over never runs afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(UpdateCheck, StopReachesARunningExtraction) {
    // A package whose first file takes many blocks, and a folder in the way of its second
    // file: left to run, the extraction would write the first and then ask for an error box.
    const QString src = tmp.path() + "/src";
    WriteFile(src + "/grande.dbb", QByteArray(1 << 20, 'g'));
    WriteFile(src + "/grande.mbb", "pictures");
    testing_helpers::MakeGcabCabinet(src, served + "/grande.twb", {"grande.dbb", "grande.mbb"});
    List("[bookmarks]\n1=grande.twb\n");
    QDir().mkpath(bookmarks + "/grande.mbb");
    std::atomic<bool> extracting{false};
    // Holds the extraction after its first block until the check is cancelled.
    cabFile.OnDecompressProgress = [&](cab::TCABFile* sender, const QString&, int, int) {
        if (extracting.exchange(true)) return;
        QDeadlineTimer patience(30000);
        while (!(sender->CancelFlag && sender->CancelFlag->load()) && !patience.hasExpired())
            QThread::yieldCurrentThread();
    };
    ASSERT_TRUE(updater->ComprobarNuevosBookmarks());
    // This thread runs the folder close that comes before the extraction, and then no
    // more events until it stops the check, as the program's end does.
    QDeadlineTimer deadline(30000);
    while (host.events.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(host.events, std::vector<std::string>({"close"}));
    while (!extracting && !deadline.hasExpired()) QThread::yieldCurrentThread();
    ASSERT_TRUE(extracting);
    updater->Stop();
    EXPECT_FALSE(updater->Running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.boxes.empty());  // neither the error box nor the announcement
    EXPECT_EQ(host.events, std::vector<std::string>({"close"}));
    // The file being written went with the extraction, no temporary file left (the
    // writers' lock file stays, as it always does).
    QStringList left = QDir(bookmarks).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(".korrix-lock");
    EXPECT_EQ(left, QStringList({"grande.mbb"}));
    EXPECT_EQ(DownloadFolder(), QStringList({"uploads.cfg"}));
}

namespace {

const char kListEtag[] = "\"5f2a-1c\"";
const char kListModified[] = "Tue, 01 Dec 2026 10:00:00 GMT";

LoopbackHttpServer::Response ListWithValidators(const std::string& body, const char* etag, const char* modified) {
    LoopbackHttpServer::Response r;
    r.body = body;
    if (etag) r.headers.emplace_back("ETag", etag);
    if (modified) r.headers.emplace_back("Last-Modified", modified);
    return r;
}

LoopbackHttpServer::Response NotModified() {
    LoopbackHttpServer::Response r;
    r.status = 304;
    r.reason = "Not Modified";
    return r;
}

} // namespace

// A list unchanged since the copy kept is asked for with the validators the server gave,
// answered with a bodiless 304, and the kept copy is read as if it had arrived: a package
// missing from the download folder is fetched again, and "nothing new" is said as such.
TEST_F(UpdateCheck, UnchangedListIsAskedForByItsValidatorsAndA304KeepsTheCopy) {
    Package("viajes.twb", "viajes");
    const std::string list = "[bookmarks]\r\n1=viajes.twb\r\n";
    server.Route("/dir/uploads.cfg", ListWithValidators(list, kListEtag, kListModified));
    ASSERT_TRUE(Check());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].Header("If-None-Match"));
    EXPECT_FALSE(requests[0].Header("If-Modified-Since"));
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), QByteArray::fromStdString(list));
    // The copy takes the server's time of the list.
    EXPECT_EQ(QFileInfo(install + "/down/uploads.cfg").lastModified().toUTC(),
              QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(DownloadFolder(), QStringList({".korrix-validadores", "uploads.cfg", "viajes.twb"}));

    server.Route("/dir/uploads.cfg", NotModified());
    QFile::remove(install + "/down/viajes.twb");
    boxes.boxes.clear();
    ASSERT_TRUE(Check());
    ASSERT_EQ(server.Requests().size(), 4u);
    const RecordedRequest asked = server.Requests()[2];
    EXPECT_EQ(asked.target, "/dir/uploads.cfg");
    EXPECT_EQ(asked.Header("If-None-Match").value_or(""), kListEtag);
    EXPECT_EQ(asked.Header("If-Modified-Since").value_or(""), kListModified);
    EXPECT_EQ(server.Requests()[3].target, "/dir/viajes.twb");
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), QByteArray::fromStdString(list));
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nviajes\n");

    // Asked for by the person: a 304 with everything received is "nothing new", not "the
    // server could not be reached".
    boxes.boxes.clear();
    ASSERT_TRUE(Check(true));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(kNothingNewText));
    EXPECT_EQ(ReadFile(install + "/down/uploads.cfg"), QByteArray::fromStdString(list));
}

// What the next request carries follows what the server gave and what the download folder
// still holds; a 304 nobody asked for is no list.
TEST_F(UpdateCheck, ConditionalHeadersFollowWhatTheServerGaveAndWhatIsKept) {
    struct Row {
        const char* what;
        const char* etag;
        const char* modified;
        std::function<void(const QString& down)> meanwhile;
        std::optional<std::string> ifNoneMatch, ifModifiedSince;
    };
    const auto nothing = [](const QString&) {};
    const std::string tooLong(kValidatorMaxBytes + 1, 'e');
    const Row rows[] = {
        {"both", kListEtag, kListModified, nothing, kListEtag, kListModified},
        {"an ETag only", kListEtag, nullptr, nothing, kListEtag, std::nullopt},
        {"a date only", nullptr, kListModified, nothing, std::nullopt, kListModified},
        {"none", nullptr, nullptr, nothing, std::nullopt, std::nullopt},
        {"a validator past its bound", tooLong.c_str(), nullptr, nothing, std::nullopt, std::nullopt},
        // The copy changed since (a person, another program): its validators are not its own.
        {"the copy changed", kListEtag, kListModified,
         [](const QString& down) { WriteFile(down + "/uploads.cfg", "[bookmarks]\r\n1=otro.twb\r\n"); }, std::nullopt,
         std::nullopt},
        {"the copy gone", kListEtag, kListModified, [](const QString& down) { QFile::remove(down + "/uploads.cfg"); },
         std::nullopt, std::nullopt},
        {"the validators damaged", kListEtag, kListModified,
         [](const QString& down) { WriteFile(down + "/.korrix-validadores", "korrix-validadores 1\nbasura\n"); },
         std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QDir(install + "/down").removeRecursively();
        const std::string list = "[bookmarks]\r\n";
        server.Route("/dir/uploads.cfg", ListWithValidators(list, r.etag, r.modified));
        ASSERT_TRUE(Check());
        r.meanwhile(install + "/down");
        server.Route("/dir/uploads.cfg", NotModified());
        const size_t before = server.Requests().size();
        ASSERT_TRUE(Check(true));
        ASSERT_EQ(server.Requests().size(), before + 1);
        const RecordedRequest asked = server.Requests().back();
        EXPECT_EQ(asked.Header("If-None-Match"), r.ifNoneMatch);
        EXPECT_EQ(asked.Header("If-Modified-Since"), r.ifModifiedSince);
        // A 304 to a question not asked is no list: the person hears the server failed.
        const bool asking = asked.Header("If-None-Match") || asked.Header("If-Modified-Since");
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, QString::fromUtf8(asking ? kNothingNewText : kUnreachableText));
        boxes.boxes.clear();
    }
}

TEST(ListValidators, TheirFileBelongsToOneList) {
    const QByteArray list("[bookmarks]\r\n1=a.twb\r\n");
    const TListValidators both{kListEtag, kListModified};
    const QByteArray text = ListValidatorsText(list, both);
    EXPECT_TRUE(text.startsWith("korrix-validadores 1\nsha256 "));
    EXPECT_EQ(ParseListValidators(text, list), both);
    EXPECT_FALSE(ParseListValidators(text, list + " "));
    struct Row {
        const char* what;
        QByteArray text;
        std::optional<TListValidators> read;
    } rows[] = {
        {"an ETag alone", ListValidatorsText(list, {kListEtag, ""}), TListValidators{kListEtag, ""}},
        {"none", ListValidatorsText(list, {}), std::nullopt},
        {"cut short", text.chopped(3), std::nullopt},
        {"another line", text + "otra cosa\n", std::nullopt},
        {"another heading", QByteArray(text).replace("validadores 1", "validadores 2"), std::nullopt},
        {"a line break in a value", ListValidatorsText(list, {"\"a\"\r", kListModified}), TListValidators{"", kListModified}},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(ParseListValidators(r.text, list), r.read) << r.what;
    for (const char* bad : {"", " \"a\"", "\"a\" ", "a\nb", "a\rb", "\x7F", "\xE9"}) EXPECT_FALSE(UsableValidator(bad)) << bad;
    EXPECT_TRUE(UsableValidator("W/\"5f2a-1c\""));
    EXPECT_TRUE(UsableValidator(std::string(kValidatorMaxBytes, 'e')));
    EXPECT_FALSE(UsableValidator(std::string(kValidatorMaxBytes + 1, 'e')));
    EXPECT_EQ(ConditionalHeaders(both),
              std::vector<std::string>({std::string("If-None-Match: ") + kListEtag,
                                        std::string("If-Modified-Since: ") + kListModified}));
}

// Nobody else writes the bookmarks folder while a package's files are being unpacked and
// put in place: the writers' lock is held during the extraction itself, not only taken
// before it and advanced after it.
TEST_F(UpdateCheck, WritersLockIsHeldWhileThePackageIsExtracted) {
    const QString src = tmp.path() + "/src";
    WriteFile(src + "/viajes.dbb", QByteArray(200000, 'r'));
    WriteFile(src + "/viajes.mbb", QByteArray(200000, 'p'));
    WriteFile(src + "/leeme.txt", QByteArray(200000, 'l'));
    testing_helpers::MakeGcabCabinet(src, served + "/viajes.twb", {"viajes.dbb", "viajes.mbb", "leeme.txt"});
    List("[bookmarks]\n1=viajes.twb\n");
    std::atomic<int> probes{0}, free{0};
    std::set<QString> probed;
    std::mutex m;
    // Another writer's try, from the extraction's own blocks: it must find the lock taken.
    cabFile.OnDecompressProgress = [&](cab::TCABFile*, const QString& name, int, int) {
        ++probes;
        {
            std::lock_guard lock(m);
            probed.insert(name);
        }
        try {
            platform::FolderLock other(bookmarks, 0);
            ++free;
        } catch (const platform::FolderLockError&) {
        }
    };
    ASSERT_TRUE(Check());
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nviajes\n");
    EXPECT_EQ(ReadFile(bookmarks + "/leeme.txt"), QByteArray(200000, 'l'));
    EXPECT_GT(probes.load(), 0);
    // Both passes: the folders into the scratch folder, the package's other file in place.
    EXPECT_EQ(probed, (std::set<QString>{"viajes.dbb", "viajes.mbb", "leeme.txt"}));
    EXPECT_EQ(free.load(), 0);
}

// The publisher's files served as they are: the check receives every folder under the
// person's own name (accents included), and after a change only the changed folder.
TEST_F(UpdateCheck, PublishedFoldersArriveAndAChangeBringsOnlyItself) {
    using testing_helpers::Bookmark;
    const QString book = tmp.path() + "/publicadas";
    QDir().mkpath(book);
    const Bookmark tren{"Tren", "http://tren.example/", "notas", "foto"};
    const Bookmark banco{"Banco", "http://banco.example/", std::nullopt, "otra foto"};
    testing_helpers::WriteBookmarkFolder(book, "Viajes", {tren});
    testing_helpers::WriteBookmarkFolder(book, QString::fromUtf8("Economía"), {banco});
    const TPublishReport first = PublishFolders(book, served, {}, false);
    ASSERT_TRUE(Check());
    EXPECT_EQ(Announcement(), QString::fromUtf8("Han llegado nuevos Favoritos!\n\nEconomía\nViajes\n"));
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(bookmarks, QString::fromUtf8("Economía")), std::vector<Bookmark>{banco});
    EXPECT_TRUE(DatedToday(bookmarks + QString::fromUtf8("/Economía.dbb")));

    testing_helpers::WriteBookmarkFolder(book, "Viajes", {banco, tren});
    const TPublishReport second = PublishFolders(book, served, {}, false);
    boxes.boxes.clear();
    const size_t before = server.Requests().size();
    ASSERT_TRUE(Check());
    std::vector<std::string> asked;
    for (size_t k = before; k < server.Requests().size(); ++k) asked.push_back(server.Requests()[k].target);
    EXPECT_EQ(asked, std::vector<std::string>({"/dir/uploads.cfg", "/dir/" + second.Folders[1].Package.toStdString()}));
    EXPECT_EQ(Announcement(), "Han llegado nuevos Favoritos!\n\nViajes\n");
    // Still exactly as the first package put it in place: replaced, not merged.
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(bookmarks, "Viajes"), (std::vector<Bookmark>{banco, tren}));
    EXPECT_EQ(first.Folders[0].Package, second.Folders[0].Package);
}

TEST_F(UpdateCheck, OneCheckAtATimeWhicheverProcessStartedIt) {
    Package("viajes.twb", "viajes");
    List("[bookmarks]\n1=viajes.twb\n");
    QDir().mkpath(install + "/down");
    {
        // Another check holds the download folder (another korrix, another thread: the lock
        // is the same): this one asks the server nothing and brings nothing.
        platform::FileLock running(CheckLockFile(install + "/down"));
        ASSERT_TRUE(Check(true));
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_FALSE(QFileInfo::exists(bookmarks + "/viajes.dbb"));
    }
    // Once it has ended, the next check runs whole.
    ASSERT_TRUE(Check());
    EXPECT_EQ(Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb"}));
    EXPECT_TRUE(QFileInfo::exists(bookmarks + "/viajes.dbb"));
}

TEST_F(UpdateCheck, TwoWindowsOnOneInstallationNeverCheckAtOnce) {
    // A second program's updater on the same installation, while the first one's check waits
    // for the server.
    server.Route("/dir/uploads.cfg", {.fault = LoopbackHttpServer::Fault::NoAnswer});
    ASSERT_TRUE(updater->ComprobarNuevosBookmarks());
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    TBookmarkUpdater other(&host, &cabFile);
    other.PrefsPath = updater->PrefsPath;
    other.InstallPath = updater->InstallPath;
    other.BookmarksDir = updater->BookmarksDir;
    other.ServerPort = updater->ServerPort;
    int otherFinished = 0;
    QObject::connect(&other, &TBookmarkUpdater::CheckFinished, [&] { ++otherFinished; });
    ASSERT_TRUE(other.ComprobarNuevosBookmarks(true));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (otherFinished == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(otherFinished, 1);
    // It asked the server nothing and said nothing.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(boxes.boxes.empty());
    updater->Stop();
}
