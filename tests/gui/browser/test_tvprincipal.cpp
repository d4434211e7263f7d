// The main window with fake browser controls: start-up, the tab model, the browser events
// in any order, the header drawing, the address box and the keys.
#include "BrowserTestEnv.h"
#include "FindChild.h"

#include "bookmarks/store/TBookmarkRecord.h"
#include "browser/TImageList.h"
#include "platform/jpeg.h"
#include "platform/text.h"
#include "settings/Prefs.h"
#include "settings/TypedHistory.h"
#include "skin/RecFileWriter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using testing_helpers::Child;
using testing_helpers::BrowserTestEnv;
using testing_helpers::FakeBrowserControl;
using testing_helpers::ReadFile;
using testing_helpers::WriteFile;

namespace {

// Packs one record per entry and joins them with no header or separator, so the order of the list
// is the record order in the folder file and an empty list gives an empty file. The inner pair is
// (Checked, Deleted); a value such as 7 goes into the byte as it is, not reduced to 1.
QByteArray Records(const QList<QPair<QByteArray, QPair<int, int>>>& list) {
    QByteArray out;
    for (const auto& [address, flags] : list) {
        bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
        r.Description = "d " + address.toStdString();
        r.Address = address.toStdString();
        r.Checked = uint8_t(flags.first);
        r.Deleted = uint8_t(flags.second);
        const auto bytes = bookmarks::PackRecord(r);
        out.append(bytes.data(), bytes.size());
    }
    return out;
}

// Gives the start page as an encoded file URL, the form in which the window passes it on. The
// encoded form is plain ASCII, so reading it as Latin-1 loses nothing even if the temporary
// folder's name has other letters.
QString StartPage(const BrowserTestEnv& env) {
    return QString::fromLatin1(QUrl::fromLocalFile(env.dir.file("ayuda/inicio.html")).toEncoded());
}

// Runs one scripted event "who:Event args" on the window's fakes: who is "cur" (tab 0,
// active), "bg" (tab 1) or "stray" (a control in no tab).
void Fire(BrowserTestEnv& env, FakeBrowserControl* stray, const QString& step) {
    const QString who = step.section(':', 0, 0);
    const QString rest = step.section(':', 1);
    const QString event = rest.section(' ', 0, 0);
    const QString arg = rest.section(' ', 1);
    // A name other than "cur" or "bg" ends up at the stray control. The names are tied to the tab
    // numbers, so "cur" is the active tab just as long as the test has not switched tabs.
    FakeBrowserControl* f = who == "cur" ? env.Tab(0) : who == "bg" ? env.Tab(1) : stray;
    // A failed check returns from this helper and not from the test that called it; the failure is
    // recorded and the caller goes on with its next step.
    QVERIFY(f);
    if (event == "BN") f->FireBeforeNavigate2(arg);
    else if (event == "NC") f->FireNavigateComplete2(arg);
    else if (event == "DocC") f->FireDocumentComplete();
    else if (event == "DB") f->FireDownloadBegin();
    else if (event == "DC") f->FireDownloadComplete();
    else if (event == "PC") f->FireProgressChange(arg.section('/', 0, 0).toInt(), arg.section('/', 1, 1).toInt());
    else if (event == "ST") f->FireStatusTextChange(arg);
    else if (event == "TC") f->FireTitleChange(arg);
    else if (event == "CS") f->FireCommandStateChange(arg.section(' ', 0, 0).toInt(), arg.section(' ', 1, 1) == "1");
    else QFAIL(qPrintable("unknown event " + event));
}

} // namespace

// Qt Test runs the private slots in the order declared and finds a test's table by its name plus
// "_data", so the two need not stand side by side. A test that needs a window builds its own
// BrowserTestEnv, which keeps the tests independent of that order.
class TestTVPrincipal : public QObject {
    Q_OBJECT
private slots:
    void aNavigationsStartRunsNoOtherEvent();
    void startArguments_data();
    void startArguments();
    void historySurvivesAFailedFirstPage();
    void startupBookmarks_data();
    void startupBookmarks();
    void creationWritesTitleAndRefusesSmallScreens();
    void formControlsInDesignOrder();

    void eventOrders_data();
    void addressBoxAfterALoadThatCompletesNoNavigation_data();
    void addressBoxAfterALoadThatCompletesNoNavigation();
    void eventOrders();
    void progressPercent_data();
    void progressPercent();
    void titles_data();
    void titles();
    void commandStatesFollowTheirTab();

    void newTabKeepsActiveTab();
    void newWindowOpensLastTab();
    void backgroundTabLeavesTheActivePageShown();
    void closeTab_data();
    void closeTab();
    void tab256IsRefused();
    void tabWhoseControlCannotBeMadeIsNotOpened_data();
    void tabWhoseControlCannotBeMadeIsNotOpened();
    void tabChangeErrorClosesTheBrokenTab();

    void headerLayout_data();
    void headerLayout();
    void headerDrawing();
    void headersShowTheActiveTabAndFitTheirCaptions_data();
    void headersShowTheActiveTabAndFitTheirCaptions();

    void typedAddresses_data();
    void typedAddresses();
    void pickingFromTheListNavigates_data();
    void pickingFromTheListNavigates();
    void enterReachingTheBoxItselfNavigates_data();
    void enterReachingTheBoxItselfNavigates();
    void wheelAndPagingKeysLeaveTheText_data();
    void wheelAndPagingKeysLeaveTheText();
    void closingTheListWithoutAPickLowersTheFlag();
    void focusLeavingTheBoxIsNoPick();
    void mailtoLeavesTheAddressBox();
    void enterThatLoadsNoDocumentRecordsNothing_data();
    void enterThatLoadsNoDocumentRecordsNothing();
    void boxTakesTheFocusOnlyAfterLoadsAskedFromTheWindow_data();
    void boxTakesTheFocusOnlyAfterLoadsAskedFromTheWindow();

    void keys_data();
    void keys();
    void escapeStopsOnlyALoadingPage();
    void hintShowsInTheStatusLine();
    void statusLineShowsPlainText_data();
    void statusLineShowsPlainText();
    void blockedWindowIsToldInTheStatusLine();
    void ampersandInATitleIsNoMnemonic();
    void crashedPageReloadsOnRequest();
    void closingEndsTheProgram();
};

// --- start-up --------------------------------------------------------------------------------

void TestTVPrincipal::startArguments_data() {
    QTest::addColumn<QString>("fileName");      // a file written in the temp folder, or ""
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QString>("argument");      // "<file>" stands for the file's path
    QTest::addColumn<QStringList>("navigated"); // "<start>" / "<file>" stand for those
    QTest::addColumn<int>("history");

    const QByteArray shortcut = "[InternetShortcut]\r\nURL=http://ejemplo.example/pagina?a=1\r\n";
    // The history count is 2 in this table because the two stored addresses are loaded at start-up
    // and the first page, whatever it is, adds nothing to them.
    QTest::newRow("no argument") << "" << QByteArray() << "" << QStringList{"<start>"} << 2;
    QTest::newRow("shortcut") << "enlace.url" << shortcut << "<file>" << QStringList{"http://ejemplo.example/pagina?a=1"} << 2;
    QTest::newRow("shortcut in capitals") << "ENLACE.URL" << shortcut << "<file>"
                                          << QStringList{"http://ejemplo.example/pagina?a=1"} << 2;
    // There is no [InternetShortcut] section here, so the address comes from the file's second
    // line. With no "=" in it the line is taken whole; the next row has one, and what stands
    // before it is dropped.
    QTest::newRow("second line without =") << "b.Url" << QByteArray("[x]\nhttp://sin.example/\n") << "<file>"
                                           << QStringList{"http://sin.example/"} << 2;
    QTest::newRow("second line without line break") << "c.url" << QByteArray("[x]\nURL=http://fin.example/")
                                                    << "<file>" << QStringList{"http://fin.example/"} << 2;
    // As Windows writes them: other sections first, the address further down.
    QTest::newRow("shortcut as Windows writes it")
        << "w.url"
        << QByteArray("[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nIDList=\r\n"
                      "URL=http://windows.example/a?b=1\r\nIconIndex=0\r\n")
        << "<file>" << QStringList{"http://windows.example/a?b=1"} << 2;
    // The other section comes first on purpose: a search for the first "URL=" in the file would
    // return otra.example.
    QTest::newRow("URL of another section is not the address")
        << "o.url" << QByteArray("[Otra]\r\nURL=http://otra.example/\r\n[InternetShortcut]\r\nURL=http://buena.example/\r\n")
        << "<file>" << QStringList{"http://buena.example/"} << 2;
    // "BASEURL" ends in "URL" and must not match. The section and key names are compared without
    // letter case, and the blanks round the section name, the key and the value are removed.
    QTest::newRow("names in any case, blanks round them")
        << "e.url" << QByteArray("[DEFAULT]\nBASEURL=http://base.example/\n[ internetshortcut ]\nHotKey=0\n url = http://espacios.example/ \n")
        << "<file>" << QStringList{"http://espacios.example/"} << 2;
    // The byte F1 is "ñ" in Windows-1252 and is not valid UTF-8 before an "o", so the file's bytes
    // must be decoded as Windows-1252 to give U+00F1. The letter reaches the control unescaped.
    QTest::newRow("Windows-1252 in the address")
        << "a.url" << QByteArray("[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nURL=http://ejemplo.example/a\xf1o\r\n")
        << "<file>" << QStringList{QString::fromUtf8("http://ejemplo.example/a\u00f1o")} << 2;
    // Nothing loads, but the history is there: the next typed address must not replace url1.
    QTest::newRow("one line: nothing loads") << "d.url" << QByteArray("[InternetShortcut]\r\n") << "<file>"
                                             << QStringList{} << 2;
    // No file name is given, so nothing is written and the path in the argument leads nowhere. The
    // window must still open with its one empty tab.
    QTest::newRow("missing shortcut file") << "" << QByteArray() << "/nonexistent/x.url" << QStringList{} << 2;
    // A file that is no shortcut is handed to the control by its path; its contents are not
    // searched for an address.
    QTest::newRow("local page") << "pagina.html" << QByteArray("<p>hola</p>") << "<file>" << QStringList{"<file>"} << 2;
    QTest::newRow("address") << "" << QByteArray() << "http://directo.example/" << QStringList{"http://directo.example/"} << 2;
}

void TestTVPrincipal::startArguments() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, argument);
    QFETCH(QStringList, navigated);
    QFETCH(int, history);

    BrowserTestEnv env("url1=http://uno.example/\r\nurl2=http://dos.example/\r\n");
    // One checked bookmark is waiting in a folder, so the number of tabs at the end tells whether
    // the start-up bookmarks were opened.
    WriteFile(env.dir.file("bookmarks/inicio.dbb"), Records({{"http://marcado.example/", {1, 0}}}));
    const QString file = fileName.isEmpty() ? QString() : env.dir.file(fileName);
    if (!file.isEmpty()) WriteFile(file, fileBytes);
    // The placeholders can be replaced only now, because the temporary folder's path is known once
    // env exists.
    if (argument == "<file>") argument = file;
    for (QString& n : navigated) {
        if (n == "<start>") n = StartPage(env);
        if (n == "<file>") n = file;
    }

    TVPrincipal& w = env.Open(argument.isEmpty() ? QStringList{} : QStringList{argument});
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    // The whole list is compared, so a second load into the first tab would fail the test as
    // surely as a wrong address.
    QCOMPARE(env.Tab(0)->navigated, navigated);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->count(), history);
    // The start-up bookmark opens only when the first tab's address could be read.
    QCOMPARE(w.TabCount(), navigated.isEmpty() ? 1 : 2);
    QCOMPARE(w.CurrentBrowser(), w.Browsers().value(0).data());
}

