// The shipped skins on a real screen: korrix's own start (TKorrixStartup, the real
// engine) from a private copy of the demo installation, showing a local page. Each skin
// is photographed (the pictures land in $KORRIX_E2E_SHOTS as <skin>-<width>.png for a
// person to look at) and checked by machine: the window covers the screen, the frame
// pieces leave no gap, the toolbar buttons lie inside the window without overlapping,
// the address box stands where the skin's settings put it and the tabs below it.
// Then the skin chooser, opened by its button, switches the skin at once and the next
// start keeps the choice.
#include "EngineTest.h"
#include "FindChild.h"
#include "PrivateInstallation.h"
#include "TempDir.h"
#include "browser/TVPrincipal.h"
#include "platform/BrowserControl.h"
#include "skin/SkinSettings.h"
#include "browser/TVSkins.h"
#include "startup/KorrixMain.h"
#include "settings/Prefs.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

using testing_helpers::Child;
using testing_helpers::PrivateInstallation;
using testing_helpers::DemoDir;
using testing_helpers::WriteFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this
// The window's own colour during the gap check: no skin picture has it.
const QColor kSentinel(255, 0, 255);
// The page shown in the tab: one colour, so the test sees when it is on the screen.
const QColor kPageColor(0xe8, 0xf0, 0xd8);

// A widget's rectangle in its window's coordinates.
QRect InWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

QString Describe(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The mean colour of a rectangle of img.
QColor Mean(const QImage& img, const QRect& r) {
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
            ++n;
        }
    if (n == 0) return {};
    return QColor(int(red / n), int(green / n), int(blue / n));
}

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The skin's settings colour "0x00BBGGRR" as the window shows it.
QColor FromColorRef(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

} // namespace

class TestSkinE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void shippedSkinOnTheScreen_data();
    void shippedSkinOnTheScreen();
    void chooserSwitchesAtOnceAndTheNextStartKeepsIt();

private:
    // A private installation with skin as the chosen one, and its page.
    void Install(const QString& skin);
    // Starts korrix as the program does; waits until the page is on the screen.
    bool Start();
    TVPrincipal& W() { return *start_->VPrincipal; }
    QImage GrabScreen() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // The mean colour of area of the screen once two grabs in a row agree on it (an
    // invalid colour when they never do).
    QColor SettledMean(const QRect& area) const;
    // True when the screen shows the page inside the tab area.
    bool PageShown() const;
    QString SkinSetting() const { return QString::fromStdString(settings::ReadIniValue(install_->file("Prefs.ini"), "Korrix", "Skin")); }

    std::unique_ptr<PrivateInstallation> install_;
    std::unique_ptr<TKorrixStartup> start_;
    QString shots_;
    QSize screen_;
};

void TestSkinE2E::initTestCase() {
    shots_ = qEnvironmentVariable("KORRIX_E2E_SHOTS");
    if (!shots_.isEmpty()) QVERIFY(QDir().mkpath(shots_));
    screen_ = QGuiApplication::primaryScreen()->geometry().size();
    for (const char* s : {"belvane", "azul"})
        QVERIFY2(QFileInfo::exists(DemoDir() + "/skins/" + s + ".dbr"), s);
}

void TestSkinE2E::cleanup() {
    start_.reset();
    install_.reset();
}

void TestSkinE2E::Install(const QString& skin) {
    install_ = std::make_unique<PrivateInstallation>("Skin=" + skin.toUtf8() + "\r\nComprobar=NO\r\nActualizar=NO\r\n");
    WriteFile(install_->file("pagina.html"),
              "<!DOCTYPE html><html><head><title>Prueba de piel</title></head><body style='margin:0;background:" +
                  kPageColor.name().toUtf8() + "'><h1 style='font:20px sans-serif;margin:40px'>Prueba de piel</h1></body></html>");
}

bool TestSkinE2E::PageShown() const {
    const QImage shot = GrabScreen();
    const TVPrincipal& w = *start_->VPrincipal;
    // A point well inside the page, below the tab headers.
    const QRect tabs = InWindow(Child<TTabControl>(w, "Control"));
    const QPoint p(tabs.center().x(), tabs.bottom() - 20);
    return shot.pixelColor(p) == kPageColor;
}

QColor TestSkinE2E::SettledMean(const QRect& area) const {
    QImage last = GrabScreen().copy(area);
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        QImage next = GrabScreen().copy(area);
        if (next == last) return Mean(next, next.rect());
        last = std::move(next);
    }
    return {};
}

