// Downloads offered by pages on the real browser control under Xvfb, from a server on
// loopback: the save dialog proposes the server's file name in the downloads folder (then
// the last folder used), an accepted download is written byte for byte under the chosen
// name and announced in the status text, a refused one writes nothing, and a transfer cut
// short or left hanging never leaves a file under its final name and ends with a message.
#include "EngineTest.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineDownloads.h"
#include "platform/debug.h"
#include "platform/downloads.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

using platform::BrowserControl;
using platform::WebEngineBrowserControl;
using testing_helpers::LoopbackHttpServer;
using testing_helpers::MessageBoxRecorder;
using testing_helpers::ReadFile;
using testing_helpers::WriteFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

constexpr char kPage[] = "<!DOCTYPE html><html><head><title>Descargas</title></head><body>"
                         "<p>Archivos</p></body></html>";

// A body of every byte value, zeros and line ends included, larger than one network read.
std::string Payload(size_t size) {
    // Every byte follows from its index alone, so a test can call this again with the same size to
    // get the expected content. The i / 251 term shifts the pattern: byte 0 is 0 and byte 256 is
    // 1, so a lost or doubled block of 256 bytes shows up in a comparison. Size 0 gives an empty
    // body.
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

// An empty disposition leaves the header out altogether, which makes the engine take the name from
// the address. The octet-stream type still makes the answer a download and not a page.
LoopbackHttpServer::Response Attachment(const std::string& disposition, std::string body) {
    LoopbackHttpServer::Response r;
    r.headers = {{"Content-Type", "application/octet-stream"}};
    if (!disposition.empty()) r.headers.push_back({"Content-Disposition", disposition});
    r.body = std::move(body);
    return r;
}

// Every file under folder, as paths relative to it, sorted.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    // Hidden files are included so that a leftover with a dotted name is seen too. Folders are not
    // listed, and a folder that doesn't exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so callers that compare whole lists need the sort.
    files.sort();
    return files;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so each one gets a
// fresh server, control and target folder. The download handler belongs to the shared web profile
// and outlives them, which is why init and cleanup also put its state back. A typical test sets a
// route and answer_, calls Follow, waits for a dialog, a status text or a message box, and then
// looks at the disk.
class TestDownloadsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proposalNamesTheServersFile_data();
    void proposalNamesTheServersFile();
    void proposalFolderIsDownloadsThenHomeThenTheLastUsed();
    void acceptedDownloadIsSavedByteForByte_data();
    void acceptedDownloadIsSavedByteForByte();
    void cancelledDialogSavesNothing();
    void cutShortTransferLeavesNoFileAndTellsWhy();
    void hangingTransferIsNeverUnderItsFinalName();
    void realDialogAsksAndItsCancelRefuses();
    void listFollowsADownloadToItsEnd();
    void cancelFromTheListStopsTheTransferAndLeavesNothing();
    void packageLinkGoesAsideWithoutADialog();
    void pageMenuListsDownloadsAndAPdfOffersItsDownload();
    void proposedDownloadName_data();
    void proposedDownloadName();

private:
    // Makes the control's page follow a link to target on the test server.
    void Follow(const std::string& target);
    // The downloads folder the dialog proposes by default.
    QString Downloads() const { return QDir::homePath() + "/Downloads"; }

    std::unique_ptr<LoopbackHttpServer> server_;
    // Its page must stay on pageAddress_ for Follow to work, because the links are resolved
    // against that address.
    std::unique_ptr<WebEngineBrowserControl> control_;
    // The folder for accepted downloads, kept apart from Downloads() so that a test can tell a
    // chosen path from a merely proposed one.
    std::unique_ptr<QTemporaryDir> target_;
    QString pageAddress_;
    // One entry for each call of the replaced dialog, so its size also tells how often the person
    // was asked.
    QStringList proposals_;
    QString answer_; // what the dialog answers: a path, or "" for cancel
};

// A failure here makes Qt Test skip the remaining tests, which matters because cleanup deletes
// Downloads() and nearly all expected proposals are built from it.
void TestDownloadsE2E::initTestCase() {
    // main() put HOME in a private folder with no user-dirs file: its Downloads is the one.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), Downloads());
}

