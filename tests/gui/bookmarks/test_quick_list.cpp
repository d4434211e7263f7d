// The quick-list popup: its lines from "sms" and "buscadores" (Deleted records left out),
// its place next to the pressed button, choosing a line, and closing.
#include "BookTestSupport.h"
#include "TempDir.h"
#include "bookmarks/TVSMS.h"
#include "bookmarks/session/TBookSession.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace bookmarks;
using namespace book_tests;

// Drives a real TVSMS popup over bookmark folders written to a temporary directory and compares
// its texts, addresses, position and visibility with fixed expectations. QtTest calls init()
// before each test function and each data row, so the folders and the fake host start fresh. A
// test then builds a TBookSession on that directory and a popup on the session and host, in that
// order, so the popup is destroyed first. Lines that are opened come back as strings in
// host_.calls, which is how navigation is observed.
class QuickListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing_helpers::TempDir> tmp_;
    // Shared by the tests, so init() assigns a new one; otherwise recorded calls or a failNavigate
    // set by one data row would reach the next.
    FakeBookHost host_;

    // Reads the row texts top to bottom, so comparisons check order and count as well as wording.
    static QStringList Lines(const TVSMS& popup) {
        QStringList lines;
        for (int i = 0; i < popup.Lista->count(); ++i) lines << popup.Lista->item(i)->text();
        return lines;
    }

