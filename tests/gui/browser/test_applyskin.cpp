// Applying a skin to the main window (fake browser controls, skins made by the test):
// scaling to the screen width, repeated application, the settings file, custom buttons;
// and the toolbar commands and the skin chooser that build on it.
#include "BrowserTestEnv.h"
#include "CabBuilder.h"
#include "FindChild.h"
#include "LoopbackHttpServer.h"
#include "SkinFixtures.h"

#include "browser/TOpcionesInternet.h"
#include "browser/TPageThumbnailer.h"

#include "bookmarks/TBook.h"
#include "browser/MakerSite.h"
#include "platform/jpeg.h"
#include "platform/text.h"
#include "skin/SkinSettings.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "browser/TVSkins.h"
#include "settings/Prefs.h"
#include "settings/TypedHistory.h"
#include "updates/TBookmarkUpdater.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testing_helpers::Child;
using testing_helpers::BrowserTestEnv;
using testing_helpers::FakeBrowserControl;
using testing_helpers::ReadFile;
using testing_helpers::WriteFile;

namespace {

// Makes a one-colour JPEG of the given size. For the layout tests the size is what matters: the
// skin gives the back button a place but no size, and its 40 x 30 comes from the picture.
QByteArray Jpeg(int w, int h, QColor c = Qt::gray) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return platform::EncodeJpeg(img, 90);
}

// A settings text with no required key missing, so a test using it cannot fail for want of one.
// Colours carry blue in the high byte and red in the low one: ColorFondo=$FF0000 is read as pure
// blue and ColorFuente=255 as pure red.
const QByteArray kFullSettings =
    "[Direcciones]\r\nLeft=299\r\nTop=30\r\nWidth=200\r\nheight=20\r\n"
    "[Estado]\r\nColorFondo=$FF0000\r\nColorFuente=255\r\n"
    "[Ventana]\r\nColor=0x00FF00\r\n";

// A small skin "prueba" in env's skins folder: frame pieces, the back button (40 x 30 at
// 100,20), the animation at 700,10, custom buttons 2 (with a link) and 3 (without);
// no PERSO01. settings: the .ini beside it (none when empty).
void WriteSkin(BrowserTestEnv& env, const QByteArray& settings, const QString& name = "prueba") {
    // The second field is the place on a screen 800 wide and, after a star, the address a custom
    // button opens. BBACK_D has no place, so the button's place comes from BBACK_N. PERSO04_N
    // carries a link that customButtons expects not to be used.
    std::vector<skin::RecFileItem> items = {
        {"ARRIBA", "", 2, Jpeg(800, 60)},
        {"ABAJO", "", 2, Jpeg(800, 20, Qt::blue)},
        {"IZQUIERDA", "", 2, Jpeg(6, 500)},
        {"DERECHA", "", 2, Jpeg(8, 500)},
        {"BBACK_N", "100,20", 2, Jpeg(40, 30)},
        // The back button starts disabled: it shows this picture.
        {"BBACK_D", "", 2, Jpeg(40, 30)},
        {"ANIM", "700,10", 2, Jpeg(150, 30)},
        {"PERSO02_N", "300,5*http://foro.example/", 2, Jpeg(20, 20)},
        {"PERSO03_N", "330,5", 2, Jpeg(20, 20)},
        {"PERSO04_N", "360,5*http://ignorado.example/", 2, Jpeg(20, 20)},
    };
    // Besides the .dbr this leaves a .mbr with the picture data, which tests further down rename,
    // look for and overwrite.
    skin::WriteRecFile(env.dir.file("skins/" + name + ".dbr"), items);
    // The .ini gets the whole name. A skin with a dot in its name is paired by the part before the
    // first dot, so a test that wears "a.b" has to write a.ini itself.
    if (!settings.isEmpty()) WriteFile(env.dir.file("skins/" + name + ".ini"), settings);
}

// The simulated display is set before opening because the window takes its size and scale from it.
// Prefs.ini and the skin files must be in place by then too, since opening also puts on the skin
// that Prefs.ini names.
void OpenAt(BrowserTestEnv& env, int width, int height) {
    platform::DisplayInfo d;
    d.width = width;
    d.height = height;
    d.bitsPerPixel = 24;
    d.logicalDpi = 96;
    platform::SetDisplayForTests(d);
    env.Open();
}

// Takes a snapshot of the direct child widgets' places, keyed by object name. QMap keeps its keys
// sorted, so two snapshots compare whatever the order of the children. Children with the same name
// share one entry, and the later one wins.
QMap<QString, QRect> Places(QWidget* panel) {
    QMap<QString, QRect> out;
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o)) out[w->objectName()] = w->geometry();
    return out;
}

} // namespace

// The slots share no members: those that need a window build a BrowserTestEnv of their own, write
// Prefs.ini and the skins, call OpenAt and then look controls up by object name. Qt Test runs a
// slot once for each row of the _data slot that has its name. The simulated display is not part of
// the environment, so a test sets it through OpenAt instead of relying on an earlier slot.
class TestApplySkin : public QObject {
    Q_OBJECT
private slots:
    void roundingAndFactor();
    void scalesToScreenWidth_data();
    void scalesToScreenWidth();
    void secondApplicationKeepsPlaces();
    void settingsFile_data();
    void settingsFile();
    void crashNoticeWearsTheSkinsStatusColours();
    void missingRequiredKeyEndsWithConversionError();
    void closedSkinLeavesNoPictures();
    void skinOverTheMemoryBudgetIsRefused();
    void customButtons_data();
    void customButtons();
    void zoomWrapsAfterFivePresses();
    void helpShiftReleaseOpensNewLastTab();
    void commandsReachTheControl();
    void openFileFilters();
    void thumbnailIsBaselineJpeg();
    void bookmarksCommandWithoutWindowDoesNothing();
    void internetOptionsClearWhatIsChecked_data();
    void internetOptionsClearWhatIsChecked();
    void internetOptionsUpdateSwitch_data();
    void internetOptionsUpdateSwitch();
    void internetOptionsSearchNow();
    void chooserListsAndApplies();
    void chooserAppliesTheFileItListsWholeOrNotAtAll();
    void shippedSkinsJoinTheFrame_data();
    void shippedSkinsJoinTheFrame();
};

// Checks the arithmetic under the layout without a window, so a failure here explains the wrong
// places reported by the tests below.
void TestApplySkin::roundingAndFactor() {
    const struct {
        double value;
        int rounded;
    } rounding[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {51.2, 51}, {25.6, 26}, {478.4, 478}, {3.0, 3}};
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 0.5 gives 0. Rounding halves
    // upwards would make 2.5 into 3 and shift controls by a pixel.
    for (const auto& c : rounding) QCOMPARE(skin::RoundHalfEven(c.value), c.rounded);
    const struct {
        int width;
        double f;
    } factors[] = {{640, 0.8}, {800, 1.0}, {1024, 1.28}, {1280, 1.6}, {1600, 2.0}, {0, 1.0}};
    // The factor is the width over 800, so 1024 gives 1.28. A width of zero gives 1.0, which keeps
    // an unknown screen from shrinking everything to nothing.
    for (const auto& c : factors) QCOMPARE(skin::ScaleFactor(c.width), c.f);
    // The base name ends at the first dot, not the last: "a.b.dbr" gives "a". The .mbr and .ini of
    // a skin are found by this name.
    QCOMPARE(skin::SkinBaseName("/a/skins/a.b.dbr"), QString("a"));
}

