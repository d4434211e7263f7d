// The main window's tabs kept and handed over, with fake browser controls: closed tabs
// reopened with their history, the last session offered or reopened at start, the session
// written as the tabs change and when the window closes, an address another start hands
// over, the keys every browser has and the searches typed in the address box.
#include "BrowserTestEnv.h"
#include "FindChild.h"

#include "bookmarks/store/TBookmarkRecord.h"
#include "browser/TOpcionesInternet.h"
#include "browser/TabSession.h"
#include "settings/ProgramSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testing_helpers::BrowserTestEnv;
using testing_helpers::Child;
using testing_helpers::FakeBrowserControl;
using testing_helpers::ReadFile;
using testing_helpers::WriteFile;

namespace {

// The address is compared in its percent-encoded form, so a space or accent in the temporary
// folder's path still matches what the control was asked to load. Encoded addresses are plain
// ASCII, so fromLatin1 loses nothing.
QString StartPage(const BrowserTestEnv& env) {
    return QString::fromLatin1(QUrl::fromLocalFile(env.dir.file("ayuda/inicio.html")).toEncoded());
}

// A folder of start-up bookmarks (Checked set) at these addresses.
void StartupBookmarks(const BrowserTestEnv& env, const QList<QByteArray>& addresses) {
    // The file is built as packed records one after another, with no header or separator between
    // them. Call this before the window is opened, since the start is what reads it.
    QByteArray out;
    for (const QByteArray& address : addresses) {
        // Starting from a blank record leaves the fields not set here at their defaults; a record
        // without Checked would not count as a start-up bookmark.
        bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
        r.Description = "d " + address.toStdString();
        r.Address = address.toStdString();
        r.Checked = 1;
        const auto bytes = bookmarks::PackRecord(r);
        out.append(bytes.data(), bytes.size());
    }
    WriteFile(env.dir.file("bookmarks/inicio.dbb"), out);
}

// The one path shared by the window and the tests, which write the file before a start and read it
// back afterwards.
QString SessionOf(const BrowserTestEnv& env) { return env.dir.file("config/sesion.dat"); }

// Opens the window as the program's start does: keeping its session in SessionOf(env).
TVPrincipal& OpenKeeping(BrowserTestEnv& env, const QStringList& args = {}) {
    // The window is built here because SessionFile has to be in the hooks when the constructor
    // runs. The control factory lists each fake in env.fakes as it makes it, and it holds env by
    // reference, so env must outlive the window. The window belongs to env.window, and the
    // returned reference is good only as long as that one is.
    TDesktopHooks hooks;
    hooks.SessionFile = SessionOf(env);
    // The program name goes in front of args, as in a real command line, so an address passed in
    // args is the first true argument.
    env.window = std::make_unique<TVPrincipal>(QStringList{"korrix"} + args, settings::Installation::Load(env.PrefsPath()),
                                               hooks, [&env](QWidget* parent) {
                                                   auto* fake = new FakeBrowserControl(parent);
                                                   env.fakes << fake;
                                                   return fake;
                                               });
    return *env.window;
}

// Two tabs that differ in one point: the first carries the start-up bookmark it came from, the
// second has that field empty. The second is the active one, so a restore that ignored Active and
// stayed on tab 0 would be noticed. With ended false the file looks like one left by a run that
// never closed.
TSession LastSession(bool ended) {
    TSession s;
    s.Tabs = {TKeptTab{"http://marcado.test/", "http://marcado.test/", "historia-a"},
              TKeptTab{"http://b.test/", "", "historia-b"}};
    s.Active = 1;
    s.Ended = ended;
    return s;
}

// What each tab's control was asked for first.
QStringList FirstCalls(BrowserTestEnv& env) {
    // One entry per tab, in tab order. A tab whose control was asked nothing gives an empty
    // string, so the positions still match the tab numbers.
    QStringList out;
    for (int i = 0; i < env.window->TabCount(); ++i) out << (env.Tab(i)->calls.isEmpty() ? QString() : env.Tab(i)->calls.first());
    return out;
}

} // namespace