// After a start whose first page could not be opened, a typed address joins the stored
// history instead of overwriting it.
void TestTVPrincipal::historySurvivesAFailedFirstPage() {
    BrowserTestEnv env("url1=http://uno.example/\r\nurl2=http://dos.example/\r\n");
    // The shortcut cannot be read, so the first tab loads nothing. The history has to be loaded
    // all the same, or the save after the typed address would write a list of one entry over the
    // two stored ones.
    TVPrincipal& w = env.Open({"/nonexistent/x.url"});
    QVERIFY(env.Tab(0)->navigated.isEmpty());
    Child<TUrlCombo>(w, "UrlCombo")->setEditText("http://tres.example/");
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo"), Qt::Key_Return);
    env.Tab(0)->FireNavigateComplete2("http://tres.example/");
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->Items(),
             (QStringList{"http://tres.example/", "http://uno.example/", "http://dos.example/"}));
    // The file numbers the entries from 1 with the newest first, so one new address moves the
    // others down: the old url1 is now url2 and the old url2 is url3.
    const QByteArray prefs = ReadFile(env.dir.file("Prefs.ini"));
    QVERIFY(prefs.contains("url1=http://tres.example/"));
    QVERIFY(prefs.contains("url2=http://uno.example/"));
    QVERIFY(prefs.contains("url3=http://dos.example/"));
}

void TestTVPrincipal::startupBookmarks_data() {
    QTest::addColumn<QByteArray>("folderA");
    QTest::addColumn<QByteArray>("folderB");
    QTest::addColumn<QStringList>("opened");

    // The third record has 7 in its checked byte: a value other than 1 still counts as checked.
    // The unchecked a2 between the two is passed over without ending the search.
    QTest::newRow("two checked in record order")
        << Records({{"http://a1/", {1, 0}}, {"http://a2/", {0, 0}}, {"http://a3/", {7, 0}}}) << QByteArray()
        << QStringList{"http://a1/", "http://a3/"};
    // The deleted mark wins over the checked one.
    QTest::newRow("checked and deleted opens nothing")
        << Records({{"http://a1/", {1, 1}}, {"http://a2/", {0, 1}}}) << QByteArray() << QStringList{};
    QTest::newRow("folders in name order") << Records({{"http://a/", {1, 0}}}) << Records({{"http://b/", {1, 0}}})
                                           << QStringList{"http://a/", "http://b/"};
    // The 100 bytes after the first record are too few for another one and must be dropped, not
    // read as a bookmark. The empty folder before it must not end the walk through the folders
    // either.
    QTest::newRow("empty folder and trailing partial record")
        << QByteArray() << Records({{"http://b/", {1, 0}}}) + QByteArray(100, 'x') << QStringList{"http://b/"};
}

void TestTVPrincipal::startupBookmarks() {
    QFETCH(QByteArray, folderA);
    QFETCH(QByteArray, folderB);
    QFETCH(QStringList, opened);
    BrowserTestEnv env;
    WriteFile(env.dir.file("bookmarks/A.dbb"), folderA);
    // The extension is in capitals here, so folder files have to be found whatever the letter case
    // of their extension.
    WriteFile(env.dir.file("bookmarks/b.DBB"), folderB);
    TVPrincipal& w = env.Open();

    QCOMPARE(w.TabCount(), 1 + opened.size());
    QCOMPARE(w.TabCount(), 1 + opened.size());
    // The bookmarks open behind the first page, which stays the active one.
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    QStringList got;
    // Tab 0 holds the start page, so the bookmarks begin at 1. Each tab's whole list of loads is
    // appended, which makes a tab loaded twice, or not at all, show up as a difference.
    for (int i = 1; i < w.TabCount(); ++i) got << env.Tab(i)->navigated;
    QCOMPARE(got, opened);
    // This holds with no bookmark opened as well: the newest control is then the one of the first
    // tab.
    QCOMPARE(w.NewestBrowser(), w.Browsers().last().data());
}

// The two halves stand in blocks of their own so that the first window and its environment are
// gone before the second is built with another screen.
void TestTVPrincipal::creationWritesTitleAndRefusesSmallScreens() {
    {
        BrowserTestEnv env;
        TVPrincipal& w = env.Open();
        QVERIFY(!w.CreationRefused());
        // Opening the window writes this title into the settings file, which is why the second
        // half compares the file before and after a refused start.
        QCOMPARE(settings::ReadIniValue(env.PrefsPath(), "Korrix", "Titulo"), std::string("Korrix"));
        QCOMPARE(env.window->Installation().HelpDir, env.dir.path() + "/ayuda");
        QCOMPARE(platform::BrowserSettings::HomePage(), StartPage(env));
        QVERIFY(env.boxes.boxes.empty());
    }
    {
        BrowserTestEnv env;
        platform::DisplayInfo small;
        small.width = 640;
        small.height = 480;
        small.bitsPerPixel = 24;
        small.logicalDpi = 96;
        platform::SetDisplayForTests(small);
        // Read before the window is opened: a refused start has to leave the settings file byte
        // for byte as it was, with no title written.
        const QByteArray before = ReadFile(env.PrefsPath());
        TVPrincipal& w = env.Open();
        // A refusal is not an exception. The window object exists but is hidden and has no tabs,
        // and exactly one message has told the person why: 640x480 is below the 800x600 it asks
        // for.
        QVERIFY(w.CreationRefused());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.TabCount(), 0);
        QCOMPARE(env.boxes.boxes.size(), size_t(1));
        QCOMPARE(env.boxes.boxes[0].text, QString("Esta aplicación necesita una resolución de 800x600"));
        QCOMPARE(env.boxes.boxes[0].caption, QString("Belvane Club"));
        QCOMPARE(ReadFile(env.PrefsPath()), before);
    }
}

void TestTVPrincipal::formControlsInDesignOrder() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    QStringList names;
    // Qt keeps a widget's children in the order they were made, and raising or lowering one moves
    // it in the list. The comparison therefore also fixes which control lies over which. Children
    // that are no widgets are skipped.
    for (QObject* child : Child<QWidget>(w, "Parriba")->children())
        if (child->isWidgetType()) names << child->objectName();
    const QStringList expected = {"FArriba", "BSysCerrar", "Bminimizar", "BZoom", "BEliminar", "Banadir", "BAtras",
                                  "BAdelante", "Bparar", "BInicio", "Bactualizar", "BBookmarks", "BImprimir", "Bmail",
                                  "BPropiedades", "Boton5", "Boton6", "Bayuda", "Babrir", "Bsave", "Boton7", "Boton8",
                                  "BSMS", "BBuscador", "BFind", "BSkins", "Boton1", "Boton2", "Boton3", "animacion",
                                  "Boton4", "UrlCombo"};
    QCOMPARE(names, expected);
    // Back and forward wait for the page to report that they are possible, so they start disabled;
    // the stop button starts enabled, before a load has begun.
    QVERIFY(!Child<skin::TRecImagen>(w, "BAtras")->Enabled());
    QVERIFY(!Child<skin::TRecImagen>(w, "BAdelante")->Enabled());
    QVERIFY(Child<skin::TRecImagen>(w, "Bparar")->Enabled());
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->Hint(), QString("Atrás"));
    QCOMPARE(Child<skin::TRecImagen>(w, "Banadir")->Hint(), QString("Nueva Carpeta"));
    QCOMPARE(Child<skin::TRecImagen>(w, "BEliminar")->Hint(), QString("Eliminar Carpeta"));
    // This control must exist and keep its place in the order, yet it takes up no room on the bar.
    QCOMPARE(Child<skin::TRecImagen>(w, "Boton5")->size(), QSize(0, 0));
    QCOMPARE(Child<skin::TRecSimpleAnima>(w, "animacion")->Numframes(), 5);
    QCOMPARE(Child<skin::TRecSimpleAnima>(w, "animacion")->Intervalo(), 100);
    QCOMPARE(w.windowTitle(), QString("Korrix"));
}

// --- events ----------------------------------------------------------------------------------

// A navigation that turns into a download (or is stopped) ends with no completed
// navigation: the page stays, and the box shows its address again, not the download's.
void TestTVPrincipal::addressBoxAfterALoadThatCompletesNoNavigation_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("typed"); // what the person types into the box after the events
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a download")
        << QStringList{"cur:BN http://a/archivo.zip", "cur:DB"} << "" << QStringList{"cur:DC"} << "http://a/pagina";
    QTest::newRow("a page that completes")
        << QStringList{"cur:BN http://a/otra", "cur:DB", "cur:NC http://a/otra"} << "" << QStringList{"cur:DC"}
        << "http://a/otra";
    // The text no longer is what the navigation put there, so the end of the load must not
    // overwrite what the person is writing.
    QTest::newRow("the person typed meanwhile")
        << QStringList{"cur:BN http://a/archivo.zip", "cur:DB"} << "http://tecleado/" << QStringList{"cur:DC"}
        << "http://tecleado/";
    // The box belongs to the active tab: neither the start nor the end of a background tab's
    // download may touch it.
    QTest::newRow("a background tab's download")
        << QStringList{"bg:BN http://b/archivo.zip", "bg:DB"} << "" << QStringList{"bg:DC"} << "http://a/pagina";
    // The error page does complete a navigation, though under its own address. The box keeps the
    // address that failed, so the person can correct it or try again.
    QTest::newRow("a failed load shows its own error page")
        << QStringList{"cur:BN http://a/roto", "cur:DB", "cur:NC about:neterror"} << "" << QStringList{"cur:DC"}
        << "http://a/roto";
}

void TestTVPrincipal::addressBoxAfterALoadThatCompletesNoNavigation() {
    QFETCH(QStringList, events);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(QString, shown);
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    // This finished load gives the active tab the address that the box has to return to.
    env.Tab(0)->FireLoad("http://a/pagina", "Pagina");
    auto* box = Child<TUrlCombo>(w, "UrlCombo");
    QCOMPARE(box->currentText(), QString("http://a/pagina"));
    for (const QString& e : events) Fire(env, nullptr, e);
    // An empty value means that nothing was typed; setting it anyway would clear the box and
    // change what the row tests.
    if (!typed.isEmpty()) box->setEditText(typed);
    for (const QString& e : after) Fire(env, nullptr, e);
    QCOMPARE(box->currentText(), shown);
}