// Worked for 1024, factor 1.28: 100 gives 128, 20 gives 25.6 and so 26, 40 gives 51.2 and so 51,
// 30 gives 38.4 and so 38. The address box at 299 gives 382.72, so 383. At 1280, factor 1.6, it
// gives 478.4, so 478.
void TestApplySkin::scalesToScreenWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("back");
    QTest::addColumn<int>("urlLeft");
    QTest::addColumn<bool>("stretched");
    QTest::newRow("800") << 800 << 600 << QRect(100, 20, 40, 30) << 299 << false;
    QTest::newRow("1024") << 1024 << 768 << QRect(128, 26, 51, 38) << 383 << true;
    QTest::newRow("1280") << 1280 << 1024 << QRect(160, 32, 64, 48) << 478 << true;
}

void TestApplySkin::scalesToScreenWidth() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, back);
    QFETCH(int, urlLeft);
    QFETCH(bool, stretched);
    BrowserTestEnv env("Skin=prueba\r\n");
    // Path points at the test's own folder, which makes its skins subfolder, where WriteSkin puts
    // its files, the one the window looks in.
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    // A token value of another type left by someone else is replaced by the text.
    settings::WriteRegInteger(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; prueba", 7);
    OpenAt(env, width, height);
    TVPrincipal& w = *env.window;
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->geometry(), back);
    // At factor 1 a picture is shown at its own size and the control follows it. At any other
    // width tested, the control keeps the scaled rectangle and the picture is stretched to fill
    // it, so the two flags are opposites.
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->Stretch(), stretched);
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->Autosize(), !stretched);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->x(), urlLeft);
    QVERIFY(w.SkinLaidOut());
    // The window covers the whole simulated screen, and the frame checks below count from its
    // edges.
    QCOMPARE(w.size(), QSize(width, height));
    const double f = width / 800.0;
    // The frame: top and bottom scaled with the screen, the sides never.
    QCOMPARE(Child<QWidget>(w, "Parriba")->geometry(),
             QRect(0, 0, skin::RoundHalfEven(800 * f), skin::RoundHalfEven(60 * f)));
    // The side pieces start right under the top panel, whose height is scaled, but keep their own
    // 6 x 500 pixels. Only their position follows the screen.
    QCOMPARE(Child<QWidget>(w, "PIzquierda")->geometry(), QRect(0, Child<QWidget>(w, "Parriba")->height(), 6, 500));
    QCOMPARE(Child<QWidget>(w, "PDerecha")->geometry(),
             QRect(width - 8, Child<QWidget>(w, "Parriba")->height(), 8, 500));
    // The bottom panel ends one pixel above the window's lower edge. At 800 x 600 it is 20 high
    // and starts at 600 - 20 - 1 = 579.
    QCOMPARE(Child<QWidget>(w, "PAbajo")->y(), height - Child<QWidget>(w, "PAbajo")->height() - 1);
    QCOMPARE(Child<QWidget>(w, "PAbajo")->height(), skin::RoundHalfEven(20 * f));
    // The tabs lie between the side pieces, so 6 + 8 = 14 comes off the width. The height leaves
    // out the one-pixel gap at the bottom: at 800 x 600 the tabs cover rows 60 to 579, and row 579
    // is also the first row of the bottom panel.
    QCOMPARE(Child<TTabControl>(w, "Control")->geometry(),
             QRect(6, Child<QWidget>(w, "Parriba")->height(), width - 14,
                   height - Child<QWidget>(w, "Parriba")->height() - Child<QWidget>(w, "PAbajo")->height()));
    // The status text stops 15 pixels before the progress gauge. The lower limit of zero covers a
    // gauge standing too far left to leave room.
    QCOMPARE(Child<QLabel>(w, "LEstado")->width(),
             std::max(0, Child<TGauge>(w, "Progreso")->x() - Child<QLabel>(w, "LEstado")->x() - 15));
    // The expected size is the same for all three widths: the tab background stays at 800 x 20, as
    // the fixture's ABAJO picture has it, while the panel made from that piece is scaled.
    QCOMPARE(env.window->TabBackground().size(), QSize(800, 20));
    QCOMPARE(env.window->UserAgentToken(), std::string("BelvaneClub; prueba"));
    // The token is the name of the registry value, not its data. Reading the text back also shows
    // that the number 7 stored under that name before opening is gone.
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; prueba"), std::string("IEAK"));
    // Applying a skin holds back drawing while controls move. A lock left on would leave the
    // window frozen on screen, though every place checked above were right.
    QVERIFY(w.updatesEnabled());
}

// Wearing the same skin again must start from the skin's own numbers, not from places already
// scaled. Otherwise the back button at 128 would move to 128 x 1.28, about 164, and drift further
// with every application.
void TestApplySkin::secondApplicationKeepsPlaces() {
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    OpenAt(env, 1024, 768);
    TVPrincipal& w = *env.window;
    const QFont firstFont = Child<QLabel>(w, "LEstado")->font();
    // ApplySkin runs inside the loop, so the skin is put on once by opening and twice more here.
    // Each panel is compared with its places just before that round.
    for (QWidget* panel : {Child<QWidget>(w, "Parriba"), Child<QWidget>(w, "PAbajo")}) {
        const QMap<QString, QRect> before = Places(panel);
        w.ApplySkin(env.dir.file("skins/prueba.dbr"));
        const QMap<QString, QRect> after = Places(panel);
        QCOMPARE(after.keys(), before.keys());
        for (const QString& name : before.keys()) {
            const QRect a = before[name], b = after[name];
            // One pixel of difference is allowed in each number, which is enough for a rounding
            // step but not for a second scaling.
            const bool near = std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 &&
                              std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
            QVERIFY2(near, qPrintable(name));
        }
    }
    // After the third application the back button is held to its exact place, so the one-pixel
    // allowance above cannot add up over the rounds for it.
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->geometry(), QRect(128, 26, 51, 38));
    QVERIFY(std::abs(Child<QLabel>(w, "LEstado")->font().pointSize() - firstFont.pointSize()) <= 1);
}

// The window colour is the forgiving setting: it takes 0x, $ or decimal, and a missing or
// unreadable value gives black instead of an error. The status colours stay the same in all rows,
// so a bad window colour must not disturb them.
void TestApplySkin::settingsFile_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("statusBack");
    QTest::addColumn<QColor>("statusText");
    const QByteArray base = "[Direcciones]\r\nLeft=299\r\nTop=30\r\nWidth=200\r\nheight=20\r\n"
                            "[Estado]\r\nColorFondo=$FF0000\r\nColorFuente=255\r\n";
    QTest::newRow("hex 0x") << kFullSettings << QColor(0, 255, 0) << QColor(0, 0, 255) << QColor(255, 0, 0);
    QTest::newRow("no Ventana: black") << base << QColor(0, 0, 0) << QColor(0, 0, 255) << QColor(255, 0, 0);
    // 65280 is 0x00FF00 written in decimal, so this row must give the same green as the first one.
    QTest::newRow("decimal") << base + "[Ventana]\r\nColor=65280\r\n" << QColor(0, 255, 0) << QColor(0, 0, 255)
                             << QColor(255, 0, 0);
    // Green looks the same whichever end blue is on. This row settles the order for the window
    // colour: $0000FF has only the low byte set and must come out red.
    QTest::newRow("dollar") << base + "[Ventana]\r\nColor=$0000FF\r\n" << QColor(255, 0, 0) << QColor(0, 0, 255)
                            << QColor(255, 0, 0);
    QTest::newRow("unreadable: black") << base + "[Ventana]\r\nColor=verde\r\n" << QColor(0, 0, 0)
                                       << QColor(0, 0, 255) << QColor(255, 0, 0);
}

