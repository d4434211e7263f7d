// Downloads as the windows show them, on a hand-driven list: the "Descargas" window's lines
// and buttons (the desktop asked through a recorder), a package's question and its two
// answers, and the main window's part: Ctrl+J and the page menu, the status line, the
// question before closing while downloads run, and the folders listed again after an
// installation.
#include "BrowserTestEnv.h"
#include "FindChild.h"
#include "ShellRecorder.h"

#include "browser/TBrowserHost.h"
#include "browser/TPackageLink.h"
#include "browser/TVDescargas.h"
#include "platform/downloads.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

using platform::DownloadItem;
using platform::DownloadList;
using platform::DownloadState;
using platform::MbAnswer;
using testing_helpers::BrowserTestEnv;
using testing_helpers::Child;
using testing_helpers::MessageBoxRecorder;
using testing_helpers::ReadFile;
using testing_helpers::ShellRecorder;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// The full encoding turns blanks, non-ASCII letters and "#" into percent codes, so the expected
// strings match the address only if the window encodes the path in the same way.
QString FileAddress(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

// The buttons' states, in the order Cancelar, Abrir, Mostrar en la carpeta.
QList<bool> ButtonStates(const TVDescargas& w) {
    return {Child<QPushButton>(w, "BCancelar")->isEnabled(), Child<QPushButton>(w, "BAbrir")->isEnabled(),
            Child<QPushButton>(w, "BMostrar")->isEnabled()};
}

// A host whose one recorded event is the request to list the folders again; the other calls do
// nothing, except that it claims to have bookmarks.
class RecordingHost : public TBrowserHost {
public:
    void ShowBookmarks(const QByteArray&) override {}
    bool HasBookmarks() const override { return true; }
    void ShowQuickList(bool, QWidget*) override {}
    void CloseBookmarksFolder() override {}
    void RefreshBookmarksFoldersIfVisible() override { ++refreshed; }
    int refreshed = 0;
};

} // namespace

class TestDownloads : public QObject {
    Q_OBJECT
private slots:
    void linesFollowTheListAndButtonsFitTheSelectedDownload();
    void openAndShowGoToTheDesktopAndItsFailureIsSaid();
    void copyPutsTheWholeLineOnTheClipboard();
    void packageQuestionAndItsAnswers_data();
    void packageQuestionAndItsAnswers();
    void onlyACompletedPackageIsAskedAboutAndOnlyOnce();
    void keepingAPackageReplacesAChosenFileWhole();
    void mainWindowShowsTheListByKeyAndPageMenu();
    void statusLineFollowsTheNewestRunningDownload();
    void closingWhileDownloadsRunAsksFirst();
    void anInstalledPackageListsTheFoldersAgain();
};

