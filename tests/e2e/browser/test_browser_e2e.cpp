// The main window with the real engine under Xvfb, against pages served on loopback by
// the test itself: typed addresses, script-opened and script-closed windows, history
// buttons, the window caption, a page whose process dies, the user agent after a change
// of skin, and the find dialog while tabs open behind it.
#include "EngineTest.h"
#include "MessageBoxRecorder.h"
#include "browser/TCertificatePage.h"
#include "FindChild.h"
#include "PrivateInstallation.h"
#include "browser/TVPrincipal.h"
#include "browser/TVSkins.h"
#include "platform/BrowserControl.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineFindDialog.h"
#include "platform/registry.h"
#include "settings/Prefs.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCryptographicHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

using testing_helpers::Child;
using testing_helpers::MessageBoxRecorder;
using testing_helpers::PrivateInstallation;
using testing_helpers::ReadFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

// A minimal HTTP/1.0 server on 127.0.0.1 serving fixed pages; anything else is a 404. It
// keeps the path of every request, and its User-Agent header by path, in arrival order.
// Base is QTcpServer, or QSslServer for HTTPS (TlsPageServer).
template <class Base>
class BasicPageServer : public Base {
public:
    BasicPageServer() {
        // After the handshake, for HTTPS: a client that refuses the certificate gets nothing.
        QObject::connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = this->nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                if (s->bytesAvailable() > 0) Serve(s);
            }
        });
    }
    QMap<QByteArray, QByteArray> pages;
    // Paths whose answer waits until Release: a load that has begun and not ended.
    QSet<QByteArray> held;
    QMap<QByteArray, QList<QByteArray>> agents;
    QList<QByteArray> requested;
    QString Url(const char* path) const {
        return QString("%1://127.0.0.1:%2%3").arg(scheme_).arg(this->serverPort()).arg(path);
    }

protected:
    QString scheme_ = QStringLiteral("http");

private:
    void Serve(QTcpSocket* s) {
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray path = buffer.split(' ').value(1);
        requested << path;
        for (const QByteArray& line : buffer.split('\n'))
            if (line.toLower().startsWith("user-agent:")) agents[path] << line.mid(11).trimmed();
        buffers_.remove(s);
        if (held.contains(path)) {
            waiting_.append({s, path});
            return;
        }
        Answer(s, path);
    }

public:
    // Answers the requests held so far, and holds nothing more.
    void Release() {
        held.clear();
        for (const auto& [s, path] : std::exchange(waiting_, {}))
            if (s) Answer(s, path);
    }

private:
    void Answer(QTcpSocket* s, const QByteArray& path) {
        const bool found = pages.contains(path);
        const QByteArray body = found ? pages.value(path) : QByteArray("no");
        s->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                 QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> waiting_;
};

using PageServer = BasicPageServer<QTcpServer>;