void TestApplySkin::settingsFile() {
    QFETCH(QByteArray, settings);
    QFETCH(QColor, window);
    QFETCH(QColor, statusBack);
    QFETCH(QColor, statusText);
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, settings);
    // At 800 wide the factor is 1, so the address box can be compared with the very numbers in the
    // file.
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    QCOMPARE(w.palette().color(QPalette::Window), window);
    QCOMPARE(env.window->StatusBackColor(), statusBack);
    QCOMPARE(env.window->StatusTextColor(), statusText);
    // The window's two colour getters are not enough: the colours must also have reached the
    // panel, its label and the gauge, which hold them separately.
    QCOMPARE(Child<QWidget>(w, "PEstado")->palette().color(QPalette::Window), statusBack);
    QCOMPARE(Child<QLabel>(w, "LEstado")->palette().color(QPalette::WindowText), statusText);
    QCOMPARE(Child<TGauge>(w, "Progreso")->Color(), statusBack);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->geometry(), QRect(299, 30, 200, 20));
}

// A page's crash notice lies over the window's colour, near-black in many skins: its
// text is the skin's text colour on the skin's status background, in the tabs open when a
// skin is chosen and in the tabs opened after.
void TestApplySkin::crashNoticeWearsTheSkinsStatusColours() {
    // Both skins are written before opening. "oscura" is worn from the start and "otra" is put on
    // later, so the same tab can be checked under two sets of colours.
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=oscura\r\n");
    WriteSkin(env, "[Direcciones]\r\nLeft=299\r\nTop=30\r\nWidth=200\r\nheight=20\r\n"
                   "[Estado]\r\nColorFondo=$202020\r\nColorFuente=$E0E0E0\r\n[Ventana]\r\nColor=$101010\r\n", "oscura");
    WriteSkin(env, "[Direcciones]\r\nLeft=299\r\nTop=30\r\nWidth=200\r\nheight=20\r\n"
                   "[Estado]\r\nColorFondo=$000030\r\nColorFuente=$00FFFF\r\n[Ventana]\r\nColor=$100000\r\n", "otra");
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    // Shows the notice in one tab and compares it with the colours the window has at that moment.
    // A failed QCOMPARE inside a lambda leaves only the lambda: the failure is recorded, but the
    // rest of the test still runs.
    auto check = [&](TTabSheet* tab) {
        tab->ShowCrashNotice();
        auto* text = Child<QLabel>(*tab, "LAvisoPagina");
        QCOMPARE(text->palette().color(QPalette::WindowText), w.StatusTextColor());
        QCOMPARE(Child<QFrame>(*tab, "AvisoPagina")->palette().color(QPalette::Window), w.StatusBackColor());
        // Drawn: the words show in the text colour.
        const QImage shot = text->grab().toImage();
        // Counts pixels that have exactly the text colour. Smoothed letter edges are blends and do
        // not count, so the threshold is kept low, just high enough to rule out a few stray
        // pixels.
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)) == w.StatusTextColor()) ++ink;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    };
    QCOMPARE(w.StatusTextColor(), QColor(0xE0, 0xE0, 0xE0));
    check(w.Tab(0));
    w.ApplySkin(env.dir.file("skins/otra.dbr"));
    // $00FFFF has its low two bytes set, which are red and green, so the text turns yellow.
    // Reading the bytes the other way round would give cyan.
    QCOMPARE(w.StatusTextColor(), QColor(0xFF, 0xFF, 0x00));
    w.NewTab();
    // Tab 0 had its notice made under the first skin and must have taken on the new colours; tab 1
    // was created after the change and gets them from the start.
    check(w.Tab(0));
    check(w.Tab(1));
}

// Unlike the window colour, the address box and status settings are required, and a missing or
// unreadable one ends ApplySkin with an exception. Prefs.ini is left as the environment made it,
// and the skins are applied by path.
void TestApplySkin::missingRequiredKeyEndsWithConversionError() {
    BrowserTestEnv env;
    WriteSkin(env, kFullSettings);
    OpenAt(env, 1024, 768);
    TVPrincipal& w = *env.window;
    // Each entry has a single reason to fail. None has a [Ventana] section, which is optional and
    // so not the cause. "hexcestado" writes Left=$10, which is accepted, so that its error can
    // only come from the 0X colour further on.
    const struct {
        const char* name;
        QByteArray settings;
    } cases[] = {
        {"sinfuente", "[Direcciones]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nheight=4\r\n[Estado]\r\nColorFondo=0\r\n"},
        {"sinalto", "[Direcciones]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\n[Estado]\r\nColorFondo=0\r\nColorFuente=0\r\n"},
        {"malo", "[Direcciones]\r\nLeft=uno\r\n"},
        // Decimal or "$" hexadecimal only, here.
        {"hexc", "[Direcciones]\r\nLeft=0x10\r\nTop=2\r\nWidth=3\r\nheight=4\r\n[Estado]\r\nColorFondo=0\r\nColorFuente=0\r\n"},
        {"hexcestado", "[Direcciones]\r\nLeft=$10\r\nTop=2\r\nWidth=3\r\nheight=4\r\n[Estado]\r\nColorFondo=0X00FF00\r\nColorFuente=0\r\n"},
    };
    for (const auto& c : cases) {
        WriteSkin(env, c.settings, c.name);
        // The cache key of a picture changes when the picture is replaced or painted on, so equal
        // keys mean the very same tab background without comparing pixels.
        const qint64 backgroundBefore = env.window->TabBackground().cacheKey();
        const std::string tokenBefore = env.window->UserAgentToken();
        QVERIFY_THROWS_EXCEPTION(skin::ConversionError, w.ApplySkin(env.dir.file(QString("skins/") + c.name + ".dbr")));
        // The later steps did not run; the drawing lock is gone.
        QVERIFY2(env.window->TabBackground().cacheKey() == backgroundBefore, c.name);
        QCOMPARE(env.window->UserAgentToken(), tokenBefore);
        QVERIFY(w.updatesEnabled());
    }
}

// Prefs.ini names a skin that has no file. The window must still open, with the skin file closed
// and no pictures, instead of failing at the start.
void TestApplySkin::closedSkinLeavesNoPictures() {
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=noexiste\r\n");
    OpenAt(env, 1024, 768);
    TVPrincipal& w = *env.window;
    QVERIFY(!Child<skin::TRecFile>(w, "Recursos")->Active());
    QVERIFY(!Child<skin::TRecImagen>(w, "BAtras")->Picture(skin::sNormal).has_value());
    // Without side pictures nothing is taken off the width, so the tabs get the full 1024 and not
    // 1024 - 14. The top and bottom panels still take their height.
    QCOMPARE(Child<TTabControl>(w, "Control")->geometry().size(),
             QSize(1024, 768 - Child<QWidget>(w, "Parriba")->height() - Child<QWidget>(w, "PAbajo")->height()));
    QVERIFY(env.window->TabBackground().isNull());
    // The token follows the name in Prefs.ini, even when no such skin could be opened.
    QCOMPARE(env.window->UserAgentToken(), std::string("BelvaneClub; noexiste"));
}