// The comparisons follow each change to the list with no wait between them, so the window has to
// update its lines, selection and buttons within the call that changes the download.
void TestDownloads::linesFollowTheListAndButtonsFitTheSelectedDownload() {
    TempDir dir;
    WriteFile(dir.file("hecho.bin"), "done");
    DownloadList list;
    DownloadItem* before = list.Add(1, dir.file("hecho.bin"), "http://127.0.0.1/hecho.bin");
    // Finished before the window exists, so its line can only come from the window reading the
    // list when it is made or shown, not from a notice of the change.
    before->Finish(DownloadState::Completed);
    ShellRecorder shell;
    TVDescargas w(&list, shell);
    w.ShowList();
    auto* lines = Child<QTreeWidget>(w, "LDescargas");
    QCOMPARE(w.windowTitle(), QString("Descargas"));
    // A download made before the window is listed, and selected as the newest.
    QCOMPARE(lines->topLevelItemCount(), 1);
    QCOMPARE(w.Selected(), before);
    QCOMPARE(ButtonStates(w), (QList<bool>{false, true, true}));
    DownloadItem* running = list.Add(2, dir.file("lento.bin"), "http://127.0.0.1/lento.bin");
    QCOMPARE(lines->topLevelItemCount(), 2);
    // A new download takes the selection from the older line, which is why the buttons below
    // change without a click.
    QCOMPARE(w.Selected(), running);
    QCOMPARE(lines->topLevelItem(1)->text(0), QString("lento.bin"));
    QCOMPARE(lines->topLevelItem(1)->toolTip(0), QString("http://127.0.0.1/lento.bin"));
    QCOMPARE(ButtonStates(w), (QList<bool>{true, false, false}));
    // The first report only sets the starting point for the speed. The second adds 524288 bytes in
    // 2000 ms, that is 262144 bytes a second, shown as 256 kB/s with 1024 bytes to the kB; 524288
    // of 1048576 is the 50 %.
    running->SetProgress(0, 1048576, 0);
    running->SetProgress(524288, 1048576, 2000);
    QCOMPARE(lines->topLevelItem(1)->text(1), QString("50 % · 512 kB de 1,0 MB"));
    QCOMPARE(lines->topLevelItem(1)->text(2), QString("256 kB/s"));
    int cancels = 0;
    // This canceller only counts and never finishes the item, so the "Cancelada" state expected
    // below has to be set by the download's own cancelling.
    running->Canceller = [&] { ++cancels; };
    QTest::mouseClick(Child<QPushButton>(w, "BCancelar"), Qt::LeftButton);
    QCOMPARE(cancels, 1);
    QCOMPARE(lines->topLevelItem(1)->text(1), QString("Cancelada"));
    QCOMPARE(lines->topLevelItem(1)->text(2), QString());
    QCOMPARE(ButtonStates(w), (QList<bool>{false, false, false}));
    // A finished file that has gone since cannot be opened; a failure says why.
    DownloadItem* failed = list.Add(3, dir.file("roto.bin"), "");
    // The text given with the failure is what the line shows after "Error: ". This download is the
    // newest, so the buttons are now judged for it, and a failed one offers none of the three.
    failed->Finish(DownloadState::Failed, "la conexión se cortó antes del final");
    QCOMPARE(lines->topLevelItem(2)->text(1), QString("Error: la conexión se cortó antes del final"));
    QCOMPARE(ButtonStates(w), (QList<bool>{false, false, false}));
    lines->setCurrentItem(lines->topLevelItem(0));
    QCOMPARE(ButtonStates(w), (QList<bool>{false, true, true}));
    // Nothing tells the list that the file is gone. The buttons are compared only after ShowList
    // runs again, so showing the window must check the disk anew, although the download itself
    // still counts as completed.
    QFile::remove(dir.file("hecho.bin"));
    QVERIFY(w.isVisible());
    // Escape goes to the list of lines, where the focus would be, and must still hide the window.
    // The same object is then shown again, with its selection still on the first line.
    QTest::keyClick(lines, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    w.ShowList();
    QCOMPARE(ButtonStates(w), (QList<bool>{false, false, false}));
    QVERIFY(shell.calls.isEmpty());
}

// The recorder takes the place of the desktop: it keeps the order and text of the requests, and
// its openResult decides whether they succeed. The first round lets them succeed and expects no
// box, the second makes them fail.
void TestDownloads::openAndShowGoToTheDesktopAndItsFailureIsSaid() {
    TempDir dir;
    QDir().mkpath(dir.file("con espacio"));
    // A blank in the folder and the file, letters outside ASCII and a "#", which unencoded would
    // start a fragment and cut the address short.
    const QString file = dir.file("con espacio/ñandú #1.pdf");
    WriteFile(file, "%PDF");
    DownloadList list;
    list.Add(1, file, "")->Finish(DownloadState::Completed);
    ShellRecorder shell;
    MessageBoxRecorder boxes;
    TVDescargas w(&list, shell);
    w.ShowList();
    QTest::mouseClick(Child<QPushButton>(w, "BAbrir"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(w, "BMostrar"), Qt::LeftButton);
    // Activating the line (Enter, a double click) opens the file too.
    QTest::keyClick(Child<QTreeWidget>(w, "LDescargas"), Qt::Key_Return);
    // Mostrar en la carpeta asks for the folder that holds the file, not the file itself, so the
    // middle request ends at "con espacio".
    QCOMPARE(shell.calls, (QStringList{"open " + FileAddress(file), "open " + FileAddress(dir.file("con espacio")),
                                       "open " + FileAddress(file)}));
    // Encoded: a blank or "#" in the name never cuts the address the desktop gets.
    QVERIFY(shell.calls[0].startsWith("open file:///") && !shell.calls[0].mid(5).contains(' ') &&
            shell.calls[0].contains("%231.pdf"));
    QVERIFY(boxes.boxes.empty());
    // From here the desktop refuses. Each failed press must give one box: the one for the file
    // names it without its folder, the one for the folder gives its whole path.
    shell.openResult = false;
    QTest::mouseClick(Child<QPushButton>(w, "BAbrir"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(w, "BMostrar"), Qt::LeftButton);
    // QCOMPARE leaves the function when it fails, so comparing the count first keeps the indexing
    // below within range.
    QCOMPARE(boxes.boxes.size(), size_t(2));
    QCOMPARE(boxes.boxes[0].caption, QString("Belvane Club"));
    QCOMPARE(boxes.boxes[0].text, QString("No se pudo abrir ñandú #1.pdf."));
    QCOMPARE(boxes.boxes[1].text, QString("No se pudo abrir la carpeta %1.").arg(dir.file("con espacio")));
}

void TestDownloads::copyPutsTheWholeLineOnTheClipboard() {
    DownloadList list;
    ShellRecorder shell;
    TVDescargas w(&list, shell);
    w.ShowList();
    auto* lines = Child<QTreeWidget>(w, "LDescargas");
    // A known text is put there first, so that copying an empty line by mistake would show as a
    // change.
    QApplication::clipboard()->setText("antes");
    // Nothing selected: nothing copied.
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("antes"));
    DownloadItem* item = list.Add(1, "/d/lento.bin", "");
    item->SetProgress(0, 2048, 0);
    item->SetProgress(1024, 2048, 1000);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    // The three columns are joined with tabs. The item was selected when added, so no click is
    // needed; 1024 bytes in 1000 ms give the 1,0 kB/s.
    QCOMPARE(QApplication::clipboard()->text(), QString("lento.bin\t50 % · 1,0 kB de 2,0 kB\t1,0 kB/s"));
    item->Finish(DownloadState::Cancelled);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    // A cancelled download has no speed, and its empty column leaves no tab at the end of the
    // copied line.
    QCOMPARE(QApplication::clipboard()->text(), QString("lento.bin\tCancelada"));
}

void TestDownloads::packageQuestionAndItsAnswers_data() {
    QTest::addColumn<MbAnswer>("answer");
    // What the fake Install returns, that is, whether the program could be started; the next
    // column is what it then reports through done. A program that never starts reports nothing.
    QTest::addColumn<bool>("installerStarts");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("chosen");  // the save dialog's answer after No
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("boxes"); // after the question
    QTest::addColumn<bool>("keptAsFile");
    QTest::newRow("Sí, installed") << MbAnswer::Yes << true << true << "" << "Instalado" << QStringList{} << false;
    QTest::newRow("Sí, the installer refuses it") << MbAnswer::Yes << true << false << "" << "No instalado"
                                                 << QStringList{} << false;
    // Install returns false and never calls done, so the note and the explaining box have to come
    // from the return value alone.
    QTest::newRow("Sí, no installer") << MbAnswer::Yes << false << false << "" << "No instalado"
                                      << QStringList{"No se pudo instalar «Viajes»: no se encuentra el programa de instalación."}
                                      << false;
    QTest::newRow("No, saved") << MbAnswer::No << true << false << "guardado/Mis Viajes.twb" << "Terminada"
                               << QStringList{} << true;
    // An empty path stands for a dismissed dialog. The package is then neither installed nor kept,
    // and no further box explains it.
    QTest::newRow("No, the dialog cancelled") << MbAnswer::No << true << false << "" << "Descartado" << QStringList{}
                                              << false;
    // The folder "no-existe" is never created, so writing the chosen file fails; the person is
    // told why, and the package ends as discarded.
    QTest::newRow("No, a folder that cannot be written") << MbAnswer::No << true << false << "no-existe/Viajes.twb"
                                                         << "Descartado"
                                                         << QStringList{"No se pudo descargar Viajes.twb: no se puede "
                                                                        "escribir en la carpeta elegida"}
                                                         << false;
}

// Each row runs one completed package through the question, with the installer and the save dialog
// replaced by functions that note how they were called. The checks then cover the item, the boxes,
// the disk and the Installed signal together.
void TestDownloads::packageQuestionAndItsAnswers() {
    QFETCH(MbAnswer, answer);
    QFETCH(bool, installerStarts);
    QFETCH(bool, installed);
    QFETCH(QString, chosen);
    QFETCH(QString, note);
    QFETCH(QStringList, boxes);
    QFETCH(bool, keptAsFile);
    TempDir dir;
    QDir().mkpath(dir.file("aparte/7"));
    QDir().mkpath(dir.file("guardado"));
    const QString aside = dir.file("aparte/7/Viajes.twb");
    WriteFile(aside, "MSCF paquete");
    DownloadList list;
    QWidget window;
    TPackageLink link(&list, dir.file("no-hay-tessaro"), &window);
    QVERIFY(list.TakesPackages());
    QStringList installs;
    QByteArray readByInstaller;
    // done is called before Install returns, so the link must accept the installer's result while
    // it is still inside the call that started it.
    link.Install = [&](const QString& path, platform::ProgramDone done) -> bool {
        installs << path;
        if (!installerStarts) return false;
        // The installer has read the package by the time it ends.
        readByInstaller = ReadFile(path);
        done(installed);
        return true;
    };
    QStringList proposals;
    link.Dialog = [&](QWidget* parent, const QString& proposed) {
        // On failure QCOMPARE runs a plain return, which does not compile in a function that
        // returns a QString; the inner function without a result takes that return. The failure is
        // still recorded, and the dialog's answer is given as usual.
        [&] { QCOMPARE(parent, &window); }();
        proposals << QFileInfo(proposed).fileName();
        return chosen.isEmpty() ? QString() : dir.file(chosen);
    };
    QSignalSpy installedSpy(&link, &TPackageLink::Installed);
    MessageBoxRecorder recorder;
    recorder.Answer(answer);
    DownloadItem* item = list.Add(7, aside, "http://127.0.0.1/Viajes.twb");
    // The mark has to be set before the download finishes, since a completed item without it is
    // treated as an ordinary file and raises no question.
    item->SetPackage(true);
    item->SetProgress(12, 12, 5);
    item->Finish(DownloadState::Completed);
    // Asked once the engine's signal is over, and answered at once by the recorder.
    QVERIFY(recorder.boxes.empty());
    QTRY_VERIFY(!recorder.boxes.empty());
    // No further wait is needed: the recorder answers inside the call that asks, so the answer has
    // been carried out when the loop above returns. For a kept package the text is the ordinary
    // "Terminada", not a note about installing.
    QCOMPARE(platform::DownloadStateText(*item), note);
    QCOMPARE(recorder.boxes.front().caption, QString("Belvane Club"));
    QCOMPARE(recorder.boxes.front().text, QString("¿Instalar «Viajes»?"));
    QCOMPARE(recorder.boxes.front().buttons, platform::MbButtons::YesNo);
    // The first box is the question, already checked; what follows it must be exactly the row's
    // list, so an unexpected extra box fails too.
    QStringList later;
    for (size_t i = 1; i < recorder.boxes.size(); ++i) later << recorder.boxes[i].text;
    QCOMPARE(later, boxes);
    QCOMPARE(installs, answer == MbAnswer::Yes ? QStringList{aside} : QStringList{});
    // Read during the Install call, so it shows that the private copy was still whole then, though
    // it must be gone afterwards. It stays empty when the installer did not start or was not
    // asked.
    QCOMPARE(readByInstaller, QByteArray(installerStarts && answer == MbAnswer::Yes ? "MSCF paquete" : ""));
    QCOMPARE(proposals, answer == MbAnswer::No ? QStringList{"Viajes.twb"} : QStringList{});
    QCOMPARE(installedSpy.count(), installed ? 1 : 0);
    // The private copy goes whatever the answer (the installer keeps its own).
    QVERIFY(!QFile::exists(aside));
    // Once saved where the person chose, the item stops being a package and its path moves to the
    // new file. In the other outcomes it keeps the mark and the old path, even though that file
    // has been removed.
    QCOMPARE(item->Package(), !keptAsFile);
    if (keptAsFile) {
        QCOMPARE(item->Path(), dir.file(chosen));
        QCOMPARE(ReadFile(dir.file(chosen)), QByteArray("MSCF paquete"));
    } else {
        QCOMPARE(item->Path(), aside);
    }
    // Hidden files are listed too, so a temporary file left behind by the saving would be noticed.
    QCOMPARE(QDir(dir.file("guardado")).entryList(QDir::Files | QDir::Hidden),
             keptAsFile ? QStringList{QFileInfo(chosen).fileName()} : QStringList{});
}

// The package that should be asked about is added last, so waiting for its note also gives a
// question wrongly raised by one of the three before it the chance to be counted. The first item
// shows that the name's ending alone does not make a package.
void TestDownloads::onlyACompletedPackageIsAskedAboutAndOnlyOnce() {
    TempDir dir;
    DownloadList list;
    QWidget window;
    TPackageLink link(&list, QString(), &window);
    int installs = 0;
    link.Install = [&](const QString&, platform::ProgramDone done) {
        ++installs;
        done(true);
        return true;
    };
    // No answer is set, so the expected "Instalado" depends on the recorder's default answer being
    // the one that installs.
    MessageBoxRecorder recorder;
    // An ordinary file, a cancelled package and a failed one ask nothing.
    list.Add(1, dir.file("a.twb"), "")->Finish(DownloadState::Completed);
    DownloadItem* cancelled = list.Add(2, dir.file("b.twb"), "");
    cancelled->SetPackage(true);
    cancelled->Finish(DownloadState::Cancelled);
    DownloadItem* failed = list.Add(3, dir.file("c.twb"), "");
    failed->SetPackage(true);
    failed->Finish(DownloadState::Failed, "x");
    DownloadItem* package = list.Add(4, dir.file("d.twb"), "");
    package->SetPackage(true);
    package->SetProgress(1, 2, 1);
    package->Finish(DownloadState::Completed);
    QTRY_COMPARE(package->Note(), QString("Instalado"));
    // Its later changes (the note itself) ask no more.
    package->SetNote("otra");
    // The question comes through the event loop, not within the change itself; without this turn
    // of the loop a second question would not have appeared yet and the count would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.boxes.size(), size_t(1));
    QCOMPARE(recorder.boxes[0].text, QString("¿Instalar «d»?"));
    QCOMPARE(installs, 1);
}

// The person answers No and picks a name that already exists. The old text is longer than the new
// one, 14 bytes against 5, so writing over it without cutting the rest would leave a visible tail.
void TestDownloads::keepingAPackageReplacesAChosenFileWhole() {
    TempDir dir;
    QDir().mkpath(dir.file("aparte"));
    WriteFile(dir.file("aparte/azul.tws"), "nuevo");
    WriteFile(dir.file("azul.tws"), "el del usuario");
    DownloadList list;
    QWidget window;
    TPackageLink link(&list, QString(), &window);
    link.Dialog = [&](QWidget*, const QString&) { return dir.file("azul.tws"); };
    MessageBoxRecorder recorder;
    recorder.Answer(MbAnswer::No);
    DownloadItem* item = list.Add(1, dir.file("aparte/azul.tws"), "");
    item->SetPackage(true);
    item->Finish(DownloadState::Completed);
    // The path is waited for, not the box, because it changes only when the package has been kept.
    QTRY_COMPARE(item->Path(), dir.file("azul.tws"));
    QCOMPARE(recorder.boxes.size(), size_t(1));
    QCOMPARE(ReadFile(dir.file("azul.tws")), QByteArray("nuevo"));
    // Nothing half-written beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"azul.tws"});
}

// Each way gets its own environment, since the window is made on the first request and the null
// check would fail if the first way had already made it.
void TestDownloads::mainWindowShowsTheListByKeyAndPageMenu() {
    for (const char* way : {"Ctrl+J", "page menu"}) {
        BrowserTestEnv env;
        TVPrincipal& w = env.Open();
        QVERIFY(w.DownloadsWindow() == nullptr);
        if (QByteArray(way) == "Ctrl+J") {
            // Qt gives shortcuts to the active window, so the key could be missed without this.
            w.activateWindow();
            QTest::keyClick(&w, Qt::Key_J, Qt::ControlModifier);
        } else {
            // The signal is sent directly in the page's name, so the menu itself is not opened
            // here.
            emit env.Current()->DownloadsRequested(env.Current());
        }
        QVERIFY2(w.DownloadsWindow() && w.DownloadsWindow()->isVisible(), way);
        QCOMPARE(w.DownloadsWindow()->objectName(), QString("VDescargas"));
        QCOMPARE(w.DownloadsWindow()->parentWidget(), &w);
        // The window is a view of the main window's list.
        w.Downloads().Add(1, env.dir.file("a.bin"), "");
        QCOMPARE(Child<QTreeWidget>(*w.DownloadsWindow(), "LDescargas")->topLevelItemCount(), 1);
        // Packages are asked about, not saved blind.
        QVERIFY(w.Downloads().TakesPackages());
    }
}

void TestDownloads::statusLineFollowsTheNewestRunningDownload() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    auto* status = Child<QLabel>(w, "LEstado");
    DownloadItem* older = w.Downloads().Add(1, env.dir.file("viejo.bin"), "");
    DownloadItem* newer = w.Downloads().Add(2, env.dir.file("nuevo.bin"), "");
    newer->SetProgress(0, 4096, 0);
    // With a single report there is no time span to reckon a speed from, so the text ends after
    // the size.
    QCOMPARE(status->text(), QString("  Descargando nuevo.bin: 0 % · 0 bytes de 4,0 kB"));
    // The older one's progress does not take the line from the newest.
    older->SetProgress(10, 100, 0);
    QCOMPARE(status->text(), QString("  Descargando nuevo.bin: 0 % · 0 bytes de 4,0 kB"));
    newer->SetProgress(2048, 4096, 1000);
    QCOMPARE(status->text(), QString("  Descargando nuevo.bin: 50 % · 2,0 kB de 4,0 kB, 2,0 kB/s"));
    // No canceller was set on this item, so cancelling must also work without one.
    newer->Cancel();
    QCOMPARE(status->text(), QString("  Descarga cancelada: nuevo.bin"));
    // Now the older one is the running one.
    older->SetProgress(50, 100, 10);
    // Only 10 ms separate the older one's two reports, and no speed is expected after so short a
    // span, unlike the 1000 ms step above.
    QCOMPARE(status->text(), QString("  Descargando viejo.bin: 50 % · 50 bytes de 100 bytes"));
}

// FormCloseQuery is called directly and its result read as "may close", so the window is not
// really closed and can be inspected afterwards in both outcomes.
void TestDownloads::closingWhileDownloadsRunAsksFirst() {
    struct Case {
        const char* name;
        int running;
        MbAnswer answer;
        bool closes;
        const char* question; // "" : none asked
    };
    const Case cases[] = {
        {"none running", 0, MbAnswer::Yes, true, ""},
        {"one, stay", 1, MbAnswer::No, false,
         "Hay una descarga en curso. Si cierra ahora, se cancelará. ¿Cerrar de todos modos?"},
        {"two, close", 2, MbAnswer::Yes, true,
         "Hay 2 descargas en curso. Si cierra ahora, se cancelarán. ¿Cerrar de todos modos?"},
    };
    for (const Case& c : cases) {
        BrowserTestEnv env;
        TVPrincipal& w = env.Open();
        // A finished download is no reason to ask.
        w.Downloads().Add(100, env.dir.file("hecho.bin"), "")->Finish(DownloadState::Completed);
        int cancels = 0;
        for (int i = 0; i < c.running; ++i) w.Downloads().Add(i, env.dir.file(QString("d%1").arg(i)), "")->Canceller = [&] { ++cancels; };
        // Emptied after the downloads are added, so the count below covers only what the closing
        // asks.
        env.boxes.boxes.clear();
        env.boxes.Answer(c.answer);
        QCOMPARE(w.FormCloseQuery(), c.closes);
        if (*c.question) {
            QCOMPARE(env.boxes.boxes.size(), size_t(1));
            QCOMPARE(env.boxes.boxes[0].text, QString::fromUtf8(c.question));
            QCOMPARE(env.boxes.boxes[0].buttons, platform::MbButtons::YesNo);
        } else {
            QVERIFY2(env.boxes.boxes.empty(), c.name);
        }
        // Closing cancels what runs (the engine removes its parts); staying cancels nothing.
        QCOMPARE(cancels, c.closes ? c.running : 0);
        QCOMPARE(w.Downloads().RunningCount(), c.closes ? 0 : c.running);
        // The tabs stay for a person who chose to stay.
        if (!c.closes) QVERIFY(env.Tab(0) && env.Tab(0)->isVisible());
    }
}

// Follows the whole chain in the main window: a completed package, the question answered Yes, the
// installer's success, and one request to the host to list the folders again.
void TestDownloads::anInstalledPackageListsTheFoldersAgain() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    RecordingHost host;
    w.SetHost(&host);
    // Replaces the installer on the main window's own link, so no program is started and success
    // is reported at once.
    w.PackageLink()->Install = [](const QString&, platform::ProgramDone done) {
        done(true);
        return true;
    };
    QDir().mkpath(env.dir.file("aparte"));
    WriteFile(env.dir.file("aparte/Viajes.twb"), "MSCF");
    env.boxes.Answer(MbAnswer::Yes);
    DownloadItem* item = w.Downloads().Add(1, env.dir.file("aparte/Viajes.twb"), "");
    item->SetPackage(true);
    item->Finish(DownloadState::Completed);
    QTRY_COMPARE(host.refreshed, 1);
    QCOMPARE(item->Note(), QString("Instalado"));
}

QTEST_MAIN(TestDownloads)
#include "test_downloads.moc"
