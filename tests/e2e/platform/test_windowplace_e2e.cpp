// A window whose place Qt believes wrong, on a real X server: the belief is made wrong the
// way a late event makes it (a ConfigureNotify naming the screen's corner while the window
// stays where it is), then ResyncWindowPlace, or the keeper at the next showing, must bring
// Qt back to the server's place, and with it every mapping to the screen.
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace {

constexpr QPoint kPlace(200, 150);

class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

// Tells Qt the window is at (x, y) as a window manager would, without moving it.
void BelieveAt(QWindow& window, int x, int y) {
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = event.window = xcb_window_t(window.winId());
    event.x = int16_t(x);
    event.y = int16_t(y);
    event.width = uint16_t(window.width());
    event.height = uint16_t(window.height());
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

void ShowAtPlace(QWindow& window) {
    window.setGeometry(QRect(kPlace, QSize(300, 200)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.position(), kPlace);
}

} // namespace

class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) QSKIP("needs an X server (xcb)");
    }

    void aWindowQtBelievesRightIsLeftAlone() {
        PlainWindow window;
        ShowAtPlace(window);
        QVERIFY(!platform::ResyncWindowPlace(&window));
        QCOMPARE(window.position(), kPlace);
    }

    // Wrong in both coordinates (the corner of the fault) or in one alone: a check that
    // compares one coordinate, or needs both to differ, leaves the others wrong.
    void aWrongBeliefIsCorrectedWithItsMappings_data() {
        QTest::addColumn<QPoint>("believed");
        QTest::newRow("the corner") << QPoint(0, 0);
        QTest::newRow("x alone") << QPoint(0, kPlace.y());
        QTest::newRow("y alone") << QPoint(kPlace.x(), 0);
        QTest::newRow("one pixel") << kPlace + QPoint(1, 0);
    }
    void aWrongBeliefIsCorrectedWithItsMappings() {
        QFETCH(QPoint, believed);
        PlainWindow window;
        ShowAtPlace(window);
        BelieveAt(window, believed.x(), believed.y());
        QTRY_COMPARE(window.position(), believed);
        QVERIFY(platform::ResyncWindowPlace(&window));
        QTRY_COMPARE(window.position(), kPlace);
        QCOMPARE(window.mapToGlobal(QPoint(10, 20)), kPlace + QPoint(10, 20));
        QCOMPARE(window.mapFromGlobal(kPlace + QPoint(5, 5)), QPoint(5, 5));
        // Agreeing again, nothing more is sent.
        QVERIFY(!platform::ResyncWindowPlace(&window));
    }

    void windowsWithoutAPlaceOfTheirOwnAreLeftAlone() {
        QVERIFY(!platform::ResyncWindowPlace(nullptr));
        PlainWindow notCreated;
        QVERIFY(!platform::ResyncWindowPlace(&notCreated));
        PlainWindow parent;
        ShowAtPlace(parent);
        PlainWindow child;
        child.setParent(&parent);
        child.setGeometry(10, 10, 50, 50);
        child.show();
        QVERIFY(!platform::ResyncWindowPlace(&child));
    }

    void theKeeperCorrectsAWindowAtItsNextShowing() {
        platform::TWindowPlaceKeeper keeper(qGuiApp);
        PlainWindow window;
        ShowAtPlace(window);
        window.hide();
        // Hidden, the window stays where it was on the server; Qt now believes the corner.
        BelieveAt(window, 0, 0);
        QTRY_COMPARE(window.position(), QPoint(0, 0));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.position(), kPlace);
        QCOMPARE(window.mapToGlobal(QPoint(1, 1)), kPlace + QPoint(1, 1));
    }
};

QTEST_MAIN(TestWindowPlace)
#include "test_windowplace_e2e.moc"