void TestDownloadsE2E::init() {
    // Made anew each time, because cleanup removes it and a missing folder changes the proposal to
    // the home folder.
    QVERIFY(QDir().mkpath(Downloads()));
    // An earlier test may have saved into its own target folder; without this reset that folder
    // would be proposed here in place of Downloads().
    platform::SetSaveDialogFolder(QString());
    // Stands in for the modal save dialog: it notes the proposal and returns at once. It reads
    // answer_ when called, so a test must set answer_ before the link is followed. Setting it in
    // every init also undoes the nullptr left by the real dialog's test.
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->Dialog = [this](QWidget*, const QString& proposed) {
        proposals_ << proposed;
        return answer_;
    };
    proposals_.clear();
    answer_.clear();
    target_ = std::make_unique<QTemporaryDir>();
    QVERIFY(target_->isValid());
    server_ = std::make_unique<LoopbackHttpServer>();
    LoopbackHttpServer::Response page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = kPage;
    server_->Route("/pagina", page);
    pageAddress_ = QString::fromStdString(server_->base() + "/pagina");

    control_ = std::make_unique<WebEngineBrowserControl>();
    control_->resize(800, 600);
    control_->show();
    QVERIFY(QTest::qWaitForWindowExposed(control_.get()));
    // Created before Navigate so that the signal can't be missed.
    QSignalSpy loaded(control_.get(), &BrowserControl::DocumentComplete);
    control_->Navigate(pageAddress_);
    // The script in Follow appends to document.body, so no test may start before the page is
    // complete.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWait);
}

// Runs after a failed test as well, so it must cope with a test that stopped halfway or has
// already reset server_ itself.
void TestDownloadsE2E::cleanup() {
    // A list set by a test is a local of that test and is already destroyed here, so the handler
    // has to let go of it before anything else happens.
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->SetList(nullptr);
    // The control goes before the server, so that closing the server doesn't look like a broken
    // connection to a page still open.
    control_.reset();
    server_.reset();
    target_.reset();
    // This deletes the whole folder under HOME, so the suite depends on main asking for a private
    // home.
    QDir(Downloads()).removeRecursively();
}

// runJavaScript only queues the script, so this returns before any request is made and callers
// have to wait for an effect. The target goes between single quotes unescaped and therefore must
// not contain one.
void TestDownloadsE2E::Follow(const std::string& target) {
    const QString script = QStringLiteral("var a = document.createElement('a'); a.href = '%1';"
                                          "document.body.appendChild(a); a.click();")
                               .arg(QString::fromStdString(target));
    control_->View()->page()->runJavaScript(script);
}

// The addresses /d?1 to /d?5 end in a path named "d", so a row using them passes only if the name
// came from the header.
void TestDownloadsE2E::proposalNamesTheServersFile_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted name with a blank") << QByteArray("/d?1") << QByteArray("attachment; filename=\"informe final.zip\"")
                                              << "informe final.zip";
    // In the extended form the escapes are UTF-8 bytes: %C3%B1 is ñ and %20 a blank, which gives
    // "año 2024.pdf".
    QTest::newRow("UTF-8 name") << QByteArray("/d?2") << QByteArray("attachment; filename*=UTF-8''a%C3%B1o%202024.pdf")
                                << QString::fromUtf8("año 2024.pdf");
    // With an empty disposition Attachment sends no such header, and the last part of the address,
    // azul.tws, becomes the name.
    QTest::newRow("skin package from its address") << QByteArray("/paquetes/azul.tws") << QByteArray() << "azul.tws";
    QTest::newRow("bookmark package as attachment") << QByteArray("/d?3") << QByteArray("attachment; filename=viajes.twb")
                                                    << "viajes.twb";
    QTest::newRow("folders in the name are dropped")
        << QByteArray("/d?4") << QByteArray("attachment; filename=\"../../secreto.tws\"") << "secreto.tws";
    // A leading dot would hide the saved file from its owner on Unix, so the proposal drops it.
    QTest::newRow("hidden name shown") << QByteArray("/d?5") << QByteArray("attachment; filename=\".bashrc\"")
                                       << "bashrc";
}

// answer_ stays empty, so the download is refused once its proposal has been noted.
void TestDownloadsE2E::proposalNamesTheServersFile() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, name);
    server_->Route(target.toStdString(), Attachment(disposition.toStdString(), Payload(100)));
    Follow(target.toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(proposals_.size(), 1, kWait);
    QCOMPARE(proposals_.first(), Downloads() + "/" + name);
}

