// What pages ask of the person, through the main window with fake browser controls: the
// permission questions (asked once per site and kind, answered to every page waiting,
// forgotten from the options), the page of a refused certificate with its way through, and
// the blocked window the status line offers to open once.
#include "BrowserTestEnv.h"
#include "FindChild.h"
#include "browser/TCertificatePage.h"
#include "browser/TOpcionesInternet.h"
#include "browser/TPageQuestions.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using platform::MbAnswer;
using platform::MbButtons;
using platform::PagePermission;
using testing_helpers::BrowserTestEnv;
using testing_helpers::Child;
using testing_helpers::FakeBrowserControl;

namespace {

const QString kSite = "http://127.0.0.1:8000";
const QString kOther = "http://127.0.0.1:8001";

QString Answered(const QString& origin, PagePermission what, bool allowed) {
    return QString("AnswerPermission %1 %2 %3").arg(origin).arg(int(what)).arg(allowed ? 1 : 0);
}

} // namespace

class TestPageQuestions : public QObject {
    Q_OBJECT
private slots:
    void questionAskedOutsideTheEnginesEventAndRemembered();
    void closedOrBlockedIsARefusalKeptForTheSite();
    void pagesWaitingForTheSameQuestionShareOneBox();
    void aTabClosedBeforeItsTurnIsNotAsked();
    void aControlOfNoTabIsRefused();
    void borrarInTheOptionsForgetsEveryAnswer();

    void refusedCertificateShowsItsPage();
    void continueGoesThroughOnlyByThePersonsClick();
    void certificatePageGoesWithTheNextNavigation();
    void noWayThroughWhereTheEngineAllowsNone();

    void blockedWindowOpensOnceFromTheStatusLine();
    void offerEndsWithTheNextNavigationAndStaysWithItsTab();
    void windowsNoPageMayOpenAreNotOffered();
};

// The box comes once the engine's event has been handled; Permitir reaches the page, and the
// site's next request of the same kind is answered without a box. Another site, or another
// kind, is asked.
void TestPageQuestions::questionAskedOutsideTheEnginesEventAndRemembered() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl* page = env.Current();
    env.boxes.Answer(MbAnswer::Yes);
    page->FirePermissionRequested(kSite, PagePermission::Notifications);
    QCOMPARE(env.boxes.boxes.size(), size_t(0));
    QVERIFY(page->CallsStarting("AnswerPermission").isEmpty());
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(1));
    const auto& box = env.boxes.boxes.front();
    QCOMPARE(box.caption, QString("Belvane Club"));
    QCOMPARE(box.text, QString::fromUtf8("¿Permitir que «127.0.0.1:8000» muestre notificaciones?"));
    QCOMPARE(box.buttons, MbButtons::AllowBlock);
    QCOMPARE(page->CallsStarting("AnswerPermission"), QStringList{Answered(kSite, PagePermission::Notifications, true)});

    // Remembered: answered at once, no second box.
    page->FirePermissionRequested(kSite, PagePermission::Notifications);
    QCOMPARE(page->CallsStarting("AnswerPermission").size(), 2);
    QCOMPARE(page->CallsStarting("AnswerPermission").last(), Answered(kSite, PagePermission::Notifications, true));
    QCoreApplication::processEvents();
    QCOMPARE(env.boxes.boxes.size(), size_t(1));

    env.boxes.Answer(MbAnswer::No);
    page->FirePermissionRequested(kOther, PagePermission::Notifications);
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(2));
    QVERIFY(env.boxes.boxes.back().text.contains(QString::fromUtf8("«127.0.0.1:8001»")));
    QCOMPARE(page->CallsStarting("AnswerPermission").last(), Answered(kOther, PagePermission::Notifications, false));
    env.boxes.Answer(MbAnswer::Yes);
    page->FirePermissionRequested(kSite, PagePermission::Camera);
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(3));
    QCOMPARE(env.boxes.boxes.back().text, QString::fromUtf8("¿Permitir que «127.0.0.1:8000» use la cámara?"));
    QCOMPARE(w.PageQuestions()->Answers().Answer(kSite, PagePermission::Camera), std::optional<bool>(true));
}

// A box closed without an answer is Bloquear (the seam answers No); the refusal is kept for
// the site as an allowance would be, in every tab.
void TestPageQuestions::closedOrBlockedIsARefusalKeptForTheSite() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    env.boxes.Answer(MbAnswer::No);
    env.Tab(0)->FirePermissionRequested(kSite, PagePermission::Location);
    QTRY_COMPARE(env.Tab(0)->CallsStarting("AnswerPermission").size(), 1);
    QCOMPARE(env.Tab(0)->CallsStarting("AnswerPermission").first(), Answered(kSite, PagePermission::Location, false));
    env.Tab(1)->FirePermissionRequested(kSite, PagePermission::Location);
    QCOMPARE(env.Tab(1)->CallsStarting("AnswerPermission"), QStringList{Answered(kSite, PagePermission::Location, false)});
    QCOMPARE(env.boxes.boxes.size(), size_t(1));
}