// The limit on picture memory has to work from the sizes the headers state. Decoded at four bytes
// a pixel, one such picture takes 256 MiB and ninety take about 22 GiB.
void TestApplySkin::skinOverTheMemoryBudgetIsRefused() {
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    // Ninety pictures the windows load, 8192 x 8192 each by their headers: gigabytes decoded.
    std::vector<skin::RecFileItem> items;
    // The size stands only in the header, so the file written stays small. That is what lets the
    // test ask for gigabytes without needing them.
    const QByteArray big = testing_helpers::JpegClaiming(8192, 8192);
    for (const std::string& name : skin::LoadedPictures())
        if (items.size() < 90) items.push_back({name, "1,1", 2, big});
    skin::WriteRecFile(env.dir.file("skins/enorme.dbr"), items);
    // The settings are complete, so the refusal cannot be mistaken for the ConversionError of a
    // missing key.
    WriteFile(env.dir.file("skins/enorme.ini"), "[Direcciones]\r\nLeft=1\r\nTop=1\r\nWidth=9\r\nheight=9\r\n"
                                                "[Estado]\r\nColorFondo=0\r\nColorFuente=0\r\n");
    OpenAt(env, 1024, 768);
    TVPrincipal& w = *env.window;
    // Places and picture keys are noted while "prueba" is worn. They are compared after the
    // refusal to show that nothing was replaced, not even by an equal copy.
    const QRect back = Child<skin::TRecImagen>(w, "BAtras")->geometry(),
                address = Child<TUrlCombo>(w, "UrlCombo")->geometry();
    const qint64 backPicture = Child<skin::TRecImagen>(w, "BAtras")->Shown().cacheKey(),
                 tab = w.TabBackground().cacheKey();

    // Refused before anything changes: the skin worn so far stays, and so does its token.
    QVERIFY_THROWS_EXCEPTION(skin::SkinBudgetError, w.ApplySkin(env.dir.file("skins/enorme.dbr")));
    QVERIFY(Child<skin::TRecFile>(w, "Recursos")->Active());
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Filename(), env.dir.file("skins/prueba.dbr"));
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->geometry(), back);
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->Shown().cacheKey(), backPicture);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->geometry(), address);
    QCOMPARE(w.TabBackground().cacheKey(), tab);
    QCOMPARE(w.UserAgentToken(), std::string("BelvaneClub; prueba"));
    QVERIFY(w.updatesEnabled());

    // Picked in the chooser, it is not recorded: the next start opens the skin before it.
    TVSkins chooser(&w);
    // Setting the current row is what makes the chooser apply the skin. The call returns normally
    // here, so the chooser deals with the refusal itself and no exception reaches the caller.
    for (int i = 0; i < chooser.lstFicheros->count(); ++i)
        if (chooser.lstFicheros->item(i)->text() == "enorme") chooser.lstFicheros->setCurrentRow(i);
    // The list keeps the refused name selected while the window goes on wearing "prueba": the
    // selected row does not tell which skin is worn.
    QCOMPARE(chooser.lstFicheros->currentItem()->text(), QString("enorme"));
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Filename(), env.dir.file("skins/prueba.dbr"));
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Skin"), std::string("prueba"));
}

// A button's address is the text after the star in its skin entry, and an entry without a star
// gives an empty address, which is still navigated to. The address in the Boton1 row is not used,
// because that button has its own branch in the test. Boton4 goes to the maker's links page
// despite the link in PERSO04_N.
void TestApplySkin::customButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("address");
    QTest::newRow("link") << "Boton2" << false << "http://foro.example/";
    QTest::newRow("no star: empty") << "Boton3" << false << "";
    QTest::newRow("Boton1: maker") << "Boton1" << false << "";
    QTest::newRow("Boton4: maker links") << "Boton4" << false
                                         << "http://" + QString(kMakerHost) + "/ingles/i_links/links.asp";
    QTest::newRow("shift: new tab") << "Boton2" << true << "http://foro.example/";
}

void TestApplySkin::customButtons() {
    QFETCH(QString, button);
    QFETCH(bool, shift);
    QFETCH(QString, address);
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    // Boton1 has no pictures in this skin: out of sight, and its release finds no entry.
    QCOMPARE(Child<skin::TRecImagen>(w, "Boton1")->size(), QSize(0, 0));
    QCOMPARE(Child<skin::TRecImagen>(w, "Boton2")->geometry(), QRect(300, 5, 20, 20));
    // Buttons 5 to 8 have no entries in the fixture, so they must have neither size nor picture
    // name. With any size they would be invisible spots that still react to the mouse.
    for (auto* hidden : {Child<skin::TRecImagen>(w, "Boton5"), Child<skin::TRecImagen>(w, "Boton6"),
                         Child<skin::TRecImagen>(w, "Boton7"), Child<skin::TRecImagen>(w, "Boton8")}) {
        QCOMPARE(hidden->size(), QSize(0, 0));
        QVERIFY(hidden->INormalGraphic().empty());
    }
    auto* b = Child<QWidget>(w, "Parriba")->findChild<skin::TRecImagen*>(button);
    QVERIFY(b);
    const int tabsBefore = w.TabCount();
    // The control and its history are noted before the release. With shift, the same pointer later
    // proves that the current tab did not change.
    FakeBrowserControl* current = env.Current();
    const QStringList navigatedBefore = current->navigated;
    emit b->OnMouseUp(b, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, QPoint(1, 1));
    // With no entry in the skin, releasing Boton1 goes nowhere and opens no tab.
    // CustomButtonTarget is asked directly instead: given an entry, it returns the maker's page
    // and not the link in the entry. The return skips the checks below, which expect a navigation.
    if (button == "Boton1") {
        QCOMPARE(current->navigated, navigatedBefore);
        QCOMPARE(int(w.TabCount()), tabsBefore);
        QCOMPARE(CustomButtonTarget("Boton1", "1,1*http://otro.example/"),
                 QString(kMakerHost) + "/ingles/i_partici/i_partic.asp");
        return;
    }
    // A release with shift opens the address in a new tab at the end and leaves the current one in
    // front. The new tab's first navigation must be the address itself.
    if (shift) {
        QCOMPARE(int(w.TabCount()), tabsBefore + 1);
        QCOMPARE(env.Current(), current);
        QCOMPARE(env.Tab(w.TabCount() - 1)->navigated.value(0), address);
    } else {
        QCOMPARE(current->navigated.size(), navigatedBefore.size() + 1);
        QCOMPARE(current->navigated.last(), address);
    }
}

// There are five text sizes, 0 to 4, and each press goes one up, from 4 back to 0. Starting at 2
// the presses give 3, 4, 0, 1, 2, so five of them end where they began.
void TestApplySkin::zoomWrapsAfterFivePresses() {
    BrowserTestEnv env;
    OpenAt(env, 800, 600);
    FakeBrowserControl* f = env.Current();
    f->hasDocument = true;
    const int start = f->textSize;
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        env.window->BZoomClick();
        seen << f->textSize;
    }
    QCOMPARE(f->textSize, start);
    QCOMPARE(seen, (QList<int>{3, 4, 0, 1, 2}));
    QCOMPARE(NextTextSize(4, 0, 4), 0);
    QCOMPARE(NextTextSize(1, 0, 4), 2);
    // Without a loaded document the press must not touch the control at all, so the whole list of
    // calls is compared, not just the size.
    f->hasDocument = false;
    const QStringList calls = f->calls;
    env.window->BZoomClick();
    QCOMPARE(f->calls, calls);
}