// Each row plays its events on a window with two tabs, the first one active, and gives the state
// expected at the end. The gauge and the status text belong to the window, while the progress
// values are kept by each tab for itself, so they can differ.
void TestTVPrincipal::eventOrders_data() {
    QTest::addColumn<QStringList>("events");
    // The icon number follows the last event: -1 while nothing has happened, 0 after a load
    // begins, 1 after a completed navigation and 2 after a completed document.
    QTest::addColumn<int>("curIcon");
    QTest::addColumn<int>("bgIcon");
    QTest::addColumn<bool>("stopEnabled");
    QTest::addColumn<bool>("animating");
    QTest::addColumn<int>("gauge");
    QTest::addColumn<int>("curProgress");
    QTest::addColumn<int>("bgProgress");
    QTest::addColumn<QString>("status");

    // The window starts with the stop button enabled, the animation stopped and the gauge at 0.
    QTest::newRow("current page loads")
        << QStringList{"cur:BN http://a/", "cur:DB", "cur:PC 50/200", "cur:NC http://a/", "cur:DC", "cur:DocC"}
        << 2 << -1 << false << false << 0 << 25 << 0 << "";
    QTest::newRow("loading current shows progress")
        << QStringList{"cur:BN http://a/", "cur:DB", "cur:PC 50/200"} << 0 << -1 << true << true << 25 << 25 << 0 << "";
    // The background tab runs through a whole load and gets its own icon 2 and progress 60, while
    // the bar keeps showing the active tab: still loading, stop enabled, gauge at 10, and no
    // status text from the other page.
    QTest::newRow("background load leaves the toolbar")
        << QStringList{"cur:DB", "cur:PC 10/100", "bg:BN http://b/", "bg:DB", "bg:PC 60/100", "bg:ST http://b/x",
                       "bg:NC http://b/", "bg:DC", "bg:DocC"}
        << 0 << 2 << true << true << 10 << 10 << 60 << "";
    QTest::newRow("background navigation starts no animation")
        << QStringList{"bg:BN http://b/", "bg:DB"} << -1 << 0 << true << false << 0 << 0 << 0 << "";
    // The events come in the reverse of the usual order, and the icon ends at 1, not 2. No end of
    // load is reported, so the stop button stays as it was at the start.
    QTest::newRow("document before navigation: last event wins")
        << QStringList{"cur:DocC", "cur:NC http://a/"} << 1 << -1 << true << false << 0 << 0 << 0 << "";
    // A late begin leaves the tab loading: the window does not pair the two events up, it shows
    // what the last one says.
    QTest::newRow("download complete before begin")
        << QStringList{"cur:DC", "cur:DB"} << 0 << -1 << true << true << 0 << 0 << 0 << "";
    QTest::newRow("progress 0 shows 0")
        << QStringList{"cur:PC 40/100", "cur:PC 0/100"} << -1 << -1 << true << false << 0 << 0 << 0 << "";
    // Without a maximum there is no percentage. The tab's value becomes 0, but the gauge keeps the
    // 40 it had instead of jumping back.
    QTest::newRow("progress without maximum leaves the gauge")
        << QStringList{"cur:PC 40/100", "cur:PC 30/0"} << -1 << -1 << true << false << 40 << 0 << 0 << "";
    // Unlike the row before, the maximum is good here, so the negative progress counts as 0 and
    // the gauge follows it.
    QTest::newRow("negative progress shows 0")
        << QStringList{"cur:PC 40/100", "cur:PC -1/100"} << -1 << -1 << true << false << 0 << 0 << 0 << "";
    QTest::newRow("status text of the current tab")
        << QStringList{"cur:ST http://enlace/", "bg:ST http://otro/"} << -1 << -1 << true << false << 0 << 0 << 0
        << "http://enlace/";
    // A control that belongs to no tab can still send events, and each kind of event the script
    // knows is sent once. None may reach the bar, a tab or the title.
    QTest::newRow("stray control changes nothing")
        << QStringList{"stray:BN http://s/", "stray:DB", "stray:PC 50/100", "stray:ST x", "stray:NC http://s/",
                       "stray:DC", "stray:DocC", "stray:TC t", "stray:CS 2 1"}
        << -1 << -1 << true << false << 0 << 0 << 0 << "";
}

void TestTVPrincipal::eventOrders() {
    QFETCH(QStringList, events);
    QFETCH(int, curIcon);
    QFETCH(int, bgIcon);
    QFETCH(bool, stopEnabled);
    QFETCH(bool, animating);
    QFETCH(int, gauge);
    QFETCH(int, curProgress);
    QFETCH(int, bgProgress);
    QFETCH(QString, status);

    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    FakeBrowserControl stray;
    // Opening the window may leave a text here, so it is cleared to make sure that what is read at
    // the end came from the events.
    Child<QLabel>(w, "LEstado")->clear();
    const QString caption = w.windowTitle();
    const QString address = Child<TUrlCombo>(w, "UrlCombo")->currentText();
    for (const QString& e : events) Fire(env, &stray, e);

    QCOMPARE(w.Tab(0)->ImageIndex(), curIcon);
    QCOMPARE(w.Tab(1)->ImageIndex(), bgIcon);
    QCOMPARE(Child<skin::TRecImagen>(w, "Bparar")->Enabled(), stopEnabled);
    // Enabled and the state the button is drawn in are separate values, and the two have to agree
    // or the button would look usable when it is not.
    QCOMPARE(Child<skin::TRecImagen>(w, "Bparar")->Status(), stopEnabled ? skin::sNormal : skin::sDisabled);
    QCOMPARE(Child<skin::TRecSimpleAnima>(w, "animacion")->Active(), animating);
    QCOMPARE(Child<TGauge>(w, "Progreso")->Position(), gauge);
    QCOMPARE(w.Tab(0)->Buttons().Progress, curProgress);
    QCOMPARE(w.Tab(1)->Buttons().Progress, bgProgress);
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), status);
    QCOMPARE(w.TabCount(), 2);
    // Just the start of a navigation in the active tab may change the box. The row with "cur:NC"
    // but no "cur:BN" depends on this: a completed navigation alone leaves the address as it was.
    if (!events.join(' ').contains("cur:BN")) QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), address);
    if (!events.join(' ').contains("cur:TC")) QCOMPARE(w.windowTitle(), caption);
}

// The result is a whole percentage with the fraction cut off: 199 of 200 is 99.5 and gives 99.
// Zero or negative maximums give 0, as does negative progress, but there is no upper limit at 100:
// 300 of 200 gives 150.
void TestTVPrincipal::progressPercent_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("percent");
    QTest::newRow("50 of 200") << 50 << 200 << 25;
    QTest::newRow("toward zero") << 199 << 200 << 99;
    QTest::newRow("a third") << 1 << 3 << 33;
    QTest::newRow("zero") << 0 << 100 << 0;
    QTest::newRow("no maximum") << 30 << 0 << 0;
    QTest::newRow("negative maximum") << 30 << -5 << 0;
    QTest::newRow("negative progress") << -1 << 100 << 0;
    QTest::newRow("over the maximum") << 300 << 200 << 150;
    // 2000000000 times 100 does not fit in 32 bits, so the product must be computed in a wider
    // type; the quotient is 95.2 and is cut to 95.
    QTest::newRow("large counts do not overflow") << 2000000000 << 2100000000 << 95;
    // Here the quotient itself, a hundred times the largest int, does not fit the return type and
    // is held at that largest int instead of wrapping round to some other number.
    QTest::newRow("huge ratio saturates") << 2147483647 << 1 << 2147483647;
}

void TestTVPrincipal::progressPercent() {
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(progress, maximum), percent);
}

// The limit of 75 counts the title's own characters and not the dots. A title of 76 is cut to 75
// plus "...", which makes 78 characters, so the caption can be longer than the title it was cut
// from.
void TestTVPrincipal::titles_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fromCurrent");
    QTest::addColumn<QString>("tabCaption"); // in terms of the generated title t
    QTest::newRow("empty") << 0 << true << "";
    QTest::newRow("75 stays") << 75 << true << "t";
    QTest::newRow("76 is cut") << 76 << true << "t75...";
    QTest::newRow("80 is cut") << 80 << true << "t75...";
    QTest::newRow("background tab: caption only") << 80 << false << "t75...";
}

void TestTVPrincipal::titles() {
    QFETCH(int, length);
    QFETCH(bool, fromCurrent);
    QFETCH(QString, tabCaption);
    QString t;
    // Running through the alphabet makes a cut in the wrong place visible: character 75 is a "w",
    // and one more or one less would end in another letter.
    for (int i = 0; i < length; ++i) t += QChar('a' + i % 26);
    const QString expected = tabCaption == "t" ? t : tabCaption == "t75..." ? t.left(75) + "..." : tabCaption;

    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    const int tab = fromCurrent ? 0 : 1;
    env.Tab(tab)->FireTitleChange(t);
    QCOMPARE(w.Tab(tab)->Caption(), expected);
    QCOMPARE(Child<TTabControl>(w, "Control")->tabText(tab), expected);
    // The window's title follows the active tab alone, and takes the caption already cut. A
    // background tab's title leaves the window with the name it was opened with.
    QCOMPARE(w.windowTitle(), fromCurrent ? "Belvane Club - " + expected : QString("Korrix"));
    QCOMPARE(CutTitle(t), expected);
}

void TestTVPrincipal::commandStatesFollowTheirTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    FakeBrowserControl* first = env.Tab(0);
    FakeBrowserControl* second = env.Tab(1);
    // Each page reports by itself whether it can go back or forward. The tab keeps the answers in
    // its Buttons, and the bar shows those of the active tab.
    first->FireCommandStateChange(platform::kCommandBack, true);
    first->FireCommandStateChange(platform::kCommandForward, false);
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Enabled());
    QCOMPARE(Child<skin::TRecImagen>(w, "BAtras")->Status(), skin::sNormal);
    QCOMPARE(Child<skin::TRecImagen>(w, "BAdelante")->Status(), skin::sDisabled);
    // The first tab goes back: forward becomes possible.
    first->FireCommandStateChange(platform::kCommandForward, true);
    first->FireCommandStateChange(-1, false); // another command changes nothing
    QVERIFY(Child<skin::TRecImagen>(w, "BAdelante")->Enabled());
    // A background tab reports only into its own state.
    second->FireCommandStateChange(platform::kCommandBack, false);
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Enabled());
    QVERIFY(!w.Tab(1)->Buttons().BackEnabled);

    // A switch takes three steps: ControlChanging while the old tab is still active, then the new
    // index, then ControlChange, after which the bar has to show what the new tab has stored.
    w.ControlChanging();
    Child<TTabControl>(w, "Control")->SetActivePageIndex(1);
    w.ControlChange();
    QCOMPARE(w.CurrentBrowser(), static_cast<platform::BrowserControl*>(second));
    QVERIFY(!Child<skin::TRecImagen>(w, "BAtras")->Enabled());
    // The second tab has not reported on going forward, so its own starting value, disabled, is
    // shown and not the enabled one left by the first tab.
    QVERIFY(!Child<skin::TRecImagen>(w, "BAdelante")->Enabled());

    // The control says that its page is finished, while the tab still holds 70 from an earlier
    // load. Such a leftover must not appear on the gauge when the tab comes back.
    first->busy = false;
    w.Tab(0)->Buttons().Progress = 70;
    w.ControlChanging();
    Child<TTabControl>(w, "Control")->SetActivePageIndex(0);
    w.ControlChange();
    QVERIFY(Child<skin::TRecImagen>(w, "BAtras")->Enabled());
    QVERIFY(Child<skin::TRecImagen>(w, "BAdelante")->Enabled());
    QCOMPARE(Child<skin::TRecImagen>(w, "BAdelante")->Status(), skin::sNormal);
    // A finished page shows 0 and forgets its progress; a busy one shows it.
    QCOMPARE(Child<TGauge>(w, "Progreso")->Position(), 0);
    QCOMPARE(w.Tab(0)->Buttons().Progress, 0);
    // With the control busy the stored 42 is real progress. The switch has to bring back the stop
    // button and the animation too, since the events that would have started them came while the
    // tab was in the background, or not at all.
    second->busy = true;
    w.Tab(1)->Buttons().Progress = 42;
    w.ControlChanging();
    Child<TTabControl>(w, "Control")->SetActivePageIndex(1);
    w.ControlChange();
    QCOMPARE(Child<TGauge>(w, "Progreso")->Position(), 42);
    QVERIFY(Child<skin::TRecImagen>(w, "Bparar")->Enabled());
    QVERIFY(Child<skin::TRecSimpleAnima>(w, "animacion")->Active());
}