// Requests that arrive while a question waits or is asked get its answer with it; a different
// question waits for its own box, asked after the first.
void TestPageQuestions::pagesWaitingForTheSameQuestionShareOneBox() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    env.boxes.Answer(MbAnswer::Yes);
    env.boxes.Answer(MbAnswer::No);
    env.Tab(0)->FirePermissionRequested(kSite, PagePermission::Microphone);
    env.Tab(1)->FirePermissionRequested(kSite, PagePermission::Microphone);
    env.Tab(1)->FirePermissionRequested(kSite, PagePermission::Screen);
    QCOMPARE(w.PageQuestions()->Waiting(), 3);
    QTRY_COMPARE(w.PageQuestions()->Waiting(), 0);
    QCOMPARE(env.boxes.boxes.size(), size_t(2));
    QCOMPARE(env.boxes.boxes[0].text, QString::fromUtf8("¿Permitir que «127.0.0.1:8000» use el micrófono?"));
    QCOMPARE(env.boxes.boxes[1].text, QString::fromUtf8("¿Permitir que «127.0.0.1:8000» vea la pantalla?"));
    QCOMPARE(env.Tab(0)->CallsStarting("AnswerPermission"), QStringList{Answered(kSite, PagePermission::Microphone, true)});
    QCOMPARE(env.Tab(1)->CallsStarting("AnswerPermission"),
             (QStringList{Answered(kSite, PagePermission::Microphone, true), Answered(kSite, PagePermission::Screen, false)}));
}

// A tab that closes before its question's turn takes its pages along: no box is shown for
// them, and the questions after it still come.
void TestPageQuestions::aTabClosedBeforeItsTurnIsNotAsked() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    QPointer<FakeBrowserControl> closing = env.Tab(1);
    closing->FirePermissionRequested(kSite, PagePermission::Camera);
    env.Tab(0)->FirePermissionRequested(kOther, PagePermission::Camera);
    closing->FireCloseRequest();
    QTRY_VERIFY(closing.isNull());
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(1));
    QVERIFY(env.boxes.boxes[0].text.contains(QString::fromUtf8("«127.0.0.1:8001»")));
    QCOMPARE(env.Tab(0)->CallsStarting("AnswerPermission"), QStringList{Answered(kOther, PagePermission::Camera, true)});
    QCOMPARE(w.PageQuestions()->Answers().Answer(kSite, PagePermission::Camera), std::nullopt);
}

// A control the window does not hold in a tab still gets its answer: a refusal, at once.
void TestPageQuestions::aControlOfNoTabIsRefused() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl loose;
    w.WebBrowserPermissionRequested(&loose, kSite, PagePermission::Notifications);
    QCOMPARE(loose.CallsStarting("AnswerPermission"), QStringList{Answered(kSite, PagePermission::Notifications, false)});
    QCoreApplication::processEvents();
    QVERIFY(env.boxes.boxes.empty());
}

// "Borrar" in the options forgets every answer at once, in the engine too (through one
// control: its memory is shared), and the sites are asked again.
void TestPageQuestions::borrarInTheOptionsForgetsEveryAnswer() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    env.boxes.Answer(MbAnswer::Yes);
    env.boxes.Answer(MbAnswer::No);
    env.Tab(0)->FirePermissionRequested(kSite, PagePermission::Notifications);
    env.Tab(0)->FirePermissionRequested(kOther, PagePermission::CameraAndMicrophone);
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(2));

    bool seen = false;
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<TOpcionesInternet*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        QCOMPARE(d->BBorrarPermisos->text(), QString("Borrar"));
        QVERIFY(!d->BBorrarPermisos->isDefault() && !d->BBorrarPermisos->autoDefault());
        QTest::mouseClick(d->BBorrarPermisos, Qt::LeftButton);
        // Done at once, the dialog still open: nothing is left to clear.
        QVERIFY(w.PageQuestions()->Answers().IsEmpty());
        QVERIFY(!d->BBorrarPermisos->isEnabled());
        QTest::mouseClick(d->BCancelar, Qt::LeftButton);
    });
    QTimer::singleShot(10000, &w, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    w.BPropiedadesClick();
    QVERIFY(seen);
    QCOMPARE(env.Tab(0)->CallsStarting("ForgetPermission"),
             (QStringList{QString("ForgetPermission %1 %2").arg(kSite).arg(int(PagePermission::Notifications)),
                          QString("ForgetPermission %1 %2").arg(kOther).arg(int(PagePermission::Camera)),
                          QString("ForgetPermission %1 %2").arg(kOther).arg(int(PagePermission::Microphone))}));
    QVERIFY(env.Tab(1)->CallsStarting("ForgetPermission").isEmpty());

    env.Tab(1)->FirePermissionRequested(kSite, PagePermission::Notifications);
    QTRY_COMPARE(env.boxes.boxes.size(), size_t(3));
}