// Every test builds its own BrowserTestEnv, so none depends on what another left behind. A slot
// with a _data partner runs once for each row that partner adds.
class TestTVPrincipalTabs : public QObject {
    Q_OBJECT
private slots:
    void closedTabsReopenLastFirstWithTheirHistory();
    void keysOfEveryBrowser_data();
    void keysOfEveryBrowser();
    void middleClickClosesTheHeadersTab();
    void lastSessionAtStart_data();
    void lastSessionAtStart();
    void anArgumentKeepsTheFirstTab();
    void sessionIsWrittenAsTabsChangeAndEndedAtClose();
    void addressHandedOverOpensInANewActiveTab();
    void wordsTypedAreSearched_data();
    void wordsTypedAreSearched();
    void optionsRestaurarSwitch();
    void clearingTheHistoryForgetsTheClosedTabs();
};

void TestTVPrincipalTabs::closedTabsReopenLastFirstWithTheirHistory() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.BanadirClick();
    w.BanadirClick();
    // Addresses and histories differ per tab, so the calls seen later tell which closed tab came
    // back.
    for (int i = 0; i < 3; ++i) {
        env.Tab(i)->location = QString("http://t%1.test/").arg(i);
        env.Tab(i)->history = "historia-" + QByteArray::number(i);
    }
    env.Tab(1)->history = "bad: the engine will not take it";
    // The third (active), then the second.
    w.BEliminarClick();
    w.BEliminarClick();
    QCOMPARE(w.TabCount(), 1);
    QCOMPARE(w.ClosedTabCount(), 2);

    w.ReopenClosedTab();
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 1);
    QCOMPARE(w.CurrentBrowser(), w.Tab(1)->Browser());
    // A history the control refuses still brings its page back.
    QCOMPARE(env.Tab(1)->calls, (QStringList{"RestoreHistory bad: the engine will not take it", "Navigate http://t1.test/"}));
    w.ReopenClosedTab();
    QCOMPARE(w.TabCount(), 3);
    // The history was accepted here, so there is no Navigate after it; a second load would show up
    // in this list.
    QCOMPARE(env.Tab(2)->calls, QStringList{"RestoreHistory historia-2"});
    QCOMPARE(w.CurrentBrowser(), w.Tab(2)->Browser());
    // None left.
    w.ReopenClosedTab();
    QCOMPARE(w.TabCount(), 3);
    // The last tab is never closed, so it is not kept either.
    QCOMPARE(w.ClosedTabCount(), 0);
}

void TestTVPrincipalTabs::keysOfEveryBrowser_data() {
    // The calls column is what the control of the tab active before the key must receive, and
    // active is the tab index expected after it.
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("textSize");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("active");
    // Three tabs, the second active, its page at text size textSize.
    QTest::newRow("Ctrl+R reloads") << QKeySequence("Ctrl+R") << 2 << QStringList{"Refresh"} << 1;
    QTest::newRow("Ctrl+F finds") << QKeySequence("Ctrl+F") << 2 << QStringList{"Find"} << 1;
    QTest::newRow("Ctrl+plus larger") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << 2 << QStringList{"SetTextSize 3"} << 1;
    QTest::newRow("Ctrl+= larger") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << 3 << QStringList{"SetTextSize 4"} << 1;
    // The sizes run from 0 to 4. At either end the key must ask the control for nothing, not
    // repeat the size it already has.
    QTest::newRow("Ctrl+plus at the largest") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << 4 << QStringList{} << 1;
    QTest::newRow("Ctrl+minus smaller") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << 2 << QStringList{"SetTextSize 1"} << 1;
    QTest::newRow("Ctrl+minus at the smallest") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << 0 << QStringList{} << 1;
    // From 4 straight to 2 in a single call, not step by step.
    QTest::newRow("Ctrl+0 normal") << QKeySequence(Qt::CTRL | Qt::Key_0) << 4 << QStringList{"SetTextSize 2"} << 1;
    QTest::newRow("Ctrl+1 the first tab") << QKeySequence("Ctrl+1") << 2 << QStringList{} << 0;
    QTest::newRow("Ctrl+3 the third tab") << QKeySequence("Ctrl+3") << 2 << QStringList{} << 2;
    QTest::newRow("Ctrl+5 no such tab") << QKeySequence("Ctrl+5") << 2 << QStringList{} << 1;
    // With three tabs this picks index 2: the key means the last tab, whatever their number, while
    // Ctrl+5 above finds no fifth tab and changes nothing.
    QTest::newRow("Ctrl+9 the last tab") << QKeySequence("Ctrl+9") << 2 << QStringList{} << 2;
}