// --- tabs ------------------------------------------------------------------------------------

void TestTVPrincipal::newTabKeepsActiveTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    // Counting the signal catches a switch to the new tab and back again, which the active index
    // read afterwards would not show.
    QSignalSpy changes(Child<TTabControl>(w, "Control"), &TTabControl::Change);
    w.NewTab();
    w.NewTab();
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(w.NewestBrowser(), w.Tab(2)->Browser());
    QCOMPARE(w.IndexOfBrowser(w.Tab(1)->Browser()), 1);
    // A control in none of the tabs and a null pointer both give -1, so a caller has to check the
    // result before using it as a tab number.
    FakeBrowserControl stranger;
    QCOMPARE(w.IndexOfBrowser(&stranger), -1);
    QCOMPARE(w.IndexOfBrowser(nullptr), -1);
    // These two settings must be on in the control of a freshly opened tab.
    QVERIFY(w.Tab(2)->Browser()->TheaterMode());
    QVERIFY(w.Tab(2)->Browser()->RegisterAsBrowser());

    // The new-tab command makes the new tab active and focuses the address box.
    env.Tab(2)->location = "http://tres/";
    w.BanadirClick();
    QCOMPARE(w.TabCount(), 4);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 3);
    QCOMPARE(w.CurrentBrowser(), w.Tab(3)->Browser());
    // The new tab has no title yet, so the window shows its prefix with nothing after it instead
    // of keeping the title of the tab left behind.
    QCOMPARE(w.windowTitle(), QString("Belvane Club - "));
}

void TestTVPrincipal::newWindowOpensLastTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    // The event's return value is the control in which the page's new window will load. It has to
    // be the one in the tab just added at the end, and the tab the person is reading stays active.
    platform::BrowserControl* target = env.Tab(0)->FireNewWindow2();
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(target, w.Browsers().last().data());
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    // From a background tab as well.
    target = env.Tab(1)->FireNewWindow2();
    QCOMPARE(target, w.Browsers().last().data());
    QCOMPARE(w.TabCount(), 4);
}

namespace {

// Counts the times a widget is hidden.
class HideCounter : public QObject {
public:
    // Installing the filter in the constructor means the count starts at once, so a counter is
    // made only after the window has been shown.
    explicit HideCounter(QWidget* w) { w->installEventFilter(this); }
    int hides = 0;

protected:
    // A hide event arrives even when the widget is shown again straight away. Counting them
    // therefore catches a flicker that isVisible, read afterwards, would miss.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++hides;
        // Returning false passes the event on, so watching does not change what the widget does.
        return false;
    }
};

} // namespace

// A tab opened behind the active one (NewTab, a page's new window) leaves the active page
// on the screen the whole time, so nothing that lives with it (its find dialog) is closed;
// the new page still takes the size of the page area at once.
void TestTVPrincipal::backgroundTabLeavesTheActivePageShown() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    // The window has to be really on the screen first: a widget that is not visible gets no hide
    // events, and the counts below would be 0 whatever happened.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FakeBrowserControl* active = env.Current();
    QVERIFY(active && active->isVisible());
    // The tab's page and the control inside it are watched separately, since either could be
    // hidden without the other being asked to.
    HideCounter page(Child<TTabControl>(w, "Control")->currentWidget());
    HideCounter control(active);
    w.NewTab();
    active->FireNewWindow2();
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    QCOMPARE(page.hides, 0);
    QCOMPARE(control.hides, 0);
    QVERIFY(active->isVisible());
    for (int i = 1; i < 3; ++i) {
        // A tab that has not been shown would usually wait for its size until then. It is needed
        // at once here, because the new page is laid out while it loads in the background.
        QCOMPARE(w.Tab(i)->size(), w.Tab(0)->size());
        QCOMPARE(env.Tab(i)->size(), w.Tab(0)->size());
        QVERIFY(!env.Tab(i)->isVisible());
    }
}

void TestTVPrincipal::closeTab_data() {
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("how");   // "button", or "request <tab>"
    QTest::addColumn<int>("closed");    // the tab that goes, -1 none
    QTest::addColumn<int>("newActive"); // the old number of the tab active afterwards
    // The window keeps at least one tab, so neither the button nor the page itself can close the
    // last one.
    QTest::newRow("last tab stays") << 1 << 0 << "button" << -1 << 0;
    QTest::newRow("last tab stays on request") << 1 << 0 << "request 0" << -1 << 0;
    // Closing the active tab moves to the one before it; the first tab has none before it, so the
    // next one takes over.
    QTest::newRow("first of three") << 3 << 0 << "button" << 0 << 1;
    QTest::newRow("middle of three") << 3 << 1 << "button" << 1 << 0;
    QTest::newRow("last of three") << 3 << 2 << "button" << 2 << 1;
    QTest::newRow("active page closes itself") << 3 << 1 << "request 1" << 1 << 0;
    QTest::newRow("background page closes itself") << 3 << 0 << "request 2" << 2 << 0;
    // The same page stays active, but its number drops from 2 to 1 because a tab before it has
    // gone. The index must be corrected or the window would point at a tab that is not there.
    QTest::newRow("background page before the active one") << 3 << 2 << "request 0" << 0 << 2;
}

void TestTVPrincipal::closeTab() {
    QFETCH(int, tabs);
    QFETCH(int, active);
    QFETCH(QString, how);
    QFETCH(int, closed);
    QFETCH(int, newActive);

    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    for (int i = 1; i < tabs; ++i) w.NewTab();
    // These pointers turn null when their control is deleted, which shows later exactly which
    // control went.
    QList<QPointer<FakeBrowserControl>> before;
    for (int i = 0; i < tabs; ++i) {
        before << env.Tab(i);
        // The tab's number is written into its address, caption and back state, so that after the
        // close each tab can be recognised whatever its new position.
        env.Tab(i)->location = QString("http://tab%1/").arg(i);
        Child<TTabControl>(w, "Control")->SetPageCaption(i, QString("Tab %1").arg(i));
        w.Tab(i)->Buttons().BackEnabled = i % 2;
    }
    Child<TTabControl>(w, "Control")->SetActivePageIndex(active);
    w.ControlChange();

    if (how == "button")
        w.BEliminarClick();
    else
        env.Tab(how.section(' ', 1).toInt())->FireCloseRequest();
    // A control may be deleted through deleteLater, which waits for an event loop that is not
    // running here. This line carries out the waiting deletions so that the pointers can be
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const int left = closed < 0 ? tabs : tabs - 1;
    QCOMPARE(w.TabCount(), left);
    QCOMPARE(w.TabCount(), left);
    // Both directions are checked: the closed tab's control must be gone, not merely hidden, and
    // the others must still exist. With closed at -1 none may be null.
    for (int i = 0; i < tabs; ++i) QCOMPARE(before[i].isNull(), i == closed);
    // Every tab left keeps its own control and state.
    for (int i = 0; i < left; ++i) {
        QCOMPARE(w.Tab(i)->Browser()->parentWidget(), static_cast<QWidget*>(w.Tab(i)));
        const int old = qobject_cast<FakeBrowserControl*>(w.Tab(i)->Browser())->location.mid(10, 1).toInt();
        QCOMPARE(w.Tab(i)->Buttons().BackEnabled, bool(old % 2));
    }
    // The bar must follow whichever page is active now: its control, its address in the box and
    // its caption in the window title are compared together.
    QCOMPARE(w.CurrentBrowser(), static_cast<platform::BrowserControl*>(before[newActive].data()));
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://tab%1/").arg(newActive));
    QCOMPARE(w.windowTitle(), QString("Belvane Club - Tab %1").arg(newActive));
    QVERIFY(env.boxes.boxes.empty());
}

// A control that cannot be made opens no tab: the tabs and their state stay as they were,
// and what was meant for the new tab (Shift+help) goes nowhere instead of replacing the
// page of the tab opened before.
void TestTVPrincipal::tabWhoseControlCannotBeMadeIsNotOpened_data() {
    QTest::addColumn<bool>("throws");
    QTest::newRow("no control") << false;
    QTest::newRow("the factory throws") << true;
}
void TestTVPrincipal::tabWhoseControlCannotBeMadeIsNotOpened() {
    QFETCH(bool, throws);
    BrowserTestEnv env;
    bool refuse = false;
    // The window is built by hand here so that its factory can be told to refuse later on. Each
    // control is added to env.fakes as well, because env.Tab finds the fakes by that list.
    env.window =
        std::make_unique<TVPrincipal>(QStringList{"korrix"}, [&](QWidget* parent) -> platform::BrowserControl* {
            if (refuse && throws) throw platform::KorrixError("no control today");
            if (refuse) return nullptr;
            auto* fake = new FakeBrowserControl(parent);
            env.fakes << fake;
            return fake;
        });
    TVPrincipal& w = *env.window;
    w.NewTab();
    QCOMPARE(w.TabCount(), 2);
    platform::BrowserControl* second = w.NewestBrowser();
    QCOMPARE(second, w.Tab(1)->Browser());
    w.Tab(1)->Buttons().BackEnabled = true;
    // Taken before the refusal, so that a page wrongly sent to this older tab shows as one load
    // more.
    const int navigated = env.Tab(1)->navigated.size();

    refuse = true;
    // With the throwing factory the exception has to be caught inside NewTab; one that got out
    // would end the test here.
    w.NewTab();
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(w.Tab(1)->Browser(), second);
    QVERIFY(w.Tab(1)->Buttons().BackEnabled);
    // The newest control becomes null and does not stay at the second tab. That is what makes
    // NavigateNewest throw below instead of loading the address over the page already open there.
    QVERIFY(!w.NewestBrowser());
    QVERIFY_THROWS_EXCEPTION(platform::KorrixError, w.NavigateNewest("http://x/"));
    QCOMPARE(env.Tab(1)->navigated.size(), navigated);
    // The window must be painting again after the failed attempt; left switched off, updates would
    // freeze everything on the screen.
    QVERIFY(w.updatesEnabled());

    refuse = false;
    // One refusal must leave nothing behind that stops the next tab from opening.
    w.NewTab();
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(w.NewestBrowser(), w.Tab(2)->Browser());
}

