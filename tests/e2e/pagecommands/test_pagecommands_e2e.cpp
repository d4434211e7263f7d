// The page commands of the real browser control under Xvfb, on a local page: the find
// dialog with its "n de m" count, save as in each of the engine's formats (and through
// the save dialog), print to a PDF file (and the print dialog), and every command on a
// control without a document.
#include "EngineTest.h"
#include "TempDir.h"
#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineCatalog.h"
#include "platform/WebEngineFindDialog.h"
#include "platform/debug.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <memory>

using platform::WebEngineBrowserControl;
using platform::WebEngineFindDialog;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

constexpr int kWait = 30000; // ms; every wait below is bounded by this

// Three spellings of one word (three matches ignoring case, one of each with it), a marker
// text for the saved files, and a picture the complete format saves beside the page. The
// large font makes the engine's match highlight cover many pixels.
constexpr char kPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Pagina de prueba</title>"
    "<style>body{font-size:40px;background:#fff;color:#000}</style></head>"
    "<body><p>Un gato, otro Gato y un GATO.</p><p>marcador7q</p>"
    "<img src='punto.png' width='20' height='20'></body></html>";

// Closes every modal dialog that shows while it lives, after handing it to the handler
// (which may fill it in and accept it); what it saw is kept. The handler runs outside the
// watching timer, so a dialog the handler itself opens is seen and closed too: nothing can
// stay open.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QDialog*)> handler = {}) : handler_(std::move(handler)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || seen.contains(dialog)) return;
            seen << dialog;
            titles << dialog->windowTitle();
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && handler_) handler_(shown);
                if (shown && shown->isVisible()) shown->reject();
            });
        });
        timer_.start(20);
    }
    QList<QPointer<QDialog>> seen;
    QStringList titles;

private:
    std::function<void(QDialog*)> handler_;
    QTimer timer_;
};

// Pixels of the engine's highlight of the matches that are not the active one (yellow).
int HighlightPixels(const QImage& image) {
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(line[x]) > 200 && qGreen(line[x]) > 200 && qBlue(line[x]) < 80) ++count;
    }
    return count;
}

// A quoted-printable body with its soft line breaks joined again.
QByteArray Unfolded(QByteArray text) { return text.replace("=\r\n", "").replace("=\n", ""); }

} // namespace

class TestPageCommandsE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findShowsWhereTheMatchStands();
    void findCounts_data();
    void findCounts();
    void changingTheCaseRuleSearchesAgain();
    void escapeClosesAndClearsTheHighlight();
    void hiddenControlClosesItsFindDialog();
    void newPageForgetsTheCount();
    void saveWritesEachFormat_data();
    void saveWritesEachFormat();
    void saveIntoAMissingFolderReportsFailure();
    void saveDialogProposesTitleAndFollowsTheType();
    void cancelledSaveDialogSavesNothing();
    void printWritesAPdf();
    void cancelledPrintDialogPrintsNothing();
    void pagePrintAsksWithTheDialog();
    void commandsWithoutADocumentDoNothing();
    void proposedSaveName_data();
    void proposedSaveName();
    void thePageMenuAndLanguageAreSpanish();

private:
    // The control's find dialog, opened, with text typed into it (or set at once).
    WebEngineFindDialog* OpenFind();
    QLineEdit* FindText() { return control_->FindDialog()->findChild<QLineEdit*>("ETexto"); }

    QTemporaryDir files_;
    QString pageFile_;
    std::unique_ptr<WebEngineBrowserControl> control_;
};