void TestTVPrincipalTabs::keysOfEveryBrowser() {
    QFETCH(QKeySequence, key);
    QFETCH(int, textSize);
    QFETCH(QStringList, calls);
    QFETCH(int, active);
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.BanadirClick();
    w.BanadirClick();
    for (int i = 0; i < 3; ++i) env.Tab(i)->location = QString("http://t%1.test/").arg(i);
    // The change handler is run by hand after the index is set, so that env.Current() below is the
    // second tab's control.
    Child<TTabControl>(w, "Control")->SetActivePageIndex(1);
    w.ControlChange();
    FakeBrowserControl* tab = env.Current();
    tab->hasDocument = true;
    tab->textSize = textSize;
    // Whatever opening the tab asked of the control is dropped, so only the key's own effect is
    // compared.
    tab->calls.clear();
    w.activateWindow();
    // Qt matches shortcuts only in the active window, so the key must wait until the window really
    // is active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The keys are tried with the focus in the address box, where an edit field could otherwise
    // take them for itself.
    Child<TUrlCombo>(w, "UrlCombo")->setFocus();

    QTest::keySequence(&w, key);
    // The pointer was taken before the key, so in the rows that change tab this checks that the
    // tab left behind was asked nothing.
    QCOMPARE(tab->calls, calls);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), active);
    QCOMPARE(w.CurrentBrowser(), w.Tab(active)->Browser());
    // The address box follows the tab picked.
    QCOMPARE(Child<TUrlCombo>(w, "UrlCombo")->currentText(), env.Current()->location);
}

void TestTVPrincipalTabs::middleClickClosesTheHeadersTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    w.BanadirClick();
    w.BanadirClick();
    Child<TTabControl>(w, "Control")->SetActivePageIndex(0);
    w.ControlChange();
    // A QPointer, because the control may be destroyed with its tab: the pointer then turns null
    // instead of dangling, and the lookup below must give -1 either way.
    QPointer<platform::BrowserControl> second = w.Tab(1)->Browser();
    QTabBar* strip = Child<TTabControl>(w, "Control")->Strip();
    // Pressed on one header and let go over another: a drag, nothing closes.
    QTest::mousePress(strip, Qt::MiddleButton, {}, strip->tabRect(1).center());
    QTest::mouseRelease(strip, Qt::MiddleButton, {}, strip->tabRect(2).center());
    QCOMPARE(w.TabCount(), 3);
    // A click on the second (inactive) header closes that tab; the active one stays.
    QTest::mouseClick(strip, Qt::MiddleButton, {}, strip->tabRect(1).center());
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(w.IndexOfBrowser(second), -1);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    QCOMPARE(w.CurrentBrowser(), w.Tab(0)->Browser());
    // A left click switches, it does not close.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    QCOMPARE(w.TabCount(), 2);
    // Closing a tab moves the later headers down, so the rectangles are asked for anew each time.
    // Header 1 is now the tab that was third, made active by the left click; once it is closed,
    // header 0 is the only one left and its click must do nothing.
    QTest::mouseClick(strip, Qt::MiddleButton, {}, strip->tabRect(1).center());
    QTest::mouseClick(strip, Qt::MiddleButton, {}, strip->tabRect(0).center());
    QCOMPARE(w.TabCount(), 1);  // the last tab stays
}

