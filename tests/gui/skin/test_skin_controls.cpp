/*
 * Runs picture buttons and strip animations against small resource files and checks what they
 * show, where they stand and which signals they raise. initTestCase writes and opens two shared
 * files before the other tests; most tests then give one of them to a fresh control, drive it, and
 * read back status, position, size and image. The pictures are plain colours, so a single pixel
 * tells which one is showing, within a tolerance because JPEG loses a little. Mouse input is
 * either sent straight to the widget, which needs no visible window, or goes through QTest where
 * Qt's own dispatch matters. Tests that need other contents write a further file into the same
 * directory.
 */
#include "platform/jpeg.h"
#include "platform/resample.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinAhead.h"
#include "skin/TRecImagen.h"
#include "skin/TRecSimpleAnima.h"

#include "TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <tuple>

using namespace skin;

namespace {

QImage Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Frames of distinct colours side by side, then `extra` white columns.
QImage Strip(int frameWidth, const std::vector<QColor>& colours, int extra, int height = 20) {
    // Five frames of 100 with extra 3 give 503 columns; an integer division by five frames still
    // gives 100, so the remainder stays at the right end.
    QImage img(frameWidth * int(colours.size()) + extra, height, QImage::Format_RGB32);
    // Filling with white first leaves the extra columns white, a colour no frame has, so a frame
    // cut at the wrong place would be noticed.
    img.fill(Qt::white);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frameWidth; ++x) img.setPixel(int(i) * frameWidth + x, y, colours[i].rgb());
    return img;
}

// Quality 100 keeps the coding loss small enough for the tolerance in Near.
QByteArray Jpeg(const QImage& img) { return platform::EncodeJpeg(img, 100); }

// Compares channel by channel, not by a sum, so one channel that is far off is enough to fail.
bool Near(QRgb p, QColor c, int tolerance = 12) {
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
           std::abs(qBlue(p) - c.blue()) <= tolerance;
}

// The colour in the middle of what a control shows.
QRgb Middle(const QImage& img) { return img.pixel(img.width() / 2, img.height() / 2); }

// Any two of these differ by more than 90 in at least one channel (red and grey by 92 in red), so
// even a tolerance of 30 cannot confuse them.
const QColor kRed(220, 30, 30), kGreen(30, 200, 40), kBlue(30, 40, 220), kGrey(128, 128, 128), kYellow(230, 220, 20);
// The order matters: the index here is the frame number, and frame i of a strip begins at column
// 100 * i.
const std::vector<QColor> kFrames = {kRed, kGreen, kBlue, kGrey, kYellow};

// Delivers the event synchronously to the given widget, with no hit test and no mouse grab, so pos
// may lie outside it; that is how a release or a move outside is made.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Follows Qt's convention: buttons() no longer holds a button that has just been released,
    // while a move reports NoButton as its cause and the held button in buttons(). A move sent
    // here is therefore a drag with the button down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QCoreApplication::sendEvent(w, &e);
}
void Enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(w, &e);
}
void Leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Qt Test runs the private slots as tests, and calls a slot named with _data first to fill the
// rows that QFETCH reads. The controls are locals, destroyed before the resource files they point
// to.
class SkinControlsTest : public QObject {
    Q_OBJECT