void TestPageCommandsE2E::initTestCase() {
    QVERIFY(files_.isValid());
    pageFile_ = files_.filePath("prueba.html");
    WriteFile(pageFile_, kPage);
    QImage dot(20, 20, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    QVERIFY(dot.save(files_.filePath("punto.png")));
}

void TestPageCommandsE2E::init() {
    control_ = std::make_unique<WebEngineBrowserControl>();
    control_->resize(900, 600);
    control_->show();
    QVERIFY(QTest::qWaitForWindowExposed(control_.get()));
    // Every test but the one without a document starts on the loaded page.
    if (QByteArray(QTest::currentTestFunction()) == "commandsWithoutADocumentDoNothing") return;
    QSignalSpy loaded(control_.get(), &platform::BrowserControl::DocumentComplete);
    control_->Navigate(pageFile_);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(control_->View()->page()->title(), QString("Pagina de prueba"), kWait);
}

void TestPageCommandsE2E::cleanup() { control_.reset(); }

WebEngineFindDialog* TestPageCommandsE2E::OpenFind() {
    control_->ShowFindDialog();
    WebEngineFindDialog* dialog = control_->FindDialog();
    if (dialog) dialog->activateWindow();
    return dialog;
}

void TestPageCommandsE2E::findShowsWhereTheMatchStands() {
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QString("Buscar"));
    QCOMPARE(dialog->ResultText(), QString());
    QTest::keyClicks(FindText(), "gato");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    // Enter is "Siguiente", Shift+Enter and the button "Anterior" go back; both ends wrap.
    QTest::keyClick(FindText(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("2 de 3"), kWait);
    dialog->findChild<QPushButton*>("BSiguiente")->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("3 de 3"), kWait);
    QTest::keyClick(FindText(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    dialog->findChild<QPushButton*>("BAnterior")->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("3 de 3"), kWait);
    QTest::keyClick(FindText(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("2 de 3"), kWait);
    // One dialog per control: the command shows the same one again.
    control_->ShowFindDialog();
    QCOMPARE(control_->FindDialog(), dialog);
}

void TestPageCommandsE2E::findCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("shown");
    QTest::newRow("any case") << "gato" << false << "1 de 3";
    QTest::newRow("upper text, any case") << "GATO" << false << "1 de 3";
    QTest::newRow("lower, case kept") << "gato" << true << "1 de 1";
    QTest::newRow("capital, case kept") << "Gato" << true << "1 de 1";
    QTest::newRow("mixed, case kept") << "gAto" << true << "Sin coincidencias";
    QTest::newRow("absent word") << "perro" << false << "Sin coincidencias";
    QTest::newRow("longer than any match") << "gatos" << false << "Sin coincidencias";
}

void TestPageCommandsE2E::findCounts() {
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(QString, shown);
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox*>("CMayusculas")->setChecked(matchCase);
    FindText()->setText(text);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), shown, kWait);
}

void TestPageCommandsE2E::changingTheCaseRuleSearchesAgain() {
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    FindText()->setText("Gato");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    auto* matchCase = dialog->findChild<QCheckBox*>("CMayusculas");
    matchCase->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 1"), kWait);
    matchCase->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->ResultText().endsWith(" de 3"), kWait);
    // An emptied box ends the search and shows nothing.
    FindText()->clear();
    QCOMPARE(dialog->ResultText(), QString());
    QVERIFY(!dialog->findChild<QPushButton*>("BSiguiente")->isEnabled());
}