// Four downloads of one address in a fixed order: the first two are cancelled, the third is saved
// into target_, and the fourth shows what was remembered. The expected sizes 1, 2 and 4 of
// proposals_ count these dialogs.
void TestDownloadsE2E::proposalFolderIsDownloadsThenHomeThenTheLastUsed() {
    const std::string disposition = "attachment; filename=\"datos.bin\"";
    server_->Route("/datos.bin", Attachment(disposition, Payload(100)));
    // The downloads folder while it exists.
    Follow("/datos.bin");
    QTRY_COMPARE_WITH_TIMEOUT(proposals_.size(), 1, kWait);
    QCOMPARE(proposals_.last(), Downloads() + "/datos.bin");
    // Without one, the home folder.
    QVERIFY(QDir(Downloads()).removeRecursively());
    Follow("/datos.bin");
    QTRY_COMPARE_WITH_TIMEOUT(proposals_.size(), 2, kWait);
    QCOMPARE(proposals_.last(), QDir::homePath() + "/datos.bin");
    // Once a download was saved elsewhere, that folder (the name is the server's again).
    QSignalSpy status(control_.get(), &BrowserControl::StatusTextChange);
    answer_ = target_->filePath("otro nombre.bin");
    Follow("/datos.bin");
    // The second argument of the signal is the text. Waiting for the end of the save makes sure
    // the fourth request comes after it.
    QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0 && status.last().at(1).toString().startsWith("Descarga terminada"),
                             kWait);
    // Cancels the fourth dialog, as only its proposal matters.
    answer_.clear();
    Follow("/datos.bin");
    QTRY_COMPARE_WITH_TIMEOUT(proposals_.size(), 4, kWait);
    // The folder comes from the last save but not the name: "datos.bin" is proposed and not "otro
    // nombre.bin".
    QCOMPARE(proposals_.last(), target_->filePath("datos.bin"));
}

void TestDownloadsE2E::acceptedDownloadIsSavedByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing"); // what the file held before ("" when absent)
    QTest::addColumn<int>("size");
    QTest::newRow("new file") << "informe final.zip" << QByteArray() << 300000;
    QTest::newRow("empty file") << "vacio.dat" << QByteArray() << 0;
    // The old content has 26 bytes and the new one 5, so writing over the file without shortening
    // it would leave 21 old bytes behind and fail the size check.
    QTest::newRow("replaces the file the user agreed to") << "tema.tws" << QByteArray("contenido viejo, mas largo") << 5;
    // Neither nueva nor nueva/carpeta exists in the fresh target folder, so saving has to create
    // both.
    QTest::newRow("into a folder still to be made") << "nueva/carpeta/viajes.twb" << QByteArray() << 4096;
}

void TestDownloadsE2E::acceptedDownloadIsSavedByteForByte() {
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(int, size);
    MessageBoxRecorder boxes;
    const std::string body = Payload(size_t(size));
    // The server's name differs from every name in the rows, so a file saved under it would be
    // noticed.
    server_->Route("/archivo", Attachment("attachment; filename=\"servidor.zip\"", body));
    const QString path = target_->filePath(name);
    if (!existing.isEmpty()) WriteFile(path, existing);
    answer_ = path;
    QSignalSpy status(control_.get(), &BrowserControl::StatusTextChange);
    QSignalSpy navigated(control_.get(), &BrowserControl::NavigateComplete2);

    Follow("/archivo");
    // The message carries the bare file name: for nueva/carpeta/viajes.twb it ends in
    // "viajes.twb".
    const QString done = "Descarga terminada: " + QFileInfo(path).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0 && status.last().at(1).toString() == done, kWait);
    QCOMPARE(proposals_.size(), 1);
    QCOMPARE(QFileInfo(path).size(), qint64(size));
    QVERIFY(ReadFile(path) == QByteArray::fromStdString(body));
    // Nothing else written beside it, no message, and the page that offered it stays shown.
    QCOMPARE(FilesUnder(target_->path()), QStringList{name});
    QCOMPARE(FilesUnder(Downloads()), QStringList());
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(control_->LocationURL(), pageAddress_);
    // The signal may come again for the same page, or not at all, but it must not name the
    // download's address.
    for (const auto& args : navigated) QCOMPARE(args.at(1).toString(), pageAddress_);
}