bool TestSkinE2E::Start() {
    start_ = std::make_unique<TKorrixStartup>(QStringList{"korrix", install_->file("pagina.html")}, BrowserFactory{},
                                              nullptr, install_->path());
    if (!start_->Run()) return false;
    if (!QTest::qWaitForWindowExposed(&W(), kWait)) return false;
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        if (W().windowTitle() == "Belvane Club - Prueba de piel" && W().CurrentBrowser() &&
            !W().CurrentBrowser()->Busy() && PageShown())
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestSkinE2E::shippedSkinOnTheScreen_data() {
    QTest::addColumn<QString>("skinName");
    QTest::newRow("belvane") << "belvane";
    QTest::newRow("azul") << "azul";
}

void TestSkinE2E::shippedSkinOnTheScreen() {
    QFETCH(QString, skinName);
    Install(skinName);
    QVERIFY(Start());
    TVPrincipal& w = W();
    const int width = screen_.width(), height = screen_.height();

    const QImage shot = GrabScreen();
    QCOMPARE(shot.size(), screen_);
    if (!shots_.isEmpty()) QVERIFY(shot.save(QString("%1/%2-%3.png").arg(shots_, skinName).arg(width)));

    // The skin applied is the one chosen, and the window covers the whole screen.
    QVERIFY(Child<skin::TRecFile>(w, "Recursos")->Filename().endsWith(skinName + ".dbr"));
    QCOMPARE(w.geometry(), QRect(QPoint(0, 0), screen_));
    QCOMPARE(w.frameGeometry(), QRect(QPoint(0, 0), screen_));

    // The frame: the top and bottom panels span the screen, the sides stand between them
    // at the edges, the tabs fill the rest; each panel is covered by its picture.
    const QRect top = InWindow(Child<QWidget>(w, "Parriba")), left = InWindow(Child<QWidget>(w, "PIzquierda")),
                right = InWindow(Child<QWidget>(w, "PDerecha")), bottom = InWindow(Child<QWidget>(w, "PAbajo")),
                tabs = InWindow(Child<TTabControl>(w, "Control"));
    QCOMPARE(top, QRect(0, 0, width, top.height()));
    QCOMPARE(bottom.left(), 0);
    QCOMPARE(bottom.width(), width);
    // One pixel above the bottom edge, as the layout has always placed it.
    QCOMPARE(bottom.bottom(), height - 2);
    QCOMPARE(left.topLeft(), QPoint(0, top.height()));
    QCOMPARE(right.right(), width - 1);
    QCOMPARE(right.top(), top.height());
    QVERIFY2(left.bottom() >= bottom.top() && right.bottom() >= bottom.top(), "the sides stop short of the bottom");
    QCOMPARE(tabs, QRect(left.width(), top.height(), width - left.width() - right.width(), bottom.top() + 1 - top.height()));
    for (auto [piece, panel] : {std::pair{Child<skin::TRecImagen>(w, "FArriba"), Child<QWidget>(w, "Parriba")},
                                std::pair{Child<skin::TRecImagen>(w, "FAbajo"), Child<QWidget>(w, "PAbajo")},
                                std::pair{Child<skin::TRecImagen>(w, "FIzquierda"), Child<QWidget>(w, "PIzquierda")},
                                std::pair{Child<skin::TRecImagen>(w, "Fderecha"), Child<QWidget>(w, "PDerecha")}})
        QVERIFY2(piece->isVisible() && piece->geometry().contains(panel->rect()),
                 qPrintable(piece->objectName() + " " + Describe(piece->geometry())));

    // Pixels: with the window's own colour set to one no skin uses, no pixel of the frame
    // (all but the tabs, whose header row shows the window's colour beside the headers)
    // may show it, up to the row under the bottom panel.
    QPalette palette = w.palette();
    const QPalette saved = palette;
    palette.setColor(QPalette::Window, kSentinel);
    w.setPalette(palette);
    const QImage drawn = w.grab().toImage();
    w.setPalette(saved);
    QCOMPARE(drawn.size(), screen_);
    QStringList gaps;
    for (int y = 0; y < height - 1 && gaps.size() < 10; ++y)
        for (int x = 0; x < width && gaps.size() < 10; ++x)
            if (!tabs.contains(x, y) && drawn.pixelColor(x, y) == kSentinel) gaps << QString("%1,%2").arg(x).arg(y);
    QVERIFY2(gaps.isEmpty(), qPrintable("gaps in the frame at " + gaps.join(' ')));

    // The toolbar: every shown control of the top panel inside the panel, none over another.
    QList<QWidget*> shown;
    for (QObject* o : Child<QWidget>(w, "Parriba")->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c == Child<skin::TRecImagen>(w, "FArriba") || !c->isVisible() || c->width() == 0 || c->height() == 0)
            continue;
        QVERIFY2(top.contains(InWindow(c)), qPrintable(c->objectName() + " " + Describe(InWindow(c))));
        shown << c;
    }
    QVERIFY(shown.size() > 15);
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!InWindow(shown[i]).intersects(InWindow(shown[j])),
                     qPrintable(shown[i]->objectName() + " " + Describe(InWindow(shown[i])) + " / " +
                                shown[j]->objectName() + " " + Describe(InWindow(shown[j]))));

    // The status line and the load gauge inside the window.
    for (QWidget* c : {Child(w, "PEstado"), Child(w, "Progreso")}) {
        QVERIFY2(QRect(QPoint(0, 0), screen_).contains(InWindow(c)), qPrintable(c->objectName() + " " + Describe(InWindow(c))));
    }
    QVERIFY2(!InWindow(Child<QWidget>(w, "PEstado")).intersects(InWindow(Child<TGauge>(w, "Progreso"))),
             qPrintable(Describe(InWindow(Child<QWidget>(w, "PEstado"))) + " / " +
                        Describe(InWindow(Child<TGauge>(w, "Progreso")))));

    // The address box where the skin's settings say, scaled to the screen; the tabs below it.
    const QString settings = install_->file("skins/" + skinName + ".ini");
    const double f = width / 800.0;
    const auto place = [&](const char* key) {
        return skin::RoundHalfEven(std::stoi(settings::ReadIniValue(settings, "Direcciones", key)) * f);
    };
    const QRect address = InWindow(Child<TUrlCombo>(w, "UrlCombo"));
    QCOMPARE(address, QRect(place("Left"), place("Top"), place("Width"), place("height")));
    QVERIFY(Child<TUrlCombo>(w, "UrlCombo")->isVisible());
    QVERIFY(top.contains(address));
    QVERIFY(tabs.top() > address.bottom());
    // And the screen shows it there, drawn as the box draws itself.
    const QImage box = Child<TUrlCombo>(w, "UrlCombo")->grab().toImage();
    const QColor onScreen = Mean(shot, address), own = Mean(box, box.rect());
    QVERIFY2(Distance(onScreen, own) <= 9, qPrintable(onScreen.name() + " / " + own.name()));
}

