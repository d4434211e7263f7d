// The main window resting the tabs out of sight, with fake browser controls and a wait of
// a few milliseconds: which tabs are discarded and which never, the mark of a discarded
// tab's header, a discarded tab coming back when shown, and the Descartar setting.
#include "BrowserTestEnv.h"

#include "browser/TTabDiscarder.h"

#include <QTest>
#include <chrono>

using testing_helpers::BrowserTestEnv;
using testing_helpers::FakeBrowserControl;
using namespace std::chrono_literals;

namespace {

constexpr auto kShortRest = 30ms;

// Three tabs: 0 and 1 out of sight, 2 active; tab 0 is the one a case dresses up, tab 1
// may always rest, so its discard tells that the wait is over and the tabs were looked at.
TVPrincipal& ThreeTabs(BrowserTestEnv& env) {
    TVPrincipal& w = env.Open();
    w.BanadirClick();
    w.BanadirClick();
    for (int i = 0; i < 3; ++i) env.Tab(i)->FireLoad(QStringLiteral("http://127.0.0.1/%1").arg(i), QString::number(i));
    return w;
}

QImage Header(TVPrincipal& w, int index) {
    auto* control = w.findChild<TTabControl*>("Control");
    return control->Strip()->grab(control->Strip()->tabRect(index)).toImage();
}

void ShowTab(TVPrincipal& w, int index) {
    w.findChild<TTabControl*>("Control")->setCurrentIndex(index);
}

} // namespace

class TestDiscard : public QObject {
    Q_OBJECT
private slots:
    void restRules_data();
    void restRules();
    void formAnswerAfterThePersonCameBackDiscardsNothing();
    void editedFormIsAskedAgainLater();
    void discardedTabIsMarkedAndComesBackWhenShown();
    void restingOffDiscardsNothing();
    void waitFollowsTheSetting_data();
    void waitFollowsTheSetting();
};

void TestDiscard::restRules_data() {
    QTest::addColumn<QString>("dress");
    QTest::addColumn<bool>("discarded");
    QTest::newRow("a page at rest") << "" << true;
    QTest::newRow("sound playing") << "sound" << false;
    QTest::newRow("a download running") << "download" << false;
    QTest::newRow("a form being edited") << "form" << false;
    QTest::newRow("still loading") << "busy" << false;
}

void TestDiscard::restRules() {
    QFETCH(QString, dress);
    QFETCH(bool, discarded);
    BrowserTestEnv env;
    TVPrincipal& w = ThreeTabs(env);
    FakeBrowserControl* tab = env.Tab(0);
    tab->playingSound = dress == "sound";
    tab->downloading = dress == "download";
    tab->formEdited = dress == "form";
    tab->busy = dress == "busy";
    w.Discarder()->SetRestAfter(kShortRest);
    // Tab 0 left the screen first: by the time tab 1 rests it has been looked at too.
    QTRY_VERIFY(env.Tab(1)->discarded);
    QCOMPARE(tab->discarded, discarded);
    // The tab the person looks at is never discarded.
    QVERIFY(!env.Tab(2)->calls.contains("Discard"));
    QVERIFY(!env.Tab(2)->calls.contains("AskFormEdited"));
}

void TestDiscard::formAnswerAfterThePersonCameBackDiscardsNothing() {
    BrowserTestEnv env;
    TVPrincipal& w = ThreeTabs(env);
    FakeBrowserControl* tab = env.Tab(0);
    tab->holdFormAnswers = true;
    w.Discarder()->SetRestAfter(kShortRest);
    QTRY_VERIFY(!tab->formAnswers.isEmpty());
    ShowTab(w, 0);
    QCOMPARE(w.CurrentBrowser(), tab);
    tab->formAnswers.takeFirst()(false);
    QVERIFY(!tab->discarded);
    QVERIFY(!tab->calls.contains("Discard"));
}

void TestDiscard::editedFormIsAskedAgainLater() {
    BrowserTestEnv env;
    TVPrincipal& w = ThreeTabs(env);
    FakeBrowserControl* tab = env.Tab(0);
    tab->formEdited = true;
    w.Discarder()->SetRestAfter(kShortRest);
    QTRY_VERIFY(tab->calls.count("AskFormEdited") >= 2);
    QVERIFY(!tab->discarded);
    // The form was sent: the next wait discards the tab.
    tab->formEdited = false;
    QTRY_VERIFY(tab->discarded);
}

void TestDiscard::discardedTabIsMarkedAndComesBackWhenShown() {
    BrowserTestEnv env;
    TVPrincipal& w = ThreeTabs(env);
    const QImage before = Header(w, 0);
    w.Discarder()->SetRestAfter(kShortRest);
    QTRY_VERIFY(env.Tab(0)->discarded);
    QTRY_VERIFY(Header(w, 0) != before);
    // The person clicks the tab: the page comes back, the mark goes.
    auto* strip = w.findChild<TTabControl*>("Control")->Strip();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
    QCOMPARE(w.CurrentBrowser(), env.Tab(0));
    QVERIFY(env.Tab(0)->calls.contains("Revive"));
    QVERIFY(!env.Tab(0)->discarded);
    const QImage shown = Header(w, 0);
    // Its wait starts anew when it leaves the screen again: it is not discarded at once
    // as it is hidden, but after the wait.
    w.Discarder()->SetRestAfter(10min);
    ShowTab(w, 2);
    QVERIFY(!env.Tab(0)->discarded);
    w.Discarder()->Look();
    QVERIFY(!env.Tab(0)->discarded);
    ShowTab(w, 0);
    QCOMPARE(Header(w, 0), shown);
}

void TestDiscard::restingOffDiscardsNothing() {
    BrowserTestEnv env("Descartar=0\r\n");
    TVPrincipal& w = ThreeTabs(env);
    QCOMPARE(w.Discarder()->RestAfter(), 0ms);
    w.Discarder()->Look();
    QTest::qWait(0);
    for (int i = 0; i < 3; ++i) QVERIFY(!env.Tab(i)->calls.contains("AskFormEdited"));
}

void TestDiscard::waitFollowsTheSetting_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("absent") << QByteArray() << qint64(10);
    QTest::newRow("three") << QByteArray("Descartar=3\r\n") << qint64(3);
    QTest::newRow("off") << QByteArray("Descartar=0\r\n") << qint64(0);
    QTest::newRow("not a number") << QByteArray("Descartar=pronto\r\n") << qint64(10);
}

void TestDiscard::waitFollowsTheSetting() {
    QFETCH(QByteArray, prefs);
    QFETCH(qint64, minutes);
    BrowserTestEnv env(prefs);
    TVPrincipal& w = env.Open();
    QCOMPARE(w.Discarder()->RestAfter(), std::chrono::milliseconds(std::chrono::minutes(minutes)));
}

QTEST_MAIN(TestDiscard)
#include "test_discard.moc"
