// The start of the browser with fake browser controls: the refusals and their order, the
// splash picture, the windows and their order, the program's title, the default-browser
// question, and the bookmarks window's view of the main window.
#include "FakeBrowserControl.h"
#include "FindChild.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxRecorder.h"
#include "ShellRecorder.h"
#include "SkinFixtures.h"
#include "TempDir.h"
#include "TempRegistry.h"
#include "bookmarks/TBook.h"
#include "bookmarks/TVSMS.h"
#include "platform/BrowserControl.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"
#include "platform/updatelock.h"
#include "settings/Installation.h"
#include "settings/Prefs.h"
#include "startup/KorrixMain.h"
#include "startup/ShellRegistration.h"
#include "startup/TMainBookHost.h"
#include "startup/TPregunta.h"
#include "skin/SkinBudget.h"
#include "startup/TVSplash.h"
#include "updates/TBookmarkUpdater.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using testing_helpers::Child;

using namespace testing_helpers;

namespace {

// Passes every display check and, being outside the NT family, lets the default-browser question
// come up. The values are width, height, colour depth, dpi and family.
const platform::DisplayInfo kGood{1024, 768, 24, 96, platform::kPlatformFamilyWin9x};

// A program folder of its own with the registry, the engine settings and the shell
// recorded, and boxes recorded.
struct Env {
    explicit Env(const QString& programSub = QStringLiteral("prog")) {
        program = dir.file(programSub);
        QDir().mkpath(program);
        platform::BrowserSettings::SetFileForTests(dir.file("motor.ini"));
        platform::SetDisplayForTests(kGood);
    }
    ~Env() {
        platform::BrowserSettings::SetFileForTests({});
        platform::SetDisplayForTests(std::nullopt);
    }
    void Prefs(const QByteArray& lines, const QString& name = QStringLiteral("Prefs.ini")) {
        WriteFile(program + '/' + name, "[Korrix]\r\n" + lines);
    }
    QString PrefsPath() const { return program + "/Prefs.ini"; }
    // Copies the shipped default skin into folder/skins.
    static void CopyDefaultSkin(const QString& folder) {
        QDir().mkpath(folder + "/skins");
        for (const char* ext : {"dbr", "mbr"})
            QVERIFY(QFile::copy(DemoDir() + "/skins/belvane." + ext, folder + "/skins/belvane." + ext));
    }
    std::unique_ptr<TKorrixStartup> Start() {
        return std::make_unique<TKorrixStartup>(
            QStringList{"korrix"}, [](QWidget* parent) { return new FakeBrowserControl(parent); }, &shell, program);
    }
    TempDir dir;
    QString program;
    TempRegistry reg;
    ShellRecorder shell;
    MessageBoxRecorder boxes;
};

// Answers the question dialog the first time it shows, noting what it showed.
class Answerer : public QObject {
public:
    // Has to exist before the call that asks: that call returns only after the question is
    // answered, so the answer must come from a timer that fires while the dialog runs its event
    // loop.
    Answerer(bool yes, bool keepTicked) : yes_(yes), keep_(keepTicked) {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(5);
    }
    int shown = 0;
    QString label, check;
    QSize size;
    QString caption;
    bool tickedAtShow = false;

private:
    void Poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* q = qobject_cast<TPregunta*>(w);
            if (!q || !q->isVisible()) continue;
            ++shown;
            label = q->Label1->text();
            check = q->CheckBox1->text();
            tickedAtShow = q->CheckBox1->isChecked();
            size = q->size();
            caption = q->windowTitle();
            // Set before the click, since the click closes the question and the box is part of the
            // answer; what the box showed at first was noted above. With the timer stopped, shown
            // stays at 1 and a second question is not answered.
            q->CheckBox1->setChecked(keep_);
            timer_.stop();
            (yes_ ? q->Button1 : q->Button2)->click();
            return;
        }
    }
    QTimer timer_;
    bool yes_, keep_;
};