void TestPageCommandsE2E::escapeClosesAndClearsTheHighlight() {
    QTRY_VERIFY_WITH_TIMEOUT(!control_->Capture().isNull(), kWait);
    QCOMPARE(HighlightPixels(control_->Capture()), 0);
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    FindText()->setText("gato");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(HighlightPixels(control_->Capture()) > 100, kWait);
    QTest::keyClick(FindText(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->ResultText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(HighlightPixels(control_->Capture()), 0, kWait);
    // Shown again, the kept text is searched anew; "Cerrar" hides it the same way.
    control_->ShowFindDialog();
    QCOMPARE(control_->FindDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(FindText()->text(), QString("gato"));
    QCOMPARE(FindText()->selectedText(), QString("gato"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->ResultText().endsWith(" de 3"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(HighlightPixels(control_->Capture()) > 100, kWait);
    dialog->findChild<QPushButton*>("BCerrar")->click();
    QVERIFY(!dialog->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(HighlightPixels(control_->Capture()), 0, kWait);
}

void TestPageCommandsE2E::hiddenControlClosesItsFindDialog() {
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    // The first showing places the dialog at the control's top right, off the page's middle.
    const QRect host(control_->mapToGlobal(QPoint(0, 0)), control_->size());
    QVERIFY(host.contains(dialog->geometry().topRight()));
    QVERIFY(dialog->geometry().center().x() > host.center().x());
    FindText()->setText("gato");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    // Another tab shown hides this control: its search ends with it.
    control_->hide();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->ResultText(), QString());
}

void TestPageCommandsE2E::newPageForgetsTheCount() {
    WebEngineFindDialog* dialog = OpenFind();
    QVERIFY(dialog);
    FindText()->setText("gato");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
    QTest::keyClick(FindText(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("2 de 3"), kWait);
    QSignalSpy loaded(control_.get(), &platform::BrowserControl::DocumentComplete);
    control_->Refresh();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWait);
    // The same text on the new document is a new search, counted from its first match.
    QTest::keyClick(FindText(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->ResultText(), QString("1 de 3"), kWait);
}

void TestPageCommandsE2E::saveWritesEachFormat_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("filesFolder");
    QTest::addColumn<bool>("mime");
    QTest::newRow("complete page") << int(QWebEngineDownloadRequest::CompleteHtmlSaveFormat) << "completa.html" << true
                                   << false;
    QTest::newRow("html only") << int(QWebEngineDownloadRequest::SingleHtmlSaveFormat) << "solo.htm" << false << false;
    QTest::newRow("web archive") << int(QWebEngineDownloadRequest::MimeHtmlSaveFormat) << "archivo.mht" << false << true;
}

void TestPageCommandsE2E::saveWritesEachFormat() {
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(bool, filesFolder);
    QFETCH(bool, mime);
    TempDir out;
    const QString path = out.file(name);
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::SaveFinished);
    QVERIFY(control_->SaveAs(path, QWebEngineDownloadRequest::SavePageFormat(format)));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(finished.at(0).at(0).toString(), path);
    QVERIFY(finished.at(0).at(1).toBool());
    const QByteArray saved = ReadFile(path);
    QVERIFY2(Unfolded(saved).contains("marcador7q"), saved.left(400).constData());
    QCOMPARE(saved.startsWith("From:") || saved.startsWith("MIME-Version:"), mime);
    if (mime) {
        const QByteArray header = saved.left(saved.indexOf("\r\n\r\n"));
        QVERIFY2(header.contains("MIME-Version: 1.0"), header.constData());
        QVERIFY(header.contains("multipart/related"));
        QVERIFY(saved.contains("Content-Type: image/png"));
    }
    // Only the complete page brings its picture along, in a folder beside the file.
    const QString folder = out.file(QFileInfo(name).completeBaseName() + "_files");
    QCOMPARE(QFileInfo::exists(folder + "/punto.png"), filesFolder);
    QCOMPARE(QDir(out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), filesFolder ? 1 : 0);
}

void TestPageCommandsE2E::saveIntoAMissingFolderReportsFailure() {
    TempDir out;
    const QString path = out.file("no/existe/pagina.mht");
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::SaveFinished);
    QVERIFY(control_->SaveAs(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QVERIFY(!finished.at(0).at(1).toBool());
    QVERIFY(!QFileInfo::exists(path));
    // An unknown format or an empty path is refused at once.
    QVERIFY(!control_->SaveAs(out.file("x.html"), QWebEngineDownloadRequest::UnknownSaveFormat));
    QVERIFY(!control_->SaveAs(QString(), QWebEngineDownloadRequest::MimeHtmlSaveFormat));
    QVERIFY(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestPageCommandsE2E::saveDialogProposesTitleAndFollowsTheType() {
    TempDir out;
    QString proposed, renamed;
    QStringList filters;
    ModalWatcher watcher([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        if (!dialog) return;
        filters = dialog->nameFilters();
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        // The user picks the web archive in the type box (the third entry).
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        if (!types) return;
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        renamed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(out.file("guardada"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::SaveFinished);
    control_->SaveAsWithDialog();
    QCOMPARE(watcher.titles, QStringList{"Guardar como"});
    QCOMPARE(filters, platform::SavePageFilters());
    QCOMPARE(proposed, QString("Pagina de prueba.html"));
    QCOMPARE(renamed, QString("Pagina de prueba.mht"));
    // The name typed without an extension gets the chosen type's.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(finished.at(0).at(0).toString(), out.file("guardada.mht"));
    QVERIFY(finished.at(0).at(1).toBool());
    QVERIFY(ReadFile(out.file("guardada.mht")).left(400).contains("MIME-Version: 1.0"));
}

void TestPageCommandsE2E::cancelledSaveDialogSavesNothing() {
    TempDir out;
    // The user names a file, then cancels.
    ModalWatcher watcher([&](QDialog* d) {
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(out.file("cancelada.html"));
    });
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::SaveFinished);
    control_->SaveAsWithDialog();
    QCOMPARE(watcher.seen.size(), 1);
    QVERIFY(watcher.seen.first().isNull()); // the dialog is gone, not left hidden
    // A save started afterwards is the only one the engine reports.
    QVERIFY(control_->SaveAs(out.file("despues.html"), QWebEngineDownloadRequest::SingleHtmlSaveFormat));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(finished.at(0).at(0).toString(), out.file("despues.html"));
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"despues.html"});
}

void TestPageCommandsE2E::printWritesAPdf() {
    TempDir out;
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.file("pagina.pdf"));
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::PrintFinished);
    QVERIFY(control_->Print(std::move(printer)));
    QVERIFY(control_->Printing());
    // A second print waits for the first to end.
    auto second = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    second->setOutputFormat(QPrinter::PdfFormat);
    second->setOutputFileName(out.file("otra.pdf"));
    QVERIFY(!control_->Print(std::move(second)));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QVERIFY(finished.at(0).at(0).toBool());
    QVERIFY(!control_->Printing());
    const QByteArray pdf = ReadFile(out.file("pagina.pdf"));
    QVERIFY2(pdf.startsWith("%PDF"), pdf.left(20).constData());
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(!QFileInfo::exists(out.file("otra.pdf")));
}

void TestPageCommandsE2E::cancelledPrintDialogPrintsNothing() {
    // While the dialog is open, a page's script (or anything else) asking again opens no
    // second dialog.
    bool askedAgain = false;
    ModalWatcher watcher([&](QDialog*) {
        if (askedAgain) return;
        askedAgain = true;
        control_->PrintWithDialog();
        control_->SaveAsWithDialog();
    });
    QSignalSpy finished(control_.get(), &WebEngineBrowserControl::PrintFinished);
    control_->PrintWithDialog();
    QCOMPARE(watcher.seen.size(), 1);
    QVERIFY(watcher.seen.first().isNull());
    QCOMPARE(watcher.titles.first(), QString("Imprimir"));
    QVERIFY(!control_->Printing());
    QCOMPARE(finished.count(), 0);
}

void TestPageCommandsE2E::pagePrintAsksWithTheDialog() {
    ModalWatcher watcher;
    control_->View()->page()->runJavaScript("window.print();");
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen.size(), 1, kWait);
    QCOMPARE(watcher.titles, QStringList{"Imprimir"});
    QVERIFY(!control_->Printing());
}

void TestPageCommandsE2E::commandsWithoutADocumentDoNothing() {
    QVERIFY(!control_->HasDocument());
    TempDir out;
    ModalWatcher watcher;
    control_->PrintWithDialog();
    control_->SaveAsWithDialog();
    control_->ShowFindDialog();
    QVERIFY(watcher.seen.isEmpty());
    QVERIFY(!control_->FindDialog());
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.file("nada.pdf"));
    QVERIFY(!control_->Print(std::move(printer)));
    QVERIFY(!control_->Printing());
    QVERIFY(!control_->SaveAs(out.file("nada.html"), QWebEngineDownloadRequest::SingleHtmlSaveFormat));
    QVERIFY(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestPageCommandsE2E::proposedSaveName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    const QString page = "http://127.0.0.1:8080/docs/informe.html";
    QTest::newRow("plain title") << "Pagina de prueba" << page << "Pagina de prueba";
    QTest::newRow("accents kept") << "Educación física" << page << "Educación física";
    QTest::newRow("refused characters") << "a/b\\c:d*e?f\"g<h>i|j" << page << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("blanks and line breaks") << "  dos\n  lineas\t " << page << "dos lineas";
    QTest::newRow("control character") << QString("a") + QChar(7) + "b" << page << "a_b";
    QTest::newRow("leading dots") << "..oculto" << page << "oculto";
    QTest::newRow("trailing dots") << "fin. . ." << page << "fin";
    QTest::newRow("long title cut") << QString(150, 'x') << page << QString(100, 'x');
    QTest::newRow("no title: file name") << "" << page << "informe";
    QTest::newRow("address as title") << "127.0.0.1:8080/docs/informe.html" << page << "informe";
    QTest::newRow("full address as title") << page << page << "informe";
    QTest::newRow("local file name as title") << "prueba.html" << "file:///tmp/prueba.html" << "prueba";
    QTest::newRow("no title, no file: host") << "" << "http://ejemplo.es/" << "ejemplo.es";
    QTest::newRow("only dots") << "..." << "http://ejemplo.es/" << "ejemplo.es";
    QTest::newRow("nothing at all") << "" << "about:blank" << "pagina";
}

void TestPageCommandsE2E::proposedSaveName() {
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(platform::ProposedSaveName(title, QUrl(url)), name);
}

// The entries of a page's context menu come from the engine's own translation context;
// servers are asked for Spanish.
void TestPageCommandsE2E::thePageMenuAndLanguageAreSpanish() {
    auto* view = control_->findChild<QWebEngineView*>();
    QVERIFY(view);
    const QList<QPair<QWebEnginePage::WebAction, QString>> expected = {
        {QWebEnginePage::Back, "Atrás"},
        {QWebEnginePage::Forward, "Adelante"},
        {QWebEnginePage::Reload, "Volver a cargar"},
        {QWebEnginePage::CopyLinkToClipboard, "Copiar dirección del enlace"},
        {QWebEnginePage::OpenLinkInNewTab, "Abrir enlace en una carpeta nueva"},
        {QWebEnginePage::DownloadImageToDisk, "Guardar imagen"},
        {QWebEnginePage::SelectAll, "Seleccionar todo"},
        {QWebEnginePage::ViewSource, "Ver código fuente de la página"},
    };
    for (const auto& [action, text] : expected) QCOMPARE(view->pageAction(action)->text(), text);
    QCOMPARE(view->page()->profile()->httpAcceptLanguage(), QString::fromLatin1(platform::kAcceptLanguage));
    // Texts of other contexts are left to their own catalogs.
    QCOMPARE(platform::EngineMenuText("QWebEnginePage", "Back"), QString());
    QCOMPARE(platform::EngineMenuText("RenderViewContextMenuQt", "No such entry"), QString());
}

int main(int argc, char** argv) {
    return testing_helpers::RunEngineTest<TestPageCommandsE2E>(argc, argv, {.spanish = true});
}

#include "test_pagecommands_e2e.moc"
