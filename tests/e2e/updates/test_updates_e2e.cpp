// The bookmark update check end to end under Xvfb with the real engine: a private copy of
// the demo installation with Actualizar=SI and an update server on loopback serving two
// new packages (made with gcab from real folder files). Once with the real start-up in
// this process, the real announcement box read and answered; once with the korrix
// program itself, its box found by name with xdotool and answered with Return. Each time
// the new folders are in the installation's bookmarks folder, dated 00:00 of today; a
// folder the person already had keeps the person's bookmarks beside the package's. And
// korrix killed during a download: the next start removes what it left, then brings all.
#include "BookmarkFolderFiles.h"
#include "CabBuilder.h"
#include "TempRegistry.h"
#include "EngineTest.h"
#include "FindChild.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "platform/BrowserControl.h"
#include "platform/debug.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "startup/KorrixMain.h"
#include "updates/TBookmarkUpdater.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using testing_helpers::Child;
using testing_helpers::CopyTree;
using testing_helpers::DemoDir;
using testing_helpers::LoopbackHttpServer;
using testing_helpers::MakeGcabCabinet;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this
const QString kAnnouncement = QStringLiteral("Han llegado nuevos Favoritos!\n\nviajes\ncocina\n");

// A private installation (program folder = installation folder) copied from the demo,
// and a server on loopback whose uploads.cfg lists viajes.twb and cocina.twb.
struct Installation {
    Installation() {
        inst = dir.file("inst");
        served = dir.file("served");
        CopyTree(DemoDir(), inst);
        QDir().mkpath(served);
        server.ServeFolder("/dir/", served);
        WriteFile(served + "/uploads.cfg", "[bookmarks]\r\n1=viajes.twb\r\n2=cocina.twb\r\n");
        const QString src = dir.file("src");
        QDir().mkpath(src);
        for (const QString& folder : {QStringLiteral("viajes"), QStringLiteral("cocina")}) {
            // Real folder files: the shipped search-engine folder under the new name.
            QFile::copy(DemoDir() + "/bookmarks/buscadores.dbb", src + "/" + folder + ".dbb");
            QFile::copy(DemoDir() + "/bookmarks/buscadores.mbb", src + "/" + folder + ".mbb");
            MakeGcabCabinet(src, served + "/" + folder + ".twb", {folder + ".dbb", folder + ".mbb"});
        }
        WriteFile(inst + "/Prefs.ini", "[Korrix]\r\nPath=" + inst.toUtf8() +
                                           "\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=SI\r\nservidor=127.0.0.1\r\n"
                                           "directorio=" + QByteArray::fromStdString(server.base()) + "/dir\r\n");
    }

    // Both new folders are in the bookmarks folder, dated 00:00 of today (or of
    // yesterday when the test ran across midnight), and listed as recently changed.
    void VerifyArrived() const {
        const QDate today = QDate::currentDate();
        for (const char* f : {"viajes.dbb", "viajes.mbb", "cocina.dbb", "cocina.mbb"}) {
            const QFileInfo info(inst + "/bookmarks/" + f);
            QVERIFY2(info.isFile(), f);
            const QDateTime at = info.lastModified();
            QVERIFY2(at == QDateTime(today, QTime(0, 0)) || at == QDateTime(today.addDays(-1), QTime(0, 0)),
                     qPrintable(QString(f) + " " + at.toString(Qt::ISODate)));
        }
        // Every bookmark of the package is there, with its notes and picture.
        const auto package = testing_helpers::ReadBookmarkFolder(DemoDir() + "/bookmarks", "buscadores");
        QVERIFY(!package.empty());
        for (const char* folder : {"viajes", "cocina"}) {
            const auto arrived = testing_helpers::ReadBookmarkFolder(inst + "/bookmarks", folder);
            for (const testing_helpers::Bookmark& b : package)
                QVERIFY2(std::find(arrived.begin(), arrived.end(), b) != arrived.end(), b.Description.c_str());
        }
        for (const char* f : {"viajes.twb", "cocina.twb", "uploads.cfg"})
            QVERIFY2(QFileInfo::exists(inst + "/down/" + f), f);
        QStringList recent;
        for (const auto& e : bookmarks::ListFolderEntries(inst + "/bookmarks"))
            if (e.RecentlyChanged) recent << e.Name;
        QVERIFY2(recent.contains("viajes") && recent.contains("cocina"), qPrintable(recent.join(',')));
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests()) out.push_back(r.target);
        return out;
    }

    TempDir dir;
    QString inst, served;
    LoopbackHttpServer server;
};

