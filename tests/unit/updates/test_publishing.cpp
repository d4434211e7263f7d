// The publisher's side: package names, the list's bytes, and what a publish writes,
// keeps, withdraws and leaves alone in the output folder.
#include "BookmarkFolderFiles.h"
#include "CabBuilder.h"
#include "TempDir.h"
#include "TestApp.h"
#include "cab/TCABFile.h"
#include "updates/UpdateList.h"
#include "updates/UpdatePublishing.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_helpers::Bookmark;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// Every file of a folder with its bytes and its modification time to the nanosecond.
struct FileState {
    QString name;
    QByteArray bytes;
    int64_t mtimeNs;
    bool operator==(const FileState&) const = default;
};

std::vector<FileState> State(const QString& dir) {
    std::vector<FileState> out;
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat st {};
        const QString path = dir + "/" + name;
        ::lstat(path.toUtf8().constData(), &st);
        out.push_back({name, ReadFile(path), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return out;
}

const Bookmark kTren{"Tren nocturno", "http://tren.example/", "notas del tren", "foto del tren"};
const Bookmark kPlaya{"Playa", "http://playa.example/", std::nullopt, "foto de la playa"};
const Bookmark kBanco{"Banco", "http://banco.example/", "notas", std::nullopt};

class Publishing : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        book = tmp.path() + "/book";
        out = tmp.path() + "/out";
        QDir().mkpath(book);
        testing_helpers::WriteBookmarkFolder(book, "Viajes", {kPlaya, kTren});
        testing_helpers::WriteBookmarkFolder(book, QString::fromUtf8("Economía"), {kBanco});
    }

    // The folders a package brings, as the check's extraction component unpacks them.
    std::vector<std::pair<QString, QByteArray>> Unpacked(const QString& package) {
        const QString into = tmp.path() + "/unpacked-" + package;
        QDir().mkpath(into);
        cab::TCABFile cab;
        cab.CABFile = out + "/" + package;
        cab.TargetPath = into;
        EXPECT_TRUE(cab.ExtractAll()) << package.toStdString();
        return testing_helpers::TreeContents(into);
    }

    QString PackageOf(const TPublishReport& r, const QString& folder) {
        for (const TPublishedFolder& f : r.Folders)
            if (f.Folder == folder) return f.Package;
        return QString();
    }

    TempDir tmp;
    QString book, out;
};

} // namespace

TEST(PublishNames, AsciiFolderNames) {
    struct Row {
        const char* folder;
        const char* ascii;
    } rows[] = {
        {"Viajes", "Viajes"},
        {"Economía", "Economia"},
        {"Mis viajes", "Mis_viajes"},
        {"Ñandú Straße", "Nandu_Strasse"},
        {"Æble Œuvre Øst Łódź", "AEble_OEuvre_Ost_Lodz"},
        {"v1.2 (beta)", "v1_2_beta"},
        {"--ya--", "ya"},
        {" ¡Hola! ", "Hola"},
        {"Ωmega", "mega"},
        {"日本", "carpeta"},
        {"", "carpeta"},
        {"a_b-c", "a_b-c"},
    };
    for (const Row& r : rows) EXPECT_EQ(AsciiFolderName(QString::fromUtf8(r.folder)), QString::fromUtf8(r.ascii)) << r.folder;
    // Long names are cut to a length every server takes.
    EXPECT_EQ(AsciiFolderName(QString(100, QLatin1Char('x'))), QString(48, QLatin1Char('x')));
}

TEST(PublishNames, PackageNamesFollowTheFolderAndItsContent) {
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+-[0-9a-f]{12}\\.twb$"));
    const QString digest(64, QLatin1Char('a')), other(64, QLatin1Char('b'));
    const QString name = PublishedPackageName(QString::fromUtf8("Año"), digest);
    EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(name.startsWith("Ano-"));
    EXPECT_EQ(PublishedPackageName(QString::fromUtf8("Año"), digest), name);
    // Other bookmarks, or another folder whose name reads alike in ASCII: another package.
    EXPECT_NE(PublishedPackageName(QString::fromUtf8("Año"), other), name);
    EXPECT_NE(PublishedPackageName("Ano", digest), name);
    EXPECT_TRUE(PublishedPackageName("Ano", digest).startsWith("Ano-"));
}

TEST(PublishNames, ListBytesReadBackAsTheCheckReadsThem) {
    const QByteArray bytes = UpdateListBytes({"a-000000000000.twb", "b-111111111111.twb"});
    EXPECT_EQ(bytes, "[bookmarks]\r\n1=a-000000000000.twb\r\n2=b-111111111111.twb\r\n");
    EXPECT_EQ(ListedPackages(bytes.toStdString()), std::vector<std::string>({"a-000000000000.twb", "b-111111111111.twb"}));
    EXPECT_TRUE(ListedPackages(UpdateListBytes({}).toStdString()).empty());
}