    testing_helpers::TempDir dir_;
    // Declared after dir_, so both files are destroyed before the directory object they were
    // written through.
    TRecFile file_;
    TRecFile other_;

private slots:
    void initTestCase() {
        // Besides the plain buttons there are edge cases: LINKED has more text after its position,
        // BADINFO a second part that is no number, NOCOMMA a single number, NOTJPEG bytes that do
        // not decode, and EMPTY a position without picture bytes. The 999,999 of B_I would show at
        // once if a hover picture moved its control.
        WriteRecFile(dir_.file("t.dbr"),
                     {
                         {"B_N", "120,35", 2, Jpeg(Solid(40, 30, kRed))},
                         {"B_I", "999,999", 2, Jpeg(Solid(40, 30, kGreen))},
                         {"B_P", "", 2, Jpeg(Solid(40, 30, kBlue))},
                         {"B_D", "", 2, Jpeg(Solid(40, 30, kGrey))},
                         {"LINKED", "120,35*http://x", 2, Jpeg(Solid(10, 10, kYellow))},
                         {"BADINFO", "12,x", 2, Jpeg(Solid(10, 10, kYellow))},
                         {"NOCOMMA", "12", 2, Jpeg(Solid(10, 10, kYellow))},
                         {"NOTJPEG", "", 2, "this is no picture"},
                         {"EMPTY", "7,8", 2, ""},
                         {"ANIM500", "5,6", 2, Jpeg(Strip(100, kFrames, 0))},
                         {"ANIM503", "", 2, Jpeg(Strip(100, kFrames, 3))},
                     });
        // The same entry name as in the first file but with another size, place and colour, so a
        // control shows which file it has read.
        WriteRecFile(dir_.file("o.dbr"), {{"B_N", "1,2", 2, Jpeg(Solid(20, 10, kBlue))}});
        file_.SetFilename(dir_.file("t.dbr"));
        file_.SetActive(true);
        other_.SetFilename(dir_.file("o.dbr"));
        other_.SetActive(true);
        // When initTestCase fails, Qt Test runs none of the tests, so they can rely on both files
        // being open.
        QVERIFY(file_.Active() && other_.Active());
    }

    void defaults() {
        TRecImagen b;
        QCOMPARE(b.size(), QSize(100, 100));
        QCOMPARE(b.Status(), sNormal);
        QVERIFY(b.Enabled());
        QVERIFY(!b.Autosize() && !b.Stretch());
        QVERIFY(b.RecFile() == nullptr);
        QVERIFY(b.Shown().isNull());
        TRecSimpleAnima a;
        QCOMPARE(a.size(), QSize(100, 100));
        QVERIFY(!a.Active());
        QCOMPARE(a.CurrentFrame(), 0);
        // Without a resource file a name loads nothing.
        b.SetINormalGraphic("B_N");
        // The load fails quietly, yet the name is kept; writingRecFileReloadsEveryPicture depends
        // on that to load pictures once a file is given.
        QVERIFY(!b.Picture(sNormal).has_value());
        QCOMPARE(b.INormalGraphic(), std::string("B_N"));
    }