// The page of a refused certificate: what is wrong, for which host, why; the host and the
// reason shown as written (markup is text); the tab and the window named after it, whatever
// title the engine's error page under it brings.
void TestPageQuestions::refusedCertificateShowsItsPage() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    FakeBrowserControl* page = env.Current();
    page->FireBeforeNavigate2("https://mala.example:8443/x");
    page->FireDownloadBegin();
    page->FireCertificateRefused("https://mala.example:8443/x", "El <b>certificado</b> & más", true);
    page->FireTitleChange("mala.example:8443/x");
    page->FireNavigateComplete2(platform::kErrorPageAddress);
    page->FireDownloadComplete();
    page->FireDocumentComplete();
    TTabSheet* sheet = w.Tab(0);
    QVERIFY(sheet->CertificatePageShown());
    TCertificatePage* cp = sheet->CertificatePage();
    QCOMPARE(cp->Heading()->text(), QString::fromUtf8("La conexión con este sitio no es segura"));
    QVERIFY(cp->Text()->text().contains(QString::fromUtf8("certificado de seguridad de mala.example no es de confianza")));
    QCOMPARE(cp->Reason()->text(), QString::fromUtf8("Motivo: El <b>certificado</b> & más"));
    for (QLabel* label : {cp->Heading(), cp->Text(), cp->Reason()}) QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(cp->geometry(), sheet->rect());
    QCOMPARE(sheet->Caption(), QString("Certificado no fiable"));
    QCOMPARE(w.windowTitle(), QString("Belvane Club - Certificado no fiable"));
    QVERIFY(env.Tab(1)->calls.filter("Continue").isEmpty() && page->calls.filter("Continue").isEmpty());

    // A background tab's refusal shows in that tab only.
    env.Tab(1)->FireCertificateRefused("https://otra.example/", "Motivo", true);
    QVERIFY(w.Tab(1)->CertificatePageShown());
    QCOMPARE(w.Tab(1)->Caption(), QString("Certificado no fiable"));
    QCOMPARE(w.windowTitle(), QString("Belvane Club - Certificado no fiable"));
    env.Tab(1)->FireBeforeNavigate2("http://b.example/");
    env.Tab(1)->FireTitleChange("Pagina B");
    QCOMPARE(w.Tab(1)->Caption(), QString("Pagina B"));
    QCOMPARE(w.windowTitle(), QString("Belvane Club - Certificado no fiable"));
}

// "Continuar de todos modos" goes through only on a click of the person's, once it has been
// enabled a moment after the page shows: no key pressed before or while the page shows
// (Enter, Space) reaches it, and it never takes the focus by itself.
void TestPageQuestions::continueGoesThroughOnlyByThePersonsClick() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl* page = env.Current();
    page->FireCertificateRefused("https://mala.example/", "Motivo", true);
    QPushButton* go = w.Tab(0)->CertificatePage()->ContinueButton();
    QCOMPARE(go->text(), QString("Continuar de todos modos"));
    QVERIFY(go->isVisibleTo(w.Tab(0)));
    QVERIFY(!go->isEnabled());
    QTest::mouseClick(go, Qt::LeftButton);
    QVERIFY(page->calls.filter("Continue").isEmpty());
    QVERIFY(!go->autoDefault() && !go->isDefault());
    QCOMPARE(go->focusPolicy(), Qt::ClickFocus);
    QTRY_VERIFY(go->isEnabled());
    QVERIFY(!go->hasFocus());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(w.Tab(0)->CertificatePage(), key);
    QVERIFY(page->calls.filter("Continue").isEmpty());
    QTest::mouseClick(go, Qt::LeftButton);
    QCOMPARE(page->calls.filter("Continue"), QStringList{"ContinueDespiteCertificate"});
    QVERIFY(!w.Tab(0)->CertificatePageShown());
}

