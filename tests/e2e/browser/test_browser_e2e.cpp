// The main window with the real engine under Xvfb, against pages served on loopback by
// the test itself: typed addresses, script-opened and script-closed windows, history
// buttons, the window caption, and a page whose process dies.
#include "EngineTest.h"
#include "PrivateInstallation.h"
#include "browser/TVPrincipal.h"
#include "platform/BrowserControl.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/registry.h"
#include "settings/Prefs.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

using testing_helpers::PrivateInstallation;
using testing_helpers::ReadFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

// A minimal HTTP/1.0 server on 127.0.0.1 serving fixed pages; anything else is a 404.
class PageServer : public QTcpServer {
public:
    PageServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QMap<QByteArray, QByteArray> pages;
    QString Url(const char* path) const { return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }

private:
    void Serve(QTcpSocket* s) {
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray path = buffer.split(' ').value(1);
        buffers_.remove(s);
        const bool found = pages.contains(path);
        const QByteArray body = found ? pages.value(path) : QByteArray("no");
        s->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                 QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> buffers_;
};

QByteArray Page(const char* title, const char* body = "") {
    return QByteArray("<!DOCTYPE html><html><head><title>") + title + "</title></head><body><p>" + title + "</p>" +
           body + "</body></html>";
}

} // namespace

class TestBrowserE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedAddressIsLoadedAndRecorded();
    void scriptWindowOpensInNewLastTab();
    void pageClosingItselfClosesItsTab();
    void backAndForwardFollowTheHistory();
    void crashedPageReloadsOnRequest();
    void userAgentCarriesThePostPlatformTokens();
    void closingEndsTheProgram();

private:
    TVPrincipal& W() { return *window_; }
    platform::BrowserControl* Current() { return W().CurrentBrowser.data(); }
    // Navigates the active tab and waits until its page title is shown in the caption.
    void Visit(const char* path, const char* title);

    PageServer server_;
    std::unique_ptr<PrivateInstallation> install_;
    std::unique_ptr<TVPrincipal> window_;
    int startTabs_ = 0;
};

void TestBrowserE2E::initTestCase() {
    server_.pages["/a.html"] = Page("Pagina A", "<a id='l' href='/b.html'>b</a>");
    server_.pages["/b.html"] = Page("Pagina B");
    server_.pages["/c.html"] = Page("Pagina C");
    server_.pages["/abre.html"] = Page("Abre", "<script>window.open('/b.html');</script>");
    server_.pages["/ua.html"] = "<html><head><script>document.title = 'UA ' + navigator.userAgent;</script></head></html>";
    server_.pages["/cierra.html"] = Page("Cierra", "<script>setTimeout(function(){ window.close(); }, 50);</script>");
    QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
}

void TestBrowserE2E::init() {
    // A private copy of the demo installation: the real demo Prefs.ini stays untouched.
    install_ = std::make_unique<PrivateInstallation>();
    window_ = std::make_unique<TVPrincipal>(QStringList{"korrix"});
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    startTabs_ = W().Control->PageCount();
    // The start page, shipped with the installation, loads offline.
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Bienvenido a Belvane Club"), kWait);
}

void TestBrowserE2E::cleanup() {
    window_.reset();
    install_.reset();
}

void TestBrowserE2E::Visit(const char* path, const char* title) {
    W().NavigateCurrent(server_.Url(path));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - ") + title, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy(), kWait);
}

void TestBrowserE2E::typedAddressIsLoadedAndRecorded() {
    const QString address = server_.Url("/b.html");
    W().UrlCombo->setFocus();
    W().UrlCombo->setEditText(QString());
    QTest::keyClicks(W().UrlCombo->lineEdit(), address);
    QTest::keyClick(W().UrlCombo->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina B"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(ReadPref(install_->file("Prefs.ini"), "url1"), address.toStdString(), kWait);
    QCOMPARE(W().UrlCombo->itemText(0), address);
    QCOMPARE(W().Control->Page(0)->Caption(), QString("Pagina B"));
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->Page(0)->ImageIndex(), 2, kWait);
    // A page reached without Enter is not recorded.
    Visit("/c.html", "Pagina C");
    QCOMPARE(ReadPref(install_->file("Prefs.ini"), "url2"), std::string("REG_ERROR"));
}