// The help button follows the same rule as the custom ones: with shift it opens a last tab and
// stays on the current one, without shift it navigates the current tab and adds none.
void TestApplySkin::helpShiftReleaseOpensNewLastTab() {
    BrowserTestEnv env;
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    FakeBrowserControl* current = env.Current();
    const int before = w.TabCount();
    const QString page = env.window->Installation().HelpDir + "/ayuda.html";
    emit Child<skin::TRecImagen>(w, "Bayuda")
        ->OnMouseUp(Child<skin::TRecImagen>(w, "Bayuda"), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    QCOMPARE(int(w.TabCount()), before + 1);
    QCOMPARE(env.Current(), current);
    QCOMPARE(Child<TTabControl>(w, "Control")->currentIndex(), 0);
    // Only the end of the address is compared, which leaves open how the local path is turned into
    // an address.
    QVERIFY(env.Tab(w.TabCount() - 1)->navigated.value(0).endsWith(page));
    const int navigated = current->navigated.size();
    emit Child<skin::TRecImagen>(w, "Bayuda")
        ->OnMouseUp(Child<skin::TRecImagen>(w, "Bayuda"), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(int(w.TabCount()), before + 1);
    QCOMPARE(current->navigated.size(), navigated + 1);
    QVERIFY(current->navigated.last().endsWith(page));
}

void TestApplySkin::commandsReachTheControl() {
    BrowserTestEnv env;
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    FakeBrowserControl* f = env.Current();
    f->hasDocument = true;
    // Opening the window may already have recorded calls, so the list is emptied to leave only
    // those the buttons cause.
    f->calls.clear();
    const struct {
        skin::TRecImagen* button;
        const char* hint;
        const char* call;
    } cases[] = {{Child<skin::TRecImagen>(w, "BImprimir"), "Imprimir", "Print"},
                 {Child<skin::TRecImagen>(w, "Bsave"), "Guardar documento", "SaveAs"},
                 {Child<skin::TRecImagen>(w, "BFind"), "Buscar texto en página", "Find"}};
    // value() returns an empty string for an index out of range. If a button made no call, the
    // comparison fails with a message instead of reading past the list.
    for (const auto& c : cases) {
        QCOMPARE(c.button->Hint(), QString::fromUtf8(c.hint));
        emit c.button->OnClick(c.button);
        QCOMPARE(f->calls.value(f->calls.size() - 1), QString(c.call));
    }
    // With no document there is nothing to search in, so the command must return before it calls
    // the control.
    f->hasDocument = false;
    f->calls.clear();
    w.BFindClick();
    QVERIFY(f->calls.isEmpty());
    QVERIFY(Child<skin::TRecImagen>(w, "BSkins")->Enabled());
}

void TestApplySkin::openFileFilters() {
    const QStringList f = OpenFileFilters();
    QCOMPARE(f.size(), 10);
    const char* names[] = {"Archivos HTML", "Archivos de texto", "Archivos GIF", "Archivos JPEG", "Archivos PNG",
                           "Archivos ART", "Archivos AU", "Archivos AIFF", "Archivos XBM", "Todos los Archivos"};
    for (int i = 0; i < 10; ++i) QVERIFY2(f[i].startsWith(QString(names[i]) + " ("), qPrintable(f[i]));
    QCOMPARE(f[0], QString("Archivos HTML (*.htm *.html)"));
    QCOMPARE(f[3], QString("Archivos JPEG (*.jpg *.jpeg)"));
}

void TestApplySkin::thumbnailIsBaselineJpeg() {
    // The left half is red and the right half white. Scaled to 258 wide, the edge at 500 of 1000
    // falls near 129, so the pixels sampled below at 20 and 240 are well away from it.
    QImage capture(1000, 700, QImage::Format_RGB32);
    capture.fill(Qt::white);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 500; ++x) capture.setPixel(x, y, qRgb(200, 10, 10));
    const QByteArray jpeg = MakePageThumbnail(capture);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    // Baseline: a SOF0 marker and no progressive SOF2.
    QVERIFY(jpeg.contains(QByteArray("\xFF\xC0", 2)));
    QVERIFY(!jpeg.contains(QByteArray("\xFF\xC2", 2)));
    const QImage back = platform::DecodeJpeg(jpeg);
    QCOMPARE(back.size(), QSize(258, 156));
    // JPEG does not keep colours exactly, so the pixels are compared with limits and not with the
    // values painted above.
    QVERIFY(qRed(back.pixel(20, 78)) > 150 && qGreen(back.pixel(20, 78)) < 60);
    QVERIFY(qBlue(back.pixel(240, 78)) > 200);
    // An empty capture is an error, not an empty thumbnail.
    QVERIFY_THROWS_EXCEPTION(platform::KorrixError, MakePageThumbnail(QImage()));
}

void TestApplySkin::bookmarksCommandWithoutWindowDoesNothing() {
    BrowserTestEnv env;
    OpenAt(env, 800, 600);
    // Applying the skin made no window; without a host there is no bookmarks window.
    for (QWidget* w : QApplication::allWidgets()) QVERIFY(!qobject_cast<bookmarks::TBook*>(w));
    // The click below depends on there being no host; with one, it could open the bookmarks
    // window.
    QVERIFY(!env.window->Host());
    FakeBrowserControl* f = env.Current();
    f->calls.clear();
    env.window->BBookmarksClick();
    QVERIFY(f->calls.isEmpty());
    // A command that gives up early must not leave an override cursor behind, since that would
    // stay over the whole application.
    QVERIFY(!QGuiApplication::overrideCursor());
}

// The last row ticks everything and then cancels, to show that ticking alone clears nothing and
// that only accepting does.
void TestApplySkin::internetOptionsClearWhatIsChecked_data() {
    QTest::addColumn<bool>("cache");
    QTest::addColumn<bool>("cookies");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("accept");
    QTest::newRow("nothing checked") << false << false << false << true;
    QTest::newRow("cache") << true << false << false << true;
    QTest::newRow("cookies") << false << true << false << true;
    QTest::newRow("history") << false << false << true << true;
    QTest::newRow("all three") << true << true << true << true;
    QTest::newRow("all three, cancelled") << true << true << true << false;
}

void TestApplySkin::internetOptionsClearWhatIsChecked() {
    QFETCH(bool, cache);
    QFETCH(bool, cookies);
    QFETCH(bool, history);
    QFETCH(bool, accept);
    BrowserTestEnv env;
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    // A second tab is needed to tell what is cleared once for all tabs from what is cleared in
    // each of them.
    w.BanadirClick();
    QCOMPARE(w.TabCount(), 2);
    for (auto& f : env.fakes) f->calls.clear();
    const QString homeBefore = platform::BrowserSettings::HomePage();
    // Addresses typed earlier, one of them beyond the list the box shows now.
    Child<TUrlCombo>(w, "UrlCombo")->SetItemsKeepingText({"http://uno.example/", "http://dos.example/"});
    // The file gets three addresses while the box shows two. url7 has no neighbours, so a clearing
    // that stopped at the first gap, or at the box's list, would leave it behind.
    settings::WriteIniValue(env.PrefsPath(), "Korrix", "url1", "http://uno.example/");
    settings::WriteIniValue(env.PrefsPath(), "Korrix", "url2", "http://dos.example/");
    settings::WriteIniValue(env.PrefsPath(), "Korrix", "url7", "http://siete.example/");

    // The checks on the dialog run only if it appears. Without this flag a dialog that never
    // opened would go unnoticed.
    bool seen = false;
    // The dialog runs modally: it is answered from the event loop it starts.
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<TOpcionesInternet*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        QCOMPARE(d->windowTitle(), QString("Opciones de Internet"));
        QCOMPARE(d->PaginaInicio->text(), homeBefore);
        // Nothing is cleared unless the user asks for it.
        QVERIFY(!d->BorrarCache->isChecked() && !d->BorrarCookies->isChecked() && !d->BorrarHistorial->isChecked());
        // The spaces around the address must be gone when it is stored, as the home page
        // comparison below expects.
        d->PaginaInicio->setText("  http://inicio.example/  ");
        d->BorrarCache->setChecked(cache);
        d->BorrarCookies->setChecked(cookies);
        d->BorrarHistorial->setChecked(history);
        QTest::mouseClick(accept ? d->BAceptar : d->BCancelar, Qt::LeftButton);
    });
    // Should the dialog not appear as expected, the test still ends.
    QTimer::singleShot(10000, &w, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    // Blocks until the dialog closes, so both timers have to be set before this call.
    w.BPropiedadesClick();
    QVERIFY(seen);

    // Cache and cookies are shared by every tab: cleared once; the history of each tab.
    QStringList shared;
    // The order is part of the check: cache, then cookies, then history. With everything ticked,
    // tab 0 must have recorded ClearCache, ClearCookies and ClearHistory, and tab 1 only
    // ClearHistory.
    if (accept && cache) shared << "ClearCache";
    if (accept && cookies) shared << "ClearCookies";
    const QStringList each = accept && history ? QStringList{"ClearHistory"} : QStringList{};
    QCOMPARE(env.Tab(0)->calls, shared + each);
    QCOMPARE(env.Tab(1)->calls, each);
    QCOMPARE(platform::BrowserSettings::HomePage(), accept ? QString("http://inicio.example/") : homeBefore);
    // Clearing the history forgets the typed addresses too, in the box and in the file.
    const bool cleared = accept && history;
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->Items().size(), cleared ? 0 : 2);
    // A key that is absent reads as "REG_ERROR", so the comparison demands all three keys gone
    // after clearing and all three present otherwise.
    for (const char* key : {"url1", "url2", "url7"})
        QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", key) == "REG_ERROR", cleared);
    // Reads the file again with a new object, as a later start would. Without clearing it finds
    // two addresses though three are stored: url7 is not among them, which is why the loop above
    // asks for the keys one by one.
    settings::TypedHistory stored(env.PrefsPath());
    stored.Load();
    const QStringList loaded = stored.Addresses();
    QCOMPARE(loaded.size(), cleared ? 0 : 2);
}