std::string Cls(const std::string& key) {
    const auto v = platform::Registry().ReadValue(platform::RegRoot::ClassesRoot, key, "");
    return v ? v->data : "<none>";
}

// How many windows of type T exist, shown or not.
template <class T>
int WindowsOf() {
    // allWidgets also lists hidden and child widgets, so windows that were created but never
    // shown, or that outlived their owner, are counted.
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<T*>(w)) ++n;
    return n;
}

QList<QWidget*> VisibleWindows() {
    QList<QWidget*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) r << w;
    return r;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void screenTooSmallIsRefusedWithTheSplashGone();
    void startsAndCreatesWindowsInOrder();
    void splashShowsLogoOfProgramFolder();
    void splashEmptyWithoutSkin();
    void skinTooLargeFallsBackToTheShippedOne_data();
    void skinTooLargeFallsBackToTheShippedOne();
    void defaultBrowser_data();
    void defaultBrowser();
    void noQuestionOnNtFamily();
    void questionLayout();
    void questionHasNoDefaultButton_data();
    void questionHasNoDefaultButton();
    void titleIsTheAgentOfTheUpdateCheck();
    void bookmarksHostReachesTheMainWindow();
};

// Each row gives one installation and display with the one message expected. The rows with several
// faults fix the order of the checks: installation, width, depth, dpi. The limits are tried from
// the failing side with 1281 pixels and 15 bits, while 1280 pixels passes in the last row, which
// gets as far as the depth.
void TestStartup::refusals_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("prefsName");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("message");
    const QString path = QStringLiteral("Debe instalar Belvane Club correctamente");
    const QString width = QStringLiteral("La resolución de la pantalla tiene que ser de 1280x1024 como máximo");
    const QString depth = QStringLiteral("La densidad de color tiene que ser de 16 bits como mínimo");
    const QString dpi = QStringLiteral("Se requieren fuentes pequeñas de windows");
    QTest::newRow("no Prefs.ini") << QByteArray() << QString() << 1024 << 24 << 96 << path;
    QTest::newRow("no Path") << QByteArray("Skin=belvane\r\n") << "Prefs.ini" << 1024 << 24 << 96 << path;
    QTest::newRow("Path in another section") << QByteArray("[Otra]\r\nPath=/x\r\n") << "Prefs.ini" << 1024 << 24 << 96 << path;
    QTest::newRow("width 1281") << QByteArray("Path=/x\r\n") << "Prefs.ini" << 1281 << 24 << 96 << width;
    QTest::newRow("depth 15") << QByteArray("Path=/x\r\n") << "Prefs.ini" << 1024 << 15 << 96 << depth;
    QTest::newRow("dpi 120") << QByteArray("Path=/x\r\n") << "Prefs.ini" << 1024 << 24 << 120 << dpi;
    QTest::newRow("all failing") << QByteArray() << QString() << 1600 << 8 << 120 << path;
    // The width message shows that the Path was found, so the name of the file is matched without
    // regard to case.
    QTest::newRow("display all failing") << QByteArray("Path=/x\r\n") << "PREFS.INI" << 1600 << 8 << 120 << width;
    QTest::newRow("depth and dpi") << QByteArray("Path=/x\r\n") << "prefs.ini" << 1280 << 15 << 120 << depth;
}

void TestStartup::refusals() {
    QFETCH(QByteArray, prefs);
    QFETCH(QString, prefsName);
    QFETCH(int, width);
    QFETCH(int, depth);
    QFETCH(int, dpi);
    QFETCH(QString, message);
    Env env;
    if (!prefsName.isEmpty()) env.Prefs(prefs, prefsName);
    // Replaces the good display set by Env, and therefore has to come after it. The height stays
    // at 1024, as no row tests it.
    platform::SetDisplayForTests(platform::DisplayInfo{width, 1024, depth, dpi, platform::kPlatformFamilyWin9x});
    auto start = env.Start();
    QVERIFY(!start->Run());
    QCOMPARE(int(env.boxes.boxes.size()), 1);
    QCOMPARE(env.boxes.boxes[0].caption, QStringLiteral("Belvane Club"));
    QCOMPARE(env.boxes.boxes[0].text, message);
    QCOMPARE(env.boxes.boxes[0].buttons, platform::MbButtons::Ok);
    QVERIFY(!start->VPrincipal);
    QVERIFY(start->Splash.isNull());
    QVERIFY(VisibleWindows().isEmpty());
    QVERIFY(!start->Book && !start->VSMS && !start->VCMod && !start->VCModLink);
    QCOMPARE(WindowsOf<bookmarks::TBook>() + WindowsOf<bookmarks::TVSMS>(), 0);
    // Nothing of the shell was touched either.
    QVERIFY(env.shell.calls.isEmpty());
}