void TestDownloadsE2E::cancelledDialogSavesNothing() {
    MessageBoxRecorder boxes;
    // A bare "attachment" gives no file name, so the proposal takes it from the address.
    server_->Route("/rechazado.zip", Attachment("attachment", Payload(50000)));
    server_->Route("/aceptado.zip", Attachment("attachment", Payload(10)));
    Follow("/rechazado.zip");
    QTRY_COMPARE_WITH_TIMEOUT(proposals_.size(), 1, kWait);
    QCOMPARE(proposals_.first(), Downloads() + "/rechazado.zip");
    // A download accepted after it marks the moment the engine is done with the refused one.
    QSignalSpy status(control_.get(), &BrowserControl::StatusTextChange);
    answer_ = target_->filePath("aceptado.zip");
    Follow("/aceptado.zip");
    QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0 && status.last().at(1).toString() == "Descarga terminada: aceptado.zip",
                             kWait);
    // Downloads() was the folder proposed for the refused file, so this is where a stray part
    // would most likely lie.
    QCOMPARE(FilesUnder(Downloads()), QStringList());
    QCOMPARE(FilesUnder(target_->path()), QStringList{"aceptado.zip"});
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(control_->LocationURL(), pageAddress_);
}

// The server breaks off after 70000 of 200000 bytes. The test then checks three things: the old
// file is intact, the person is told once, and no further dialog opens for the same transfer.
void TestDownloadsE2E::cutShortTransferLeavesNoFileAndTellsWhy() {
    MessageBoxRecorder boxes;
    auto response = Attachment("attachment; filename=\"corto.zip\"", Payload(200000));
    response.fault = LoopbackHttpServer::Fault::CutShort;
    response.faultAfter = 70000;
    server_->Route("/corto.zip", response);
    // A file of that name is already there: the user agreed to replace it, but a failed
    // transfer must not destroy it either.
    const QString path = target_->filePath("corto.zip");
    WriteFile(path, "anterior");
    answer_ = path;
    QSignalSpy status(control_.get(), &BrowserControl::StatusTextChange);
    Follow("/corto.zip");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), size_t(1), kWait);
    const auto& box = boxes.boxes.front();
    QCOMPARE(box.caption, QString("Belvane Club"));
    QCOMPARE(box.text, QString::fromUtf8("No se pudo descargar corto.zip: la conexión se cortó antes del final"));
    QCOMPARE(box.buttons, platform::MbButtons::Ok);
    QCOMPARE(box.icon, platform::MbIcon::Warning);
    QVERIFY(ReadFile(path) == "anterior");
    // The list holds just the old file, which shows that the received part was removed as well.
    QCOMPARE(FilesUnder(target_->path()), QStringList{"corto.zip"});
    for (const auto& args : status) QVERIFY(!args.at(1).toString().startsWith("Descarga terminada"));
    // The person was asked once. The engine's own retries of the cut transfer would ask
    // again (up to five times): a download the person then asks for anew must be the next
    // dialog, not one of those.
    auto again = Attachment("attachment; filename=\"despues.zip\"", Payload(100));
    server_->Route("/despues.zip", again);
    // Set before the second link is followed. A late retry of the first transfer would be answered
    // too, but it would show as an extra entry in proposals_.
    answer_ = target_->filePath("despues.zip");
    Follow("/despues.zip");
    // The final name appears only when a transfer is complete, so its existence marks the end. The
    // macro evaluates the expression again on each poll and so asks the disk afresh.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target_->filePath("despues.zip")), kWait);
    QCOMPARE(proposals_.size(), 2);
    QVERIFY2(proposals_.last().endsWith("despues.zip"), qPrintable(proposals_.join(", ")));
    QCOMPARE(boxes.boxes.size(), size_t(1));
}

// The server sends 100000 of 500000 bytes and then keeps the connection open, which gives a steady
// state to look at with no race against the end. A partial file that doesn't exist yet has size 0,
// so the wait can't pass early.
void TestDownloadsE2E::hangingTransferIsNeverUnderItsFinalName() {
    MessageBoxRecorder boxes;
    auto response = Attachment("attachment; filename=\"lento.zip\"", Payload(500000));
    response.fault = LoopbackHttpServer::Fault::Stall;
    response.faultAfter = 100000;
    server_->Route("/lento.zip", response);
    const QString path = target_->filePath("lento.zip");
    answer_ = path;
    Follow("/lento.zip");
    // The part received is on disk, under another name, while the server holds the rest.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(platform::PartialDownloadPath(path)).size() >= 100000, kWait);
    QVERIFY(!QFileInfo::exists(path));
    // The server goes away: the transfer fails and its part is removed.
    server_.reset();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), size_t(1), kWait);
    QCOMPARE(boxes.boxes.front().text,
             QString::fromUtf8("No se pudo descargar lento.zip: la conexión se cortó antes del final"));
    QCOMPARE(FilesUnder(target_->path()), QStringList());
}