TEST_F(Publishing, FoldersBecomePackagesAndAList) {
    const TPublishReport r = PublishFolders(book, out, {}, false);
    ASSERT_EQ(r.Folders.size(), 2u);
    // In the folders' listing order; both new.
    EXPECT_EQ(r.Folders[0].Folder, QString::fromUtf8("Economía"));
    EXPECT_EQ(r.Folders[1].Folder, "Viajes");
    EXPECT_TRUE(r.Folders[0].Made && r.Folders[1].Made);
    EXPECT_TRUE(r.Folders[0].Package.startsWith("Economia-"));
    EXPECT_TRUE(r.ListChanged);
    EXPECT_TRUE(r.Withdrawn.isEmpty());
    EXPECT_EQ(ReadFile(out + "/uploads.cfg"), UpdateListBytes({r.Folders[0].Package, r.Folders[1].Package}));
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({r.Folders[0].Package, r.Folders[1].Package, "uploads.cfg"}));

    // Each package holds its folder under the person's name, with every bookmark.
    const auto economia = Unpacked(r.Folders[0].Package);
    ASSERT_EQ(economia.size(), 2u);
    EXPECT_EQ(economia[0].first, QString::fromUtf8("Economía.dbb"));
    EXPECT_EQ(economia[1].first, QString::fromUtf8("Economía.mbb"));
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(tmp.path() + "/unpacked-" + r.Folders[0].Package,
                                                  QString::fromUtf8("Economía")),
              (std::vector<Bookmark>{kBanco}));
    Unpacked(r.Folders[1].Package);
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(tmp.path() + "/unpacked-" + r.Folders[1].Package, "Viajes"),
              (std::vector<Bookmark>{kPlaya, kTren}));
}

TEST_F(Publishing, NothingChangedChangesNoFileAndAChangeRenamesOnlyItsPackage) {
    const TPublishReport first = PublishFolders(book, out, {}, false);
    const auto published = State(out);
    const auto source = State(book);

    const TPublishReport again = PublishFolders(book, out, {}, false);
    EXPECT_EQ(State(out), published);
    EXPECT_FALSE(again.ListChanged);
    for (const TPublishedFolder& f : again.Folders) EXPECT_FALSE(f.Made) << f.Folder.toStdString();
    EXPECT_EQ(PackageOf(again, "Viajes"), PackageOf(first, "Viajes"));
    // Publishing reads the folders and leaves them as they were.
    EXPECT_EQ(State(book), source);

    // One bookmark more in Viajes.
    testing_helpers::WriteBookmarkFolder(book, "Viajes", {kPlaya, kTren, kBanco});
    const auto beforeDry = State(out);
    const TPublishReport dry = PublishFolders(book, out, {}, true);
    EXPECT_EQ(State(out), beforeDry);  // a dry run writes nothing
    const QDateTime listTime = QFileInfo(out + "/uploads.cfg").lastModified();
    const TPublishReport changed = PublishFolders(book, out, {}, false);
    // Published within the same second and as long as the one before: still a list a
    // server tells apart from it by its time.
    EXPECT_GT(QFileInfo(out + "/uploads.cfg").lastModified().toSecsSinceEpoch(), listTime.toSecsSinceEpoch());
    for (const TPublishReport* r : {&dry, &changed}) {
        const QString viajes = PackageOf(*r, "Viajes");
        EXPECT_NE(viajes, PackageOf(first, "Viajes"));
        EXPECT_TRUE(viajes.startsWith("Viajes-"));
        EXPECT_EQ(PackageOf(*r, QString::fromUtf8("Economía")), PackageOf(first, QString::fromUtf8("Economía")));
        EXPECT_EQ(r->Withdrawn, QStringList({PackageOf(first, "Viajes")}));
        EXPECT_EQ(r->Removed, QStringList({PackageOf(first, "Viajes")}));
        EXPECT_TRUE(r->ListChanged);
        ASSERT_EQ(r->Folders.size(), 2u);
        EXPECT_FALSE(r->Folders[0].Made);
        EXPECT_TRUE(r->Folders[1].Made);
    }
    // The unchanged folder's package is the same file, untouched; the old one is gone.
    const auto now = State(out);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], published[0]);
    EXPECT_EQ(now[1].name, PackageOf(changed, "Viajes"));
    EXPECT_EQ(ReadFile(out + "/uploads.cfg"), UpdateListBytes({PackageOf(first, QString::fromUtf8("Economía")),
                                                               PackageOf(changed, "Viajes")}));
}

