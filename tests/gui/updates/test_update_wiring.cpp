// The bookmark update check as the running browser starts it, with fake browser controls
// and a loopback server: the check at the first show only with Actualizar=SI, the
// bookmarks window's update button, the hand-overs to a shown bookmarks window, and an
// end of the program while a check runs.
#include "CabBuilder.h"
#include "FakeBrowserControl.h"
#include "FindChild.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxRecorder.h"
#include "ShellRecorder.h"
#include "TempDir.h"
#include "TempRegistry.h"
#include "bookmarks/TBook.h"
#include "bookmarks/session/TBookSession.h"
#include "platform/BrowserControl.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "startup/KorrixMain.h"
#include "updates/TBookmarkUpdater.h"

#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <QtTest>

using testing_helpers::Child;

using namespace testing_helpers;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this
const platform::DisplayInfo kScreen{1024, 768, 24, 96, platform::kPlatformFamilyNT};
const QString kAnnouncement = QStringLiteral("Han llegado nuevos Favoritos!\n\nviajes\n");

// An installation (program folder = installation folder) with the shipped skin and
// bookmark folders, settings naming a loopback server that serves one new package,
// viajes.twb (the folder "viajes"), and the registry, the engine settings, the desktop's
// shell and the message boxes kept private.
struct Env {
    Env() {
        install = dir.file("inst");
        served = dir.file("served");
        for (const QString& sub : {QStringLiteral("/skins"), QStringLiteral("/bookmarks"), QStringLiteral("/ayuda")})
            QDir().mkpath(install + sub);
        QDir().mkpath(served);
        for (const char* ext : {"dbr", "mbr", "ini"})
            QFile::copy(DemoDir() + "/skins/belvane." + ext, install + "/skins/belvane." + ext);
        for (const QString& f : QDir(DemoDir() + "/bookmarks").entryList(QDir::Files))
            QFile::copy(DemoDir() + "/bookmarks/" + f, install + "/bookmarks/" + f);
        platform::BrowserSettings::SetFileForTests(dir.file("motor.ini"));
        platform::SetDisplayForTests(kScreen);
        server.ServeFolder("/dir/", served);
        WriteFile(served + "/uploads.cfg", "[bookmarks]\r\n1=viajes.twb\r\n");
        // A real folder pair under the new name: the shipped sms folder's files.
        const QString src = dir.file("src");
        QDir().mkpath(src);
        QFile::copy(DemoDir() + "/bookmarks/sms.dbb", src + "/viajes.dbb");
        QFile::copy(DemoDir() + "/bookmarks/sms.mbb", src + "/viajes.mbb");
        MakeGcabCabinet(src, served + "/viajes.twb", {"viajes.dbb", "viajes.mbb"});
    }
    ~Env() {
        start.reset();
        platform::BrowserSettings::SetFileForTests({});
        platform::SetDisplayForTests(std::nullopt);
    }

    // Prefs.ini with the server settings and these further lines.
    void Prefs(const QByteArray& lines) {
        const QByteArray directorio = QByteArray::fromStdString(server.base()) + "/dir";
        WriteFile(install + "/Prefs.ini", "[Korrix]\r\nPath=" + install.toUtf8() +
                                              "\r\nSkin=belvane\r\nComprobar=NO\r\nservidor=127.0.0.1\r\ndirectorio=" +
                                              directorio + "\r\n" + lines);
    }

    // Runs the browser's start with fake browser controls; counts the checks that end.
    bool Start() {
        start = std::make_unique<TKorrixStartup>(
            QStringList{"korrix"}, [](QWidget* parent) { return new FakeBrowserControl(parent); }, &shell, install);
        const bool ok = start->Run();
        if (ok)
            QObject::connect(Child<TBookmarkUpdater>(*start->VPrincipal, "Updater"), &TBookmarkUpdater::CheckFinished,
                             [this] { ++finished; });
        return ok;
    }
    TVPrincipal& Window() { return *start->VPrincipal; }

    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests()) out.push_back(r.target);
        return out;
    }

    bool ArrivedToday(const QString& file) const {
        const QFileInfo info(install + "/bookmarks/" + file);
        return info.isFile() && info.lastModified() == QDateTime(QDate::currentDate(), QTime(0, 0));
    }

    TempDir dir;
    QString install, served;
    TempRegistry reg;
    ShellRecorder shell;
    MessageBoxRecorder boxes;
    LoopbackHttpServer server;
    std::unique_ptr<TKorrixStartup> start;
    int finished = 0;
};

} // namespace