void TestDownloadsE2E::listFollowsADownloadToItsEnd() {
    platform::DownloadList list;
    // Later calls for the same profile are expected to give the handler that init prepared, so the
    // replaced dialog stays in force next to the list.
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->SetList(&list);
    const std::string body = Payload(300000);
    server_->Route("/informe.zip", Attachment("attachment", body));
    answer_ = target_->filePath("informe.zip");
    QSignalSpy changed(&list, &platform::DownloadList::Changed);
    Follow("/informe.zip");
    // The size is tested first because Items()[0] must not be read while the list is empty.
    QTRY_VERIFY_WITH_TIMEOUT(list.Items().size() == 1 && !list.Items()[0]->Running(), kWait);
    const platform::DownloadItem* item = list.Items()[0];
    QCOMPARE(item->State(), platform::DownloadState::Completed);
    QCOMPARE(item->Path(), answer_);
    QCOMPARE(item->Address(), QString::fromStdString(server_->base() + "/informe.zip"));
    QCOMPARE(item->Received(), qint64(body.size()));
    QCOMPARE(item->Total(), qint64(body.size()));
    QVERIFY(!item->Package());
    // The list has to report more than once: it goes from empty to a running item and then to a
    // finished one.
    QVERIFY(changed.count() >= 2);
    QVERIFY(ReadFile(answer_) == QByteArray::fromStdString(body));
}

void TestDownloadsE2E::cancelFromTheListStopsTheTransferAndLeavesNothing() {
    MessageBoxRecorder boxes;
    platform::DownloadList list;
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->SetList(&list);
    auto response = Attachment("attachment; filename=\"lento.zip\"", Payload(500000));
    // The stall keeps the transfer running at 100000 bytes, so the cancel can't come after its
    // end.
    response.fault = LoopbackHttpServer::Fault::Stall;
    response.faultAfter = 100000;
    server_->Route("/lento.zip", response);
    const QString path = target_->filePath("lento.zip");
    answer_ = path;
    Follow("/lento.zip");
    QTRY_VERIFY_WITH_TIMEOUT(list.Items().size() == 1 && list.Items()[0]->Received() >= 100000, kWait);
    platform::DownloadItem* item = list.Items()[0];
    QVERIFY(item->Running());
    // The full size is known although only a fifth of the body has arrived.
    QCOMPARE(item->Total(), qint64(500000));
    item->Cancel();
    // The state changes within Cancel itself, with no wait. It is checked again at the end because
    // the engine's own stop arrives later and must not turn it into a failure.
    QCOMPARE(item->State(), platform::DownloadState::Cancelled);
    // The engine drops its part once it has stopped; a cancel is no failure to tell.
    QTRY_COMPARE_WITH_TIMEOUT(FilesUnder(target_->path()), QStringList(), kWait);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(item->State(), platform::DownloadState::Cancelled);
}

// A package is recognised here by the .twb name from the server. The same link is followed twice
// to see what happens when names collide, and a third time with the option turned off.
void TestDownloadsE2E::packageLinkGoesAsideWithoutADialog() {
    MessageBoxRecorder boxes;
    platform::DownloadList list;
    list.SetTakesPackages(true);
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->SetList(&list);
    const std::string body = Payload(9000);
    server_->Route("/paquete", Attachment("attachment; filename=\"Viajes.twb\"", body));
    for (int n = 1; n <= 2; ++n) {
        Follow("/paquete");
        // Waiting for each item to finish before the next request keeps the two downloads from
        // overlapping, and n is the number of items expected so far.
        QTRY_VERIFY_WITH_TIMEOUT(list.Items().size() == n && !list.Items().back()->Running(), kWait);
    }
    QVERIFY(proposals_.isEmpty());
    QStringList paths;
    for (const platform::DownloadItem* item : list.Items()) {
        QCOMPARE(item->State(), platform::DownloadState::Completed);
        QVERIFY(item->Package());
        // The item keeps the server's name even though the two files lie under different paths.
        QCOMPARE(item->FileName(), QString("Viajes.twb"));
        QVERIFY(ReadFile(item->Path()) == QByteArray::fromStdString(body));
        paths << item->Path();
    }
    // Two of one name do not meet; neither goes among the person's files.
    QVERIFY(paths[0] != paths[1]);
    QCOMPARE(FilesUnder(Downloads()), QStringList());
    QCOMPARE(FilesUnder(target_->path()), QStringList());
    QVERIFY(boxes.boxes.empty());
    // Without a list that takes packages, a package is an ordinary download.
    list.SetTakesPackages(false);
    answer_ = target_->filePath("Viajes.twb");
    Follow("/paquete");
    // While the transfer runs the folder may hold a part under another name; the comparison is
    // repeated until the final name stands alone.
    QTRY_COMPARE_WITH_TIMEOUT(FilesUnder(target_->path()), QStringList{"Viajes.twb"}, kWait);
    QCOMPARE(proposals_.size(), 1);
}