// The main window refuses a screen narrower than 800 pixels while the splash is up: the
// splash (kept above every window) is gone before the box shows, or the box is hidden
// under it and the program looks hung.
void TestStartup::screenTooSmallIsRefusedWithTheSplashGone() {
    struct SplashWatch : MessageBoxRecorder {
        platform::MbAnswer Show(QWidget* parent, const QString& caption, const QString& text, platform::MbButtons buttons,
                                platform::MbIcon icon) override {
            splashShown.push_back(WindowsOf<TVSplash>() > 0);
            return MessageBoxRecorder::Show(parent, caption, text, buttons, icon);
        }
        std::vector<bool> splashShown;
    };
    Env env;
    env.Prefs("Path=\r\n");
    platform::SetDisplayForTests(platform::DisplayInfo{640, 480, 24, 96, platform::kPlatformFamilyWin9x});
    SplashWatch watch;
    auto start = env.Start();
    QVERIFY(!start->Run());
    QCOMPARE(int(watch.boxes.size()), 1);
    QCOMPARE(watch.boxes[0].text, QStringLiteral("Esta aplicación necesita una resolución de 800x600"));
    QCOMPARE(watch.splashShown, std::vector<bool>{false});
    QVERIFY(start->Splash.isNull());
    QVERIFY(VisibleWindows().isEmpty());
}

void TestStartup::startsAndCreatesWindowsInOrder() {
    Env env;
    env.Prefs("Path=\r\n"); // present but empty passes
    {
        auto start = env.Start();
        QVERIFY(start->Run());
        QVERIFY(env.boxes.boxes.empty());
        QVERIFY(start->VPrincipal && start->VPrincipal->isVisible());
        QVERIFY(start->VSMS && start->Book && start->VCMod && start->VCModLink);
        QVERIFY(!start->VSMS->isVisible() && !start->Book->isVisible());
        QTRY_VERIFY(start->Splash.isNull());
        // The package types wait for the first page: the start has not registered them,
        // and does so on a thread of its own once the page has come.
        QVERIFY(!env.shell.calls.contains("types " + env.program + "/tessaro"));
        QCOMPARE(Cls(".twb"), std::string("<none>"));
        auto* first = qobject_cast<FakeBrowserControl*>(start->VPrincipal->Browsers().value(0).data());
        QVERIFY(first);
        first->FireDocumentComplete();
        QTRY_VERIFY(start->VPrincipal->DesktopRegistrationDone());
        QVERIFY(env.shell.calls.contains("types " + env.program + "/tessaro"));
        QVERIFY(env.shell.typesThread && env.shell.typesThread != QThread::currentThread());
        QCOMPARE(Cls(".twb"), std::string("Quelmar.BookCab"));
    }
    QCOMPARE(WindowsOf<bookmarks::TBook>() + WindowsOf<bookmarks::TVSMS>(), 0);
}