// The tab's next navigation takes the page away; a refusal after it shows it again with the
// new host, its button disabled for a moment again.
void TestPageQuestions::certificatePageGoesWithTheNextNavigation() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl* page = env.Current();
    page->FireCertificateRefused("https://mala.example/", "Motivo", true);
    QTRY_VERIFY(w.Tab(0)->CertificatePage()->ContinueButton()->isEnabled());
    page->FireLoad("http://buena.example/", "Buena");
    QVERIFY(!w.Tab(0)->CertificatePageShown());
    QCOMPARE(w.windowTitle(), QString("Belvane Club - Buena"));
    page->FireCertificateRefused("https://peor.example/", "Otro motivo", true);
    QVERIFY(w.Tab(0)->CertificatePageShown());
    QVERIFY(w.Tab(0)->CertificatePage()->Text()->text().contains("peor.example"));
    QVERIFY(!w.Tab(0)->CertificatePage()->ContinueButton()->isEnabled());
}

void TestPageQuestions::noWayThroughWhereTheEngineAllowsNone() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->FireCertificateRefused("https://fijada.example/", "Motivo", false);
    QVERIFY(w.Tab(0)->CertificatePageShown());
    QVERIFY(!w.Tab(0)->CertificatePage()->ContinueButton()->isVisibleTo(w.Tab(0)));
}

// A blocked window of the active tab is offered on the status line; a click there opens its
// page in a new last tab, which becomes active, once: the line offers nothing after, and a
// click on it opens nothing more until the page tries again.
void TestPageQuestions::blockedWindowOpensOnceFromTheStatusLine() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->FireLoad("http://abre.example/", "Abre");
    auto* status = Child<QLabel>(w, "LEstado");
    // A click before anything is on offer opens nothing.
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 1);
    env.Current()->FirePopupBlocked("http://emergente.example/uno");
    env.Current()->FirePopupBlocked("http://emergente.example/dos");
    QCOMPARE(status->text(), QString("Ventana emergente bloqueada - Permitir"));
    QCOMPARE(w.TabCount(), 1);
    // A hint leaves the line, and its end gives the offer back.
    w.ApplicationHint("Atrás");
    QCOMPARE(status->text(), QString::fromUtf8("  Atrás"));
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 1);
    w.ApplicationHint("");
    QCOMPARE(status->text(), QString("Ventana emergente bloqueada - Permitir"));

    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 1);
    QCOMPARE(w.CurrentBrowser(), w.Tab(1)->Browser());
    QCOMPARE(env.Tab(1)->navigated, QStringList{"http://emergente.example/dos"});
    QCOMPARE(status->text(), QString());
    // Once: back on the opener, nothing is offered and a click opens nothing.
    w.NextTab(-1);
    QCOMPARE(status->text(), QString());
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 2);
    // The page's next window is blocked again, not let through.
    env.Current()->FirePopupBlocked("http://emergente.example/tres");
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(status->text(), QString("Ventana emergente bloqueada - Permitir"));
}

// The offer is the tab's: switching away shows no other tab's offer and clicks open nothing,
// switching back shows it again; the tab's next navigation ends it.
void TestPageQuestions::offerEndsWithTheNextNavigationAndStaysWithItsTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    env.Tab(0)->FireLoad("http://abre.example/", "Abre");
    env.Tab(1)->FireLoad("http://otra.example/", "Otra");
    env.Tab(0)->FirePopupBlocked("http://emergente.example/");
    auto* status = Child<QLabel>(w, "LEstado");
    w.NextTab(1);
    QCOMPARE(status->text(), QString());
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 2);
    w.NextTab(-1);
    QCOMPARE(status->text(), QString("Ventana emergente bloqueada - Permitir"));
    env.Tab(0)->FireBeforeNavigate2("http://siguiente.example/");
    QCOMPARE(status->text(), QString());
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(w.TabCount(), 2);
    QVERIFY(w.Tab(0)->BlockedPopup().isEmpty());
}

// The line tells of windows it cannot offer (no page named, or one no web page could open
// itself) without offering them; a click opens nothing.
void TestPageQuestions::windowsNoPageMayOpenAreNotOffered() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->FireLoad("http://abre.example/", "Abre");
    auto* status = Child<QLabel>(w, "LEstado");
    for (const char* address : {"", "file:///etc/passwd", "javascript:alert(1)", "data:text/html,hola", "chrome://gpu"}) {
        env.Current()->FirePopupBlocked(address);
        QCOMPARE(status->text(), QString("Ventana emergente bloqueada"));
        QTest::mouseClick(status, Qt::LeftButton);
        QCOMPARE(w.TabCount(), 1);
    }
}

QTEST_MAIN(TestPageQuestions)
#include "test_page_questions.moc"