void TestApplySkin::chooserListsAndApplies() {
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    WriteSkin(env, kFullSettings, "otra.b");
    // A skin whose files are named in capitals is listed and worn like any other.
    WriteSkin(env, kFullSettings, "MAYUS");
    // All three files are renamed, because a listing that found "MAYUS.DBR" would still fail to
    // dress the window if the .MBR or .INI were looked up in small letters.
    for (const QString ext : {"dbr", "mbr", "ini"})
        QVERIFY(QFile::rename(env.dir.file("skins/MAYUS." + ext), env.dir.file("skins/MAYUS." + ext.toUpper())));
    // A file of another kind in the skins folder must not show up in the list.
    WriteFile(env.dir.file("skins/nota.txt"), "");
    OpenAt(env, 800, 600);
    QStringList listed = skin::InstalledSkins(env.window->Installation().SkinsDir);
    // Sorting makes the comparison independent of the order in which the folder is read. Capitals
    // sort before small letters, so "MAYUS" comes first.
    listed.sort();
    QCOMPARE(listed, (QStringList{"MAYUS", "otra.b", "prueba"}));
    // A folder that does not exist gives an empty list, not an error.
    QVERIFY(skin::InstalledSkins(env.dir.file("nada")).isEmpty());

    TVSkins chooser(env.window.get());
    QCOMPARE(chooser.windowTitle(), QString("Tessaro Instalados"));
    QCOMPARE(chooser.lstFicheros->count(), 3);
    // Nothing is selected at first, because a row becoming current is what applies a skin: merely
    // opening the chooser must not change the window.
    QVERIFY(chooser.lstFicheros->selectedItems().isEmpty());
    // Finds a row by its text, since the order of the list is not fixed here. The result is -1
    // when the name is missing.
    const auto rowOf = [&](const QString& name) {
        for (int i = 0; i < chooser.lstFicheros->count(); ++i)
            if (chooser.lstFicheros->item(i)->text() == name) return i;
        return -1;
    };
    chooser.lstFicheros->setCurrentRow(rowOf("prueba"));
    QCOMPARE(env.window->UserAgentToken(), std::string("BelvaneClub; prueba"));
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Skin"), std::string("prueba"));
    chooser.lstFicheros->setCurrentRow(rowOf("MAYUS"));
    QCOMPARE(env.window->UserAgentToken(), std::string("BelvaneClub; MAYUS"));
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Skin"), std::string("MAYUS"));
    // The previous token was deleted before the new one was written.
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; prueba"), std::string(settings::kRegError));

    FakeBrowserControl* f = env.Current();
    chooser.show();
    // The button sends the current tab to the maker's page. The dialog's result must not be
    // Accepted afterwards.
    QTest::mouseClick(chooser.Button1, Qt::LeftButton);
    QCOMPARE(f->navigated.last(), "http://" + QString(kMakerHost) + "/tessaro.html");
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
}

