// The main window as a skin draws it, composed from the skin's pictures without a window:
// every piece where ApplySkin puts it on screens of 800, 1024 and 1280 pixels, and the
// chooser's small picture, which a skin the window would refuse does not get.
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinPreview.h"
#include "skin/TRecFile.h"

#include "TempDir.h"

#include <QFile>
#include <QTest>

using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

QByteArray Jpeg(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return platform::EncodeJpeg(img, 95);
}

bool Near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
}

const QColor kTop(200, 0, 0), kButton(0, 200, 0), kAnim(0, 0, 200), kLeft(200, 200, 0), kRight(200, 0, 200),
    kBottom(0, 200, 200);

// A skin of plain pictures, each in its own colour, with its settings file.
QString WriteSkin(const TempDir& dir, const QString& name) {
    const QString index = dir.file(name + ".dbr");
    skin::WriteRecFile(index, {
                                  {"ARRIBA", "", 2, Jpeg(800, 60, kTop)},
                                  {"ABAJO", "", 2, Jpeg(800, 20, kBottom)},
                                  {"IZQUIERDA", "", 2, Jpeg(6, 500, kLeft)},
                                  {"DERECHA", "", 2, Jpeg(8, 500, kRight)},
                                  {"BBACK_N", "100,20", 2, Jpeg(40, 30, kButton)},
                                  // Five frames of 30 x 30; the first is drawn.
                                  {"ANIM", "700,10", 2, Jpeg(150, 30, kAnim)},
                              });
    WriteFile(dir.file(name + ".ini"), "[Direcciones]\r\nLeft=200\r\nTop=20\r\nWidth=300\r\nheight=20\r\n"
                                       "[Estado]\r\nColorFondo=$000000\r\nColorFuente=$FFFFFF\r\n"
                                       "[Ventana]\r\nColor=$404040\r\n");
    return index;
}

} // namespace

class TestSkinPreview : public QObject {
    Q_OBJECT
private slots:
    void mainWindowAsApplySkinPlacesIt_data();
    void mainWindowAsApplySkinPlacesIt();
    void smallPictureKeepsTheScreensProportions();
    void noPictureOfASkinTheWindowWouldRefuse();
};

void TestSkinPreview::mainWindowAsApplySkinPlacesIt_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("800") << QSize(800, 600);
    QTest::newRow("1024") << QSize(1024, 768);
    QTest::newRow("1280") << QSize(1280, 1024);
}

void TestSkinPreview::mainWindowAsApplySkinPlacesIt() {
    QFETCH(QSize, screen);
    TempDir dir;
    const QString index = WriteSkin(dir, "prueba");
    skin::TRecFile file;
    file.SetFilename(index);
    file.SetActive(true);
    skin::RecFilePictures pictures(file);
    const QImage shot = skin::ComposeMainWindow(pictures, dir.file("prueba.ini"), screen);
    QCOMPARE(shot.size(), screen);
    const double f = screen.width() / 800.0;
    const auto at = [&](double x, double y) { return shot.pixelColor(int(x), int(y)); };
    // The top frame and its pieces scaled by width / 800: the button at 100,20 (40 x 30),
    // the animation's first frame at 700,10 (30 x 30), the address box at 200,20.
    QVERIFY(Near(at(40 * f, 5 * f), kTop));
    QVERIFY(Near(at(102 * f, 22 * f), kButton));
    QVERIFY(Near(at(138 * f, 48 * f), kButton));
    QVERIFY(Near(at(144 * f, 35 * f), kTop));
    QVERIFY(Near(at(715 * f, 25 * f), kAnim));
    QVERIFY(Near(at(735 * f, 25 * f), kTop));
    QVERIFY(Near(at(450 * f, 30 * f), Qt::white));
    // The side strips keep their size below the top frame.
    const int topH = qRound(60 * f);
    QVERIFY(Near(at(3, topH + 40), kLeft));
    QVERIFY(Near(at(7, topH + 40), QColor(236, 236, 236)));
    QVERIFY(Near(at(screen.width() - 4, topH + 40), kRight));
    QVERIFY(Near(at(screen.width() - 10, topH + 40), QColor(236, 236, 236)));
    // The bottom frame one pixel above the bottom edge, right of the gauge.
    QVERIFY(Near(at(screen.width() - 3, screen.height() - 3), kBottom));
    QVERIFY(Near(at(screen.width() - 3, screen.height() - 1), QColor(0x40, 0x40, 0x40)));
}

void TestSkinPreview::smallPictureKeepsTheScreensProportions() {
    TempDir dir;
    const QString index = WriteSkin(dir, "prueba");
    const QSize box(236, 204);
    for (const QSize screen : {QSize(800, 600), QSize(1280, 1024), QSize(1024, 600)}) {
        const QImage small = skin::SkinPreview(index, screen, box);
        QCOMPARE(small.size(), screen.scaled(box, Qt::KeepAspectRatio));
        // Still the skin's picture: its top frame along the top.
        QVERIFY(Near(small.pixelColor(small.width() / 2, 1), kTop));
    }
    QVERIFY(skin::SkinPreview(index, QSize(800, 600), QSize()).isNull());
}

void TestSkinPreview::noPictureOfASkinTheWindowWouldRefuse() {
    TempDir dir;
    QVERIFY(skin::SkinPreview(dir.file("ninguna.dbr"), QSize(800, 600), QSize(236, 204)).isNull());
    // A picture cut short.
    const QString cut = WriteSkin(dir, "cortada");
    {
        QFile data(dir.file("cortada.mbr"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        QVERIFY(data.resize(data.size() - 200));
    }
    QVERIFY(skin::SkinPreview(cut, QSize(800, 600), QSize(236, 204)).isNull());
    // Settings without the status colours.
    const QString plain = WriteSkin(dir, "sincolores");
    WriteFile(dir.file("sincolores.ini"), "[Direcciones]\r\nLeft=200\r\nTop=20\r\nWidth=300\r\nheight=20\r\n");
    QVERIFY(skin::SkinPreview(plain, QSize(800, 600), QSize(236, 204)).isNull());
}

QTEST_MAIN(TestSkinPreview)
#include "test_skin_preview.moc"
