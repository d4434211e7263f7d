// The boxes a page brings, with the real engine: alert and confirm reach the message-box
// seam with a Spanish caption naming the page's host, and the page gets the person's
// answer; reloading the answer to a form's POST asks before the form is sent again.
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

// An HTML page as the server answers it.
LoopbackHttpServer::Response Html(std::string body) {
    LoopbackHttpServer::Response r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = std::move(body);
    return r;
}

// A control shown on screen, with the last title it reported.
struct ShownControl {
    ShownControl() {
        QObject::connect(&control, &platform::BrowserControl::TitleChange,
                         [this](platform::BrowserControl*, const QString& text) { title = text; });
        control.resize(400, 300);
        control.show();
    }
    platform::WebEngineBrowserControl control;
    QString title;
};

// A form that sends itself by POST once loaded, its answer, and a plain page.
constexpr char kFormPage[] =
    "<!DOCTYPE html><html><head><title>formulario</title></head><body>"
    "<form id='f' method='post' action='/enviar'><input name='pedido' value='1'></form>"
    "<script>document.getElementById('f').submit();</script></body></html>";
constexpr char kSentPage[] = "<!DOCTYPE html><html><head><title>enviado</title></head><body>ok</body></html>";
constexpr char kPlainPage[] = "<!DOCTYPE html><html><head><title>fin</title></head><body>fin</body></html>";

// How many requests of method for target the server has received.
size_t CountOf(const LoopbackHttpServer& server, const std::string& method, const std::string& target) {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.method == method && r.target == target;
    return n;
}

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
        server.Route("/", Html(kConfirmPage));
        MessageBoxRecorder boxes;
        boxes.Answer(platform::MbAnswer(answer));
        ShownControl shown;
        platform::WebEngineBrowserControl& control = shown.control;
        control.Navigate(QString::fromStdString(server.base()) + "/");
        QTRY_COMPARE_WITH_TIMEOUT(shown.title, title, kWait);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("127.0.0.1 dice"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("¿Seguimos?"));
        QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::OkCancel);
    }

    void reloadAfterAPostAsksFirst();
    void reloadAfterARedirectedPostAsksNothing();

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
        ShownControl shown;
        platform::WebEngineBrowserControl& control = shown.control;
        control.Navigate(QUrl::fromLocalFile(file).toString());
        QTRY_COMPARE_WITH_TIMEOUT(shown.title, QStringLiteral("visto"), kWait);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Esta página dice"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Hola & <b>adiós</b>"));
        QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::Ok);
    }
};

// Reloading the answer to a POST asks first; No sends nothing, Sí sends the form again.
void TestPageDialogs::reloadAfterAPostAsksFirst() {
    LoopbackHttpServer server;
    server.Route("/", Html(kFormPage));
    server.Route("/enviar", Html(kSentPage));
    server.Route("/fin", Html(kPlainPage));
    MessageBoxRecorder boxes;
    ShownControl shown;
    platform::WebEngineBrowserControl& control = shown.control;
    control.Navigate(QString::fromStdString(server.base()) + "/");
    QTRY_COMPARE_WITH_TIMEOUT(shown.title, QStringLiteral("enviado"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!control.Busy(), kWait);
    QCOMPARE(CountOf(server, "POST", "/enviar"), size_t(1));

    boxes.Answer(platform::MbAnswer::No);
    control.Refresh();
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].caption, QString::fromUtf8(platform::kRepostCaption));
    QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::YesNo);

    boxes.Answer(platform::MbAnswer::Yes);
    control.Refresh();
    QCOMPARE(boxes.boxes.size(), size_t(2));
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(server, "POST", "/enviar"), size_t(2), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!control.Busy(), kWait);
    // The answer of No sent nothing: the one form sent again is Sí's.
    QCOMPARE(CountOf(server, "POST", "/enviar"), size_t(2));

    // A page that came by GET reloads without a question.
    control.Navigate(QString::fromStdString(server.base()) + "/fin");
    QTRY_COMPARE_WITH_TIMEOUT(shown.title, QStringLiteral("fin"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!control.Busy(), kWait);
    control.Refresh();
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(server, "GET", "/fin"), size_t(2), kWait);
    QCOMPARE(boxes.boxes.size(), size_t(2));
}

// A form answered with a redirect to a plain page (post, redirect, get): the page shown
// came by GET and reloads without a question.
void TestPageDialogs::reloadAfterARedirectedPostAsksNothing() {
    LoopbackHttpServer server;
    std::string form = kFormPage;
    form.replace(form.find("/enviar"), 7, "/prg");
    server.Route("/", Html(form));
    LoopbackHttpServer::Response redirect;
    redirect.status = 303;
    redirect.reason = "See Other";
    redirect.headers = {{"Location", "/fin"}};
    server.Route("/prg", redirect);
    server.Route("/fin", Html(kPlainPage));
    MessageBoxRecorder boxes;
    ShownControl shown;
    platform::WebEngineBrowserControl& control = shown.control;
    control.Navigate(QString::fromStdString(server.base()) + "/");
    QTRY_COMPARE_WITH_TIMEOUT(shown.title, QStringLiteral("fin"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!control.Busy(), kWait);
    QCOMPARE(CountOf(server, "POST", "/prg"), size_t(1));
    control.Refresh();
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(server, "GET", "/fin"), size_t(2), kWait);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(CountOf(server, "POST", "/prg"), size_t(1));
}

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestPageDialogs>(argc, argv); }

#include "test_page_dialogs_e2e.moc"
