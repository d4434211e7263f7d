// The picture of a page nobody looks at, with the real engine: a page of one colour gives a
// 258 x 156 JPEG of that colour; a refused load, a page that never answers and a page
// abandoned for another give no picture of theirs.
#include "browser/TPageThumbnailer.h"
#include "EngineTest.h"
#include "LoopbackHttpServer.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/jpeg.h"

#include <QSignalSpy>
#include <QTest>

using testing_helpers::LoopbackHttpServer;

namespace {

// Loads small pages from a loopback server into a thumbnailer driven by the real web engine, and
// judges it by its two signals, Taken and Failed. Each test routes its own paths, creates the
// thumbnailer, attaches the spies and only then calls Take, so an early signal is not lost. Both
// signals carry the address first, which ties a result to its request; Taken adds the JPEG bytes,
// decoded here to check pixels.
LoopbackHttpServer::Response Page(const char* colour) {
    LoopbackHttpServer::Response r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = std::string("<html><head><title>t</title></head><body style='margin:0;background:") + colour +
             "'></body></html>";
    return r;
}

BrowserFactory RealEngine() {
    return [](QWidget* parent) -> platform::BrowserControl* { return new platform::WebEngineBrowserControl(parent); };
}

} // namespace

class TestThumbnailer : public QObject {
    Q_OBJECT
private slots:
    void pictureOfAPageOfOneColour() {
        LoopbackHttpServer server;
        server.Route("/rojo", Page("#d01010"));
        TPageThumbnailer thumbnailer(RealEngine());
        QSignalSpy taken(&thumbnailer, &TPageThumbnailer::Taken);
        QSignalSpy failed(&thumbnailer, &TPageThumbnailer::Failed);
        const QString address = QString::fromStdString(server.base() + "/rojo");
        thumbnailer.Take(address);
        // wait() sees only signals that arrive while it runs; the second test accepts one already
        // recorded during Take.
        QVERIFY(taken.wait(30000) || !taken.isEmpty());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(taken.at(0).at(0).toString(), address);
        const QImage picture = platform::DecodeJpeg(taken.at(0).at(1).toByteArray());
        QCOMPARE(picture.size(), QSize(258, 156));
        const QColor centre = picture.pixelColor(129, 78);
        // #d01010 is 208, 16, 16, so the limits leave 28 levels below the red and 44 above the
        // others for what JPEG compression shifts.
        QVERIFY2(centre.red() > 180 && centre.green() < 60 && centre.blue() < 60, qPrintable(centre.name()));
        QVERIFY(!thumbnailer.Busy());
    }

    void noPictureForWhatDidNotLoad() {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response silent;
        silent.fault = LoopbackHttpServer::Fault::NoAnswer;
        server.Route("/mudo", silent);
        server.Route("/verde", Page("#10d010"));
        const struct {
            QString address;
            int timeoutMs;
        } cases[] = {
            {QStringLiteral("http://127.0.0.1:1/"), 30000},                            // refused
            {QString::fromStdString(server.base() + "/mudo"), 3000},                   // never answers
        };
        TPageThumbnailer thumbnailer(RealEngine());
        for (const auto& c : cases) {
            // New spies on each pass start from zero, so at(0) below belongs to this address and
            // not to the case before.
            QSignalSpy taken(&thumbnailer, &TPageThumbnailer::Taken);
            QSignalSpy failed(&thumbnailer, &TPageThumbnailer::Failed);
            thumbnailer.Take(c.address, c.timeoutMs);
            // The wait outlasts the load's own limit by 10 s: for /mudo the failure is due at 3000
            // ms and the test gives up at 13000.
            QVERIFY2(failed.wait(c.timeoutMs + 10000) || !failed.isEmpty(), qPrintable(c.address));
            QCOMPARE(failed.at(0).at(0).toString(), c.address);
            QCOMPARE(taken.count(), 0);
        }
        // The same thumbnailer goes on with the next page.
        QSignalSpy taken(&thumbnailer, &TPageThumbnailer::Taken);
        thumbnailer.Take(QString::fromStdString(server.base() + "/verde"));
        QVERIFY(taken.wait(30000) || !taken.isEmpty());
        const QImage picture = platform::DecodeJpeg(taken.at(0).at(1).toByteArray());
        QVERIFY(picture.pixelColor(129, 78).green() > 180);
    }

    void anAbandonedPageSaysNothing() {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response silent;
        silent.fault = LoopbackHttpServer::Fault::NoAnswer;
        server.Route("/mudo", silent);
        server.Route("/azul", Page("#1010d0"));
        TPageThumbnailer thumbnailer(RealEngine());
        QSignalSpy taken(&thumbnailer, &TPageThumbnailer::Taken);
        QSignalSpy failed(&thumbnailer, &TPageThumbnailer::Failed);
        thumbnailer.Take(QString::fromStdString(server.base() + "/mudo"), 2000);
        // No Cancel in between: this Take alone has to displace the load still pending.
        thumbnailer.Take(QString::fromStdString(server.base() + "/azul"));
        QVERIFY(taken.wait(30000) || !taken.isEmpty());
        // The first Take allowed 2000 ms and came before this 2500 ms wait, so a timer left
        // running for /mudo would fire in time for the counts below to show it.
        QTest::qWait(2500); // past the abandoned page's time-out
        QCOMPARE(taken.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(taken.at(0).at(0).toString().endsWith("/azul"));
        // With a limit of 60000 ms, no time-out can fall within the 500 ms wait below; a Failed
        // seen there would come from the cancelling.
        thumbnailer.Take(QString::fromStdString(server.base() + "/mudo"), 60000);
        thumbnailer.Cancel();
        QVERIFY(!thumbnailer.Busy());
        QTest::qWait(500);
        QCOMPARE(failed.count(), 0);
    }
};

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestThumbnailer>(argc, argv); }

#include "test_thumbnailer_e2e.moc"