void TestTVPrincipal::tab256IsRefused() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    while (w.TabCount() < kMaxTabs) w.NewTab();
    QCOMPARE(int(w.TabCount()), 255);
    // The last control is remembered to show that the refused tab did not take the place of an
    // existing one.
    platform::BrowserControl* last = w.Browsers().last();
    w.NewTab();
    QCOMPARE(w.TabCount(), 255);
    QCOMPARE(int(w.TabCount()), 255);
    // As after a control that cannot be made, there is no newest control, so an address meant for
    // the new tab has nowhere to go and raises an error.
    QVERIFY(!w.NewestBrowser());
    QCOMPARE(w.Browsers().last().data(), last);
    // A page's new window is refused rather than replacing an open page.
    QCOMPARE(env.Tab(0)->FireNewWindow2(), nullptr);
    QVERIFY_THROWS_EXCEPTION(platform::KorrixError, w.NavigateNewest("http://x/"));
    // Closing one makes room again.
    w.BEliminarClick();
    w.NewTab();
    QCOMPARE(w.TabCount(), 255);
    QCOMPARE(w.NewestBrowser(), w.Browsers().last().data());
}

void TestTVPrincipal::tabChangeErrorClosesTheBrokenTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    w.NewTab();
    // Tab 1's control has gone behind the window's back: switching there closes it.
    delete env.Tab(1);
    // Tab 1 now has no control behind it. ControlChange runs into that, and must remove the tab
    // and settle on the one before it, not pass the error on or leave the window on a dead page.
    Child<TTabControl>(w, "Control")->SetActivePageIndex(1);
    w.ControlChange();
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(w.CurrentBrowser(), w.Tab(0)->Browser());
}

// --- tab headers -----------------------------------------------------------------------------

void TestTVPrincipal::headerLayout_data() {
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("padlock");
    QTest::addColumn<QPoint>("text");
    QTest::addColumn<QPoint>("shadow");
    // The positions are relative to the header's corner. The padlock is drawn at x 16 and pushes
    // the caption from 25 to 32, and the shadow lies one pixel right and down of the caption in
    // both cases.
    QTest::newRow("plain") << false << false << QPoint(25, 4) << QPoint(26, 5);
    QTest::newRow("secure") << true << true << QPoint(32, 4) << QPoint(33, 5);
}

void TestTVPrincipal::headerLayout() {
    QFETCH(bool, secure);
    QFETCH(bool, padlock);
    QFETCH(QPoint, text);
    QFETCH(QPoint, shadow);
    // A corner away from (0, 0) shows that the header's own position is added to every offset.
    const QPoint origin(100, 10);
    const TabHeaderLayout l = LayoutTabHeader(QRect(origin, QSize(120, 22)), secure);
    QCOMPARE(l.icon, origin + QPoint(4, 3));
    QCOMPARE(l.padlock, padlock);
    // The padlock's position is compared only when there is a padlock to draw.
    if (padlock) QCOMPARE(l.padlockAt, origin + QPoint(16, 2));
    QCOMPARE(l.textAt, origin + text);
    QCOMPARE(l.shadowAt, origin + shadow);
}

namespace {

// The worn skin "belvane": a white picture behind the tab headers, a red status
// background and blue status text, colours the header drawing can be told apart by.
void WriteHeaderSkin(BrowserTestEnv& env) {
    QImage white(300, 60, QImage::Format_RGB32);
    white.fill(Qt::white);
    // The picture is stored as a JPEG at full quality so that plain white is still exactly white
    // when it is read back; the check in OpenInHeaderSkin compares it without tolerance.
    skin::WriteRecFile(env.dir.file("skins/belvane.dbr"), {{"ABAJO", "", 2, platform::EncodeJpeg(white, 100)}});
    // In these colour numbers red is the low byte: 255 is pure red and $FF0000 is pure blue. Read
    // the other way round, the background and the text would change places.
    WriteFile(env.dir.file("skins/belvane.ini"), "[Direcciones]\r\nLeft=299\r\nTop=30\r\nWidth=200\r\nheight=20\r\n"
                                                 "[Estado]\r\nColorFondo=255\r\nColorFuente=$FF0000\r\n");
}

// Opens env's window in that skin.
TVPrincipal& OpenInHeaderSkin(BrowserTestEnv& env) {
    WriteHeaderSkin(env);
    TVPrincipal& w = env.Open();
    // The drawing tests find the caption by its colours, so without this skin they would measure
    // nothing useful. The program is stopped here, where the cause is plain.
    if (w.StatusBackColor() != QColor(Qt::red) || w.StatusTextColor() != QColor(Qt::blue) ||
        w.TabBackground().pixelColor(150, 30) != QColor(Qt::white))
        qFatal("the header skin was not worn");
    return w;
}

// What was found in a drawn header. The text and shadow rectangles enclose the pixels of their
// colour, while padlockArea is no measured area: it is empty or a one-pixel rectangle, and serves
// as a yes or no.
struct Pixels {
    QRect text, shadow, padlockArea;
    QColor icon;
    bool framed = false; // the active tab's frame: its left edge in the text colour
};

// Draws tab index's header for address (a page the engine vouches for when secure) on a
// white background and finds where each colour landed (the caption's colours inside the
// header's frame).
Pixels DrawHeader(BrowserTestEnv& env, const QString& address, const QString& caption = "WM", int index = 0,
                  bool secure = false) {
    TVPrincipal& w = *env.window;
    // The address and the engine's word on the page are set separately, which lets a test combine
    // an https address with a page that is not vouched for.
    env.Tab(index)->location = address;
    env.Tab(index)->secure = secure;
    Child<TTabControl>(w, "Control")->SetPageCaption(index, caption);
    Child<TTabControl>(w, "Control")->SetPageImageIndex(index, 1);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The block ends the painter before the pixels are read, so that the drawing is complete
        // by then.
        QPainter p(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(18);
        font.setBold(true);
        // Without smoothing the letters have hard edges in the pure text colour; blended edge
        // pixels would blur the limits that are measured below.
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        w.ControlDrawTab(p, index, QRect(10, 5, 180, 30));
    }
    Pixels px;
    int padlockPixels = 0;
    // Two points are probed, one on the left edge at half height and one on the top edge. Both
    // must be in the text colour, so a letter that happens to reach one of them does not count as
    // a frame.
    px.framed = image.pixelColor(10, 20) == QColor(Qt::blue) && image.pixelColor(100, 5) == QColor(Qt::blue);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The frame has the caption's colour and has to be left out: this keeps columns 11 to
            // 188 and rows 8 to 33 of a header that covers 10 to 189 and 5 to 34.
            const bool inside = x > 10 && x < 10 + 180 - 1 && y >= 5 + 3 && y < 5 + 30 - 1;
            // Pure colours on the active header; an inactive header is drawn dimmed.
            const bool blue = c.blue() > 100 && c.red() < 60 && c.green() < 60;
            const bool red = c.red() > 100 && c.blue() < 60 && c.green() < 60;
            // Joining a one-pixel rectangle to the result stretches it over all the pixels found
            // so far; the first one replaces the empty rectangle.
            if (inside && blue) px.text |= QRect(x, y, 1, 1);
            if (inside && red) px.shadow |= QRect(x, y, 1, 1);
            // The padlock's body; the load icon ends left of it and the caption is pure colour.
            if (x >= 10 + 16 + 4 && x <= 10 + 16 + 12 && y >= 5 + 2 && y < 5 + 18 && c != QColor(Qt::white) &&
                c != QColor(Qt::blue) && c != QColor(Qt::red))
                ++padlockPixels;
        }
    // The pixels counted lie in columns 30 to 38 and rows 7 to 22 and are neither background nor
    // caption colours. More than ten are asked for, so that a few odd pixels do not pass for a
    // padlock.
    px.padlockArea = padlockPixels > 10 ? QRect(0, 0, 1, 1) : QRect();
    // The load icon is drawn 4 right and 3 down of the header's corner; 8 pixels further in each
    // way, at (22, 16), lies the ball's own colour.
    px.icon = image.pixelColor(10 + 4 + 8, 5 + 3 + 8);
    return px;
}

} // namespace

void TestTVPrincipal::headerDrawing() {
    BrowserTestEnv env;
    OpenInHeaderSkin(env);
    const Pixels plain = DrawHeader(env, "http://ejemplo/");
    const Pixels secure = DrawHeader(env, "https://seguro.example/", "WM", 0, true);

    QVERIFY(!plain.text.isEmpty());
    QVERIFY(!plain.shadow.isEmpty());
    // The caption moves 7 pixels right behind the padlock; the shadow lies one pixel
    // right and down of the text.
    QCOMPARE(secure.text.translated(-7, 0), plain.text);
    // The bottom right corner is the one that can be compared: the shadow's last column and row
    // lie outside the caption's rectangle, whereas elsewhere the letters may cover it.
    QCOMPARE(plain.shadow.bottomRight(), plain.text.bottomRight() + QPoint(1, 1));
    QCOMPARE(secure.shadow.bottomRight(), secure.text.bottomRight() + QPoint(1, 1));
    QVERIFY(plain.text.left() >= 10 + 25);
    QVERIFY(plain.padlockArea.isEmpty());
    QVERIFY(!secure.padlockArea.isEmpty());
    QCOMPARE(plain.icon, TabBallColor(1));
    QCOMPARE(secure.icon, TabBallColor(1));

    // The padlock is the engine's word on the page, not the address's: the engine's error
    // page for a refused certificate keeps its "https" address, and an address may hold
    // "https://" anywhere.
    for (const char* address : {"https://certificado-rechazado.example/", "http://ejemplo/?r=https://seguro/",
                                "HTTPS://banco.example/"}) {
        // The engine does not vouch for these pages, so the header must look like the plain one.
        const Pixels unsure = DrawHeader(env, address);
        QVERIFY2(unsure.padlockArea.isEmpty(), address);
        // Besides the missing padlock, the caption has to stand in its ordinary place, with no gap
        // kept free for one.
        QCOMPARE(unsure.text, plain.text);
    }
}

// Every header can be seen and told apart: the active one framed, an empty caption named,
// a long caption cut short of the header's right edge.
void TestTVPrincipal::headersShowTheActiveTabAndFitTheirCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("framed");
    QTest::newRow("active, short") << "WM" << 0 << true;
    QTest::newRow("inactive, short") << "WM" << 1 << false;
    // An empty caption must still put some text on the header, or the tab could not be told from
    // an empty bar.
    QTest::newRow("active, empty") << "" << 0 << true;
    QTest::newRow("inactive, empty") << "" << 1 << false;
    // This is as long as a cut title gets, 75 characters and three dots, in the widest of letters.
    // It cannot fit in 180 pixels at this font size, so the drawing has to shorten it.
    QTest::newRow("active, long") << QString(75, 'W') + "..." << 0 << true;
    QTest::newRow("inactive, long") << QString(75, 'W') + "..." << 1 << false;
}
void TestTVPrincipal::headersShowTheActiveTabAndFitTheirCaptions() {
    QFETCH(QString, caption);
    QFETCH(int, index);
    QFETCH(bool, framed);
    BrowserTestEnv env;
    TVPrincipal& w = OpenInHeaderSkin(env);
    // The second tab gives the rows with index 1 a header that is not the active one.
    w.NewTab();
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    const Pixels px = DrawHeader(env, "http://ejemplo/", caption, index);
    QCOMPARE(px.framed, framed);
    QVERIFY2(!px.text.isEmpty(), "no caption drawn");
    // The header's last column is 189, so the caption may reach column 183 at most and its shadow,
    // one pixel further right, column 184.
    QVERIFY2(px.text.right() <= 10 + 180 - 1 - 6, qPrintable(QString::number(px.text.right())));
    QVERIFY(px.shadow.right() <= 10 + 180 - 1 - 5);
}