// The chooser applies the very file it lists ("a.b.dbr" as "a.b"), records a name only
// when it reads back as that file, and a skin a picture of which does not decode is
// refused with the window left exactly as it was, for the next skin as well.
void TestApplySkin::chooserAppliesTheFileItListsWholeOrNotAtAll() {
    // The name starts with a Greek capital letter, which becomes a question mark in the settings
    // file. It stands for the names that can be worn but not recorded.
    const QString omega = QString::fromUtf8("\u03a9mega");
    BrowserTestEnv env;
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=prueba\r\n");
    WriteSkin(env, kFullSettings);
    // Its data and settings files pair by the first dot: a.mbr, a.ini.
    WriteSkin(env, {}, "a.b");
    WriteFile(env.dir.file("skins/a.ini"), kFullSettings);
    QVERIFY(QFile::exists(env.dir.file("skins/a.mbr")));
    WriteSkin(env, kFullSettings, omega);
    // Its box position and colours differ from those of "prueba", so wearing one skin in place of
    // the other shows in the snapshots below.
    const QByteArray other = "[Direcciones]\r\nLeft=10\r\nTop=20\r\nWidth=300\r\nheight=22\r\n"
                             "[Estado]\r\nColorFondo=$000030\r\nColorFuente=$00FFFF\r\n";
    WriteSkin(env, other, "otra");
    WriteSkin(env, kFullSettings, "danada");
    {
        // The data file's pictures cut short past their first bytes: the headers still read.
        QFile data(env.dir.file("skins/danada.mbr"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        // Everything from byte 700 on is overwritten and the length stays the same. The .dbr is
        // untouched, so the skin still opens and the damage shows only when a picture is decoded.
        data.seek(700);
        data.write(QByteArray(int(data.size()) - 700, '\x55'));
    }
    OpenAt(env, 1024, 768);
    TVPrincipal& w = *env.window;
    TVSkins chooser(env.window.get());
    // Applies a skin the way a person does, by name through the list. QFAIL leaves only this
    // lambda, so after a missing name the test goes on with the failure recorded.
    const auto pick = [&](const QString& name) {
        for (int i = 0; i < chooser.lstFicheros->count(); ++i)
            if (chooser.lstFicheros->item(i)->text() == name) {
                chooser.lstFicheros->setCurrentRow(i);
                return;
            }
        QFAIL(qPrintable(name + " not listed"));
    };
    const auto skinName = [&] { return settings::ReadIniValue(env.PrefsPath(), "Korrix", "Skin"); };
    // Holds what a skin changes in the window's look, together with the file worn. The defaulted
    // comparison covers every member, so a field added here is compared without further code.
    struct Look {
        QMap<QString, QRect> top, bottom;
        QFont status;
        QRect gauge, box;
        QColor back, text;
        QString file;
        bool operator==(const Look&) const = default;
    };
    const auto look = [&] {
        return Look{Places(Child<QWidget>(w, "Parriba")), Places(Child<QWidget>(w, "PAbajo")),
                    Child<QLabel>(w, "LEstado")->font(), Child<TGauge>(w, "Progreso")->geometry(),
                    Child<TUrlCombo>(w, "UrlCombo")->geometry(), w.StatusBackColor(), w.StatusTextColor(),
                    Child<skin::TRecFile>(w, "Recursos")->Filename()};
    };

    pick("a.b");
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Filename(), env.dir.file("skins/a.b.dbr"));
    // A picture is there only if the data file was found, so this shows that "a.b.dbr" was read
    // together with a.mbr.
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Picture(skin::sDisabled).has_value());
    QCOMPARE(skinName(), std::string("a.b"));

    // Worn, but not recorded as "?mega": the next start wears a.b.
    pick(omega);
    QCOMPARE(Child<skin::TRecFile>(w, "Recursos")->Filename(), env.dir.file("skins/" + omega + ".dbr"));
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Picture(skin::sDisabled).has_value());
    QCOMPARE(skinName(), std::string("a.b"));

    // A recordable name again: "otra" is now both worn and recorded, which gives a clear state to
    // return to.
    pick("otra");
    QCOMPARE(skinName(), std::string("otra"));
    const Look before = look();
    const std::string token = w.UserAgentToken();
    QVERIFY_THROWS_EXCEPTION(skin::SkinPictureError, w.ApplySkin(env.dir.file("skins/danada.dbr")));
    // The damaged skin is tried twice, directly and through the chooser, and one comparison covers
    // both: neither attempt may leave a trace in the look, the token or Prefs.ini.
    pick("danada");
    QVERIFY(look() == before);
    QCOMPARE(w.UserAgentToken(), token);
    // The old skin must still be able to give its pictures, not merely have its file name
    // restored.
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Picture(skin::sDisabled).has_value());
    QCOMPARE(skinName(), std::string("otra"));
    QVERIFY(w.updatesEnabled());

    // The next skin lays the window out as it would have without the refusal.
    pick("prueba");
    const Look afterRefusal = look();
    // A second environment makes the same change, from "otra" to "prueba" on the same screen,
    // without a refusal between. Equal results show that the refused skin left nothing that
    // influences the next layout.
    BrowserTestEnv fresh;
    WriteFile(fresh.PrefsPath(), "[Korrix]\r\nPath=" + fresh.dir.path().toUtf8() + "\r\nSkin=otra\r\n");
    WriteSkin(fresh, other, "otra");
    WriteSkin(fresh, kFullSettings);
    OpenAt(fresh, 1024, 768);
    fresh.window->ApplySkin(fresh.dir.file("skins/prueba.dbr"));
    // The file name is taken from the first environment because the two folders differ. Everything
    // else comes from the fresh window.
    Look expected{Places(Child<QWidget>(*fresh.window, "Parriba")), Places(Child<QWidget>(*fresh.window, "PAbajo")),
                  Child<QLabel>(*fresh.window, "LEstado")->font(), Child<TGauge>(*fresh.window, "Progreso")->geometry(),
                  Child<TUrlCombo>(*fresh.window, "UrlCombo")->geometry(), fresh.window->StatusBackColor(),
                  fresh.window->StatusTextColor(), env.dir.file("skins/prueba.dbr")};
    // The font and gauge are compared on their own first, because QCOMPARE can print their values,
    // while the comparison of the whole only says that something differs.
    QCOMPARE(afterRefusal.status, expected.status);
    QCOMPARE(afterRefusal.gauge, expected.gauge);
    QVERIFY(afterRefusal == expected);
}

// Every skin is paired with every screen, which gives six rows with names such as "belvane
// 800x600".
void TestApplySkin::shippedSkinsJoinTheFrame_data() {
    QTest::addColumn<QString>("skinName");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (const char* name : {"belvane", "azul"})
        for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024}})
            QTest::addRow("%s %dx%d", name, w, h) << QString(name) << w << h;
}

void TestApplySkin::shippedSkinsJoinTheFrame() {
    QFETCH(QString, skinName);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString shipped = testing_helpers::DemoDir() + "/skins";
    // Skips instead of failing when the .dbr is absent. Once it exists, the copies below demand
    // its .mbr and .ini as well.
    if (!QFileInfo::exists(shipped + "/" + skinName + ".dbr")) QSKIP("the shipped skins are not built");
    BrowserTestEnv env;
    for (const char* ext : {".dbr", ".mbr", ".ini"})
        QVERIFY(QFile::copy(shipped + "/" + skinName + ext, env.dir.file("skins/" + skinName + ext)));
    WriteFile(env.PrefsPath(), "[Korrix]\r\nPath=" + env.dir.path().toUtf8() + "\r\nSkin=" + skinName.toUtf8() + "\r\n");
    OpenAt(env, width, height);
    TVPrincipal& w = *env.window;
    QVERIFY(Child<skin::TRecImagen>(w, "FArriba")->Picture(skin::sDisabled).has_value());
    // Top and bottom span the screen (up to rounding); the sides meet them; the tabs fill
    // the space between.
    QVERIFY(std::abs(Child<QWidget>(w, "Parriba")->width() - width) <= 1);
    QVERIFY(std::abs(Child<QWidget>(w, "PAbajo")->width() - width) <= 1);
    QCOMPARE(Child<QWidget>(w, "PIzquierda")->y(), Child<QWidget>(w, "Parriba")->height());
    // QRect's right edge is the last column inside, left + width - 1, so on a screen 800 wide the
    // piece must end at 799.
    QCOMPARE(Child<QWidget>(w, "PDerecha")->geometry().right(), width - 1);
    QCOMPARE(Child<TTabControl>(w, "Control")->geometry().left(), Child<QWidget>(w, "PIzquierda")->width());
    // The bottom edge is the last row inside, so both sides are that row plus one: the tabs share
    // one row with the bottom panel, as in scalesToScreenWidth.
    QCOMPARE(Child<TTabControl>(w, "Control")->geometry().bottom() + 1, Child<QWidget>(w, "PAbajo")->y() + 1);
    // Every shown button and the address box lie inside the top panel, and no two of
    // them overlap.
    QList<QWidget*> shown;
    for (QObject* o : Child<QWidget>(w, "Parriba")->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // FArriba is left out because it is the picture behind the buttons and would overlap all
        // of them. Controls without width are the buttons this skin does not use.
        if (!c || c == Child<skin::TRecImagen>(w, "FArriba") || c->width() == 0) continue;
        QVERIFY2(QRect(QPoint(0, 0), Child<QWidget>(w, "Parriba")->size()).contains(c->geometry()),
                 qPrintable(c->objectName()));
        shown << c;
    }
    // Each pair is compared once. Rectangles that only touch do not intersect, so buttons may
    // stand edge to edge.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + " / " + shown[j]->objectName()));
    QVERIFY(Child<TUrlCombo>(w, "UrlCombo")->width() > 100);
}