// Deleted bookmarks and the dead bytes of a folder stay home: the package holds what the
// folder shows, so the same bookmarks always make the same package.
TEST_F(Publishing, PackagesHoldTheFolderAsItShows) {
    Bookmark gone = kBanco;
    gone.Deleted = 1;
    testing_helpers::WriteBookmarkFolder(book, "Viajes", {kPlaya, gone, kTren});
    const TPublishReport withDead = PublishFolders(book, out, {"Viajes"}, false);
    Unpacked(withDead.Folders[0].Package);
    EXPECT_EQ(testing_helpers::ReadBookmarkFolder(tmp.path() + "/unpacked-" + withDead.Folders[0].Package, "Viajes"),
              (std::vector<Bookmark>{kPlaya, kTren}));
    testing_helpers::WriteBookmarkFolder(book, "Viajes", {kPlaya, kTren});
    EXPECT_EQ(PublishFolders(book, out, {"Viajes"}, false).Folders[0].Package, withDead.Folders[0].Package);
}

TEST_F(Publishing, NamedFoldersOnlyAndWhatLeavesTheList) {
    const TPublishReport all = PublishFolders(book, out, {}, false);
    // A hand-made package that a person listed: it leaves the list, its file stays.
    WriteFile(out + "/extra.twb", "hecho a mano");
    WriteFile(out + "/uploads.cfg", ReadFile(out + "/uploads.cfg") + "3=extra.twb\r\n");
    // A folder named in another A-Z case, and twice: published once, under its own name.
    const TPublishReport one = PublishFolders(book, out, {"viajes", "VIAJES"}, false);
    ASSERT_EQ(one.Folders.size(), 1u);
    EXPECT_EQ(one.Folders[0].Folder, "Viajes");
    EXPECT_EQ(one.Folders[0].Package, PackageOf(all, "Viajes"));
    EXPECT_EQ(one.Withdrawn, QStringList({PackageOf(all, QString::fromUtf8("Economía")), "extra.twb"}));
    EXPECT_EQ(one.Removed, QStringList({PackageOf(all, QString::fromUtf8("Economía"))}));
    EXPECT_EQ(ReadFile(out + "/uploads.cfg"), UpdateListBytes({PackageOf(all, "Viajes")}));
    EXPECT_EQ(ReadFile(out + "/extra.twb"), "hecho a mano");
}

TEST_F(Publishing, RefusalsWriteNothing) {
    EXPECT_THROW(PublishFolders(book, out, {"Viajes", "Nadie"}, false), PublishError);
    EXPECT_THROW(PublishFolders(book, out, {"../book/Viajes"}, false), PublishError);
    EXPECT_THROW(PublishFolders(tmp.path() + "/nada", out, {}, false), PublishError);
    EXPECT_FALSE(QFileInfo::exists(out));
    WriteFile(tmp.path() + "/archivo", "x");
    EXPECT_THROW(PublishFolders(book, tmp.path() + "/archivo", {}, false), PublishError);
    EXPECT_EQ(ReadFile(tmp.path() + "/archivo"), "x");
}

// The tool says what it did, line by line, and with --dry-run what it would do.
TEST_F(Publishing, TheToolReportsEachFolderAndTheList) {
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(testing_helpers::Tool("korrix-bookmarks"), args);
        p.waitForFinished(30000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    const auto dry = run({"publish", "--dry-run", book, out, "Viajes"});
    EXPECT_EQ(dry.first, 0);
    EXPECT_FALSE(QFileInfo::exists(out));
    const QStringList lines = dry.second.split('\n');
    ASSERT_EQ(lines.size(), 4) << dry.second.toStdString();
    EXPECT_TRUE(QRegularExpression("^nuevo\tViajes-[0-9a-f]{12}\\.twb\tViajes$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "lista\tuploads.cfg\tnueva");
    EXPECT_EQ(lines[2], "prueba: no se ha escrito nada");
    EXPECT_EQ(run({"publish", book, out, "Viajes"}).first, 0);
    EXPECT_EQ(run({"publish", book, out, "Viajes"}).second, QString(lines[0]).replace("nuevo", "igual") + "\nlista\tuploads.cfg\tigual\n");
    EXPECT_EQ(run({"publish", book, out, "Nadie"}).first, 1);
    EXPECT_EQ(run({"publish", book}).first, 2);
    EXPECT_EQ(run({"publish", "--pronto", book, out}).first, 2);
}