void TestTVPrincipalTabs::lastSessionAtStart_data() {
    QTest::addColumn<QByteArray>("file");  // "killed", "ended", "damaged", "none"
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<int>("answer");       // the question's answer (Yes / No)
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("restored");
    QTest::newRow("killed: asked, Sí") << QByteArray("killed") << QByteArray() << int(platform::MbAnswer::Yes) << true << true;
    QTest::newRow("killed: asked, No") << QByteArray("killed") << QByteArray() << int(platform::MbAnswer::No) << true << false;
    // The prepared answer is the opposite of the outcome: had the question been asked, No would
    // have prevented the restore. The Restaurar=NO row uses Yes in the same way.
    QTest::newRow("killed, Restaurar=SI: not asked")
        << QByteArray("killed") << QByteArray("Restaurar=SI\r\n") << int(platform::MbAnswer::No) << false << true;
    QTest::newRow("ended, Restaurar=SI") << QByteArray("ended") << QByteArray("Restaurar=SI\r\n") << int(platform::MbAnswer::No) << false << true;
    QTest::newRow("ended, Restaurar=NO") << QByteArray("ended") << QByteArray("Restaurar=NO\r\n") << int(platform::MbAnswer::Yes) << false << false;
    QTest::newRow("ended, no Restaurar") << QByteArray("ended") << QByteArray() << int(platform::MbAnswer::Yes) << false << false;
    // Restaurar=SI is set, so an intact file would be reopened; a damaged one must count as no
    // session, without a question.
    QTest::newRow("damaged") << QByteArray("damaged") << QByteArray("Restaurar=SI\r\n") << int(platform::MbAnswer::Yes) << false << false;
    QTest::newRow("none") << QByteArray("none") << QByteArray() << int(platform::MbAnswer::Yes) << false << false;
}

void TestTVPrincipalTabs::lastSessionAtStart() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, prefs);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, restored);
    BrowserTestEnv env(prefs);
    if (file == "killed" || file == "ended") QVERIFY(WriteSessionFile(SessionOf(env), LastSession(file == "ended")));
    if (file == "damaged") {
        QByteArray bytes = EncodeSession(LastSession(false));
        // One flipped bit in the middle byte, with the length unchanged, must be enough for the
        // file to be refused.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
        // This case writes the bytes directly instead of through WriteSessionFile, so it makes the
        // folder itself.
        QDir().mkpath(env.dir.file("config"));
        WriteFile(SessionOf(env), bytes);
    }
    // One start-up bookmark was open in the last session; the other opens after its tabs.
    StartupBookmarks(env, {"http://marcado.test/", "http://otro.test/"});
    // The answer has to be ready before the window opens, since the question comes up during the
    // start.
    env.boxes.Answer(platform::MbAnswer(answer));
    TVPrincipal& w = OpenKeeping(env);

    QCOMPARE(int(env.boxes.boxes.size()), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(env.boxes.boxes[0].text, QString::fromUtf8(kRestoreQuestion));
        QCOMPARE(env.boxes.boxes[0].caption, QString("Belvane Club"));
        QVERIFY(env.boxes.boxes[0].buttons == platform::MbButtons::YesNo);
    }
    if (restored) {
        QCOMPARE(FirstCalls(env), (QStringList{"RestoreHistory historia-a", "RestoreHistory historia-b", "Navigate http://otro.test/"}));
        // The tab that was active is active again.
        QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 1);
        QCOMPARE(w.CurrentBrowser(), w.Tab(1)->Browser());
    } else {
        QCOMPARE(FirstCalls(env), (QStringList{"Navigate " + StartPage(env), "Navigate http://marcado.test/", "Navigate http://otro.test/"}));
        QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 0);
    }
    // From the start on, the file says a run is under way, keeping what was reopened until
    // this run's tabs have loaded.
    const std::optional<TSession> now = ReadSessionFile(SessionOf(env));
    QVERIFY(now);
    QVERIFY(!now->Ended);
    QCOMPARE(now->Tabs.size(), restored ? 2 : 0);
}