// --- address box -----------------------------------------------------------------------------

void TestTVPrincipal::typedAddresses_data() {
    QTest::addColumn<int>("stored");       // url1..urlN stored before
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("completed"); // the address the navigation completes with
    QTest::addColumn<QStringList>("first"); // the first entries afterwards
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("prefsUnchanged");

    QTest::newRow("new address on empty history")
        << 0 << "http://nuevo/" << "http://nuevo/" << QStringList{"http://nuevo/"} << 1 << false;
    QTest::newRow("new address on three")
        << 3 << "http://nuevo/" << "http://nuevo/" << QStringList{"http://nuevo/", "http://h1/", "http://h2/"} << 4 << false;
    QTest::newRow("twenty: oldest dropped")
        << 20 << "http://nuevo/" << "http://nuevo/" << QStringList{"http://nuevo/", "http://h1/"} << 20 << false;
    // An address that is already listed is not moved to the front, and since the list is the same
    // as before nothing is written to the file.
    QTest::newRow("same address keeps its place")
        << 3 << "http://h2/" << "http://h2/" << QStringList{"http://h1/", "http://h2/", "http://h3/"} << 3 << true;
    QTest::newRow("other letter case is new")
        << 3 << "http://H2/" << "http://H2/" << QStringList{"http://H2/", "http://h1/"} << 4 << false;
    QTest::newRow("blank page is not recorded")
        << 3 << "about:blank" << "about:blank" << QStringList{"http://h1/"} << 3 << true;
    // What counts is the address the navigation completed with. The typed one led to an error
    // page, so it is not kept although it was entered properly.
    QTest::newRow("error page is not recorded")
        << 3 << "http://no-existe/" << "about:neterror" << QStringList{"http://h1/"} << 3 << true;
    QTest::newRow("res: address is not recorded")
        << 1 << "x.test" << "res://ieframe.dll/error.htm" << QStringList{"http://h1/"} << 1 << true;
}

void TestTVPrincipal::typedAddresses() {
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(QString, completed);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    QFETCH(bool, prefsUnchanged);

    QByteArray prefs;
    for (int i = 1; i <= stored; ++i) prefs += QString("url%1=http://h%1/\r\n").arg(i).toLatin1();
    BrowserTestEnv env(prefs);
    // An old history is planted in the registry. It must not be read into the box, and its key is
    // to be removed by a save of the new history and left alone when nothing is saved.
    platform::Registry().SetString(settings::HKEY_CURRENT_USER, settings::TypedHistory::RegistryKey(), "url1", "viejo");
    TVPrincipal& w = env.Open();
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->count(), stored);
    const QByteArray before = ReadFile(env.PrefsPath());

    Child<TUrlCombo>(w, "UrlCombo")->setFocus();
    // The box already shows the start page's address, and the typed text would otherwise be added
    // to it.
    Child<TUrlCombo>(w, "UrlCombo")->setEditText(QString());
    QTest::keyClicks(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), typed);
    // Typing alone loads nothing.
    QCOMPARE(env.Current()->navigated.size(), 1);
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), Qt::Key_Return);
    QCOMPARE(env.Current()->navigated.last(), typed);
    // Enter raises this flag and the address waits. The completed navigation lowers it and decides
    // whether the address goes into the history, so a load that leads nowhere is not recorded.
    QVERIFY(env.window->TypedAddress());
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->count(), stored); // recorded only when the navigation completes

    env.Current()->FireNavigateComplete2(completed);
    QVERIFY(!env.window->TypedAddress());
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->Items().mid(0, first.size()), first);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->count(), count);
    if (prefsUnchanged) {
        // Comparing the bytes shows that the file was not rewritten, not even with the same
        // addresses in another layout.
        QCOMPARE(ReadFile(env.PrefsPath()), before);
        QVERIFY(platform::Registry().KeyExists(settings::HKEY_CURRENT_USER, settings::TypedHistory::RegistryKey()));
    } else {
        // A separate TypedHistory reads the file again, which shows that the new list was really
        // saved and in the same order as in the box. Inside this branch the name hides the row's
        // count of stored addresses.
        settings::TypedHistory stored(env.PrefsPath());
        stored.Load();
        const QStringList reloaded = stored.Addresses();
        QCOMPARE(reloaded, Child<TUrlCombo>(w, "UrlCombo")->Items());
        QVERIFY(!platform::Registry().KeyExists(settings::HKEY_CURRENT_USER, settings::TypedHistory::RegistryKey()));
    }
    // The next completed navigation, without Enter, records nothing.
    env.Current()->FireNavigateComplete2("http://siguiente/");
    QVERIFY(!Child<TUrlCombo>(w, "UrlCombo")->Items().contains("http://siguiente/"));
}

// The pick is Return or the keypad's Enter, as a person presses either.
void TestTVPrincipal::pickingFromTheListNavigates_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}
void TestTVPrincipal::pickingFromTheListNavigates() {
    QFETCH(int, key);
    BrowserTestEnv env("url1=http://h1/\r\nurl2=http://h2/\r\n");
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Current();
    // The text matches no stored address, so the list that opens next has no entry chosen to start
    // from.
    QTest::keyClicks(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), "abc");
    QCOMPARE(tab->navigated.size(), 1);

    Child<TUrlCombo>(w, "UrlCombo")->showPopup();
    QVERIFY(w.AddressDropped());
    QAbstractItemView* view = Child<TUrlCombo>(w, "UrlCombo")->view();
    // The list may appear a little after the call, and keys sent to it before then would be lost.
    QTRY_VERIFY(view->isVisible());
    // The list opens on no entry (none matches "abc"): the first Down reaches h1.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key(key));
    // Exactly one load more: a pick that was reported twice, by the list and by the box, would
    // load the page two times.
    QCOMPARE(tab->navigated.size(), 2);
    QCOMPARE(tab->navigated.last(), QString("http://h2/"));
    QVERIFY(!w.AddressDropped());
    // Unlike Enter in the box, a pick from the list does not raise the typed flag; the address is
    // in the history already.
    QVERIFY(!env.window->TypedAddress());
    // After the pick, typing loads nothing again.
    QTest::keyClicks(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), "x");
    QCOMPARE(tab->navigated.size(), 2);
}

// Enter raises the typed flag only for a load of a document, and the flag falls when no
// navigation of that tab completes: the next link the person follows is no typed address.
void TestTVPrincipal::enterThatLoadsNoDocumentRecordsNothing_data() {
    QTest::addColumn<QString>("shown"); // the active tab's page when Enter is pressed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then");  // what happens before the next link is followed
    QTest::addColumn<bool>("raised");   // the flag after it
    const QString p = "http://h/p.html";
    QTest::newRow("another page") << p << "http://h/q.html" << "" << true;
    // Entering the address of the page already shown loads it anew, so it counts as a load of a
    // document. Rows with a fragment differ: there the page just scrolls and no navigation
    // completes.
    QTest::newRow("the same page again") << p << p << "" << true;
    QTest::newRow("another page's fragment") << p << "http://h/q.html#b" << "" << true;
    QTest::newRow("empty box") << p << "" << "" << false;
    QTest::newRow("blanks") << p << "   " << "" << false;
    QTest::newRow("a bare fragment") << p << "#b" << "" << false;
    QTest::newRow("a fragment of the page") << p << "http://h/p.html#b" << "" << false;
    // The two addresses are compared without their fragments: p.html#a and p.html#b are the same
    // document, so nothing loads.
    QTest::newRow("another fragment of the page") << p + "#a" << "http://h/p.html#b" << "" << false;
    QTest::newRow("Stop before the load ends") << p << "http://h/q.html" << "stop" << false;
    QTest::newRow("a load that ends uncompleted") << p << "http://h/q.html" << "uncompleted" << false;
    // The page that was loading when Enter was pressed ends, replaced: the typed load goes on.
    QTest::newRow("the load before it ends") << p << "http://h/q.html" << "earlier load ends" << true;
    // A click or a key in the page means that the person has gone on to something else, and the
    // next navigation may come from that and not from the box.
    QTest::newRow("a click in the page") << p << "http://h/q.html" << "click" << false;
    QTest::newRow("a key in the page") << p << "http://h/q.html" << "key" << false;
    QTest::newRow("another tab completes") << p << "http://h/q.html" << "other tab" << true;
}

void TestTVPrincipal::enterThatLoadsNoDocumentRecordsNothing() {
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(bool, raised);
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    FakeBrowserControl* tab = env.Tab(0);
    // The location is what the control says it is showing and the event is what the window hears.
    // Both are set, so the window knows the current page whichever of them it asks.
    tab->location = shown;
    tab->FireNavigateComplete2(shown);
    auto* box = Child<TUrlCombo>(w, "UrlCombo");
    box->setEditText(typed);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    if (then == "stop") {
        // The page is busy just for the moment of the click, as it would be with a load to stop.
        tab->busy = true;
        w.BpararClick();
        tab->busy = false;
    } else if (then == "uncompleted") {
        // A begin after Enter followed by an end with no completed navigation is the typed load
        // itself failing to complete. The case below sends an end without that begin, which
        // belongs to the page that was loading before.
        tab->FireDownloadBegin();
        tab->FireDownloadComplete();
    } else if (then == "earlier load ends") {
        tab->FireDownloadComplete();
    } else if (then == "click") {
        QTest::mouseClick(tab, Qt::LeftButton);
    } else if (then == "key") {
        QTest::keyClick(tab, Qt::Key_A);
    } else if (then == "other tab") {
        // The other tab completes a navigation while the first one is waiting. It must neither use
        // up the flag nor put its own address in the history.
        env.Tab(1)->FireNavigateComplete2("http://otra/");
    }
    QCOMPARE(w.TypedAddress(), raised);
    // The next link followed in the tab is recorded only as the typed load's completion.
    tab->FireBeforeNavigate2("http://h/enlace.html");
    tab->FireNavigateComplete2("http://h/enlace.html");
    // The history takes the address that the navigation completed with, not the text that was
    // typed, which is why the link's address appears here when the flag was still up.
    QCOMPARE(box->Items().contains("http://h/enlace.html"), raised);
    QVERIFY(!box->Items().contains("http://otra/"));
    // After a completed navigation in the tab the flag is down in every row, whether it was used
    // or had fallen before.
    QVERIFY(!w.TypedAddress());
}

// The window's answer to a navigation's start runs inside the engine's own decision on
// it: the person's clicks and everything else queued wait until the engine is done with
// it (one of them could close the very tab), and the window's changes are painted then.
void TestTVPrincipal::aNavigationsStartRunsNoOtherEvent() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Tab(0);
    bool ran = false;
    // A timer of zero runs as soon as events are processed, so it gives away a handler that turns
    // the event loop, for instance to repaint the window.
    QTimer::singleShot(0, &w, [&ran] { ran = true; });
    tab->FireBeforeNavigate2("http://h/siguiente.html");
    QVERIFY(!ran);
    // The box has its new text already, although it has not been painted yet.
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://h/siguiente.html"));
    // The timer does run once events are processed, which shows that it was really waiting during
    // the navigation's start.
    QTRY_VERIFY(ran);
}