// The same over HTTPS with the certificate and key of the files given.
class TlsPageServer : public BasicPageServer<QSslServer> {
public:
    TlsPageServer(const QString& certificate, const QString& key) {
        scheme_ = QStringLiteral("https");
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate::fromPath(certificate).value(0));
        QFile file(key);
        if (file.open(QIODevice::ReadOnly)) config.setPrivateKey(QSslKey(&file, QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        setSslConfiguration(config);
    }
};

// Makes a key and a self-signed certificate for 127.0.0.1 in folder with openssl: name.crt
// and name.key. No browser trusts it unless told to.
bool MakeCertificate(const QString& folder, const QString& name) {
    return QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                         folder + "/" + name + ".key", "-out", folder + "/" + name + ".crt", "-days",
                                         "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) == 0;
}

// The base64 SHA-256 of a certificate's public key, as the engine's
// --ignore-certificate-errors-spki-list names the certificates it is to accept.
QByteArray PublicKeyHash(const QString& certificate) {
    QProcess openssl;
    openssl.start("openssl", {"x509", "-in", certificate, "-pubkey", "-noout"});
    if (!openssl.waitForFinished(kWait)) return {};
    QByteArray base64;
    for (const QByteArray& line : openssl.readAllStandardOutput().split('\n'))
        if (!line.startsWith("-----")) base64 += line.trimmed();
    return QCryptographicHash::hash(QByteArray::fromBase64(base64), QCryptographicHash::Sha256).toBase64();
}

// Whether the header of tab index shows the padlock, as the strip draws it: the padlock's
// gold body right of the load icon.
bool PadlockShown(TVPrincipal& w, int index) {
    QTabBar* strip = Child<TTabControl>(w, "Control")->Strip();
    const QRect r = strip->tabRect(index);
    const QImage header = strip->grab(r).toImage();
    int gold = 0;
    for (int y = 2; y < std::min(header.height(), 18); ++y)
        for (int x = 16; x < std::min(header.width(), 32); ++x) {
            const QColor c = header.pixelColor(x, y);
            if (std::abs(c.red() - 200) + std::abs(c.green() - 150) + std::abs(c.blue() - 20) < 60) ++gold;
        }
    return gold > 15;
}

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
    void windowsAPageOpensByItselfAreBlocked();
    void padlockOnlyForAnAcceptedConnection_data();
    void padlockOnlyForAnAcceptedConnection();
    void pageClosingItselfClosesItsTab();
    void backAndForwardFollowTheHistory();
    void crashedPageReloadsOnRequest();
    void userAgentCarriesThePostPlatformTokens();
    void skinChosenReachesTheOpenTabsAgent();
    void findDialogStaysWhileATabOpensBehind();
    void padlockGoesOffWhenANewLoadStarts();
    void pageAsksForNotificationsAndGetsItsAnswer();
    void aControlNobodyAsksForRefusesByItself();
    void blockedWindowOpensOnceFromTheStatusLine();
    // Last but one: the certificate it lets through stays let through for the run.
    void refusedCertificateShowsItsPageAndLetsThroughOnRequest();
    void closingEndsTheProgram();

private:
    TVPrincipal& W() { return *window_; }
    platform::BrowserControl* Current() { return W().CurrentBrowser(); }
    // Navigates the active tab and waits until its page title is shown in the caption.
    void Visit(const char* path, const char* title);

    // Clicks the page /abre.html in the active tab in its middle, as a person's click reaches
    // it, until the page says it was clicked: the engine takes no input before it has shown
    // the page. Bounded; fails when no click arrives.
    void ClickPage();

    PageServer server_;
    QTemporaryDir certificates_;
    std::unique_ptr<TlsPageServer> accepted_, refused_;
    std::unique_ptr<PrivateInstallation> install_;
    std::unique_ptr<TVPrincipal> window_;
    int startTabs_ = 0;
};

void TestBrowserE2E::initTestCase() {
    server_.pages["/a.html"] = Page("Pagina A", "<a id='l' href='/b.html'>b</a>");
    server_.pages["/b.html"] = Page("Pagina B");
    server_.pages["/c.html"] = Page("Pagina C");
    // A click on the page below its title renames it and opens a window.
    server_.pages["/abre.html"] = Page(
        "Abre", "<div onclick=\"document.title = 'Pulsada'; window.open('/b.html')\" style='height:600px'>pulse</div>");
    // Windows the page opens by itself, while loading and from a timer.
    server_.pages["/emergente.html"] = Page(
        "Emergente",
        "<script>window.open('/c.html'); setTimeout(function(){ window.open('/c.html?t'); document.title = "
        "'Intentado'; }, 50);</script>");
    server_.pages["/ua.html"] = "<html><head><script>document.title = 'UA ' + navigator.userAgent;</script></head></html>";
    server_.pages["/lenta.html"] = Page("Lenta");
    // Asks for notifications at once and shows the answer in its title.
    server_.pages["/avisos.html"] = Page(
        "Avisos", "<script>Notification.requestPermission().then(function(p){ document.title = 'Avisos ' + p; "
                  "});</script>");
    server_.pages["/cierra.html"] = Page("Cierra", "<script>setTimeout(function(){ window.close(); }, 50);</script>");
    QVERIFY(server_.listen(QHostAddress::LocalHost, 0));

    // Two certificates for 127.0.0.1 made for this run. The engine, not yet started, is told
    // to accept the first as it accepts one of a known authority; the second it refuses as it
    // refuses any certificate it cannot trust.
    QVERIFY(certificates_.isValid());
    for (const char* name : {"aceptado", "rechazado"}) QVERIFY(MakeCertificate(certificates_.path(), name));
    const QByteArray hash = PublicKeyHash(certificates_.filePath("aceptado.crt"));
    QVERIFY(!hash.isEmpty());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --ignore-certificate-errors-spki-list=" + hash);
    for (auto [server, name] : {std::pair{&accepted_, "aceptado"}, std::pair{&refused_, "rechazado"}}) {
        *server = std::make_unique<TlsPageServer>(certificates_.filePath(QString(name) + ".crt"),
                                                  certificates_.filePath(QString(name) + ".key"));
        (*server)->pages["/segura.html"] = Page("Segura");
        QVERIFY((*server)->listen(QHostAddress::LocalHost, 0));
    }
}