void TestTVPrincipalTabs::anArgumentKeepsTheFirstTab() {
    BrowserTestEnv env("Restaurar=SI\r\n");
    QVERIFY(WriteSessionFile(SessionOf(env), LastSession(true)));
    TVPrincipal& w = OpenKeeping(env, {"http://argumento.test/"});
    // The argument takes the first tab and the kept ones follow it, so the saved active index 1
    // becomes 1 + 1 = 2.
    QCOMPARE(FirstCalls(env), (QStringList{"Navigate http://argumento.test/", "RestoreHistory historia-a", "RestoreHistory historia-b"}));
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 2);
}

void TestTVPrincipalTabs::sessionIsWrittenAsTabsChangeAndEndedAtClose() {
    BrowserTestEnv env;
    StartupBookmarks(env, {"http://marcado.test/"});
    TVPrincipal& w = OpenKeeping(env);
    QCOMPARE(w.TabCount(), 2);
    env.Tab(0)->location = "http://a.test/";
    env.Tab(0)->history = "historia-a";
    env.Tab(1)->location = "http://marcado.test/";
    env.Tab(0)->FireNavigateComplete2("http://a.test/");
    // The write may come after the event, so the file is polled. A file that cannot be read yet
    // counts as a session with no tabs, which keeps the polling going instead of failing.
    QTRY_COMPARE(ReadSessionFile(SessionOf(env)).value_or(TSession{}).Tabs.size(), 2);
    TSession now = *ReadSessionFile(SessionOf(env));
    QVERIFY(!now.Ended);
    QCOMPARE(now.Tabs[0], (TKeptTab{"http://a.test/", "", "historia-a"}));
    // The start-up bookmark's tab is known as such: the next start does not open it twice.
    QCOMPARE(now.Tabs[1], (TKeptTab{"http://marcado.test/", "http://marcado.test/", ""}));

    w.BanadirClick();  // a blank tab is not kept
    env.Tab(2)->FireNavigateComplete2("about:blank");
    w.close();
    // Read at once, without polling: the ended session must be on disk by the time close()
    // returns.
    now = *ReadSessionFile(SessionOf(env));
    QVERIFY(now.Ended);
    QCOMPARE(now.Tabs.size(), 2);
    // The blank tab was the active one, at index 2, and it is not in the file. The saved index
    // must point at a kept tab, and here it goes back to 0.
    QCOMPARE(now.Active, 0);
}

void TestTVPrincipalTabs::addressHandedOverOpensInANewActiveTab() {
    BrowserTestEnv env;
    TVPrincipal& w = env.Open();
    env.Current()->location = "http://primera.test/";
    w.OpenHandedAddress("http://segunda.test/");
    QCOMPARE(w.TabCount(), 2);
    QCOMPARE(Child<TTabControl>(w, "Control")->ActivePageIndex(), 1);
    QCOMPARE(w.CurrentBrowser(), w.Tab(1)->Browser());
    QCOMPARE(env.Tab(1)->navigated, QStringList{"http://segunda.test/"});
    // Nothing handed over: a blank tab, the address box ready for typing.
    w.OpenHandedAddress(QString());
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(w.CurrentBrowser(), w.Tab(2)->Browser());
    QVERIFY(env.Tab(2)->navigated.isEmpty());
    QCOMPARE(env.Tab(0)->navigated.size(), 1);  // the first tab is left alone
}

void TestTVPrincipalTabs::wordsTypedAreSearched_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loaded");
    // The space goes out as %20.
    QTest::newRow("words, shipped engine") << QByteArray() << "hola mundo" << "https://duckduckgo.com/?q=hola%20mundo";
    // The typed & becomes %26, so it stays inside the search text, while the & belonging to the
    // setting's own address is left as it is.
    QTest::newRow("words, Busqueda") << QByteArray("Busqueda=http://buscar.test/?b=%s&l=es\r\n") << "a&b"
                                     << "http://buscar.test/?b=a%26b&l=es";
    // A search engine is set here too, so the text is passed on unchanged because it reads as an
    // address, not for want of an engine.
    QTest::newRow("an address as typed") << QByteArray("Busqueda=http://buscar.test/?b=%s\r\n") << "www.ejemplo.es"
                                         << "www.ejemplo.es";
}