void TestStartup::splashShowsLogoOfProgramFolder() {
    Env env;
    // Path names another folder without skins: the picture still comes from the program's.
    QDir().mkpath(env.dir.file("elsewhere"));
    env.Prefs("Path=" + env.dir.file("elsewhere").toUtf8() + "\r\n");
    Env::CopyDefaultSkin(env.program);
    TVSplash splash(env.program);
    splash.show();
    QVERIFY(splash.RecSplash->Active());
    QVERIFY(splash.RecSplash->Filename().endsWith("/prog/skins/belvane.dbr"));
    QCOMPARE(splash.fondo->INormalGraphic(), std::string("LOGO"));
    QCOMPARE(splash.fondo->IDisabledGraphic(), std::string("LOGO"));
    QVERIFY(splash.fondo->width() > 10 && splash.fondo->height() > 10);
    QCOMPARE(splash.size(), splash.fondo->size());
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY((splash.geometry().center() - centre).manhattanLength() <= 2);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestStartup::splashEmptyWithoutSkin() {
    Env env;
    // A skin only under Path does not count; a damaged one in the program folder is empty.
    for (const QByteArray& damaged : {QByteArray(), QByteArray("garbage")}) {
        if (!damaged.isEmpty()) {
            QDir().mkpath(env.program + "/skins");
            WriteFile(env.program + "/skins/belvane.dbr", damaged);
        }
        TVSplash splash(env.program);
        splash.show();
        QVERIFY(splash.fondo->Shown().isNull());
        QVERIFY(splash.width() <= 1 && splash.height() <= 1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
}

void TestStartup::skinTooLargeFallsBackToTheShippedOne_data() {
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QString>("worn");
    QTest::addColumn<bool>("open");
    QTest::newRow("too large") << QByteArray("enorme") << "belvane" << true;
    QTest::newRow("shipped") << QByteArray("belvane") << "belvane" << true;
    // A skin that cannot be worn whole falls back too: missing (a name recorded as the
    // chooser once cut it, "a" for a.b.dbr, or "?mega" for a name outside Windows-1252),
    // or a picture that does not decode.
    QTest::newRow("missing") << QByteArray("noexiste") << "belvane" << true;
    QTest::newRow("a name cut at its dot") << QByteArray("a") << "belvane" << true;
    QTest::newRow("a name Windows-1252 lost") << QByteArray("?mega") << "belvane" << true;
    QTest::newRow("a damaged picture") << QByteArray("danada") << "belvane" << true;
    QTest::newRow("settings without a value the layout needs") << QByteArray("sinestado") << "belvane" << true;
}

void TestStartup::skinTooLargeFallsBackToTheShippedOne() {
    QFETCH(QByteArray, named);
    QFETCH(QString, worn);
    QFETCH(bool, open);
    Env env;
    Env::CopyDefaultSkin(env.program);
    // Ninety pictures the windows load, 8192 x 8192 each by their headers.
    std::vector<skin::RecFileItem> items;
    const QByteArray big = JpegClaiming(8192, 8192);
    for (const std::string& name : skin::LoadedPictures())
        if (items.size() < 90) items.push_back({name, "", 2, big});
    skin::WriteRecFile(env.program + "/skins/enorme.dbr", items);
    // Whole but for its top frame, whose picture is cut short.
    skin::WriteRecFile(env.program + "/skins/a.b.dbr", {{"ARRIBA", "", 2, JpegClaiming(80, 60)}});
    QFile::copy(env.program + "/skins/belvane.dbr", env.program + "/skins/danada.dbr");
    QFile::copy(env.program + "/skins/belvane.mbr", env.program + "/skins/danada.mbr");
    {
        QFile data(env.program + "/skins/danada.mbr");
        QVERIFY(data.open(QIODevice::ReadWrite));
        // Every picture's bytes overwritten past the first kilobyte of the data file.
        data.seek(1024);
        data.write(QByteArray(int(data.size()) - 1024, '\x55'));
    }
    // Whole pictures, but settings without the status colours.
    QFile::copy(env.program + "/skins/belvane.dbr", env.program + "/skins/sinestado.dbr");
    QFile::copy(env.program + "/skins/belvane.mbr", env.program + "/skins/sinestado.mbr");
    WriteFile(env.program + "/skins/sinestado.ini", "[Direcciones]\r\nLeft=1\r\nTop=1\r\nWidth=90\r\nheight=20\r\n");
    QVERIFY(!skin::SkinApplicable(env.program + "/skins/danada.dbr"));
    QVERIFY(skin::SkinApplicable(env.program + "/skins/belvane.dbr"));
    env.Prefs("Path=" + env.program.toUtf8() + "\r\nSkin=" + named + "\r\nComprobar=NO\r\n");
    auto start = env.Start();
    QVERIFY(start->Run());
    TVPrincipal& w = *start->VPrincipal;
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Filename(), env.program + "/skins/" + worn + ".dbr");
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Active(), open);
    QCOMPARE(Child<skin::TRecImagen>(w, "FArriba")->Picture(skin::sDisabled).has_value(), open);
    QCOMPARE(w.UserAgentToken(), "BelvaneClub; " + worn.toStdString());
    // The bookmarks window, made after the fallback, draws from the same skin.
    QCOMPARE(start->Book->findChild<skin::TRecImagen*>("Fondo")->Picture(skin::sDisabled).has_value(), open);
    // Prefs.ini keeps the choice.
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Skin"), named.toStdString());
}

// Each row sets what the registry and the desktop say beforehand, how the dialog is answered, and
// what should follow. The tick and the answer are independent: Si with the box cleared still makes
// the program the default, but writes Comprobar=NO.
void TestStartup::defaultBrowser_data() {
    QTest::addColumn<QString>("setup");    // "fresh", "registered", "default"
    QTest::addColumn<QString>("desktop");  // what the desktop names as its default browser
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("keepTicked");
    QTest::addColumn<int>("wording");      // 0 none, 1 first, 2 second
    QTest::addColumn<QString>("comprobar"); // after
    QTest::newRow("fresh, No, ticked") << "fresh" << "" << false << true << 1 << "SI";
    QTest::newRow("fresh, No, cleared") << "fresh" << "" << false << false << 1 << "NO";
    QTest::newRow("fresh, Si") << "fresh" << "" << true << true << 1 << "SI";
    QTest::newRow("registered, not default, No") << "registered" << "" << false << true << 2 << "SI";
    QTest::newRow("registered, not default, Si, cleared") << "registered" << "" << true << false << 2 << "NO";
    QTest::newRow("already default") << "default" << "" << false << true << 0 << "SI";
    QTest::newRow("default, and on the desktop") << "default" << "korrix.desktop" << false << true << 0 << "SI";
    // The registry alone does not settle it: even with this program entered there as the default,
    // a desktop that names another browser brings up the second wording.
    QTest::newRow("default, desktop names another, No")
        << "default" << "firefox-esr.desktop" << false << true << 2 << "SI";
    QTest::newRow("default, desktop names another, Si")
        << "default" << "firefox-esr.desktop" << true << true << 2 << "SI";
    QTest::newRow("default, desktop names another, cleared")
        << "default" << "firefox-esr.desktop" << false << false << 2 << "NO";
    // The comparison with SI respects case, so si switches the check off and is left as written.
    QTest::newRow("Comprobar not SI") << "off" << "" << true << true << 0 << "si";
}

void TestStartup::defaultBrowser() {
    QFETCH(QString, setup);
    QFETCH(QString, desktop);
    QFETCH(bool, yes);
    QFETCH(bool, keepTicked);
    QFETCH(int, wording);
    QFETCH(QString, comprobar);
    Env env(QStringLiteral("Archivos de Programa/X"));
    env.Prefs(setup == "off" ? "Path=/x\r\nComprobar=si\r\n" : "Path=/x\r\nComprobar=SI\r\nClase=Otra\r\n");
    const std::string exe = (env.program.toLower() + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower()).toStdString();
    const std::string cmd = "\"" + exe + "\" \"%1\"";
    const std::string other = "\"/usr/bin/otro\" \"%1\"";
    platform::Registry r;
    r.SetString(platform::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", other);
    if (setup == "registered" || setup == "default") {
        r.SetString(platform::RegRoot::ClassesRoot, "DunmarelKorrix\\Shell\\Open\\Command", "", cmd);
        r.SetString(platform::RegRoot::ClassesRoot, "DunmarelKorrix\\DefaultIcon", "", exe + ",0");
    }
    if (setup == "default")  // compared after lower-casing
        r.SetString(platform::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", QString::fromStdString(cmd).toUpper().toStdString());
    env.shell.defaultBrowser = desktop;
    QWidget splash;
    splash.show();
    Answerer answer(yes, keepTicked);
    CheckDefaultBrowser(env.PrefsPath(), env.shell, env.program, &splash);

    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Comprobar"), comprobar.toStdString());
    if (setup == "off") {
        QCOMPARE(answer.shown, 0);
        QCOMPARE(Cls("DunmarelKorrix\\Shell\\Open\\Command"), std::string("<none>"));
        QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Clase"), std::string("REG_ERROR"));
        return;
    }
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Clase"), std::string("DunmarelKorrix"));
    QCOMPARE(Cls("DunmarelKorrix\\Shell\\Open\\Command"), cmd);
    QCOMPARE(Cls("DunmarelKorrix\\DefaultIcon"), exe + ",0");
    QCOMPARE(answer.shown, wording ? 1 : 0);
    if (wording) {
        QVERIFY(!splash.isVisible());
        QVERIFY(answer.tickedAtShow);
        QCOMPARE(answer.label, QuestionText(wording == 1 ? QuestionWording::First : QuestionWording::Second));
        QVERIFY(answer.label.contains(wording == 1 ? "no es el navegador per defecto\n"
                                                   : "no es el navegador por defecto\n"));
        QCOMPARE(answer.check, wording == 1 ? QStringLiteral("Comprobar cada vez Belvane Club")
                                            : QStringLiteral("Comprobar esto cada vez Belvane Club"));
    }
    const bool madeDefault = wording && yes;
    for (const char* p : {"http", "https", "htmlfile"}) {
        const std::string proto = p;
        if (madeDefault) {
            QCOMPARE(Cls(proto + "\\shell\\open\\command"), cmd);
            QCOMPARE(Cls(proto + "\\DefaultIcon"), exe + ",0");
        } else if (proto != "http") {
            QCOMPARE(Cls(proto + "\\shell\\open\\command"), std::string("<none>"));
        }
    }
    if (!madeDefault && setup != "default") QCOMPARE(Cls("http\\shell\\open\\command"), other);
    QCOMPARE(Cls(".url"), madeDefault ? std::string("DunmarelKorrix") : std::string("<none>"));
    QCOMPARE(env.shell.calls.contains("browser " + env.program + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
             madeDefault);

    // The desktop is asked only when the registry holds this program as the default.
    QCOMPARE(env.shell.defaultBrowserAsked > 0, setup == "default");

    // The next start: asks again (second wording) unless the box was cleared or it is the
    // default (a "Si" made it the desktop's default too).
    if (madeDefault) env.shell.defaultBrowser = "korrix.desktop";
    Answerer again(false, true);
    CheckDefaultBrowser(env.PrefsPath(), env.shell, env.program, nullptr);
    const bool asksAgain = comprobar == "SI" && !madeDefault && wording != 0;
    QCOMPARE(again.shown, asksAgain ? 1 : 0);
    if (asksAgain) QCOMPARE(again.label, QuestionText(QuestionWording::Second));
}

void TestStartup::noQuestionOnNtFamily() {
    Env env;
    env.Prefs("Path=\r\nComprobar=SI\r\n");
    platform::DisplayInfo nt = kGood;
    nt.platformFamily = platform::kPlatformFamilyNT;
    platform::SetDisplayForTests(nt);
    {
        // Nothing should be asked, but an Answerer is on duty so that a question would be counted
        // and closed instead of stopping the test.
        Answerer answer(false, true);
        auto start = env.Start();
        QVERIFY(start->Run());
        QCOMPARE(answer.shown, 0);
        // The NT family skips the whole check and not just the dialog: the class is not registered
        // either.
        QCOMPARE(Cls("DunmarelKorrix\\Shell\\Open\\Command"), std::string("<none>"));
    }
    // Outside the NT family the same installation asks.
    platform::SetDisplayForTests(kGood);
    Answerer asked(false, true);
    auto second = env.Start();
    QVERIFY(second->Run());
    QCOMPARE(asked.shown, 1);
}

void TestStartup::questionLayout() {
    // Rectangles are x, y, width and height inside the 354 x 110 form. Button1 ends at 183 + 74 =
    // 257, 8 pixels before Button2, which ends at 339; both reach down to 82 + 25 = 107, 3 above
    // the lower edge.
    TPregunta q;
    QCOMPARE(q.windowTitle(), QStringLiteral("Confirmación"));
    QCOMPARE(q.size(), QSize(354, 110));
    QVERIFY(q.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(q.Label1->geometry(), QRect(11, 17, 325, 35));
    QVERIFY(q.Label1->wordWrap());
    QCOMPARE(q.CheckBox1->geometry(), QRect(8, 62, 342, 17));
    QCOMPARE(q.Button1->geometry(), QRect(183, 82, 74, 25));
    QCOMPARE(q.Button2->geometry(), QRect(265, 82, 74, 25));
    QCOMPARE(q.Button1->text(), QStringLiteral("Si"));
    QCOMPARE(q.Button2->text(), QStringLiteral("No"));
}

void TestStartup::questionHasNoDefaultButton_data() {
    QTest::addColumn<QString>("focus"); // the control that has the focus when the key comes
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer"); // -1 none, 0 "No", 1 "Si"
    QTest::newRow("Return on the check box") << "CheckBox1" << int(Qt::Key_Return) << -1;
    QTest::newRow("keypad Enter on the check box") << "CheckBox1" << int(Qt::Key_Enter) << -1;
    QTest::newRow("Return on the dialog itself") << "Pregunta" << int(Qt::Key_Return) << -1;
    QTest::newRow("Return on a focused No") << "Button2" << int(Qt::Key_Return) << 0;
    QTest::newRow("Return on a focused Si") << "Button1" << int(Qt::Key_Return) << 1;
    QTest::newRow("Space on a focused Si") << "Button1" << int(Qt::Key_Space) << 1;
}

// Enter must not change the desktop's default browser by itself: no button is the default,
// only the one a person moved the focus to answers a key.
void TestStartup::questionHasNoDefaultButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, answer);
    TPregunta q;
    q.Label1->setText(QuestionText(QuestionWording::Second));
    q.CheckBox1->setText(QuestionCheckCaption(QuestionWording::Second));
    int seen = -2;
    bool openAfterKey = false;
    // Ask() blocks in the dialog's own event loop, so the key has to be sent from a timer that
    // fires inside it. A failed check leaves only this lambda, and the 10 second limit below then
    // closes the question.
    QTimer::singleShot(0, &q, [&] {
        QVERIFY(q.isVisible());
        QVERIFY(!q.Button1->isDefault() && !q.Button2->isDefault());
        // The row with the focus on Pregunta means the dialog itself, which findChild would not
        // return, since it searches only below the object it is called on.
        QWidget* target = focus == q.objectName() ? static_cast<QWidget*>(&q) : q.findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key(key));
        openAfterKey = q.isVisible();
        // Answered by hand when the key left the question open.
        if (openAfterKey) q.Button2->click();
    });
    // Bounded: a question nobody closes ends the test instead of hanging it.
    QTimer::singleShot(10000, &q, [&q] { q.reject(); });
    seen = q.Ask() ? 1 : 0;
    QCOMPARE(openAfterKey, answer == -1);
    // When the key did nothing, the click on No closes the question, so Ask() gives 0 for the rows
    // that expect -1.
    QCOMPARE(seen, answer == -1 ? 0 : answer);
    // The first showing keeps no default for the next one either.
    QVERIFY(!q.Button1->isDefault() && !q.Button2->isDefault());
}

// The program's title is "Belvane Club": the update check announces itself with it. It is not
// the display name, which the window system would append to every window's caption.
void TestStartup::titleIsTheAgentOfTheUpdateCheck() {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response list;
    list.body = "[bookmarks]\r\n";
    server.Route("/dir/uploads.cfg", list);
    Env env;
    env.Prefs("Path=" + env.program.toUtf8() + "\r\nservidor=127.0.0.1\r\ndirectorio=" +
              QByteArray::fromStdString(server.base()) + "/dir\r\n");
    const QString displayName = QGuiApplication::applicationDisplayName();
    auto start = env.Start();
    QVERIFY(start->Run());
    QSignalSpy finished(Child<TBookmarkUpdater>(*start->VPrincipal, "Updater"), &TBookmarkUpdater::CheckFinished);
    QVERIFY(start->VPrincipal->ComprobarNuevosBookmarks());
    QVERIFY(finished.wait(30000));
    const auto requests = server.Requests();
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(QString::fromStdString(requests[0].target), QString("/dir/uploads.cfg"));
    QCOMPARE(QString::fromStdString(requests[0].Header("User-Agent").value_or("<none>")), QString("Belvane Club"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), displayName);
    QVERIFY(env.boxes.boxes.empty());
}

// What the bookmarks window asks of the main window: the page's address as bookmarks store
// it, the screen-wide drawing lock, and the skin's status-text colour.
void TestStartup::bookmarksHostReachesTheMainWindow() {
    Env env;
    env.Prefs("Path=\r\n");
    auto start = env.Start();
    QVERIFY(start->Run());
    TVPrincipal& w = *start->VPrincipal;
    TMainBookHost host;
    host.SetWindow(&w);
    bookmarks::TBookHost& book = host;

    const struct {
        const char* location;
        const char* stored;
    } addresses[] = {
        {"file:///C:/docs/a.htm", "file://C:/docs/a.htm"},
        {"file:///C|/docs/a.htm", "file://C:/docs/a.htm"},
        {"file:///home/ana/a.htm", "file:///home/ana/a.htm"},
        {"http://ejemplo.es/a?b=file:///C:/x", "http://ejemplo.es/a?b=file:///C:/x"},
        {"", ""},
    };
    for (const auto& a : addresses) QCOMPARE(book.PageAddress(a.location), QString(a.stored));

    // The page the bookmarks window adds is the active tab's: its address and caption.
    auto* first = qobject_cast<FakeBrowserControl*>(w.Tab(0)->Browser());
    QVERIFY(first);
    first->location = "http://primera.example/";
    first->FireTitleChange("Primera");
    w.NewTab();
    auto* second = qobject_cast<FakeBrowserControl*>(w.NewestBrowser());
    QVERIFY(second);
    second->location = "http://segunda.example/";
    second->FireTitleChange("Segunda");
    QCOMPARE(book.CurrentLocation(), QString("http://primera.example/"));
    QCOMPARE(book.CurrentCaption(), QString("Primera"));
    w.NextTab(1);
    QCOMPARE(book.CurrentLocation(), QString("http://segunda.example/"));
    QCOMPARE(book.CurrentCaption(), QString("Segunda"));

    // A skin whose status text is (12, 200, 34): the colour COLORREF 0x22C80C.
    Env::CopyDefaultSkin(env.program);
    WriteFile(env.program + "/skins/belvane.ini", "[Direcciones]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nheight=4\r\n"
                                                  "[Estado]\r\nColorFondo=0\r\nColorFuente=$22C80C\r\n");
    w.ApplySkin(env.program + "/skins/belvane.dbr");
    QCOMPARE(book.StatusTextColor(), QColor(12, 200, 34));

    platform::UnlockDrawing();
    QVERIFY(w.updatesEnabled());
    book.LockScreen(true);
    QVERIFY(!w.updatesEnabled());
    book.LockScreen(false);
    QVERIFY(w.updatesEnabled());
    // Off releases whichever window holds the lock, as the window's own lock.
    platform::LockDrawing(&w);
    book.LockScreen(false);
    QVERIFY(w.updatesEnabled());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