void TestBrowserE2E::init() {
    // A private copy of the demo installation: the real demo Prefs.ini stays untouched.
    install_ = std::make_unique<PrivateInstallation>();
    window_ = std::make_unique<TVPrincipal>(QStringList{"korrix"}, settings::Installation::Load(install_->file("Prefs.ini")),
                                            TDesktopHooks{}, BrowserFactory{});
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    startTabs_ = W().TabCount();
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
    Child<TUrlCombo>(W(), "UrlCombo")->setFocus();
    Child<TUrlCombo>(W(), "UrlCombo")->setEditText(QString());
    QTest::keyClicks(Child<TUrlCombo>(W(), "UrlCombo")->lineEdit(), address);
    QTest::keyClick(Child<TUrlCombo>(W(), "UrlCombo")->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina B"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(settings::ReadIniValue(install_->file("Prefs.ini"), "Korrix", "url1"), address.toStdString(), kWait);
    QCOMPARE(Child<TUrlCombo>(W(), "UrlCombo")->itemText(0), address);
    QCOMPARE(W().Tab(0)->Caption(), QString("Pagina B"));
    QTRY_COMPARE_WITH_TIMEOUT(W().Tab(0)->ImageIndex(), 2, kWait);
    // A page reached without Enter is not recorded.
    Visit("/c.html", "Pagina C");
    QCOMPARE(settings::ReadIniValue(install_->file("Prefs.ini"), "Korrix", "url2"), std::string("REG_ERROR"));
}

void TestBrowserE2E::ClickPage() {
    auto* control = qobject_cast<platform::WebEngineBrowserControl*>(Current());
    QVERIFY(control);
    QWidget* input = control->View()->focusProxy() ? control->View()->focusProxy() : control->View();
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
        if (QTest::qWaitFor([this] { return W().windowTitle() == "Belvane Club - Pulsada"; }, 3000)) return;
    }
    QFAIL("the page never took the click");
}