    void picturesFollowTheState() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetILightGraphic("B_I");
        b.SetIDownGraphic("B_P");
        b.SetIDisabledGraphic("B_D");
        // Only the normal picture places the control.
        QCOMPARE(b.pos(), QPoint(120, 35));
        // Setting the status also sets Enabled. sNormal stands last so that its row sees Enabled
        // return to true after sDisabled, and so that the check below the loop starts from the
        // normal state.
        const struct {
            TStatus status;
            QColor colour;
            bool enabled;
        } rows[] = {{sLight, kGreen, true}, {sDown, kBlue, true}, {sDisabled, kGrey, false}, {sNormal, kRed, true}};
        for (const auto& r : rows) {
            b.SetStatus(r.status);
            QCOMPARE(b.Status(), r.status);
            QCOMPARE(b.Enabled(), r.enabled);
            QVERIFY2(Near(Middle(b.Shown()), r.colour), qPrintable(QString::number(int(r.status))));
        }
        // Writing Enabled changes nothing else.
        b.SetEnabled(false);
        // The link goes one way: a status write changes Enabled, but an Enabled write leaves the
        // status alone.
        QCOMPARE(b.Status(), sNormal);
    }

    void stateTable_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("events");
        // e enter, l leave, p press, r release inside, o release outside, m move outside,
        // b move back inside, d double click (second press), D disabled, E Enabled true
        QTest::newRow("click") << "epr" << int(sNormal) << 1 << "Enter Down Click Up";
        QTest::newRow("hover") << "el" << int(sNormal) << 0 << "Enter Leave";
        QTest::newRow("light after enter") << "e" << int(sLight) << 0 << "Enter";
        // Moving off with the button held raises Leave and coming back raises Enter, and the
        // release inside still counts as a click.
        QTest::newRow("drag off and back") << "epmbr" << int(sNormal) << 1 << "Enter Down Leave Enter Click Up";
        QTest::newRow("drag off, release off") << "epmo" << int(sNormal) << 0 << "Enter Down Leave Up";
        // With no move beforehand, the release itself finds the pointer outside, so Leave comes
        // after Up. In the row above, the move has already raised Leave and the release adds just
        // Up.
        QTest::newRow("release off without the move") << "epo" << int(sNormal) << 0 << "Enter Down Up Leave";
        // Qt delivers the second press as a double click event; the control handles it like a
        // first press, which gives two full clicks.
        QTest::newRow("double click") << "eprdr" << int(sNormal) << 2 << "Enter Down Click Up Down Click Up";
        QTest::newRow("held down") << "ep" << int(sDown) << 0 << "Enter Down";
        // Enter and Leave are still raised while disabled, but the press and the release raise
        // nothing and the status stays.
        QTest::newRow("disabled ignores presses") << "Deprl" << int(sDisabled) << 0 << "Enter Leave";
        // Writing Enabled leaves the status at sDisabled, yet the press is now accepted and takes
        // it directly to sDown. No Enter is listed because the script sends none.
        QTest::newRow("disabled then Enabled") << "DEp" << int(sDown) << 0 << "Down";
        QTest::newRow("disabled then Enabled, released") << "DEpr" << int(sNormal) << 1 << "Down Click Up";
    }

    void stateTable() {
        QFETCH(QString, script);
        QFETCH(int, finalStatus);
        QFETCH(int, clicks);
        QFETCH(QString, events);
        QWidget parent;
        parent.resize(400, 300);
        TRecImagen b(&parent);
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetILightGraphic("B_I");
        b.SetIDownGraphic("B_P");
        b.SetIDisabledGraphic("B_D");
        // One list for all the signals, so the order between different signals is checked and not
        // just their number.
        QStringList seen;
        int clickCount = 0;
        // A failing QCOMPARE in a lambda returns from the lambda alone; the failure is recorded
        // and the script runs on.
        connect(&b, &TRecControl::OnMouseEnter, [&](QWidget* s) { QCOMPARE(s, &b); seen << "Enter"; });
        connect(&b, &TRecControl::OnMouseLeave, [&](QWidget*) { seen << "Leave"; });
        connect(&b, &TRecControl::OnMouseDown, [&](QWidget*, Qt::MouseButton bt, Qt::KeyboardModifiers, QPoint) {
            QCOMPARE(bt, Qt::LeftButton);
            seen << "Down";
        });
        connect(&b, &TRecControl::OnMouseUp, [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers m, QPoint) {
            // The script sends Shift with releases and not with presses, so this shows that the
            // modifiers come from the release event.
            QCOMPARE(m, Qt::KeyboardModifiers(Qt::ShiftModifier));
            seen << "Up";
        });
        connect(&b, &TRecControl::OnClick, [&](QWidget*) {
            seen << "Click";
            ++clickCount;
        });
        QSignalSpy dbl(&b, &TRecControl::OnDblClick);
        // No Autosize is set, so the control keeps its default 100 x 100: 10,10 is inside and
        // 300,10 is outside.
        const QPoint in(10, 10), out(300, 10);
        for (QChar c : script) {
            switch (c.unicode()) {
            case 'e': Enter(&b); break;
            case 'l': Leave(&b); break;
            case 'p': Send(&b, QEvent::MouseButtonPress, in); break;
            case 'd': Send(&b, QEvent::MouseButtonDblClick, in); break;
            case 'r': Send(&b, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::ShiftModifier); break;
            case 'o': Send(&b, QEvent::MouseButtonRelease, out, Qt::LeftButton, Qt::ShiftModifier); break;
            case 'm': Send(&b, QEvent::MouseMove, out); break;
            case 'b': Send(&b, QEvent::MouseMove, in); break;
            case 'D': b.SetStatus(sDisabled); break;
            case 'E': b.SetEnabled(true); break;
            }
        }
        QCOMPARE(int(b.Status()), finalStatus);
        QCOMPARE(clickCount, clicks);
        QCOMPARE(seen.join(' '), events);
        // OnDblClick stays silent even in the script that sends a double click event.
        QCOMPARE(dbl.count(), 0);
        // The picture shown is the state's.
        const QColor expected[] = {kRed, kGreen, kBlue, kGrey};
        // The status is used as an index, so the colours must stand in the order of the TStatus
        // values: normal, light, down, disabled.
        QVERIFY(Near(Middle(b.Shown()), expected[finalStatus]));
    }

    // The same drag with Qt's own dispatch: the press grabs the mouse, and Qt sends no
    // leave while the button is held.
    void dragOffAndBackThroughQt() {
        QWidget parent;
        parent.resize(400, 300);
        TRecImagen b(&parent);
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetILightGraphic("B_I");
        b.SetIDownGraphic("B_P");
        b.move(10, 10);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy clicks(&b, &TRecControl::OnClick);
        QSignalSpy ups(&b, &TRecControl::OnMouseUp);
        // The button covers the area from 10,10 on, so the pointer starts outside it and the next
        // move crosses its edge, which makes Qt send the enter.
        QTest::mouseMove(&parent, QPoint(5, 5));
        QTest::mouseMove(&b, QPoint(20, 15));
        // Waits, because the enter may arrive only when the event loop has run.
        QTRY_COMPARE(b.Status(), sLight);
        QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
        QCOMPARE(b.Status(), sDown);
        // Given in the button's coordinates, 200,200 lies beyond its 100 x 100; the status falls
        // back to normal while the button is still held.
        QTest::mouseMove(&b, QPoint(200, 200));
        QCOMPARE(b.Status(), sNormal);
        QTest::mouseMove(&b, QPoint(21, 16));
        // Back inside, the control shows sLight and not sDown although the button is held; the
        // release still makes a click.
        QCOMPARE(b.Status(), sLight);
        QTest::mouseRelease(&b, Qt::LeftButton, Qt::ShiftModifier, QPoint(21, 16));
        QCOMPARE(b.Status(), sNormal);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(ups.count(), 1);
        // The signal's arguments by index: 0 widget, 1 button, 2 modifiers, 3 position.
        QCOMPARE(ups.at(0).at(2).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(ups.at(0).at(3).toPoint(), QPoint(21, 16));
    }

    void otherButtonsRaiseOnlyTheEvents() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        QSignalSpy downs(&b, &TRecControl::OnMouseDown), ups(&b, &TRecControl::OnMouseUp), clicks(&b, &TRecControl::OnClick);
        Send(&b, QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton);
        // A right press raises OnMouseDown but leaves the status alone, and its release raises
        // OnMouseUp without a click.
        QCOMPARE(b.Status(), sNormal);
        Send(&b, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::RightButton);
        QCOMPARE(downs.count(), 1);
        QCOMPARE(downs.at(0).at(1).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(ups.count(), 1);
        QCOMPARE(clicks.count(), 0);
    }

    void disabledWithoutPictureKeepsThePreviousOne() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetILightGraphic("B_I");
        Enter(&b);
        QVERIFY(Near(Middle(b.Shown()), kGreen));
        b.SetStatus(sDisabled);
        QVERIFY(!b.Picture(sDisabled).has_value());
        // Entering a state that has no picture leaves the last one on show, here the green of
        // sLight; the grab below checks that the painting does the same.
        QVERIFY(Near(Middle(b.Shown()), kGreen));
        QVERIFY(Near(b.grab().toImage().pixel(20, 15), kGreen));
    }

    void autosizeAndStretchExcludeEachOther() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetAutosize(true);
        QCOMPARE(b.size(), QSize(40, 30));
        b.SetStretch(true);
        QVERIFY(b.Stretch() && !b.Autosize());
        // Only switching one flag on clears the other. Switching off a flag that is off already
        // must not touch its partner, which the two writes of false check.
        b.SetAutosize(false);
        QVERIFY(b.Stretch() && !b.Autosize());
        b.SetAutosize(true);
        QVERIFY(!b.Stretch() && b.Autosize());
        b.SetStretch(false);
        QVERIFY(!b.Stretch() && b.Autosize());
    }

    void stretchResamplesToTheControlSize() {
        // Red up to column 19 and blue from column 20, so the edge between them shows where the
        // resampling puts it.
        QImage two(40, 30, QImage::Format_RGB32);
        two.fill(kRed);
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x) two.setPixel(x, y, kBlue.rgb());
        WriteRecFile(dir_.file("two.dbr"), {{"TWO", "", 2, Jpeg(two)}});
        TRecFile f;
        f.SetFilename(dir_.file("two.dbr"));
        f.SetActive(true);
        TRecImagen b;
        b.SetRecFile(&f);
        b.SetINormalGraphic("TWO");
        b.resize(51, 38);
        b.SetStretch(true);
        const QImage painted = b.grab().toImage();
        QCOMPARE(painted.size(), QSize(51, 38));
        // The scale is 51 / 40 = 1.275, which moves the colour edge from 20 to 25.5. Columns 5 and
        // 45 lie well away from it and keep their plain colours.
        QVERIFY(Near(painted.pixel(5, 19), kRed));
        QVERIFY(Near(painted.pixel(45, 19), kBlue));
        // The picture kept is the decoded one; only the drawing is resampled.
        QCOMPARE(b.Shown().size(), QSize(40, 30));
        const QImage expected = platform::Resampled(b.Shown(), QSize(51, 38), platform::ResampleFilter::Mitchell);
        // Column 25 has its centre at 25.5, right on the colour edge, where the result depends on
        // the filter; a different filter could give another blend here.
        QCOMPARE(painted.convertToFormat(QImage::Format_RGB32).pixel(25, 19), expected.pixel(25, 19));
        // Unscaled, the picture is cut at the control's edge.
        b.SetStretch(false);
        b.resize(30, 20);
        QVERIFY(Near(b.grab().toImage().pixel(25, 10), kBlue));
    }

    void autosizeWithoutPictureShrinksToNothing() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("NO SUCH PICTURE");
        b.SetAutosize(true);
        // With no picture, Autosize takes the size to 0 x 0 instead of keeping the old one.
        QCOMPARE(b.size(), QSize(0, 0));
        // A stretched control without picture must still draw (a blank picture).
        b.resize(10, 10);
        b.SetStretch(true);
        QCOMPARE(b.grab().toImage().size(), QSize(10, 10));
    }

    void placementFromTheInfoText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("left,top") << "B_N" << QPoint(120, 35);
        QTest::newRow("with a link") << "LINKED" << QPoint(120, 35);
        // The position is read from the info text even when the entry holds no picture bytes, so
        // placing does not depend on decoding.
        QTest::newRow("empty data still places") << "EMPTY" << QPoint(7, 8);
        QTest::newRow("no info text") << "B_P" << QPoint(3, 4);
        QTest::newRow("missing entry") << "NOPE" << QPoint(3, 4);
    }
    void placementFromTheInfoText() {
        QFETCH(QString, name);
        QFETCH(QPoint, pos);
        TRecImagen b;
        // A start that no info text names: a control still at 3,4 at the end has not been placed.
        b.move(3, 4);
        b.SetRecFile(&file_);
        b.SetINormalGraphic(name.toStdString());
        QCOMPARE(b.pos(), pos);
        TRecSimpleAnima a;
        a.move(3, 4);
        a.SetRecFile(&file_);
        a.SetNomGraphic(name.toStdString());
        QCOMPARE(a.pos(), pos);
    }

    void badInfoTextThrowsAndKeepsThePicture() {
        for (const char* bad : {"BADINFO", "NOCOMMA"}) {
            TRecImagen b;
            b.move(3, 4);
            b.SetRecFile(&file_);
            b.SetINormalGraphic("B_N");
            // Loading B_N has just moved the control to 120,35; putting it back lets the check
            // below show that the failed load did not move it.
            b.move(3, 4);
            // The setter stores the new name before it reads the position, and a bad position
            // throws before the picture or the place is replaced. Name and picture therefore
            // disagree after the exception.
            QVERIFY_THROWS_EXCEPTION(ConversionError, b.SetINormalGraphic(bad));
            QCOMPARE(b.INormalGraphic(), std::string(bad));
            QCOMPARE(b.pos(), QPoint(3, 4));
            QVERIFY(Near(Middle(*b.Picture(sNormal)), kRed));
            QVERIFY(Near(Middle(b.Shown()), kRed));
            // The other pictures never place, so their info texts are not read.
            b.SetILightGraphic(bad);
            QVERIFY(b.Picture(sLight).has_value());

            TRecSimpleAnima a;
            a.SetRecFile(&file_);
            a.SetNomGraphic("ANIM500");
            QVERIFY_THROWS_EXCEPTION(ConversionError, a.SetNomGraphic(bad));
            QCOMPARE(a.NomGraphic(), std::string(bad));
            QCOMPARE(a.Strip()->width(), 500);
        }
    }

    void undecodablePictureThrows() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        // This entry has no info text, so the failure comes from decoding. Unlike a bad position,
        // it leaves the control without the old picture, though the name is again the new one.
        QVERIFY_THROWS_EXCEPTION(platform::JpegError, b.SetINormalGraphic("NOTJPEG"));
        QCOMPARE(b.INormalGraphic(), std::string("NOTJPEG"));
        QVERIFY(!b.Picture(sNormal).has_value());
    }

    void missingPictureEmptiesTheDisplay() {
        TRecImagen b;
        b.SetRecFile(&file_);
        b.SetINormalGraphic("B_N");
        b.SetStatus(sDisabled);
        // The control was still showing the normal picture, as sDisabled had none. Naming a
        // missing entry for the current state empties the display, whereas merely entering a state
        // without a picture keeps it.
        b.SetIDisabledGraphic("NOPE");
        QVERIFY(b.Shown().isNull());
        b.SetINormalGraphic("");
        QVERIFY(!b.Picture(sNormal).has_value());
    }

    void writingRecFileReloadsEveryPicture() {
        TRecImagen b;
        b.SetINormalGraphic("B_N");
        b.SetILightGraphic("B_I");
        QVERIFY(!b.Picture(sNormal));
        b.SetRecFile(&file_);
        QVERIFY(Near(Middle(*b.Picture(sNormal)), kRed));
        QVERIFY(b.Picture(sLight).has_value());
        // The names are looked up again in the new file: B_N is there and places the control anew,
        // B_I is not, so the light picture from the first file must be dropped.
        b.SetRecFile(&other_);
        QCOMPARE(b.Picture(sNormal)->size(), QSize(20, 10));
        QCOMPARE(b.pos(), QPoint(1, 2));
        QVERIFY(!b.Picture(sLight).has_value());
        b.SetRecFile(nullptr);
        QVERIFY(!b.Picture(sNormal).has_value());
    }

    void animationFrames_data() {
        QTest::addColumn<QString>("strip");
        QTest::newRow("500 pixels") << "ANIM500";
        QTest::newRow("503 pixels") << "ANIM503";
    }
    void animationFrames() {
        QFETCH(QString, strip);
        TRecSimpleAnima a;
        a.SetRecFile(&file_);
        a.SetNumframes(5);
        a.SetNomGraphic(strip.toStdString());
        a.SetAutosize(true);
        // The frame width is the strip width divided by Numframes without remainder: 500 / 5 and
        // 503 / 5 are both 100.
        QCOMPARE(a.size(), QSize(100, 20));
        // Eleven steps go round the five frames twice and see frame 0 a third time, so the wrap
        // from 4 to 0 is checked twice.
        for (int step = 0; step < 11; ++step) {
            const int frame = step % 5;
            QCOMPARE(a.CurrentFrame(), frame);
            QCOMPARE(a.Shown().size(), QSize(100, 20));
            // Both edges of the frame have its colour: the frame starts at 100 * frame and
            // the strip's last three columns (white) never show.
            QVERIFY2(Near(a.Shown().pixel(3, 10), kFrames[size_t(frame)], 30), qPrintable(QString::number(frame)));
            QVERIFY2(Near(a.Shown().pixel(96, 10), kFrames[size_t(frame)], 30), qPrintable(QString::number(frame)));
            a.Tick();
        }
    }

    void animationRunsAndStopsOnFrameZero() {
        TRecSimpleAnima a;
        a.SetRecFile(&file_);
        a.SetNumframes(5);
        a.SetNomGraphic("ANIM500");
        a.SetIntervalo(10);
        a.SetActive(true);
        QVERIFY(a.Active());
        // Asks for at least 2, not exactly 2, because the timer may tick more than once between
        // two looks.
        QTRY_VERIFY_WITH_TIMEOUT(a.CurrentFrame() >= 2, 5000);
        a.SetActive(false);
        // Stopping also goes back to the first frame, whichever one was showing.
        QCOMPARE(a.CurrentFrame(), 0);
        QVERIFY(Near(Middle(a.Shown()), kRed, 30));
        const int frame = a.CurrentFrame();
        QTest::qWait(0); // let any queued timeout through: a stopped animation stands still
        QCOMPARE(a.CurrentFrame(), frame);
        // Intervalo 0: no timer runs.
        a.SetIntervalo(0);
        a.SetActive(true);
        QCoreApplication::processEvents();
        // A Qt timer with interval 0 fires whenever the event loop runs, so the pass above would
        // have moved the frame had one been started.
        QCOMPARE(a.CurrentFrame(), 0);
    }

    void oddFrameCounts() {
        TRecSimpleAnima a;
        a.SetRecFile(&file_);
        a.SetNomGraphic("ANIM500");
        // Counts of 1 or less are taken as a single frame: the whole strip of 500 columns shows
        // and a tick stays at 0.
        for (int n : {0, -3, 1}) {
            a.SetNumframes(n);
            a.Tick();
            QCOMPARE(a.CurrentFrame(), 0);
            QCOMPARE(a.Shown().width(), 500);
        }
        // Lowering Numframes below the current frame restarts at 0 on the next tick.
        a.SetNumframes(5);
        a.Tick();
        a.Tick();
        a.Tick();
        QCOMPARE(a.CurrentFrame(), 3);
        // The current frame, 3, is now out of range for two frames; the next tick takes it to 0.
        a.SetNumframes(2);
        a.Tick();
        QCOMPARE(a.CurrentFrame(), 0);
        // More frames than columns: an empty frame, which cannot be stretched.
        a.SetNumframes(1000);
        a.resize(50, 50);
        // 500 columns over 1000 frames gives a frame width of 0. The error comes out of SetStretch
        // itself, so the stretched picture is made there and not first in the paint.
        QVERIFY_THROWS_EXCEPTION(platform::ResampleError, a.SetStretch(true));
        QVERIFY(a.Shown().isNull());
    }

    void picturesDecodedAheadAreThePicturesOfTheFile() {
        // The controls of a file given a decoding of it take its pictures and places from
        // the decoding: what they show and where they stand is what the file alone gives.
        WriteRecFile(dir_.file("ahead.dbr"), {{"BBACK_N", "120,35", 2, Jpeg(Solid(40, 30, kRed))},
                                              {"BBACK_I", "", 2, Jpeg(Solid(40, 30, kGreen))},
                                              {"BBACK_D", "", 2, Jpeg(Solid(40, 30, kGrey))},
                                              {"ANIM", "5,6", 2, Jpeg(Strip(100, kFrames, 0))}});
        const auto decoded = TDecodedSkin::Decode(dir_.file("ahead.dbr"));
        QVERIFY(decoded->Usable());
        TRecFile ahead, plain;
        // The decoding is handed over before the file is named and opened; the second file goes
        // through the same steps without one and serves as the reference.
        ahead.SetDecodedAhead(decoded);
        for (TRecFile* f : {&ahead, &plain}) {
            f->SetFilename(dir_.file("ahead.dbr"));
            f->SetActive(true);
        }
        QVERIFY(ahead.DecodedAhead("BBACK_N"));
        TRecImagen fromAhead, fromFile;
        TRecSimpleAnima stripAhead, stripFile;
        for (auto [b, a, f] : {std::tuple(&fromAhead, &stripAhead, &ahead), std::tuple(&fromFile, &stripFile, &plain)}) {
            b->SetRecFile(f);
            // Autosize makes the control's size follow the picture, so the size comparison below
            // also covers the picture's dimensions.
            b->SetAutosize(true);
            b->SetINormalGraphic("BBACK_N");
            b->SetILightGraphic("BBACK_I");
            b->SetIDownGraphic("BBACK_P"); // no record: absent
            b->SetIDisabledGraphic("BBACK_D");
            a->SetRecFile(f);
            a->SetNumframes(5);
            a->SetNomGraphic("ANIM");
        }
        QCOMPARE(fromAhead.pos(), QPoint(120, 35));
        QCOMPARE(fromAhead.size(), fromFile.size());
        for (TStatus state : {sNormal, sLight, sDown, sDisabled}) {
            QCOMPARE(fromAhead.Picture(state).has_value(), fromFile.Picture(state).has_value());
            // Compared exactly, without Near: both ways decode the same JPEG bytes, so each pixel
            // must agree. The has_value comparison comes first because an absent picture cannot be
            // dereferenced.
            if (fromFile.Picture(state)) QCOMPARE(*fromAhead.Picture(state), *fromFile.Picture(state));
        }
        QVERIFY(!fromAhead.Picture(sDown));
        QCOMPARE(stripAhead.pos(), QPoint(5, 6));
        QVERIFY(stripAhead.Strip().has_value());
        QCOMPARE(*stripAhead.Strip(), *stripFile.Strip());
        QCOMPARE(stripAhead.Shown(), stripFile.Shown());
    }

    void prepareDrawingsDrawsWhatThePaintWould_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QString>("picture");
        QTest::newRow("stretched larger") << QSize(51, 38) << true << "B_N";
        QTest::newRow("stretched smaller") << QSize(17, 9) << true << "B_I";
        QTest::newRow("stretched wide strip") << QSize(700, 25) << true << "ANIM503";
        // The 5 x 5 given here does not last: Autosize replaces it with the picture's 40 x 30,
        // checked at the end of the test.
        QTest::newRow("autosized") << QSize(5, 5) << false << "B_P";
        QTest::newRow("stretched, no picture") << QSize(20, 20) << true << "MISSING";
    }
    void prepareDrawingsDrawsWhatThePaintWould() {
        // Prepared several at once, each control draws what it draws when its paint makes
        // the stretched picture itself; an autosized one takes its picture's size.
        QFETCH(QSize, size);
        QFETCH(bool, stretch);
        QFETCH(QString, picture);
        std::vector<std::unique_ptr<TRecImagen>> prepared, painted;
        // Builds two equal sets of three controls. One goes through PrepareDrawings, the other is
        // left to make its pictures when it is grabbed.
        for (auto* list : {&prepared, &painted})
            for (int i = 0; i < 3; ++i) {
                auto b = std::make_unique<TRecImagen>();
                b->SetRecFile(&file_);
                b->SetINormalGraphic(picture.toStdString());
                // Each control is a little larger than the one before, such as 51 x 38, 52 x 39
                // and 53 x 40, so a result handed to the wrong control would not match.
                b->resize(size + QSize(i, i));
                if (stretch) b->SetStretch(true);
                else b->SetAutosize(true);
                list->push_back(std::move(b));
            }
        QList<TRecControl*> controls;
        for (auto& b : prepared) controls << b.get();
        TRecControl::PrepareDrawings(controls);
        TRecControl::PrepareDrawings(controls); // prepared already: nothing changes
        for (size_t i = 0; i < prepared.size(); ++i) {
            QCOMPARE(prepared[i]->size(), painted[i]->size());
            // An exact comparison of the whole image: preparing may change when the work is done,
            // but not a single pixel of the result.
            QCOMPARE(prepared[i]->grab().toImage(), painted[i]->grab().toImage());
        }
        if (!stretch) QCOMPARE(prepared[0]->size(), QSize(40, 30));
    }
};

// Supplies a main with a QApplication, which widgets need. The moc file included after it holds
// the meta-object code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(SkinControlsTest)
#include "test_skin_controls.moc"