void TestTVPrincipalTabs::wordsTypedAreSearched() {
    QFETCH(QByteArray, prefs);
    QFETCH(QString, typed);
    QFETCH(QString, loaded);
    BrowserTestEnv env(prefs);
    TVPrincipal& w = env.Open();
    auto* box = Child<TUrlCombo>(w, "UrlCombo");
    box->setFocus();
    // The box may already show the page's address, and the typed keys would be added to it.
    box->setEditText(QString());
    QTest::keyClicks(box->lineEdit(), typed);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Only the last load is compared, as opening the window may have loaded a page before.
    QCOMPARE(env.Current()->navigated.last(), loaded);
}

void TestTVPrincipalTabs::optionsRestaurarSwitch() {
    BrowserTestEnv env;
    {
        // The first dialog lives in its own block, so it is gone before the settings are read back
        // and the later dialog can know the choice only from the file.
        TOpcionesInternet dialog(env.PrefsPath());
        QVERIFY(!Child<QCheckBox>(dialog, "Restaurar")->isChecked());
        dialog.Apply({});
        // Untouched, nothing is written.
        QVERIFY(!ReadFile(env.PrefsPath()).contains("Restaurar"));
        Child<QCheckBox>(dialog, "Restaurar")->setChecked(true);
        dialog.Apply({});
    }
    QVERIFY(settings::ProgramSettings(env.PrefsPath()).RestoreSession());
    TOpcionesInternet dialog(env.PrefsPath());
    QVERIFY(Child<QCheckBox>(dialog, "Restaurar")->isChecked());
    Child<QCheckBox>(dialog, "Restaurar")->setChecked(false);
    dialog.Apply({});
    // Switching it off writes an explicit NO; the key is not removed.
    QVERIFY(ReadFile(env.PrefsPath()).contains("Restaurar=NO"));
}

void TestTVPrincipalTabs::clearingTheHistoryForgetsTheClosedTabs() {
    BrowserTestEnv env;
    TVPrincipal& w = OpenKeeping(env);
    env.Tab(0)->location = "http://a.test/";
    w.BanadirClick();
    env.Tab(1)->location = "http://b.test/";
    env.Tab(1)->history = "historia-b";
    w.BEliminarClick();
    QCOMPARE(w.ClosedTabCount(), 1);
    // The first pass accepts the dialog without clearing and must keep the closed tab; the second
    // clears and must forget it. In the other order the first check would prove nothing.
    for (const bool clear : {false, true}) {
        // BPropiedadesClick returns only when its dialog closes, so the clicks are queued
        // beforehand and run inside the dialog's own event loop.
        QTimer::singleShot(0, &w, [clear] {
            auto* d = qobject_cast<TOpcionesInternet*>(QApplication::activeModalWidget());
            if (!d) return;
            d->BorrarHistorial->setChecked(clear);
            QTest::mouseClick(d->BAceptar, Qt::LeftButton);
        });
        // If the dialog is still open after ten seconds it is closed, so the test fails on its
        // checks instead of hanging.
        QTimer::singleShot(10000, &w, [] {
            if (auto* m = QApplication::activeModalWidget()) m->close();
        });
        w.BPropiedadesClick();
        QCOMPARE(w.ClosedTabCount(), clear ? 0 : 1);
    }
    // The session file holds the tabs as their lists are now.
    const std::optional<TSession> now = ReadSessionFile(SessionOf(env));
    QVERIFY(now);
    QCOMPARE(now->Tabs.size(), 1);
    QCOMPARE(now->Tabs[0].Address, QString("http://a.test/"));
}

// The test class is declared in a .cpp file, so its moc output has to be included after it, or the
// slots' meta-object would be missing at link time.
QTEST_MAIN(TestTVPrincipalTabs)
#include "test_tvprincipal_tabs.moc"