void TestDownloadsE2E::pageMenuListsDownloadsAndAPdfOffersItsDownload() {
    auto lines = [this] {
        // The caller owns the menu that MakePageMenu returns. A new one is built on each call, so
        // the texts match the page shown at that moment.
        std::unique_ptr<QMenu> menu(control_->MakePageMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        return texts;
    };
    // An HTML page: the list of downloads, nothing to download.
    QVERIFY(!control_->ShowsPdf());
    QCOMPARE(lines().last(), QString("Descargas"));
    QVERIFY(!lines().contains("Descargar"));
    QSignalSpy asked(control_.get(), &BrowserControl::DownloadsRequested);
    {
        std::unique_ptr<QMenu> menu(control_->MakePageMenu());
        // The entry is found by its object name and not by its text. Triggering it acts at once,
        // so the signal can be counted without a wait.
        menu->findChild<QAction*>("MDescargas")->trigger();
    }
    QCOMPARE(asked.count(), 1);
    // A PDF is shown in the tab, not downloaded, and its menu offers "Descargar".
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                           "trailer << /Root 1 0 R >>\n%EOF\n";
    LoopbackHttpServer::Response document;
    // There is no Content-Disposition header, so the engine opens the document in its viewer and
    // does not treat it as a download.
    document.headers = {{"Content-Type", "application/pdf"}};
    document.body = pdf.toStdString();
    server_->Route("/documento.pdf", document);
    QSignalSpy loaded(control_.get(), &BrowserControl::DocumentComplete);
    control_->Navigate(QString::fromStdString(server_->base() + "/documento.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1 && control_->ShowsPdf(), kWait);
    QVERIFY(proposals_.isEmpty());
    QCOMPARE(lines().mid(lines().size() - 2), (QStringList{"Descargar", "Descargas"}));
    answer_ = target_->filePath("documento.pdf");
    {
        std::unique_ptr<QMenu> menu(control_->MakePageMenu());
        menu->findChild<QAction*>("MDescargar")->trigger();
    }
    // Equal size at the final path means the download is complete, as the part received so far is
    // kept under another name.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(answer_).size() == pdf.size(), kWait);
    // The menu entry goes through the same dialog as a link does, with the name taken from the
    // PDF's address.
    QCOMPARE(proposals_, QStringList{Downloads() + "/documento.pdf"});
    QCOMPARE(ReadFile(answer_), pdf);
    // Another page is no PDF again.
    control_->Navigate(pageAddress_);
    // The count alone could be reached by a second signal from the PDF, so the address is required
    // as well.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 2 && control_->LocationURL() == pageAddress_, kWait);
    QVERIFY(!control_->ShowsPdf());
}

void TestDownloadsE2E::realDialogAsksAndItsCancelRefuses() {
    // With no replacement set, the handler opens its own file dialog. The next init installs the
    // replacement again.
    platform::InstallDownloadHandler(platform::KorrixWebProfile())->Dialog = nullptr;
    server_->Route("/real.zip", Attachment("attachment; filename=\"real.zip\"", Payload(2000)));
    struct Seen {
        QString title, objectName, folder, file;
        bool saving;
        bool overControl;
    };
    QList<Seen> seen;
    // A QPointer turns null when its dialog is destroyed, so a later dialog created at the same
    // memory address isn't taken for one already answered.
    QList<QPointer<QFileDialog>> handled;
    QString acceptAs; // the name typed into the dialog; "" cancels it
    // The dialog runs inside the engine's signal: it is answered from within its own loop.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A dialog that isn't visible yet is left for a later tick. One already handled can still
        // be open while its queued accept is pending, and must not be recorded twice.
        if (!dialog || !dialog->isVisible() || handled.contains(dialog)) return;
        handled << dialog;
        seen.push_back({dialog->windowTitle(), dialog->objectName(), dialog->directory().absolutePath(),
                        dialog->selectedFiles().value(0), dialog->acceptMode() == QFileDialog::AcceptSave,
                        dialog->parentWidget() == control_->window()});
        if (acceptAs.isEmpty()) {
            dialog->reject();
            return;
        }
        // fileNameEdit is the name field in Qt's own widget dialog, so this needs a dialog that is
        // not the system's native one. The typed text is a full path and overrides the folder
        // shown.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(acceptAs);
        // Called by name because QFileDialog declares accept protected, and queued so that it runs
        // from the dialog's loop after this handler has returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    watch.start(20);

    Follow("/real.zip");
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, kWait);
    QCOMPARE(seen[0].title, QString("Guardar archivo"));
    QCOMPARE(seen[0].objectName, QString("DGuardarArchivo"));
    QVERIFY(seen[0].saving);
    QVERIFY(seen[0].overControl);
    QCOMPARE(seen[0].folder, Downloads());
    QCOMPARE(seen[0].file, Downloads() + "/real.zip");

    // Saved through the dialog the second time; by then the first one is long gone.
    QSignalSpy status(control_.get(), &BrowserControl::StatusTextChange);
    acceptAs = target_->filePath("elegido.zip");
    Follow("/real.zip");
    QTRY_VERIFY_WITH_TIMEOUT(status.count() > 0 && status.last().at(1).toString() == "Descarga terminada: elegido.zip",
                             kWait);
    // A third entry would mean that the accepted download had opened another dialog.
    QCOMPARE(seen.size(), 2);
    QVERIFY(ReadFile(acceptAs) == QByteArray::fromStdString(Payload(2000)));
    QCOMPARE(FilesUnder(target_->path()), QStringList{"elegido.zip"});
    QCOMPARE(FilesUnder(Downloads()), QStringList());
}

void TestDownloadsE2E::proposedDownloadName_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    // The engine's name "x" is ignored as long as the suggested one is usable.
    QTest::newRow("plain") << "informe.pdf" << "x" << "informe.pdf";
    QTest::newRow("unix folders") << "../../etc/passwd" << "" << "passwd";
    // Backslashes separate folders here too, although they are ordinary characters in a Linux file
    // name.
    QTest::newRow("windows folders") << "C:\\temp\\tema.tws" << "" << "tema.tws";
    // Each refused character becomes one underscore, so the adjacent question mark and quote give
    // two.
    QTest::newRow("refused characters") << "a:b*c?\"d<e>f|g.zip" << "" << "a_b_c__d_e_f_g.zip";
    QTest::newRow("control characters") << QString("a\tb\nc.txt") << "" << "a_b_c.txt";
    QTest::newRow("leading dots and blanks") << " ..oculto" << "" << "oculto";
    QTest::newRow("trailing dots and blanks") << "nombre. . " << "" << "nombre";
    QTest::newRow("ends in a folder: the engine's name") << "carpeta/" << "archivo (1).zip" << "archivo (1).zip";
    // Dropping the dots leaves nothing and the engine offers no name either, so the fixed word is
    // used.
    QTest::newRow("nothing usable") << ".." << "" << "descarga";
    // 300 letters plus ".zip" make 304 characters; the stem is cut to 196 so that the result has
    // 200 with its type intact.
    QTest::newRow("long name keeps its type") << QString(300, 'x') + ".zip" << "" << QString(196, 'x') + ".zip";
}

void TestDownloadsE2E::proposedDownloadName() {
    QFETCH(QString, suggested);
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QCOMPARE(platform::ProposedDownloadName(suggested, engine), name);
}

int main(int argc, char** argv) {
    // The expected texts, such as "Guardar archivo", are Spanish, and the paths under homePath()
    // need a home that belongs to the test alone.
    return testing_helpers::RunEngineTest<TestDownloadsE2E>(argc, argv, {.privateHome = true, .spanish = true});
}

#include "test_downloads_e2e.moc"
