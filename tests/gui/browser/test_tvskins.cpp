// The skin chooser's input (fake browser controls, skins made by the test): a mouse click
// on an item applies that skin, a press alone does not, arrow keys apply each skin passed
// over; applying the current skin again or a skin that fails leaves "skin" as it was. The
// picture beside the list follows the current line; a skin the window would refuse shows
// "Skin dañado" and is not applied.
#include "BrowserTestEnv.h"
#include "FindChild.h"

#include "browser/MakerSite.h"
#include "platform/jpeg.h"
#include "skin/SkinSettings.h"
#include "skin/RecFileWriter.h"
#include "browser/TVSkins.h"
#include "settings/Prefs.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using testing_helpers::Child;
using testing_helpers::BrowserTestEnv;
using testing_helpers::WriteFile;

namespace {

QByteArray Jpeg(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return platform::EncodeJpeg(img, 90);
}

// A skin with a top frame piece of colour frame and the window colour windowColor
// ("0x00BBGGRR"); with broken set, its settings file lacks the "Estado" keys, so applying
// it fails.
void WriteSkin(BrowserTestEnv& env, const QString& name, const QByteArray& windowColor, bool broken = false,
               QColor frame = Qt::gray) {
    skin::WriteRecFile(env.dir.file("skins/" + name + ".dbr"), {{"ARRIBA", "", 2, Jpeg(800, 60, frame)}});
    QByteArray settings = "[Direcciones]\r\nLeft=100\r\nTop=30\r\nWidth=200\r\nheight=20\r\n";
    if (!broken) settings += "[Estado]\r\nColorFondo=0\r\nColorFuente=255\r\n";
    settings += "[Ventana]\r\nColor=" + windowColor + "\r\n";
    WriteFile(env.dir.file("skins/" + name + ".ini"), settings);
}

} // namespace

class TestTVSkins : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickOnItemAppliesIt();
    void pressDraggedOntoAnotherItemAppliesThatOne();
    void arrowKeysApplyEachSkinPassed();
    void sameSkinAgainKeepsTheSetting();
    void failingSkinKeepsTheSetting();
    void emptySkinsFolderListsNothing();
    void everyTabsAgentFollowsTheChoice();
    void pictureFollowsTheLineByMouseAndKeys_data();
    void pictureFollowsTheLineByMouseAndKeys();

private:
    TVPrincipal& W() { return *env_->window; }
    QString Applied() const { return skin::SkinBaseName(Child<skin::TRecFile>(*env_->window, "Recursos")->Filename()); }
    std::string Setting() const { return settings::ReadIniValue(env_->PrefsPath(), "Korrix", "Skin"); }
    QColor WindowColor() { return W().palette().color(QPalette::Window); }
    // The chooser over the window, shown; Item / At: a skin's list item and its middle.
    void OpenChooser();
    QListWidgetItem* Item(const QString& name) const;
    QPoint At(const QString& name) const { return list()->visualItemRect(Item(name)).center(); }
    QListWidget* list() const { return chooser_->lstFicheros; }

    std::unique_ptr<BrowserTestEnv> env_;
    std::unique_ptr<TVSkins> chooser_;
};

void TestTVSkins::init() {
    env_ = std::make_unique<BrowserTestEnv>();
    WriteFile(env_->PrefsPath(), "[Korrix]\r\nPath=" + env_->dir.path().toUtf8() + "\r\nSkin=rojo\r\n");
    WriteSkin(*env_, "rojo", "$0000FF", false, QColor(200, 0, 0));
    WriteSkin(*env_, "verde", "$00FF00", false, QColor(0, 200, 0));
    WriteSkin(*env_, "azulado", "$FF0000", false, QColor(0, 0, 200));
    WriteSkin(*env_, "roto", "$FFFFFF", true);
    platform::DisplayInfo d;
    d.width = 800;
    d.height = 600;
    d.bitsPerPixel = 24;
    d.logicalDpi = 96;
    platform::SetDisplayForTests(d);
    env_->Open();
    QCOMPARE(Applied(), QString("rojo"));
    QCOMPARE(WindowColor(), QColor(Qt::red));
}

void TestTVSkins::cleanup() {
    chooser_.reset();
    env_.reset();
}

void TestTVSkins::OpenChooser() {
    chooser_ = std::make_unique<TVSkins>(env_->window.get());
    chooser_->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser_.get()));
    QCOMPARE(list()->count(), int(skin::InstalledSkinFiles(env_->dir.file("skins")).size()));
}