void TestBrowserE2E::scriptWindowOpensInNewLastTab() {
    const int active = W().Control->ActivePageIndex();
    W().NavigateCurrent(server_.Url("/abre.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->PageCount(), startTabs_ + 1, kWait);
    QCOMPARE(W().Control->ActivePageIndex(), active);
    platform::BrowserControl* opened = W().Browsers.last();
    QCOMPARE(W().NewestBrowser.data(), opened);
    QTRY_COMPARE_WITH_TIMEOUT(opened->LocationURL(), server_.Url("/b.html"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->Page(W().Control->PageCount() - 1)->Caption(), QString("Pagina B"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Abre"), kWait);
}

void TestBrowserE2E::pageClosingItselfClosesItsTab() {
    W().BanadirClick();
    const int pages = W().Control->PageCount();
    QCOMPARE(W().Control->ActivePageIndex(), pages - 1);
    QPointer<platform::BrowserControl> closing = Current();
    W().NavigateCurrent(server_.Url("/cierra.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->PageCount(), pages - 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), kWait);
    QCOMPARE(W().Control->ActivePageIndex(), pages - 2);
    QCOMPARE(W().Browsers.size(), pages - 1);
}

void TestBrowserE2E::backAndForwardFollowTheHistory() {
    Visit("/a.html", "Pagina A");
    QTRY_VERIFY_WITH_TIMEOUT(W().BAtras->Enabled(), kWait); // the start page is behind
    QVERIFY(!W().BAdelante->Enabled());
    Visit("/b.html", "Pagina B");
    W().BAtrasClick();
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina A"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(W().BAdelante->Enabled(), kWait);
    QCOMPARE(W().BAdelante->Status(), skin::sNormal);
    QVERIFY(W().BAtras->Enabled());
    // Another tab has its own history; coming back restores this one's buttons.
    W().BanadirClick();
    QVERIFY(!W().BAtras->Enabled());
    QVERIFY(!W().BAdelante->Enabled());
    W().NextTab(-1);
    QVERIFY(W().BAdelante->Enabled());
    W().BAdelanteClick();
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina B"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!W().BAdelante->Enabled(), kWait);
    QCOMPARE(W().UrlCombo->currentText(), server_.Url("/b.html"));
}

void TestBrowserE2E::crashedPageReloadsOnRequest() {
    Visit("/a.html", "Pagina A");
    TTabSheet* sheet = W().Control->Page(W().Control->ActivePageIndex());
    // The engine's debug address ends the page's process.
    Current()->Navigate("chrome://kill");
    QTRY_VERIFY_WITH_TIMEOUT(sheet->CrashNoticeShown(), kWait);
    sheet->ReloadButton()->click();
    QVERIFY(!sheet->CrashNoticeShown());
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy() && Current()->LocationURL() == server_.Url("/a.html"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->Page(W().Control->ActivePageIndex())->ImageIndex(), 2, kWait);
    QVERIFY(!sheet->CrashNoticeShown());
}

void TestBrowserE2E::userAgentCarriesThePostPlatformTokens() {
    platform::Registry().SetString(platform::RegRoot::LocalMachine, platform::kPostPlatformKey, "BelvaneClub; e2e", "IEAK");
    W().BanadirClick(); // a new control picks up the tokens
    W().NavigateCurrent(server_.Url("/ua.html"));
    QTRY_VERIFY_WITH_TIMEOUT(W().windowTitle().startsWith("Belvane Club - UA Mozilla/"), kWait);
    QVERIFY2(W().windowTitle().contains("; BelvaneClub; e2e)"), qPrintable(W().windowTitle()));
    platform::Registry().DeleteValue(platform::RegRoot::LocalMachine, platform::kPostPlatformKey, "BelvaneClub; e2e");
}

void TestBrowserE2E::closingEndsTheProgram() {
    W().NavigateCurrent(server_.Url("/abre.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().Control->PageCount(), startTabs_ + 1, kWait);
    QList<QPointer<platform::BrowserControl>> controls = W().Browsers;
    QTimer::singleShot(0, window_.get(), [this] { W().BSysCerrarClick(); });
    QTimer::singleShot(kWait, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& c : controls) QVERIFY(c.isNull());
    window_.reset();
}

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestBrowserE2E>(argc, argv); }

#include "test_browser_e2e.moc"