// The engine completes a navigation only when its whole load has ended; the box takes the
// focus then only for a load asked for from the window (the box, the toolbar, a bookmark),
// in the active tab, with no click or key in its page since.
void TestTVPrincipal::boxTakesTheFocusOnlyAfterLoadsAskedFromTheWindow_data() {
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("boxFocused");
    for (const char* ask : {"box", "list", "back", "forward", "home", "reload", "bookmark"})
        QTest::newRow(ask) << ask << "" << true;
    QTest::newRow("the start page") << "start" << "" << false;
    QTest::newRow("a link in the page") << "link" << "" << false;
    // The load was asked for from the window, but it ends in a tab that is not shown, and the
    // person reading the active page must not lose the focus to it.
    QTest::newRow("a bookmark in a new tab, in the background") << "newest" << "" << false;
    QTest::newRow("box, then a click in the page") << "box" << "click" << false;
    QTest::newRow("box, then a key in the page") << "box" << "key" << false;
    QTest::newRow("bookmark, then a click in the page") << "bookmark" << "click" << false;
    QTest::newRow("box, then another tab") << "box" << "switch" << false;
    // Only a click in the page that is loading withdraws the request; one in another tab's page
    // says nothing about it.
    QTest::newRow("box, then a click in another tab's page") << "box" << "click other" << true;
}

void TestTVPrincipal::boxTakesTheFocusOnlyAfterLoadsAskedFromTheWindow() {
    QFETCH(QString, ask);
    QFETCH(QString, between);
    QFETCH(bool, boxFocused);
    BrowserTestEnv env("url1=http://h1/\r\n");
    TVPrincipal& w = env.Open();
    // The second tab is needed by the rows that load a page in the background, switch tabs or
    // click in another page.
    w.NewTab();
    w.activateWindow();
    // A widget gets the focus only in an active window, so the checks would mean nothing without
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    FakeBrowserControl* tab = env.Tab(0);
    // This is the control whose load ends at the close of the test; it is the active tab's except
    // when the load was sent to the newest tab.
    FakeBrowserControl* loading = tab;
    auto* box = Child<TUrlCombo>(w, "UrlCombo");
    // The start page's load is ended first, so that its completion cannot be mistaken for the one
    // asked for below. The "start" row leaves it open because it is that very load it tests.
    if (ask != "start") tab->FireNavigateComplete2(StartPage(env));
    if (ask == "box") {
        box->setEditText("http://escrita/");
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    } else if (ask == "list") {
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCOMPARE(tab->navigated.last(), QString("http://h1/"));
    } else if (ask == "back") {
        // The handlers are called directly, since the back and forward buttons are still disabled
        // in a window whose page has reported nothing.
        w.BAtrasClick();
    } else if (ask == "forward") {
        w.BAdelanteClick();
    } else if (ask == "home") {
        w.BInicioClick();
    } else if (ask == "reload") {
        w.BactualizarClick();
    } else if (ask == "bookmark") {
        w.NavigateCurrent("http://marcador/");
    } else if (ask == "newest") {
        w.NavigateNewest("http://marcador/");
        loading = env.Tab(1);
    } else if (ask == "link") {
        // The start of a navigation is all the window hears of a link; no command of its own came
        // before it.
        tab->FireBeforeNavigate2("http://enlace/");
    }
    // The person is in the page while it loads.
    tab->setFocus();
    QTRY_VERIFY(tab->hasFocus());
    if (between == "click") QTest::mouseClick(tab, Qt::LeftButton);
    if (between == "key") QTest::keyClick(tab, Qt::Key_A);
    if (between == "click other") QTest::mouseClick(env.Tab(1), Qt::LeftButton);
    if (between == "switch") {
        // Tab 0 is now in the background, so the load that ends there must not take the focus away
        // from the page just switched to.
        w.NextTab(1);
        env.Tab(1)->setFocus();
    }
    loading->FireNavigateComplete2("http://completa/");
    QCOMPARE(box->hasFocus(), boxFocused);
    // Whatever the answer, the next load nobody asked for from the window leaves the focus.
    if (boxFocused) {
        // One request is good for one completed load. If it stayed in force, each page reached by
        // a link later on would pull the focus out of the page.
        tab->setFocus();
        tab->FireNavigateComplete2("http://otra/");
        QVERIFY(!box->hasFocus());
    }
}

// The window system hands a person's keys to the focus widget: the combo itself, which
// feeds its line edit by a direct call.
void TestTVPrincipal::enterReachingTheBoxItselfNavigates_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}
void TestTVPrincipal::enterReachingTheBoxItselfNavigates() {
    QFETCH(int, key);
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Current();
    const int before = tab->navigated.size();
    Child<TUrlCombo>(w, "UrlCombo")->setEditText("http://escrita/");
    // The key goes to the combo and not to its line edit, as in the other tests. Exactly one load
    // must follow, although the key passes through two widgets.
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo"), Qt::Key(key));
    QCOMPARE(tab->navigated.size(), before + 1);
    QCOMPARE(tab->navigated.last(), QString("http://escrita/"));
    QVERIFY(env.window->TypedAddress());
}

void TestTVPrincipal::wheelAndPagingKeysLeaveTheText_data() {
    // Ordinarily a combo box changes to a neighbouring entry on these inputs. Here that would
    // replace the address shown, or what the person is typing, and could load a page nobody
    // picked.
    QTest::addColumn<QString>("input");
    QTest::newRow("wheel down") << "wheel-down";
    QTest::newRow("wheel up") << "wheel-up";
    QTest::newRow("Page Down") << "PageDown";
    QTest::newRow("Page Up") << "PageUp";
    QTest::newRow("Up") << "Up";
    QTest::newRow("Down opens the list") << "Down";
}
void TestTVPrincipal::wheelAndPagingKeysLeaveTheText() {
    QFETCH(QString, input);
    BrowserTestEnv env("url1=http://h1/\r\nurl2=http://h2/\r\nurl3=http://h3/\r\n");
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Current();
    const int before = tab->navigated.size();
    // The middle one of three entries is current, so there is a neighbour to move to in either
    // direction. The text set next differs from all of them, and a move would show.
    Child<TUrlCombo>(w, "UrlCombo")->setCurrentIndex(1);
    Child<TUrlCombo>(w, "UrlCombo")->setEditText("http://actual/");
    if (input.startsWith("wheel")) {
        const QPoint at = Child<TUrlCombo>(w, "UrlCombo")->rect().center();
        // One notch of a usual mouse wheel is 120 units; a negative value turns the wheel down,
        // towards the person.
        QWheelEvent wheel(at, Child<TUrlCombo>(w, "UrlCombo")->mapToGlobal(at), QPoint(),
                          QPoint(0, input == "wheel-down" ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Child<TUrlCombo>(w, "UrlCombo"), &wheel);
    } else {
        const Qt::Key key = input == "PageDown" ? Qt::Key_PageDown
                            : input == "PageUp" ? Qt::Key_PageUp
                            : input == "Up"     ? Qt::Key_Up
                                                : Qt::Key_Down;
        QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo"), key);
    }
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://actual/"));
    QCOMPARE(tab->navigated.size(), before);
    // Of these inputs Down alone opens the list, and even then the text stays and nothing is
    // loaded.
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->view()->isVisible(), input == "Down");
    // The row that opened the list closes it again before the window goes.
    Child<TUrlCombo>(w, "UrlCombo")->hidePopup();
}

void TestTVPrincipal::closingTheListWithoutAPickLowersTheFlag() {
    BrowserTestEnv env("url1=http://h1/\r\nurl2=http://h2/\r\n");
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Current();
    const int before = tab->navigated.size();
    Child<TUrlCombo>(w, "UrlCombo")->showPopup();
    QVERIFY(w.AddressDropped());
    QTRY_VERIFY(Child<TUrlCombo>(w, "UrlCombo")->view()->isVisible());
    // Escape goes to the list, which has the keyboard while it is open. It closes without
    // reporting a pick, so the flag has to be lowered by the closing itself.
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->view(), Qt::Key_Escape);
    QTRY_VERIFY(!w.AddressDropped());
    // The first letter typed next is just typing.
    QTest::keyClicks(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), "h");
    QCOMPARE(tab->navigated.size(), before);
}

// The combo reports "activated" by itself when its line edit gives up the focus with a
// text that names another entry (the box shows the page gone back to): no pick.
void TestTVPrincipal::focusLeavingTheBoxIsNoPick() {
    BrowserTestEnv env("url1=http://h1/\r\nurl2=http://h2/\r\n");
    TVPrincipal& w = env.Open();
    FakeBrowserControl* tab = env.Current();
    const int before = tab->navigated.size();
    // The first entry is current while the navigation below puts the second one's address in the
    // box. This mismatch of index and text is what makes the combo report a choice nobody made.
    Child<TUrlCombo>(w, "UrlCombo")->setCurrentIndex(0);
    env.Current()->FireBeforeNavigate2("http://h2/");
    Child<TUrlCombo>(w, "UrlCombo")->showPopup();
    QTRY_VERIFY(Child<TUrlCombo>(w, "UrlCombo")->view()->isVisible());
    // The signal is sent by hand, in place of the focus actually leaving the line edit.
    emit Child<TUrlCombo>(w, "UrlCombo")->lineEdit()->editingFinished();
    QCOMPARE(tab->navigated.size(), before);
    // The list is still open, so the flag must stay up; lowering it here would make the window
    // ignore the real pick that follows.
    QVERIFY(w.AddressDropped());
    // The pick that follows loads what was picked.
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->view(), Qt::Key_Up);
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->view(), Qt::Key_Return);
    QCOMPARE(tab->navigated.size(), before + 1);
    QCOMPARE(tab->navigated.last(), QString("http://h1/"));
}

void TestTVPrincipal::mailtoLeavesTheAddressBox() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->FireBeforeNavigate2("http://pagina/");
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://pagina/"));
    // The address is selected as a whole, so that the first letter typed replaces it.
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->lineEdit()->selectedText(), QString("http://pagina/"));
    // A mail address goes to the mail program and the page stays, so showing it in the box would
    // name something that is not on the screen.
    env.Current()->FireBeforeNavigate2("mailto:alguien@ejemplo.example");
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://pagina/"));
    // A background tab's navigation leaves the box alone too.
    w.NewTab();
    env.Tab(1)->FireBeforeNavigate2("http://fondo/");
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://pagina/"));
}

// --- keys and the rest -----------------------------------------------------------------------