QListWidgetItem* TestTVSkins::Item(const QString& name) const {
    const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void TestTVSkins::clickOnItemAppliesIt() {
    OpenChooser();
    // The press selects the item; the skin follows the click, not the press.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    QVERIFY(Item("verde")->isSelected());
    QCOMPARE(Applied(), QString("rojo"));
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    QCOMPARE(Applied(), QString("verde"));
    QCOMPARE(WindowColor(), QColor(Qt::green));
    QCOMPARE(Setting(), std::string("verde"));
    QCOMPARE(env_->window->UserAgentToken(), std::string("BelvaneClub; verde"));
    QVERIFY(chooser_->isVisible());

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("azulado"));
    QCOMPARE(Applied(), QString("azulado"));
    QCOMPARE(WindowColor(), QColor(Qt::blue));
    QCOMPARE(Setting(), std::string("azulado"));
    // A press left pending or another button's click leaves nothing stuck: keys apply again.
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, At("verde"));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Home);
    QCOMPARE(Setting(), list()->item(0)->text().toStdString());
}

void TestTVSkins::pressDraggedOntoAnotherItemAppliesThatOne() {
    OpenChooser();
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    QTest::mouseMove(list()->viewport(), At("azulado"));
    QVERIFY(Item("azulado")->isSelected());
    QCOMPARE(Applied(), QString("rojo"));
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, At("azulado"));
    QTRY_COMPARE(Applied(), QString("azulado"));
    QCOMPARE(Setting(), std::string("azulado"));
}

void TestTVSkins::arrowKeysApplyEachSkinPassed() {
    OpenChooser();
    list()->setFocus();
    // Taking the focus selects nothing and applies nothing.
    QCOMPARE(Applied(), QString("rojo"));
    QVERIFY(list()->selectedItems().isEmpty());
    QTest::keyClick(list(), Qt::Key_Home);
    QStringList passed{list()->item(0)->text()};
    for (int row = 1; row < list()->count(); ++row) {
        QTest::keyClick(list(), Qt::Key_Down);
        passed << list()->item(row)->text();
        const QString name = list()->item(row)->text();
        // The broken skin is passed over without being recorded.
        if (name == "roto") {
            QCOMPARE(Setting(), passed[row - 1].toStdString());
        } else {
            QCOMPARE(Applied(), name);
            QCOMPARE(Setting(), name.toStdString());
        }
    }
    QTest::keyClick(list(), Qt::Key_Up);
    const QString back = list()->item(list()->count() - 2)->text();
    if (back != "roto") {
        QCOMPARE(Applied(), back);
        QCOMPARE(Setting(), back.toStdString());
    }
    QCOMPARE(list()->selectedItems().size(), 1);
}

void TestTVSkins::sameSkinAgainKeepsTheSetting() {
    OpenChooser();
    const QRect place = Child<TUrlCombo>(W(), "UrlCombo")->geometry();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("rojo"));
    QCOMPARE(Applied(), QString("rojo"));
    QCOMPARE(Setting(), std::string("rojo"));
    // Applied again, to the same place, and a second click once more.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("rojo"));
    QCOMPARE(Setting(), std::string("rojo"));
    QCOMPARE(Child<TUrlCombo>(W(), "UrlCombo")->geometry(), place);
    QCOMPARE(WindowColor(), QColor(Qt::red));
    QCOMPARE(env_->window->UserAgentToken(), std::string("BelvaneClub; rojo"));
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, env_->window->UserAgentToken()),
             std::string("IEAK"));
}

void TestTVSkins::failingSkinKeepsTheSetting() {
    OpenChooser();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    QCOMPARE(Setting(), std::string("verde"));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("roto"));
    // A skin the window would refuse is not tried: nothing is recorded, the window and the
    // agent's token stay as they were, and the chooser stays usable.
    QCOMPARE(Setting(), std::string("verde"));
    QCOMPARE(Applied(), QString("verde"));
    QCOMPARE(WindowColor(), QColor(Qt::green));
    QVERIFY(chooser_->isVisible());
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; verde"), std::string("IEAK"));
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; roto"), std::string(settings::kRegError));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("azulado"));
    QCOMPARE(Setting(), std::string("azulado"));
    QCOMPARE(WindowColor(), QColor(Qt::blue));

    // A skin damaged after its line was shown fails in the window itself: the old token
    // was taken away before the attempt and no new one was written.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    WriteSkin(*env_, "verde", "$00FF00", true);
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    QCOMPARE(Setting(), std::string("azulado"));
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; azulado"), std::string(settings::kRegError));
    QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, "BelvaneClub; verde"), std::string(settings::kRegError));
}

void TestTVSkins::emptySkinsFolderListsNothing() {
    for (const QString& name : QDir(env_->dir.file("skins")).entryList(QDir::Files))
        QVERIFY(QFile::remove(env_->dir.file("skins/" + name)));
    chooser_ = std::make_unique<TVSkins>(env_->window.get());
    chooser_->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser_.get()));
    QCOMPARE(list()->count(), 0);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(Setting(), std::string("rojo"));
    QCOMPARE(Applied(), QString("rojo"));
    // The button still leads to the download page.
    QTest::mouseClick(chooser_->Button1, Qt::LeftButton);
    QCOMPARE(env_->Current()->navigated.last(), "http://" + QString(kMakerHost) + "/tessaro.html");
    QCOMPARE(chooser_->result(), int(QDialog::Rejected));
}