void TestSkinE2E::chooserSwitchesAtOnceAndTheNextStartKeepsIt() {
    Install("belvane");
    QVERIFY(Start());
    TVPrincipal& w = W();
    const QString azulSettings = install_->file("skins/azul.ini");
    const QColor azulWindow = FromColorRef(std::stoi(settings::ReadIniValue(azulSettings, "Ventana", "Color").substr(1), nullptr, 16));
    QVERIFY(w.palette().color(QPalette::Window) != azulWindow);
    // The top panel's look, measured as its mean colour on the screen.
    const QRect band = InWindow(Child<QWidget>(w, "Parriba"));
    const QColor before = SettledMean(band);
    QVERIFY(before.isValid());

    bool seen = false;
    QColor after;
    QString dropped;
    // The chooser runs modally: it is used from the event loop it starts.
    QTimer::singleShot(0, &w, [&] {
        auto* chooser = qobject_cast<TVSkins*>(QApplication::activeModalWidget());
        if (!chooser) return;
        seen = true;
        QListWidget* list = chooser->lstFicheros;
        QList<QListWidgetItem*> found = list->findItems("azul", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        // At once: the chooser is still open and the window already wears the new skin.
        QVERIFY(chooser->isVisible());
        QVERIFY(Child<skin::TRecFile>(w, "Recursos")->Filename().endsWith("azul.dbr"));
        QCOMPARE(w.palette().color(QPalette::Window), azulWindow);
        QCOMPARE(SkinSetting(), QString("azul"));
        QTRY_VERIFY_WITH_TIMEOUT(Distance(Mean(GrabScreen(), band), before) > 60, kWait);
        after = SettledMean(band);
        if (!shots_.isEmpty()) GrabScreen().save(QString("%1/chooser-azul-%2.png").arg(shots_).arg(screen_.width()));
        chooser->reject();
    });
    // Should the chooser not appear as expected, the test still ends.
    QTimer::singleShot(kWait, &w, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    w.BSkinsClick();
    QVERIFY(seen);
    QVERIFY(after.isValid());
    QCOMPARE(W().UserAgentToken(), std::string("BelvaneClub; azul"));

    // The next start opens the skin chosen, with the look the switch gave.
    start_.reset();
    QVERIFY(Start());
    QVERIFY(Child<skin::TRecFile>(W(), "Recursos")->Filename().endsWith("azul.dbr"));
    QCOMPARE(W().palette().color(QPalette::Window), azulWindow);
    const QColor again = SettledMean(band);
    if (!shots_.isEmpty()) GrabScreen().save(QString("%1/restart-azul-%2.png").arg(shots_).arg(screen_.width()));
    QVERIFY2(Distance(again, after) <= 6, qPrintable(again.name() + " / " + after.name()));
}

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestSkinE2E>(argc, argv); }

#include "test_skin_e2e.moc"