// Runs a tool with a bounded wait; its standard output, or "" when it failed.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The id of a window whose name is exactly name, or "".
QString FindWindow(const QString& name) {
    return Run("xdotool", {"search", "--name", "^" + QRegularExpression::escape(name) + "$"}).section('\n', 0, 0);
}

} // namespace

class TestUpdatesE2E : public QObject {
    Q_OBJECT
private slots:
    void startAnnouncesNewFolders();
    void programAnnouncesNewFolders();
    void killedProgramLeavesNothingAfterTheNextStart();
};

void TestUpdatesE2E::startAnnouncesNewFolders() {
    Installation i;
    testing_helpers::UseRegistryFile(i.dir.file("registry.reg"));
    platform::BrowserSettings::SetFileForTests(i.dir.file("motor.ini"));

    // The real box: read and answered from a timer, as it runs its own event loop.
    QStringList texts, captions;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            texts << box->text();
            captions << box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answerer.start(20);

    // The person already has a folder "cocina" of their own.
    const testing_helpers::Bookmark mine{"Mi receta", "http://receta.example/", "mis notas", "mi foto", 1};
    testing_helpers::WriteBookmarkFolder(i.inst + "/bookmarks", "cocina", {mine});

    auto start = std::make_unique<TKorrixStartup>(QStringList{"korrix"}, BrowserFactory{}, nullptr, i.inst);
    QVERIFY(start->Run());
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Child<TBookmarkUpdater>(*start->VPrincipal, "Updater")->Running(), kWait);
    QCOMPARE(texts[0], kAnnouncement);
    QCOMPARE(captions[0], QStringLiteral("Belvane Club"));
    QCOMPARE(i.Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb", "/dir/cocina.twb"}));
    i.VerifyArrived();
    const auto cocina = testing_helpers::ReadBookmarkFolder(i.inst + "/bookmarks", "cocina");
    QVERIFY(std::find(cocina.begin(), cocina.end(), mine) != cocina.end());

    start.reset();
    testing_helpers::UseRegistryFile({});
    platform::BrowserSettings::SetFileForTests({});
}