// Only "SI" in capitals counts as on. The "si" row shows that a value read as off is still left as
// it was when the box is not touched, and a missing key likewise stays missing.
void TestApplySkin::internetOptionsUpdateSwitch_data() {
    QTest::addColumn<QByteArray>("stored"); // Actualizar before ("" when missing)
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QByteArray>("after");  // Actualizar after ("" when missing)
    QTest::newRow("missing, ticked") << QByteArray() << true << true << QByteArray("SI");
    QTest::newRow("NO, ticked") << QByteArray("NO") << true << true << QByteArray("SI");
    QTest::newRow("SI, cleared") << QByteArray("SI") << false << true << QByteArray("NO");
    QTest::newRow("SI, left ticked") << QByteArray("SI") << true << true << QByteArray("SI");
    QTest::newRow("missing, left clear") << QByteArray() << false << true << QByteArray();
    QTest::newRow("other text reads as off") << QByteArray("si") << false << true << QByteArray("si");
    QTest::newRow("NO, ticked, cancelled") << QByteArray("NO") << true << false << QByteArray("NO");
}

// "Buscar nuevos favoritos al iniciar" shows Actualizar and writes it back as "SI" or "NO"
// when the person changed it and accepted; otherwise Prefs.ini stays byte for byte.
void TestApplySkin::internetOptionsUpdateSwitch() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, tick);
    QFETCH(bool, accept);
    QFETCH(QByteArray, after);
    // The line goes in before the window opens, and a row with nothing stored leaves the key out
    // instead of writing it empty.
    BrowserTestEnv env(stored.isEmpty() ? QByteArray() : "Actualizar=" + stored + "\r\n");
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    // Taken after opening, so anything written at the start is not blamed on the dialog.
    const QByteArray before = ReadFile(env.PrefsPath());
    bool seen = false;
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<TOpcionesInternet*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        QCOMPARE(d->BuscarFavoritos->text(), QString("Buscar nuevos favoritos al iniciar"));
        QCOMPARE(d->BBuscarAhora->text(), QString("Buscar ahora"));
        QCOMPARE(d->BuscarFavoritos->isChecked(), stored == "SI");
        // A click toggles the box, so it is made only when the state differs from the wanted one.
        // The rows that leave it alone thereby send no click.
        if (d->BuscarFavoritos->isChecked() != tick) QTest::mouseClick(d->BuscarFavoritos, Qt::LeftButton);
        QCOMPARE(d->BuscarFavoritos->isChecked(), tick);
        QTest::mouseClick(accept ? d->BAceptar : d->BCancelar, Qt::LeftButton);
    });
    QTimer::singleShot(10000, &w, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    w.BPropiedadesClick();
    QVERIFY(seen);
    const std::string value = settings::ReadIniValue(env.PrefsPath(), "Korrix", "Actualizar");
    QCOMPARE(QByteArray::fromStdString(value), after.isEmpty() ? QByteArray("REG_ERROR") : after);
    // Where the value should not change, the whole file is compared, so rewriting it with the same
    // value but other spacing or order would fail too. This includes the cancelled row.
    if (after == stored) QCOMPARE(ReadFile(env.PrefsPath()), before);
}

// "Buscar ahora" runs the bookmark update check at once, the dialog staying open; what
// arrives is announced.
void TestApplySkin::internetOptionsSearchNow() {
    // A local server plays the update site: a cabinet with one bookmark collection and the
    // uploads.cfg that lists it.
    testing_helpers::LoopbackHttpServer server;
    BrowserTestEnv env("servidor=127.0.0.1\r\ndirectorio=" + QByteArray::fromStdString(server.base()) + "/dir\r\n");
    const QString served = env.dir.file("served");
    const QString src = env.dir.file("src");
    QDir().mkpath(served);
    QDir().mkpath(src);
    // The demo collection is copied under a new name, so that "viajes" in the announcement can
    // only come from what was downloaded.
    QVERIFY(QFile::copy(testing_helpers::DemoDir() + "/bookmarks/sms.dbb", src + "/viajes.dbb"));
    QVERIFY(QFile::copy(testing_helpers::DemoDir() + "/bookmarks/sms.mbb", src + "/viajes.mbb"));
    testing_helpers::MakeGcabCabinet(src, served + "/viajes.twb", {"viajes.dbb", "viajes.mbb"});
    WriteFile(served + "/uploads.cfg", "[bookmarks]\r\n1=viajes.twb\r\n");
    // The folder is served before the window opens, so whatever the window asks for finds an
    // answer.
    server.ServeFolder("/dir/", served);
    OpenAt(env, 800, 600);
    TVPrincipal& w = *env.window;
    // The signal is watched from before the dialog opens, because the check can finish while the
    // dialog is still on screen.
    QSignalSpy finished(Child<TBookmarkUpdater>(w, "Updater"), &TBookmarkUpdater::CheckFinished);
    bool seen = false;
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<TOpcionesInternet*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        QTest::mouseClick(d->BBuscarAhora, Qt::LeftButton);
        // Keeps handling events inside the dialog's own loop until the announcement arrives. Its
        // 30 seconds run out before the 40-second timer below would close the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!env.boxes.boxes.empty(), 30000);
        QVERIFY(d->isVisible());
        // Cancelling does not undo the search: the collection must still be installed, as the
        // checks below expect.
        QTest::mouseClick(d->BCancelar, Qt::LeftButton);
    });
    QTimer::singleShot(40000, &w, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    w.BPropiedadesClick();
    QVERIFY(seen);
    // The signal may have come already, and wait() would then run its full time for another one.
    // The count is therefore looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(int(env.boxes.boxes.size()), 1);
    QCOMPARE(env.boxes.boxes[0].caption, QString("Belvane Club"));
    QCOMPARE(env.boxes.boxes[0].text, QString("Han llegado nuevos Favoritos!\n\nviajes\n"));
    QVERIFY(QFile::exists(env.dir.file("bookmarks/viajes.dbb")));
    // The list is asked for first; the cabinet's name comes out of it.
    QCOMPARE(server.Requests().front().target, std::string("/dir/uploads.cfg"));
    // The check was asked for once, not switched on.
    QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Actualizar"), std::string("REG_ERROR"));
}

QTEST_MAIN(TestApplySkin)
#include "test_applyskin.moc"