class TestUpdateWiring : public QObject {
    Q_OBJECT
private slots:
    void checkAtFirstShow_data();
    void checkAtFirstShow();
    void updateButtonStartsOneCheckAndRefreshesTheShownWindow();
    void endingTheProgramDuringACheck_data();
    void endingTheProgramDuringACheck();
};

void TestUpdateWiring::checkAtFirstShow_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("checks");
    QTest::newRow("SI") << QByteArray("Actualizar=SI\r\n") << true;
    QTest::newRow("NO") << QByteArray("Actualizar=NO\r\n") << false;
    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("lower-case si") << QByteArray("Actualizar=si\r\n") << false;
    QTest::newRow("empty") << QByteArray("Actualizar=\r\n") << false;
}

void TestUpdateWiring::checkAtFirstShow() {
    QFETCH(QByteArray, lines);
    QFETCH(bool, checks);
    Env env;
    env.Prefs(lines);
    QVERIFY(env.Start());
    if (!checks) {
        // A check starts within the show handler, making the download folder first.
        QVERIFY(!Child<TBookmarkUpdater>(env.Window(), "Updater")->Running());
        QVERIFY(!QFileInfo::exists(env.install + "/down"));
        QVERIFY(env.server.Requests().empty());
        return;
    }
    // The start processes events: the check may end before Run returns.
    QTRY_VERIFY_WITH_TIMEOUT(!Child<TBookmarkUpdater>(env.Window(), "Updater")->Running(), kWait);
    QCOMPARE(env.Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb"}));
    QCOMPARE(env.boxes.boxes.size(), size_t(1));
    QCOMPARE(env.boxes.boxes[0].caption, QStringLiteral("Belvane Club"));
    QCOMPARE(env.boxes.boxes[0].text, kAnnouncement);
    QVERIFY(env.ArrivedToday("viajes.dbb"));
    QVERIFY(env.ArrivedToday("viajes.mbb"));
    // Showing the window again (minimised and restored) starts nothing more.
    env.Window().FormShow();
    QVERIFY(!Child<TBookmarkUpdater>(env.Window(), "Updater")->Running());
    QCOMPARE(env.server.Requests().size(), size_t(2));
}

void TestUpdateWiring::updateButtonStartsOneCheckAndRefreshesTheShownWindow() {
    Env env;
    env.Prefs("Actualizar=NO\r\n");
    QVERIFY(env.Start());
    QVERIFY(env.start->Book);
    env.start->Book->OpenModeless(QByteArray());
    QTRY_VERIFY(env.start->Book->isVisible());
    const QString shown = env.start->Session->CurrentFolder();
    QVERIFY(!shown.isEmpty());
    QVERIFY(env.start->Session->Folder().IsOpen());
    QVERIFY(!env.start->Book->FolderNames().contains("viajes"));

    // The hidden update button, pressed twice before the first check could end: the
    // second press is ignored.
    auto* button = env.start->Book->findChild<QToolButton*>("btnActualizar");
    QVERIFY(button);
    button->click();
    QVERIFY(Child<TBookmarkUpdater>(env.Window(), "Updater")->Running());
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(env.finished, 1, kWait);
    QCOMPARE(env.Targets(), std::vector<std::string>({"/dir/uploads.cfg", "/dir/viajes.twb"}));
    QCOMPARE(env.boxes.boxes.size(), size_t(1));
    QCOMPARE(env.boxes.boxes[0].text, kAnnouncement);
    QVERIFY(env.ArrivedToday("viajes.dbb"));

    // The shown window lists the new folder and has its current folder open again.
    QVERIFY(env.start->Book->FolderNames().contains("viajes"));
    QCOMPARE(env.start->Session->CurrentFolder(), shown);
    QVERIFY(env.start->Session->Folder().IsOpen());

    // A later press checks again: the package is in the download folder, only the list
    // is fetched, nothing is announced, and the person who asked is told so.
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(env.finished, 2, kWait);
    QCOMPARE(env.server.Requests().size(), size_t(3));
    QCOMPARE(env.boxes.boxes.size(), size_t(2));
    QCOMPARE(env.boxes.boxes[1].text, QString::fromUtf8(kNothingNewText));
    env.start->Book->hide();
}

void TestUpdateWiring::endingTheProgramDuringACheck_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<size_t>("requests");
    // The check of the first show or of the update button; the list's transfer hangs, a
    // package's transfer hangs, or nothing hangs but the window has not yet run the
    // worker's hand-over (no events are processed).
    QTest::newRow("start, list stalls") << true << QStringLiteral("/dir/uploads.cfg") << size_t(1);
    QTest::newRow("start, package stalls") << true << QStringLiteral("/dir/viajes.twb") << size_t(2);
    QTest::newRow("button, package stalls") << false << QStringLiteral("/dir/viajes.twb") << size_t(2);
    QTest::newRow("button, hand-over pending") << false << QString() << size_t(2);
}