// The tabs already open send the chosen skin's token from their next request on: each pick
// brings every tab's agent up to date, also one whose skin fails after the old token went
// (a skin damaged after its line was shown); a skin the chooser refuses changes nothing.
void TestTVSkins::everyTabsAgentFollowsTheChoice() {
    W().NewTab();
    W().NewTab();
    OpenChooser();
    const auto clearCalls = [&] {
        for (auto& f : env_->fakes)
            if (f) f->calls.clear();
    };
    clearCalls();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("verde"));
    for (int i = 0; i < 3; ++i) QVERIFY(env_->Tab(i)->calls.contains("RefreshUserAgent"));
    clearCalls();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, At("roto"));
    for (int i = 0; i < 3; ++i) QVERIFY(!env_->Tab(i)->calls.contains("RefreshUserAgent"));
    clearCalls();
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, At("rojo"));
    WriteSkin(*env_, "rojo", "$0000FF", true);
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, At("rojo"));
    QCOMPARE(Setting(), std::string("verde"));
    for (int i = 0; i < 3; ++i) QVERIFY(env_->Tab(i)->calls.contains("RefreshUserAgent"));
    // Applying a skin by itself (as the start does) reaches the open tabs too.
    clearCalls();
    W().ApplySkin(env_->dir.file("skins/azulado.dbr"));
    for (int i = 0; i < 3; ++i) QVERIFY(env_->Tab(i)->calls.contains("RefreshUserAgent"));
}

void TestTVSkins::pictureFollowsTheLineByMouseAndKeys_data() {
    QTest::addColumn<QStringList>("steps"); // "click:<skin>", "press:<skin>" or "key:Home|Up|Down"
    QTest::newRow("mouse") << QStringList{"press:verde", "click:azulado", "click:danada", "click:roto", "click:rojo"};
    QTest::newRow("keys") << QStringList{"key:Home", "key:Down", "key:Down", "key:Down", "key:Down", "key:Up", "key:Up"};
}

// The picture beside the list is the main window in the current line's skin: its top frame
// in the skin's colour, the screen's proportions. A skin whose settings lack a value or
// whose picture does not decode shows "Skin dañado" and is not applied.
void TestTVSkins::pictureFollowsTheLineByMouseAndKeys() {
    QFETCH(QStringList, steps);
    WriteSkin(*env_, "danada", "$00FFFF", false, QColor(200, 200, 0));
    {
        // Its top frame cut short past the header.
        const QString data = env_->dir.file("skins/danada.mbr");
        QFile f(data);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(400));
    }
    OpenChooser();
    const QMap<QString, QColor> frames{{"rojo", QColor(200, 0, 0)}, {"verde", QColor(0, 200, 0)}, {"azulado", QColor(0, 0, 200)}};
    QLabel* picture = chooser_->imgMuestra;
    QCOMPARE(picture->objectName(), QString("imgMuestra"));
    list()->setFocus();
    for (const QString& step : steps) {
        const QString what = step.section(':', 0, 0), arg = step.section(':', 1);
        const std::string settingBefore = Setting();
        const QString appliedBefore = Applied();
        if (what == "key") {
            QTest::keyClick(list(), arg == "Up" ? Qt::Key_Up : arg == "Home" ? Qt::Key_Home : Qt::Key_Down);
        } else {
            QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, At(arg));
            if (what == "click") QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, At(arg));
        }
        QListWidgetItem* line = list()->currentItem();
        QVERIFY2(line, qPrintable(step));
        const QString name = line->text();
        if (frames.contains(name)) {
            const QImage shown = picture->pixmap().toImage();
            // 800 x 600 fitted into the frame's inside.
            QCOMPARE(shown.size(), QSize(236, 177));
            QVERIFY(picture->text().isEmpty());
            // The top frame takes the top 60 of 600 rows.
            const QColor top = shown.pixelColor(shown.width() / 2, 8);
            QVERIFY2(qAbs(top.red() - frames[name].red()) + qAbs(top.green() - frames[name].green()) +
                             qAbs(top.blue() - frames[name].blue()) < 60,
                     qPrintable(step + " " + name + " " + top.name()));
            if (what != "press") QCOMPARE(Applied(), name);
        } else {
            QCOMPARE(picture->text(), QString("Skin dañado"));
            QVERIFY(picture->pixmap().isNull());
            // Not chosen: the window, the setting and the token stay.
            QCOMPARE(Applied(), appliedBefore);
            QCOMPARE(Setting(), settingBefore);
            QCOMPARE(settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath,
                                            "BelvaneClub; " + settingBefore),
                     std::string("IEAK"));
        }
    }
}

QTEST_MAIN(TestTVSkins)
#include "test_tvskins.moc"
