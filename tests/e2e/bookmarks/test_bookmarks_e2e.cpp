// The bookmarks window from the running program: the real start on a copy of the demo
// installation, a page served on loopback by the test, the toolbar's bookmarks button
// pressed with the mouse, the page added with the window's own button.
#include "EngineTest.h"
#include "FindChild.h"
#include "LoopbackHttpServer.h"
#include "PrivateInstallation.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/TBook.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "browser/TVPrincipal.h"
#include "platform/BrowserControl.h"
#include "platform/jpeg.h"
#include "platform/text.h"
#include "skin/TRecImagen.h"
#include "startup/KorrixMain.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

using testing_helpers::Child;
using testing_helpers::PrivateInstallation;
using testing_helpers::LoopbackHttpServer;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

// A left click in the middle of a skinned button, as the user gives it.
void Press(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

} // namespace

class TestBookmarksE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bookmarksButtonAddsThePageWithItsPicture();

private:
    // Url(): the page the test shows, served on 127.0.0.1.
    QString Url() const { return QString::fromStdString(server_.base()) + "/roja.html"; }
    LoopbackHttpServer server_;
    std::unique_ptr<PrivateInstallation> install_;
    std::unique_ptr<TKorrixStartup> start_;
};

void TestBookmarksE2E::initTestCase() {
    LoopbackHttpServer::Response page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = "<!DOCTYPE html><html><head><title>Pagina roja</title></head>"
                "<body style='margin:0;background:#e00000'><p>roja</p></body></html>";
    server_.Route("/roja.html", page);
    install_ = std::make_unique<PrivateInstallation>();
    start_ = std::make_unique<TKorrixStartup>(QStringList{"korrix", Url()}, BrowserFactory{}, nullptr, install_->path());
    QVERIFY(start_->Run());
    QVERIFY(start_->Book);
    TVPrincipal& w = *start_->VPrincipal;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QString("Belvane Club - Pagina roja"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w.CurrentBrowser()->Busy(), kWait);
}

void TestBookmarksE2E::cleanupTestCase() {
    start_.reset();
    install_.reset();
}

void TestBookmarksE2E::bookmarksButtonAddsThePageWithItsPicture() {
    TVPrincipal& w = *start_->VPrincipal;
    const QString bookmarks = install_->file("bookmarks");
    const QString folder = start_->Session->CurrentFolder();
    QVERIFY2(!folder.isEmpty(), "the demo installation ships bookmark folders");
    // The page is painted before it is captured: wait for its red to reach the screen.
    QTRY_VERIFY_WITH_TIMEOUT(IsRed(w.CurrentBrowser()->Capture().pixel(20, 40)), kWait);

    // The window is modal: what happens in it runs from its own event loop.
    bool visited = false, shown = false;
    QString failure, lineText;
    QImage shownPicture;
    // A timer watches for it, since the click itself only returns when the window closes.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (visited || !start_->Book->isVisible() || !QTest::qWaitForWindowExposed(start_->Book, kWait)) return;
        visited = true;
        watch.stop();
        shown = start_->Book->isModal() && start_->Book->isVisible();
        Press(start_->Book->findChild<skin::TRecImagen*>("BAnadirG"));
        QCoreApplication::processEvents();
        // The new line is selected and shows the page's picture.
        const int line = start_->Book->SelectedLine();
        lineText = line >= 0 ? start_->Book->BookmarkLines().value(line) : QString();
        shownPicture = start_->Book->findChild<QLabel*>("Imagen")->pixmap().toImage();
        const QString shots = qEnvironmentVariable("KORRIX_SHOTS_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            start_->Book->grab().save(shots + "/bookmarks-window-belvane-1024.png");
        Press(start_->Book->findChild<skin::TRecImagen*>("DBClose"));
        if (start_->Book->isVisible()) {
            failure = "the close button left the window open";
            start_->Book->reject();
        }
    });
    watch.start();
    QTimer::singleShot(kWait, start_->Book, [&] {
        if (!visited) start_->Book->reject(); // never left open: the test ends either way
    });
    Press(Child<skin::TRecImagen>(w, "BBookmarks"));
    QVERIFY2(visited, "the bookmarks window appeared");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(shown);
    QTRY_VERIFY_WITH_TIMEOUT(!start_->Book->isVisible(), kWait);
    QVERIFY2(start_->Book->PageThumbnail().isEmpty(), "closing frees the page's picture");
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(lineText, QString("Pagina roja"));
    QVERIFY(!shownPicture.isNull());
    QVERIFY2(IsRed(shownPicture.pixel(shownPicture.width() / 2, shownPicture.height() * 2 / 3)),
             "the window shows the page's picture");

    // The folder on disk holds the page: its address, its title and a 258x156 picture of it.
    bookmarks::TBookmarkFolder store(bookmarks);
    store.OpenFolder(folder);
    const int at = store.FindAddress(platform::ToAnsi(Url()));
    QVERIFY2(at >= 0, "the page was stored");
    const bookmarks::TBookmarkRecord r = store.ReadRecord(at);
    QCOMPARE(QString::fromStdString(r.Description), QString("Pagina roja"));
    QVERIFY(r.PictureSize > 0);
    const std::string jpeg = store.ReadBlob(r.PictureOffset, r.PictureSize);
    const QImage picture = platform::DecodeJpeg(QByteArray(jpeg.data(), int(jpeg.size())));
    QCOMPARE(picture.size(), QSize(258, 156));
    QVERIFY2(IsRed(picture.pixel(129, 100)), "the picture shows the page");
}

int main(int argc, char** argv) { return testing_helpers::RunEngineTest<TestBookmarksE2E>(argc, argv); }
#include "test_bookmarks_e2e.moc"