void TestUpdateWiring::endingTheProgramDuringACheck() {
    QFETCH(bool, atStart);
    QFETCH(QString, stalled);
    QFETCH(size_t, requests);
    Env env;
    if (!stalled.isEmpty()) {
        LoopbackHttpServer::Response r;
        r.body = std::string(4096, 'x');
        r.fault = LoopbackHttpServer::Fault::Stall;
        r.faultAfter = 100;
        if (stalled.endsWith("uploads.cfg")) r.body = "[bookmarks]\r\n1=viajes.twb\r\n" + std::string(4096, ';');
        env.server.Route(stalled.toStdString(), r);
    }
    env.Prefs(atStart ? "Actualizar=SI\r\n" : "Actualizar=NO\r\n");
    QVERIFY(env.Start());
    if (!atStart) env.start->Book->findChild<QToolButton*>("btnActualizar")->click();
    QVERIFY(Child<TBookmarkUpdater>(env.Window(), "Updater")->Running());
    QVERIFY(env.server.WaitForRequests(requests, kWait));
    if (stalled.isEmpty()) {
        // The package arrived: the worker now waits for this thread to close the
        // bookmarks window's folder (or is about to ask).
        QElapsedTimer arrival;
        arrival.start();
        while (!QFileInfo::exists(env.install + "/down/viajes.twb") && arrival.elapsed() < kWait)
            QThread::yieldCurrentThread();
        QVERIFY(QFileInfo::exists(env.install + "/down/viajes.twb"));
    }

    // The program's end: the windows go while the check runs. A stalled transfer would
    // otherwise keep it for the 30-second receive time-out; a pending hand-over forever.
    QElapsedTimer ending;
    ending.start();
    env.start.reset();
    QVERIFY2(ending.elapsed() < 10000, qPrintable(QString::number(ending.elapsed()) + " ms"));
    // The bookmarks window went with the start.
    for (QWidget* w : QApplication::allWidgets()) QVERIFY(!qobject_cast<bookmarks::TBook*>(w));
    QCOMPARE(env.finished, 0);
    QVERIFY(env.boxes.boxes.empty());
    QVERIFY(!QFileInfo::exists(env.install + "/bookmarks/viajes.dbb"));
    // A cut transfer leaves nothing under the package's name: the next check fetches it.
    if (stalled.endsWith("viajes.twb")) QVERIFY(!QFileInfo::exists(env.install + "/down/viajes.twb"));
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestUpdateWiring)
#include "test_update_wiring.moc"