void TestUpdatesE2E::programAnnouncesNewFolders() {
    Installation i;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORRIX_REGISTRY", i.dir.file("registry.reg"));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(var, i.dir.file(var));
    QProcess korrix;
    korrix.setProcessEnvironment(env);
    korrix.setProcessChannelMode(QProcess::MergedChannels);
    korrix.start(i.inst + "/korrix", {});
    QVERIFY2(korrix.waitForStarted(kWait), qPrintable(korrix.errorString()));
    auto stop = qScopeGuard([&] {
        korrix.terminate();
        if (!korrix.waitForFinished(10000)) {
            korrix.kill();
            korrix.waitForFinished(5000);
        }
    });

    // The announcement box, found by its caption (the main window's is "Belvane Club - ...").
    QString box;
    QTRY_VERIFY2_WITH_TIMEOUT(!(box = FindWindow("Belvane Club")).isEmpty() || korrix.state() == QProcess::NotRunning,
                              "no announcement box", kWait);
    QVERIFY2(korrix.state() == QProcess::Running, korrix.readAll().constData());
    QVERIFY(!box.isEmpty());
    QCOMPARE(i.Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb", "/dir/cocina.twb"}));
    i.VerifyArrived();

    // Xvfb has no window manager: the box is focused before the key reaches it.
    Run("xdotool", {"windowfocus", "--sync", box});
    Run("xdotool", {"key", "--window", box, "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(FindWindow("Belvane Club").isEmpty(), kWait);
    QCOMPARE(korrix.state(), QProcess::Running);
    // The program goes on after the check: its main window shows the start page.
    QTRY_VERIFY_WITH_TIMEOUT(!FindWindow("Belvane Club - Bienvenido a Belvane Club").isEmpty(), kWait);
}

void TestUpdatesE2E::killedProgramLeavesNothingAfterTheNextStart() {
    Installation i;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORRIX_REGISTRY", i.dir.file("registry.reg"));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(var, i.dir.file(var));
    // The first package stops midway: korrix is killed while it downloads it.
    QFile cabinet(i.served + "/viajes.twb");
    QVERIFY(cabinet.open(QIODevice::ReadOnly));
    const std::string bytes = cabinet.readAll().toStdString();
    LoopbackHttpServer::Response stalled;
    stalled.body = bytes;
    stalled.fault = LoopbackHttpServer::Fault::Stall;
    stalled.faultAfter = 100;
    i.server.Route("/dir/viajes.twb", stalled);
    const QString down = i.inst + "/down";
    auto leftovers = [&] {
        return QDir(down).entryList({".korrix-*.part"}, QDir::Files | QDir::Hidden) +
               QDir(i.inst + "/bookmarks").entryList({".importar-*"}, QDir::AllEntries | QDir::Hidden);
    };
    auto start = [&](QProcess& korrix) {
        korrix.setProcessEnvironment(env);
        korrix.setProcessChannelMode(QProcess::MergedChannels);
        korrix.start(i.inst + "/korrix", {});
        return korrix.waitForStarted(kWait);
    };
    {
        QProcess korrix;
        QVERIFY(start(korrix));
        QTRY_VERIFY_WITH_TIMEOUT(!leftovers().isEmpty() || korrix.state() == QProcess::NotRunning, kWait);
        QCOMPARE(korrix.state(), QProcess::Running);
        // An import killed as well, its work folder left with a folder file half made.
        QDir().mkpath(i.inst + "/bookmarks/.importar-Ab12Cd");
        WriteFile(i.inst + "/bookmarks/.importar-Ab12Cd/Cocina.dbb", "half");
        korrix.kill();
        QVERIFY(korrix.waitForFinished(kWait));
    }
    QCOMPARE(leftovers().size(), 2);

    // The next start sweeps them before its check, which then brings both packages.
    LoopbackHttpServer::Response whole;
    whole.body = bytes;
    i.server.Route("/dir/viajes.twb", whole);
    QProcess korrix;
    QVERIFY(start(korrix));
    auto stop = qScopeGuard([&] {
        korrix.terminate();
        if (!korrix.waitForFinished(10000)) {
            korrix.kill();
            korrix.waitForFinished(5000);
        }
    });
    // Both folders in place and dated (the announcement itself is the other tests'): a
    // start right after a kill shares the machine with the killed program's engine
    // processes while they end, so the wait is generous.
    const auto arrived = [&] {
        for (const char* f : {"viajes.dbb", "cocina.dbb"}) {
            const QDateTime at = QFileInfo(i.inst + "/bookmarks/" + f).lastModified();
            if (!at.isValid() || at.time() != QTime(0, 0)) return false;
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(arrived() || korrix.state() == QProcess::NotRunning, "the packages did not arrive",
                              3 * kWait);
    QVERIFY2(korrix.state() == QProcess::Running, korrix.readAll().constData());
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(',')));
    i.VerifyArrived();
}

int main(int argc, char** argv) {
    return testing_helpers::RunEngineTest<TestUpdatesE2E>(argc, argv);
}

#include "test_updates_e2e.moc"