private slots:
    void init() {
        tmp_ = std::make_unique<testing_helpers::TempDir>();
        host_ = FakeBookHost();
        host_.dir = tmp_->file("bookmarks");
        QDir().mkpath(host_.dir);
        // The third value marks a Deleted record. With B in the middle, row 1 of the popup is C
        // while record 1 of the folder is B, so code that used the row as a record index would
        // open the wrong address.
        MakeFolder(host_.dir, "sms", {{"A", "http://a.test/"}, {"B", "http://b.test/", true}, {"C", "http://c.test/"}});
        // Here the Deleted record comes first, which shifts every visible row by one: Motor is row
        // 0 but record 1.
        MakeFolder(host_.dir, "Buscadores",
                   {{"Deleted", "http://gone.test/", true}, {"Motor", "http://motor.test/"}, {"Otro", "http://otro.test/"}});
    }

    void form() {
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        QVERIFY(!popup.isVisible());
        QCOMPARE(popup.size(), QSize(116, 126));
        QVERIFY(popup.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        // The button's right edge falls at 98 + 17 = 115, one pixel short of the popup's width of
        // 116.
        QCOMPARE(popup.Button1->geometry(), QRect(98, 2, 17, 15));
        QCOMPARE(popup.Button1->text(), QString("·"));
        QVERIFY(popup.Button1->font().bold());
    }

    void lines_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("removeFile");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("sms, one Deleted in the middle") << int(QuickListKind::Sms) << false << QStringList{"A", "C"}
                                                        << QStringList{"http://a.test/", "http://c.test/"};
        QTest::newRow("search engines, file named in other capitals, Deleted first")
            << int(QuickListKind::SearchEngines) << false << QStringList{"Motor", "Otro"}
            << QStringList{"http://motor.test/", "http://otro.test/"};
        QTest::newRow("no buscadores.dbb") << int(QuickListKind::SearchEngines) << true << QStringList{}
                                           << QStringList{};
    }
    void lines() {
        QFETCH(int, kind);
        QFETCH(bool, removeFile);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, addresses);
        // Must run before the session is built, and with the capital B that init() used, since
        // names differ by case on some file systems. QVERIFY stops the row if the file could not
        // be removed.
        if (removeFile) QVERIFY(QFile::remove(host_.dir + "/Buscadores.dbb"));
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        // The kind travels through the data table as an int and is cast back here.
        popup.ShowListAt(QuickListKind(kind), QPoint(30, 40));
        QVERIFY(popup.isVisible());
        QCOMPARE(Lines(popup), lines);
        QStringList shown;
        for (const auto& a : popup.LineAddresses()) shown << QString::fromStdString(a);
        // Addresses must stay parallel to the texts: the same rows in the same order, with the
        // Deleted records missing from both.
        QCOMPARE(shown, addresses);
    }

    void descriptionsBeyondWindows1252() {
        // Replaces the sms folder from init(). Character 937 is outside Windows-1252, so its
        // reference is shown as Ω; byte F1 is ñ in that code page; 65 is a plain A inside it, so
        // that reference stays as typed.
        MakeFolder(host_.dir, "sms", {{"&#937;mega \xF1 &#65;", "http://o.test/"}});
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowListAt(QuickListKind::Sms, QPoint(30, 40));
        QCOMPARE(Lines(popup), QStringList{QString::fromUtf8("Ωmega ñ &#65;")});
    }

    void replacedFoldersAreReadAgainWhileShown() {
        // The slip: a popup that keeps the lines it was shown with after an update replaced
        // its folder, or one that reads a folder while nobody sees it.
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowListAt(QuickListKind::Sms, QPoint(30, 40));
        MakeFolder(host_.dir, "sms", {{"Nuevo", "http://nuevo.test/"}});
        // The new folder has to be on disk before this call. No event loop runs before the next
        // check, so the popup must have reread its lines by the time the call returns.
        session.NotifyFoldersReplaced();
        QCOMPARE(Lines(popup), QStringList{"Nuevo"});
        popup.hide();
        MakeFolder(host_.dir, "sms", {{"Oculto", "http://oculto.test/"}});
        session.NotifyFoldersReplaced();
        // Still the earlier line: Oculto would appear here if the hidden popup had read the
        // folder.
        QCOMPARE(Lines(popup), QStringList{"Nuevo"});
    }

    void placedNextToThePressedButtonAndSwitched() {
        QWidget main;
        main.setGeometry(0, 0, 600, 400);
        auto* bsms = new QWidget(&main);
        bsms->setGeometry(100, 20, 30, 30);
        auto* bbuscador = new QWidget(&main);
        bbuscador->setGeometry(300, 25, 30, 30);
        main.show();
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowList(QuickListKind::Sms, bsms);
        // Below the button: a popup 10 pixels down would cover the next button, whose
        // click would then open the list's line under it.
        QCOMPARE(popup.pos(), bsms->mapToGlobal(QPoint(10, 30)));
        // Checked before the switch, so the later comparison proves that the old lines were
        // replaced and not added to.
        QCOMPARE(Lines(popup), (QStringList{"A", "C"}));
        // Pressing the other button while the popup is open replaces the list and moves it.
        popup.ShowList(QuickListKind::SearchEngines, bbuscador);
        QVERIFY(popup.isVisible());
        // The two buttons differ in both x and y, so a popup that kept either old coordinate fails
        // here.
        QCOMPARE(popup.pos(), bbuscador->mapToGlobal(QPoint(10, 30)));
        QCOMPARE(Lines(popup), (QStringList{"Motor", "Otro"}));
        // The line chosen opens the engine shown on it.
        QTest::mouseClick(popup.Lista->viewport(), Qt::LeftButton, {},
                          popup.Lista->visualItemRect(popup.Lista->item(1)).center());
        // Row 1 is Otro, the folder's third record. The single entry also shows that switching
        // lists opened nothing.
        QCOMPARE(host_.calls, QStringList{"NavigateCurrent http://otro.test/"});
        QVERIFY(!popup.isVisible());
    }

    void choosing_data() {
        QTest::addColumn<QString>("keys"); // keys typed into the list; "" : a click on line 1
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("visibleAfter");
        // The slips: an arrow that opens a site at once (the second line then unreachable
        // from the first), Enter ignored, the first line not selected when shown.
        QTest::newRow("click on the line after a Deleted record")
            << "" << false << QStringList{"NavigateCurrent http://c.test/"} << false;
        QTest::newRow("an arrow only moves the selection") << "v" << false << QStringList{} << true;
        QTest::newRow("Enter opens the line shown selected") << "e" << false << QStringList{"NavigateCurrent http://a.test/"} << false;
        QTest::newRow("an arrow, then Enter") << "ve" << false << QStringList{"NavigateCurrent http://c.test/"} << false;
        QTest::newRow("an arrow, then keypad Enter") << "vk" << false << QStringList{"NavigateCurrent http://c.test/"} << false;
        QTest::newRow("Escape closes") << "x" << false << QStringList{} << false;
        // With navigation failing, the click must leave no recorded call and the popup open, so
        // the user can still choose.
        QTest::newRow("no tab to navigate: the popup stays") << "" << true << QStringList{} << true;
    }
    void choosing() {
        QFETCH(QString, keys);
        QFETCH(bool, fail);
        QFETCH(QStringList, calls);
        QFETCH(bool, visibleAfter);
        host_.failNavigate = fail;
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowListAt(QuickListKind::Sms, QPoint(0, 0));
        // The key rows depend on this start: Enter alone opens A, and one Down first moves to row
        // 1, C.
        QCOMPARE(popup.Lista->currentRow(), 0);
        if (!keys.isEmpty()) {
            for (const QChar k : keys) {
                // Keys go straight to the list widget. A key that may close the popup is the last
                // one in its row, so nothing is typed into a closed list.
                if (k == 'v') QTest::keyClick(popup.Lista, Qt::Key_Down);
                if (k == 'e') QTest::keyClick(popup.Lista, Qt::Key_Return);
                // Qt gives the keypad's Enter its own key code, distinct from Key_Return, so both
                // need a test.
                if (k == 'k') QTest::keyClick(popup.Lista, Qt::Key_Enter, Qt::KeypadModifier);
                if (k == 'x') QTest::keyClick(popup.Lista, Qt::Key_Escape);
            }
        } else {
            // Item views take mouse events on their viewport, and visualItemRect gives coordinates
            // in that same viewport.
            QTest::mouseClick(popup.Lista->viewport(), Qt::LeftButton, {},
                              popup.Lista->visualItemRect(popup.Lista->item(1)).center());
        }
        QCOMPARE(host_.calls, calls);
        QCOMPARE(popup.isVisible(), visibleAfter);
    }

    void aCutLineTellsItsWholeName() {
        // At 43 characters the name cannot fit a popup built 116 pixels wide, while Corto does, so
        // only the second line needs a tooltip.
        const std::string longName = "Mensajes cortos a cualquier movil del mundo";
        MakeFolder(host_.dir, "sms", {{"Corto", "http://c.test/"}, {longName, "http://l.test/"}});
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowListAt(QuickListKind::Sms, QPoint(0, 0));
        QVERIFY(popup.Lista->item(0)->toolTip().isEmpty());
        QCOMPARE(popup.Lista->item(1)->toolTip(), QString::fromStdString(longName));
    }

    void button1Hides() {
        TBookSession session(host_.dir, host_.prefs);
        TVSMS popup(&session, &host_);
        popup.ShowListAt(QuickListKind::Sms, QPoint(0, 0));
        popup.Button1->click();
        QVERIFY(!popup.isVisible());
        // Closing by the button must not open the line that is selected on showing.
        QVERIFY(host_.calls.isEmpty());
    }
};

// Supplies the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(QuickListTest)
#include "test_quick_list.moc"