// A window the person asks for with a click on the page becomes a new last tab behind the
// active one.
void TestBrowserE2E::scriptWindowOpensInNewLastTab() {
    const int active = Child<TTabControl>(W(), "Control")->ActivePageIndex();
    Visit("/abre.html", "Abre");
    QCOMPARE(W().TabCount(), startTabs_);
    ClickPage();
    QTRY_COMPARE_WITH_TIMEOUT(W().TabCount(), startTabs_ + 1, kWait);
    QCOMPARE(Child<TTabControl>(W(), "Control")->ActivePageIndex(), active);
    platform::BrowserControl* opened = W().Browsers().last();
    QCOMPARE(W().NewestBrowser(), opened);
    QTRY_COMPARE_WITH_TIMEOUT(opened->LocationURL(), server_.Url("/b.html"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().Tab(W().TabCount() - 1)->Caption(), QString("Pagina B"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pulsada"), kWait);
}

// Windows a page opens by itself, while it loads or from a timer, are not opened: the status
// line says so and their pages are never asked for.
void TestBrowserE2E::windowsAPageOpensByItselfAreBlocked() {
    const int asked = server_.requested.count("/c.html");
    Visit("/emergente.html", "Emergente");
    // The page's second try, from a timer, renames the page once it has been made.
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Intentado"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(Child<QLabel>(W(), "LEstado")->text(), QString("Ventana emergente bloqueada - Permitir"), kWait);
    QCOMPARE(W().TabCount(), startTabs_);
    // Its pages are asked for by nobody, even once the page's own requests are done.
    Visit("/c.html", "Pagina C");
    QCOMPARE(server_.requested.count("/c.html"), asked + 1);
    QVERIFY(!server_.requested.contains("/c.html?t"));
    QCOMPARE(W().TabCount(), startTabs_);
}

void TestBrowserE2E::padlockOnlyForAnAcceptedConnection_data() {
    QTest::addColumn<QString>("server"); // "accepted", "refused", "plain"
    QTest::addColumn<bool>("secure");
    QTest::newRow("accepted certificate") << "accepted" << true;
    QTest::newRow("refused certificate") << "refused" << false;
    QTest::newRow("plain page naming https") << "plain" << false;
}

// The padlock shows for a page that came over a connection the engine accepted, and only
// then: not on the engine's page for a refused certificate, nor for an address that merely
// holds "https://".
void TestBrowserE2E::padlockOnlyForAnAcceptedConnection() {
    QFETCH(QString, server);
    QFETCH(bool, secure);
    const QString address = server == "accepted" ? accepted_->Url("/segura.html")
                            : server == "refused" ? refused_->Url("/segura.html")
                                                  : server_.Url("/c.html") + "?vuelta=https://127.0.0.1/";
    QSignalSpy done(Current(), &platform::BrowserControl::DocumentComplete);
    W().NavigateCurrent(address);
    QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0 && !Current()->Busy(), kWait);
    QVERIFY(Current()->LocationURL().startsWith(address.left(address.indexOf('/', 8))));
    if (server == "accepted") QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Segura"), kWait);
    QCOMPARE(Current()->Secure(), secure);
    QCOMPARE(PadlockShown(W(), Child<TTabControl>(W(), "Control")->ActivePageIndex()), secure);
    // The refused server handed nothing over.
    if (server == "refused") QVERIFY(refused_->requested.isEmpty());
}

// The padlock of an accepted page goes the moment another load begins in its tab, long
// before that load completes: nothing vouches for the page on its way.
void TestBrowserE2E::padlockGoesOffWhenANewLoadStarts() {
    W().NavigateCurrent(accepted_->Url("/segura.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Segura"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy(), kWait);
    const int tab = Child<TTabControl>(W(), "Control")->ActivePageIndex();
    QVERIFY(Current()->Secure());
    QVERIFY(PadlockShown(W(), tab));
    server_.held << "/lenta.html";
    const int asked = server_.requested.count("/lenta.html");
    W().NavigateCurrent(server_.Url("/lenta.html"));
    // Asked for and not answered: the load is under way.
    QTRY_COMPARE_WITH_TIMEOUT(server_.requested.count("/lenta.html"), asked + 1, kWait);
    QVERIFY(Current()->Busy());
    QVERIFY(!Current()->Secure());
    QVERIFY(!PadlockShown(W(), tab));
    server_.Release();
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Lenta"), kWait);
    QVERIFY(!PadlockShown(W(), tab));
}

// A page asking for notifications gets the person's answer (here Bloquear, then Permitir for
// another site); the same site asks no box again and gets the same answer.
void TestBrowserE2E::pageAsksForNotificationsAndGetsItsAnswer() {
    MessageBoxRecorder boxes;
    boxes.Answer(platform::MbAnswer::No);
    const size_t before = boxes.boxes.size();
    W().NavigateCurrent(server_.Url("/avisos.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Avisos denied"), kWait);
    QCOMPARE(boxes.boxes.size(), before + 1);
    QCOMPARE(boxes.boxes.back().text,
             QString::fromUtf8("¿Permitir que «127.0.0.1:%1» muestre notificaciones?").arg(server_.serverPort()));
    Visit("/c.html", "Pagina C");
    W().NavigateCurrent(server_.Url("/avisos.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Avisos denied"), kWait);
    QCOMPARE(boxes.boxes.size(), before + 1);
    // localhost is another site than 127.0.0.1: asked, and allowed.
    boxes.Answer(platform::MbAnswer::Yes);
    W().NavigateCurrent(server_.Url("/avisos.html").replace("127.0.0.1", "localhost"));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Avisos granted"), kWait);
    QCOMPARE(boxes.boxes.size(), before + 2);
}

// A control no window listens to (one loading pages out of sight) answers its pages itself,
// with a refusal: the page is not left waiting, and no box is shown.
void TestBrowserE2E::aControlNobodyAsksForRefusesByItself() {
    MessageBoxRecorder boxes;
    PageServer own;
    own.pages = server_.pages;
    QVERIFY(own.listen(QHostAddress::LocalHost, 0));
    platform::WebEngineBrowserControl alone;
    QSignalSpy titles(&alone, &platform::BrowserControl::TitleChange);
    alone.Navigate(own.Url("/avisos.html"));
    QTRY_VERIFY_WITH_TIMEOUT(!titles.isEmpty() && titles.last().at(1).toString() == "Avisos denied", kWait);
    QVERIFY(boxes.boxes.empty());
}

// The blocked window is opened, once, by a click on the status line that offers it.
void TestBrowserE2E::blockedWindowOpensOnceFromTheStatusLine() {
    Visit("/emergente.html", "Emergente");
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Intentado"), kWait);
    auto* status = Child<QLabel>(W(), "LEstado");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ventana emergente bloqueada - Permitir"), kWait);
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(W().TabCount(), startTabs_ + 1);
    QCOMPARE(Child<TTabControl>(W(), "Control")->ActivePageIndex(), startTabs_);
    // The page the window would have shown: the last one the page tried.
    QTRY_COMPARE_WITH_TIMEOUT(Current()->LocationURL(), server_.Url("/c.html?t"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(server_.requested.contains("/c.html?t"), kWait);
    W().NextTab(-1);
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(W().TabCount(), startTabs_ + 1);
}

// A refused certificate shows the window's own page: the host, the reason, and "Continuar de
// todos modos", which loads the page once the person presses it; the page then has no
// padlock, nor has any later page of that host.
void TestBrowserE2E::refusedCertificateShowsItsPageAndLetsThroughOnRequest() {
    W().NavigateCurrent(refused_->Url("/segura.html"));
    TTabSheet* sheet = W().Tab(Child<TTabControl>(W(), "Control")->ActivePageIndex());
    QTRY_VERIFY_WITH_TIMEOUT(sheet->CertificatePageShown(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy(), kWait);
    QCOMPARE(W().windowTitle(), QString("Belvane Club - Certificado no fiable"));
    TCertificatePage* page = sheet->CertificatePage();
    QVERIFY2(page->Text()->text().contains("127.0.0.1"), qPrintable(page->Text()->text()));
    QCOMPARE(page->Reason()->text(), QString::fromUtf8("Motivo: El certificado no lo ha emitido una autoridad de "
                                                        "confianza (puede haberlo firmado el propio sitio)."));
    QVERIFY(refused_->requested.isEmpty());
    QVERIFY(!Current()->Secure());
    QTRY_VERIFY_WITH_TIMEOUT(page->ContinueButton()->isEnabled(), kWait);
    QTest::mouseClick(page->ContinueButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Segura"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy(), kWait);
    QVERIFY(!sheet->CertificatePageShown());
    QCOMPARE(refused_->requested.count("/segura.html"), 1);
    QVERIFY(!Current()->Secure());
    QVERIFY(!PadlockShown(W(), Child<TTabControl>(W(), "Control")->ActivePageIndex()));
    // Another tab, the same host: no question, no padlock.
    W().BanadirClick();
    W().NavigateCurrent(refused_->Url("/segura.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Segura"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy(), kWait);
    QVERIFY(!W().Tab(Child<TTabControl>(W(), "Control")->ActivePageIndex())->CertificatePageShown());
    QVERIFY(!Current()->Secure());
    QVERIFY(!PadlockShown(W(), Child<TTabControl>(W(), "Control")->ActivePageIndex()));
}

void TestBrowserE2E::pageClosingItselfClosesItsTab() {
    W().BanadirClick();
    const int pages = W().TabCount();
    QCOMPARE(Child<TTabControl>(W(), "Control")->ActivePageIndex(), pages - 1);
    QPointer<platform::BrowserControl> closing = Current();
    W().NavigateCurrent(server_.Url("/cierra.html"));
    QTRY_COMPARE_WITH_TIMEOUT(W().TabCount(), pages - 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), kWait);
    QCOMPARE(Child<TTabControl>(W(), "Control")->ActivePageIndex(), pages - 2);
    QCOMPARE(W().TabCount(), pages - 1);
}

void TestBrowserE2E::backAndForwardFollowTheHistory() {
    Visit("/a.html", "Pagina A");
    QTRY_VERIFY_WITH_TIMEOUT(Child<skin::TRecImagen>(W(), "BAtras")->Enabled(), kWait); // the start page is behind
    QVERIFY(!Child<skin::TRecImagen>(W(), "BAdelante")->Enabled());
    Visit("/b.html", "Pagina B");
    W().BAtrasClick();
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina A"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(Child<skin::TRecImagen>(W(), "BAdelante")->Enabled(), kWait);
    QCOMPARE(Child<skin::TRecImagen>(W(), "BAdelante")->Status(), skin::sNormal);
    QVERIFY(Child<skin::TRecImagen>(W(), "BAtras")->Enabled());
    // Another tab has its own history; coming back restores this one's buttons.
    W().BanadirClick();
    QVERIFY(!Child<skin::TRecImagen>(W(), "BAtras")->Enabled());
    QVERIFY(!Child<skin::TRecImagen>(W(), "BAdelante")->Enabled());
    W().NextTab(-1);
    QVERIFY(Child<skin::TRecImagen>(W(), "BAdelante")->Enabled());
    W().BAdelanteClick();
    QTRY_COMPARE_WITH_TIMEOUT(W().windowTitle(), QString("Belvane Club - Pagina B"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!Child<skin::TRecImagen>(W(), "BAdelante")->Enabled(), kWait);
    QCOMPARE(Child<TUrlCombo>(W(), "UrlCombo")->currentText(), server_.Url("/b.html"));
}

void TestBrowserE2E::crashedPageReloadsOnRequest() {
    Visit("/a.html", "Pagina A");
    TTabSheet* sheet = W().Tab(Child<TTabControl>(W(), "Control")->ActivePageIndex());
    // The engine's debug address ends the page's process.
    Current()->Navigate("chrome://kill");
    QTRY_VERIFY_WITH_TIMEOUT(sheet->CrashNoticeShown(), kWait);
    sheet->ReloadButton()->click();
    QVERIFY(!sheet->CrashNoticeShown());
    QTRY_VERIFY_WITH_TIMEOUT(!Current()->Busy() && Current()->LocationURL() == server_.Url("/a.html"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(W().Tab(Child<TTabControl>(W(), "Control")->ActivePageIndex())->ImageIndex(), 2, kWait);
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

// The tab open before the change of skin sends the new skin's token with its next request,
// and the old one no more.
void TestBrowserE2E::skinChosenReachesTheOpenTabsAgent() {
    platform::BrowserControl* tab = Current();
    const int asked = server_.agents.value("/ua.html").size();
    W().NavigateCurrent(server_.Url("/ua.html"));
    QTRY_VERIFY_WITH_TIMEOUT(W().windowTitle().contains("; BelvaneClub; belvane"), kWait);
    QCOMPARE(server_.agents.value("/ua.html").size(), asked + 1);
    QVERIFY(server_.agents["/ua.html"].last().contains("; BelvaneClub; belvane"));

    TVSkins chooser(&W());
    const auto azul = chooser.lstFicheros->findItems("azul", Qt::MatchExactly);
    QCOMPARE(azul.size(), 1);
    chooser.lstFicheros->setCurrentItem(azul.first());
    QCOMPARE(W().UserAgentToken(), std::string("BelvaneClub; azul"));
    QCOMPARE(Current(), tab);
    tab->Refresh();
    QTRY_VERIFY_WITH_TIMEOUT(W().windowTitle().contains("; BelvaneClub; azul"), kWait);
    QVERIFY2(!W().windowTitle().contains("belvane"), qPrintable(W().windowTitle()));
    QTRY_COMPARE_WITH_TIMEOUT(server_.agents.value("/ua.html").size(), asked + 2, kWait);
    const QByteArray agent = server_.agents["/ua.html"].last();
    QVERIFY2(agent.contains("; BelvaneClub; azul") && !agent.contains("belvane"), agent.constData());
    QCOMPARE(W().TabCount(), startTabs_);
}

// Opening a tab behind the active one leaves the active page's find dialog open; a switch
// to another tab by the user takes the page, and its search, off the screen.
void TestBrowserE2E::findDialogStaysWhileATabOpensBehind() {
    Visit("/a.html", "Pagina A");
    auto* control = qobject_cast<platform::WebEngineBrowserControl*>(Current());
    QVERIFY(control);
    W().BFindClick();
    QTRY_VERIFY_WITH_TIMEOUT(control->FindDialog() && control->FindDialog()->isVisible(), kWait);
    W().NewTab();
    QCOMPARE(W().TabCount(), startTabs_ + 1);
    QCOMPARE(Current(), control);
    QCoreApplication::processEvents();
    QVERIFY(control->FindDialog()->isVisible());
    W().NextTab(1);
    QTRY_VERIFY_WITH_TIMEOUT(!control->FindDialog()->isVisible(), kWait);
}

void TestBrowserE2E::closingEndsTheProgram() {
    Visit("/abre.html", "Abre");
    ClickPage();
    QTRY_COMPARE_WITH_TIMEOUT(W().TabCount(), startTabs_ + 1, kWait);
    QList<QPointer<platform::BrowserControl>> controls = W().Browsers();
    QTimer::singleShot(0, window_.get(), [this] { W().BSysCerrarClick(); });
    QTimer::singleShot(kWait, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& c : controls) QVERIFY(c.isNull());
    window_.reset();
}

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestBrowserE2E>(argc, argv); }

#include "test_browser_e2e.moc"