void TestTVPrincipal::keys_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("backEnabled");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("calls"); // on the tab active before the key
    QTest::addColumn<bool>("boxFocused");
    // With Shift held down Qt reports the Tab key as Backtab, so the sequence is built from that
    // key and not from a text with "Tab".
    const QKeySequence ctrlShiftTab(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab);
    QTest::newRow("Ctrl+T") << QKeySequence("Ctrl+T") << false << 3 << 2 << QStringList{} << true;
    // The second of the two tabs is active and is closed, which leaves the first, now with number
    // 0.
    QTest::newRow("Ctrl+W") << QKeySequence("Ctrl+W") << false << 1 << 0 << QStringList{} << false;
    QTest::newRow("F5") << QKeySequence("F5") << false << 2 << 1 << QStringList{"Refresh"} << false;
    QTest::newRow("Alt+Left") << QKeySequence("Alt+Left") << true << 2 << 1 << QStringList{"GoBack"} << false;
    // The key follows the button: while the page has not reported that it can go back, nothing is
    // sent to the control. The row for forward checks the same.
    QTest::newRow("Alt+Left, back disabled") << QKeySequence("Alt+Left") << false << 2 << 1 << QStringList{} << false;
    QTest::newRow("Alt+Right, forward disabled") << QKeySequence("Alt+Right") << true << 2 << 1 << QStringList{} << false;
    // From the last tab the next one is the first. With two tabs the step back in the row below
    // also ends at 0, although it goes the other way.
    QTest::newRow("Ctrl+Tab wraps") << QKeySequence("Ctrl+Tab") << false << 2 << 0 << QStringList{} << false;
    QTest::newRow("Ctrl+Shift+Tab") << ctrlShiftTab << false << 2 << 0 << QStringList{} << false;
    QTest::newRow("Ctrl+L") << QKeySequence("Ctrl+L") << false << 2 << 1 << QStringList{} << true;
    QTest::newRow("F6") << QKeySequence("F6") << false << 2 << 1 << QStringList{} << true;
    QTest::newRow("Alt+D") << QKeySequence("Alt+D") << false << 2 << 1 << QStringList{} << true;
}

void TestTVPrincipal::keys() {
    QFETCH(QKeySequence, key);
    QFETCH(bool, backEnabled);
    QFETCH(int, pages);
    QFETCH(int, active);
    QFETCH(QStringList, calls);
    QFETCH(bool, boxFocused);

    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.BanadirClick(); // two tabs, the second active
    FakeBrowserControl* before = env.Current();
    before->location = "http://activa/";
    before->FireCommandStateChange(platform::kCommandBack, backEnabled);
    // Opening the tab may have made calls of its own; after this just those caused by the key are
    // compared.
    before->calls.clear();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The focus starts outside the address box, so if the box has it afterwards the key put it
    // there.
    Child<TTabControl>(w, "Control")->setFocus();
    Child<TUrlCombo>(w, "UrlCombo")->setEditText("http://activa/");

    QTest::keySequence(&w, key);
    // Closing a tab may leave the deletion of its control waiting for the event loop; it is
    // carried out here before the state is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w.TabCount(), pages);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), active);
    QCOMPARE(w.CurrentBrowser(), w.Tab(active)->Browser());
    if (before) QCOMPARE(before->calls, calls);
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->hasFocus(), boxFocused);
    // The keys that go to the box also select its whole text. Ctrl+T, the row with three pages, is
    // left out because the box then shows the new tab and not this address.
    if (boxFocused && pages == 2)
        QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->lineEdit()->selectedText(), QString("http://activa/"));
}

void TestTVPrincipal::escapeStopsOnlyALoadingPage() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Child<TUrlCombo>(w, "UrlCombo")->setFocus();
    FakeBrowserControl* tab = env.Current();
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), Qt::Key_Escape);
    // Nothing is loading, so Escape in the box must not reach the page as a stop.
    QVERIFY(!tab->calls.contains("Stop"));
    tab->busy = true;
    // No navigation start is fired, so the box has not seen this address yet; it can come only
    // from asking the control for its location.
    tab->location = "http://cargando/";
    tab->FireDownloadBegin();
    QVERIFY(Child<skin::TRecSimpleAnima>(w, "animacion")->Active());
    QTest::keyClick(Child<TUrlCombo>(w, "UrlCombo")->lineEdit(), Qt::Key_Escape);
    QCOMPARE(tab->calls.count("Stop"), 1);
    // The window stops the animation itself, without waiting for the control to report the end of
    // the load.
    QVERIFY(!Child<skin::TRecSimpleAnima>(w, "animacion")->Active());
    // Escape also gives up what stands in the box and puts back the address of the page.
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), QString("http://cargando/"));
}

void TestTVPrincipal::hintShowsInTheStatusLine() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    const QPointF at(0, 0);
    // The event is sent straight to the widget, so the test depends neither on the real pointer
    // nor on where the button lies.
    QEnterEvent onBack(at, at, at);
    QCoreApplication::sendEvent(Child<skin::TRecImagen>(w, "BAtras"), &onBack);
    // Two blanks are put in front of the hint.
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("  Atrás"));
    QEnterEvent onFrame(at, at, at);
    // The frame has no hint, so only the two blanks remain. This is how the hint of the button
    // just left is taken away.
    QCoreApplication::sendEvent(Child<skin::TRecImagen>(w, "FArriba"), &onFrame);
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("  "));
}

void TestTVPrincipal::statusLineShowsPlainText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("tags") << "<b>negrita</b> y <i>cursiva</i>";
    QTest::newRow("a link drawn as HTML") << "<a href='http://x/'><h1>Grande</h1></a>";
    QTest::newRow("entity") << "&lt;nada&gt; &amp; m&aacute;s";
    QTest::newRow("plain address") << "http://ejemplo.es/a?b=1&c=2";
}

// Whatever a page puts in the status text is shown as the characters it is made of.
void TestTVPrincipal::statusLineShowsPlainText() {
    QFETCH(QString, text);
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->FireStatusTextChange(text);
    // The label returns the text it was given even when it draws it as formatted, so this line
    // alone would not notice markup being interpreted.
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), text);
    // A label known to show plain text, with the same font and text, gives the size to expect. If
    // the tags were interpreted they would take no room, and a heading would be taller.
    QLabel plain;
    plain.setFont(Child<QLabel>(w, "LEstado")->font());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    QCOMPARE(Child<QLabel>(w, "LEstado")->sizeHint(), plain.sizeHint());
    // The format has to be fixed: left to decide for itself, a label treats text that looks like
    // HTML as HTML.
    QCOMPARE(Child<QLabel>(w, "LEstado")->textFormat(), Qt::PlainText);
}

// A window a page opened by itself was blocked: the active tab's status line says so, a
// background tab's block changes nothing there, and no tab opens either way.
void TestTVPrincipal::blockedWindowIsToldInTheStatusLine() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    // A text is put in the line first, so that the background tab's block would be seen if it
    // replaced it.
    env.Current()->FireStatusTextChange("http://enlace.example/");
    env.Tab(1)->FirePopupBlocked("http://emergente.example/");
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("http://enlace.example/"));
    env.Current()->FirePopupBlocked("http://emergente.example/");
    // The ending "Permitir" is the offer to open the window after all; it is there because this
    // address is one that a page may open.
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("Ventana emergente bloqueada - Permitir"));
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    // The next status text of the page takes the line again; when it goes, the offer is back.
    env.Current()->FireStatusTextChange("http://otro.example/");
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("http://otro.example/"));
    // An empty status text does not empty the line here: the offer waits behind the page's texts
    // until it is taken or the page changes.
    env.Current()->FireStatusTextChange("");
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("Ventana emergente bloqueada - Permitir"));
    // A window without a page to open (or one no page may open) is told, not offered.
    env.Tab(1)->FireLoad("http://b.example/", "B");
    w.NextTab(1);
    // With no address there is nothing to open later, so the message comes without the offer.
    env.Current()->FirePopupBlocked("");
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString("Ventana emergente bloqueada"));
    env.Current()->FireStatusTextChange("");
    // The bare message is not kept as the offer was: once another status text has come and gone,
    // the line is empty.
    QCOMPARE(Child<QLabel>(w, "LEstado")->text(), QString());
}

// A page title with "&" is shown as it is written: it makes no keyboard shortcut of the
// tab's header.
void TestTVPrincipal::ampersandInATitleIsNoMnemonic() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    env.Tab(1)->FireTitleChange("AT&T Noticias");
    QCOMPARE(w.Tab(1)->Caption(), QString("AT&T Noticias"));
    env.Current()->FireTitleChange("A&B");
    QCOMPARE(w.windowTitle(), QString("Belvane Club - A&B"));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Child<TTabControl>(w, "Control")->setFocus();
    // T and B are the letters after the "&" in the two titles, the keys Qt would make shortcuts if
    // the captions went to the tab bar as they are.
    for (const char* key : {"Alt+T", "Alt+B"}) {
        QTest::keySequence(&w, QKeySequence(key));
        QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    }
    // The strip's own text is what Qt searches for a shortcut, so the "&" has to be escaped there,
    // while Caption and the window title keep the page's spelling.
    QVERIFY(QKeySequence::mnemonic(Child<TTabControl>(w, "Control")->Strip()->tabText(1)).isEmpty());
}

void TestTVPrincipal::crashedPageReloadsOnRequest() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    FakeBrowserControl* bg = env.Tab(1);
    bg->FirePageProcessGone();
    // A second report before the person has answered changes nothing: the notice stays, and
    // pressing its button once reloads once.
    bg->FirePageProcessGone();
    TTabSheet* sheet = w.Tab(1);
    QVERIFY(sheet->CrashNoticeShown());
    QVERIFY(!w.Tab(0)->CrashNoticeShown());
    // The page is not reloaded by itself, since one that crashes as it loads would then go on
    // crashing without end.
    QVERIFY(!bg->calls.contains("Refresh"));
    sheet->ReloadButton()->click();
    QCOMPARE(bg->calls.count("Refresh"), 1);
    QVERIFY(!sheet->CrashNoticeShown());
    // Crashing again asks again; navigating away hides the notice.
    bg->FirePageProcessGone();
    QVERIFY(sheet->CrashNoticeShown());
    bg->FireBeforeNavigate2("http://otra/");
    QVERIFY(!sheet->CrashNoticeShown());
    // The count is still the one from the button: hiding the notice for a navigation must not
    // reload the old page as well.
    QCOMPARE(bg->calls.count("Refresh"), 1);
}

void TestTVPrincipal::closingEndsTheProgram() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.NewTab();
    w.NewTab();
    // The pointers are copied while the tabs are open, and they turn null as the controls are
    // deleted.
    QList<QPointer<platform::BrowserControl>> controls = w.Browsers();
    const QByteArray prefs = ReadFile(env.PrefsPath());
    // The close is queued so that it happens inside the loop started below; called directly, it
    // would try to end a loop that is not running yet.
    QTimer::singleShot(0, &w, [&w] { w.BSysCerrarClick(); });
    // Bounded: a window that does not end the loop fails the test instead of hanging it.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    // The loop gives 0 when the window ended it and 99 when the time limit did, so this one
    // comparison tells the two apart.
    QCOMPARE(QCoreApplication::exec(), 0);
    // Deletions still waiting when the loop ended are carried out now, before the controls are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& c : controls) QVERIFY(c.isNull());
    QVERIFY(!w.isVisible());
    // Closing writes nothing to the settings: what was to be kept was saved when it changed.
    QCOMPARE(ReadFile(env.PrefsPath()), prefs);
}

// This supplies main, with the application object that the widgets need. The generated code is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestTVPrincipal)
#include "test_tvprincipal.moc"
