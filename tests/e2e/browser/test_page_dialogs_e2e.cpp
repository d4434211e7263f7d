// The boxes a page's script opens, with the real engine: alert and confirm reach the
// message-box seam with a Spanish caption naming the page's host, and the page gets the
// person's answer.
#include "EngineTest.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxRecorder.h"
#include "platform/WebEngineBrowserControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using testing_helpers::LoopbackHttpServer;
using testing_helpers::MessageBoxRecorder;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

// A page whose script asks and puts the answer in its title once the box is answered.
constexpr char kConfirmPage[] =
    "<!DOCTYPE html><html><head><title>antes</title></head><body><script>"
    "setTimeout(function(){ var r = confirm('¿Seguimos?'); document.title = r ? 'si' : 'no'; }, 0);"
    "</script></body></html>";
constexpr char kAlertPage[] =
    "<!DOCTYPE html><html><head><title>antes</title></head><body><script>"
    "setTimeout(function(){ alert('Hola & <b>adiós</b>'); document.title = 'visto'; }, 0);"
    "</script></body></html>";

// The last title control reported.
class TitleWatch {
public:
    explicit TitleWatch(platform::BrowserControl& control) {
        QObject::connect(&control, &platform::BrowserControl::TitleChange,
                         [this](platform::BrowserControl*, const QString& text) { title = text; });
    }
    QString title;
};

} // namespace

class TestPageDialogs : public QObject {
    Q_OBJECT
private slots:
    void captionsNameTheHost_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("caption");
        QTest::newRow("ip") << "http://127.0.0.1:%1/" << "127.0.0.1 dice";
        QTest::newRow("name") << "http://localhost:%1/" << "localhost dice";
        QTest::newRow("local file") << "file" << "Esta página dice";
    }
    void captionsNameTheHost() {
        QFETCH(QString, address);
        QFETCH(QString, caption);
        QCOMPARE(platform::PageDialogCaption(QUrl(address.arg(8080))), caption);
    }

    // The person's answer reaches the page: Aceptar is true, Cancelar false.
    void confirmAnswersThePage_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("Aceptar") << int(platform::MbAnswer::Ok) << "si";
        QTest::newRow("Cancelar") << int(platform::MbAnswer::Cancel) << "no";
    }
    void confirmAnswersThePage() {
        QFETCH(int, answer);
        QFETCH(QString, title);
        LoopbackHttpServer server;
        server.Route("/", {200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, kConfirmPage});
        MessageBoxRecorder boxes;
        boxes.Answer(platform::MbAnswer(answer));
        platform::WebEngineBrowserControl control;
        TitleWatch watch(control);
        control.resize(400, 300);
        control.show();
        control.Navigate(QString::fromStdString(server.base()) + "/");
        QTRY_COMPARE_WITH_TIMEOUT(watch.title, title, kWait);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("127.0.0.1 dice"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("¿Seguimos?"));
        QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::OkCancel);
    }

    // An alert of a local page: the text as the script gave it, one button.
    void alertOfALocalPage() {
        QTemporaryDir dir;
        const QString file = dir.filePath("aviso.html");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kAlertPage);
        }
        MessageBoxRecorder boxes;
        platform::WebEngineBrowserControl control;
        TitleWatch watch(control);
        control.resize(400, 300);
        control.show();
        control.Navigate(QUrl::fromLocalFile(file).toString());
        QTRY_COMPARE_WITH_TIMEOUT(watch.title, QStringLiteral("visto"), kWait);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Esta página dice"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Hola & <b>adiós</b>"));
        QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::Ok);
    }
};

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestPageDialogs>(argc, argv); }

#include "test_page_dialogs_e2e.moc"
