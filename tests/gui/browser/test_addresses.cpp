// The typed-address history in Prefs.ini, the file-address rewriting and the drawing locks.
#include "MessageBoxRecorder.h"
#include "TempDir.h"
#include "browser/addresses.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "settings/Prefs.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

// Checks the free functions behind the address box: loading, adding, saving and clearing the typed
// history, rewriting file addresses, and holding back window drawing. The history tests write a
// small Prefs.ini, call one function and compare the resulting list or the file's exact bytes. The
// old registry copy of the history is checked as well, so init() points the registry at a file in
// the temporary folder and cleanup() undoes that before the folder goes. The drawing locks are
// state shared by all windows, so their test is one ordered sequence.
class TestAddresses : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadTypedHistory_data();
    void loadTypedHistory();
    void addTypedAddress_data();
    void addTypedAddress();
    void saveTypedHistory();
    void saveToUnwritablePrefsThrows();
    void clearTypedHistory_data();
    void clearTypedHistory();
    void fileUrlToPath_data();
    void fileUrlToPath();
    void drawingLocks();

private:
    std::unique_ptr<TempDir> dir_;
};

void TestAddresses::init() {
    dir_ = std::make_unique<TempDir>();
    platform::SetRegistryFileForTests(dir_->file("registry.reg"));
}

void TestAddresses::cleanup() {
    // Comes before dir_.reset(), so the registry no longer refers to a file in a folder being
    // dropped.
    platform::SetRegistryFileForTests({});
    dir_.reset();
}

void TestAddresses::loadTypedHistory_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QStringList>("expected");
    // A null array, as opposed to an empty one, tells the test to write no file at all.
    QTest::newRow("no file") << QByteArray() << QStringList{};
    QTest::newRow("no history") << QByteArray("[Korrix]\r\nPath=x\r\n") << QStringList{};
    QTest::newRow("three") << QByteArray("[Korrix]\r\nurl1=a\r\nurl2=b\r\nurl3=c\r\n") << QStringList{"a", "b", "c"};
    // Loading counts up from url1 and ends at the first missing key, so url3 is not reached when
    // url2 is absent.
    QTest::newRow("stops at a gap") << QByteArray("[Korrix]\r\nurl1=a\r\nurl3=c\r\n") << QStringList{"a"};
    // Only a missing key ends the list; an empty value becomes an empty entry and the count goes
    // on.
    QTest::newRow("present but empty value counts")
        << QByteArray("[Korrix]\r\nurl1=\r\nurl2=b\r\n") << QStringList{"", "b"};
    QTest::newRow("other section ignored") << QByteArray("[Otro]\r\nurl1=a\r\n") << QStringList{};
    // The number in the key decides the place in the list, not the position of the line in the
    // file.
    QTest::newRow("key case ignored, order kept")
        << QByteArray("[korrix]\r\nURL2=b\r\nUrl1=a\r\n") << QStringList{"a", "b"};
    QTest::newRow("Windows-1252 text") << QByteArray("[Korrix]\r\nurl1=http://a\xf1o/\r\n") << QStringList{"http://año/"};
    QByteArray many = "[Korrix]\r\n";
    QStringList twenty;
    // Writes 22 keys but expects u1 to u20, so u21 and u22 show the limit.
    for (int i = 1; i <= 22; ++i) {
        many += QString("url%1=u%1\r\n").arg(i).toLatin1();
        if (i <= 20) twenty << QString("u%1").arg(i);
    }
    QTest::newRow("at most twenty") << many << twenty;
}

void TestAddresses::loadTypedHistory() {
    QFETCH(QByteArray, prefs);
    QFETCH(QStringList, expected);
    const QString path = dir_->file("Prefs.ini");
    if (!prefs.isNull()) WriteFile(path, prefs);
    // An entry already in the list must survive: loading appends to it and does not replace it.
    QStringList list{"ya"};
    LoadTypedHistory(path, list);
    QCOMPARE(list, QStringList{"ya"} + expected);
}

void TestAddresses::addTypedAddress_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("after");
    QStringList full;
    for (int i = 1; i <= 20; ++i) full << QString("u%1").arg(i);
    QTest::newRow("empty") << QStringList{} << "a" << true << QStringList{"a"};
    QTest::newRow("goes on top") << QStringList{"a", "b"} << "c" << true << QStringList{"c", "a", "b"};
    // A repeated address is not moved to the top, and the false result tells the caller that the
    // list is unchanged.
    QTest::newRow("exact duplicate keeps its place") << QStringList{"a", "b"} << "b" << false << QStringList{"a", "b"};
    QTest::newRow("other case is new") << QStringList{"a", "b"} << "B" << true << QStringList{"B", "a", "b"};
    // The new entry goes first and u20 falls off the end, so the length stays at 20.
    QTest::newRow("twentyfirst drops the oldest")
        << full << "nuevo" << true << (QStringList{"nuevo"} + full.mid(0, 19));
    QTest::newRow("duplicate in a full list") << full << "u20" << false << full;
}

void TestAddresses::addTypedAddress() {
    QFETCH(QStringList, before);
    QFETCH(QString, address);
    QFETCH(bool, added);
    QFETCH(QStringList, after);
    // The list is changed in place, which is why the same variable is compared with the expected
    // one afterwards.
    QCOMPARE(AddTypedAddress(before, address), added);
    QCOMPARE(before, after);
}

void TestAddresses::saveTypedHistory() {
    const QString path = dir_->file("Prefs.ini");
    // Three old entries against the two saved below, with other keys before and after them to show
    // that the neighbours keep their places.
    WriteFile(path, "[Korrix]\r\nPath=/x\r\nurl1=viejo1\r\nurl2=viejo2\r\nurl3=viejo3\r\nSkin=belvane\r\n");
    platform::Registry reg;
    reg.SetString(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix\\Typed", "url1", "x");
    reg.SetString(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix", "Otro", "se queda");
    SaveTypedHistory(path, "Korrix", {"http://nuevo/", "http://a\u00f1o/"});
    // Saving overwrites as many keys as the list has and deletes none: url1 and url2 change while
    // url3 keeps its old text. The ñ goes to disk as the single byte F1.
    QCOMPARE(ReadFile(path), QByteArray("[Korrix]\r\nPath=/x\r\nurl1=http://nuevo/\r\nurl2=http://a\xf1o/\r\n"
                                        "url3=viejo3\r\nSkin=belvane\r\n"));
    // Saving also removes the old Typed key; the value beside it in the parent key must stay.
    QVERIFY(!reg.KeyExists(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix\\Typed"));
    QVERIFY(reg.ReadValue(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix", "Otro").has_value());
    QCOMPARE(TypedHistoryRegKey("Otra"), std::string("Software\\Dunmarel\\Otra\\Typed"));
    // Without the old key the save goes on all the same.
    SaveTypedHistory(path, "Korrix", {"http://solo/"});
    QCOMPARE(ReadIniValue(path, "Korrix", "url1"), std::string("http://solo/"));
    // The one-entry save rewrote url1 alone, so url2 still holds the address from the save before.
    QCOMPARE(ReadIniValue(path, "Korrix", "url2"), std::string("http://a\xf1o/"));
}

void TestAddresses::saveToUnwritablePrefsThrows() {
    // A "folder" that is a file: no one, root included, can write below it.
    WriteFile(dir_->file("no-es-carpeta"), "x");
    // A path below a plain file fails for each user, whereas a read-only folder would not stop
    // root.
    const QString path = dir_->file("no-es-carpeta/Prefs.ini");
    QVERIFY_THROWS_EXCEPTION(platform::KorrixError, SaveTypedHistory(path, "Korrix", {"a", "b"}));
}

void TestAddresses::clearTypedHistory_data() {
    QTest::addColumn<QString>("onDisk"); // the settings file's name as it lies in the folder
    QTest::newRow("same spelling") << "Prefs.ini";
    QTest::newRow("lower case") << "prefs.ini";
    QTest::newRow("capitals") << "PREFS.INI";
}

// Clearing forgets url1..url20 wherever the settings file is found, as every other access
// to it finds it: letter case aside. The rest of the file stays, and no second file appears.
void TestAddresses::clearTypedHistory() {
    QFETCH(QString, onDisk);
    const QString file = dir_->file(onDisk);
    QByteArray content = "[Korrix]\r\nPath=/x\r\n";
    for (int n = 1; n <= 20; ++n) content += "url" + QByteArray::number(n) + "=http://" + QByteArray::number(n) + "/\r\n";
    // url21 lies just past the range and must stay, which pins the upper end of the clearing at
    // 20.
    content += "url21=http://fuera/\r\nSkin=belvane\r\n";
    WriteFile(file, content);
    platform::Registry reg;
    reg.SetString(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix\\Typed", "url1", "x");

    // Asks for "Prefs.ini" whatever the file is called on disk, so two of the rows depend on a
    // search that ignores case.
    ClearTypedHistory(dir_->file("Prefs.ini"), "Korrix");
    QCOMPARE(ReadFile(file), QByteArray("[Korrix]\r\nPath=/x\r\nurl21=http://fuera/\r\nSkin=belvane\r\n"));
    // A second .ini here would mean that the clearing had created a new file and left the real one
    // alone.
    QCOMPARE(QDir(dir_->path()).entryList({"*.ini"}, QDir::Files, QDir::Name), QStringList{onDisk});
    QVERIFY(!reg.KeyExists(HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix\\Typed"));
    QStringList loaded;
    LoadTypedHistory(dir_->file("Prefs.ini"), loaded);
    QVERIFY(loaded.isEmpty());
}

void TestAddresses::fileUrlToPath_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("web address") << "http://www.ejemplo.example/a" << "http://www.ejemplo.example/a";
    QTest::newRow("empty") << "" << "";
    // A drive address loses one slash, from three to two. The same row with a bar for the colon
    // also has the bar replaced.
    QTest::newRow("drive and colon") << "file:///C:/docs/page.htm" << "file://C:/docs/page.htm";
    QTest::newRow("drive and bar") << "file:///C|/docs/page.htm" << "file://C:/docs/page.htm";
    QTest::newRow("drive alone") << "file:///C:" << "file://C:";
    QTest::newRow("lower-case drive kept") << "file:///d|/x.html" << "file://d:/x.html";
    // What stands between the colon and the next slash is lost: "docs" disappears and x.htm ends
    // up directly under the drive.
    QTest::newRow("text before the first slash dropped") << "file:///C:docs/x.htm" << "file://C:/x.htm";
    QTest::newRow("unix path unchanged") << "file:///home/ana/pagina.html" << "file:///home/ana/pagina.html";
    // One letter is not enough to make a drive; a colon or bar must follow it.
    QTest::newRow("one-letter unix folder unchanged") << "file:///t/x.html" << "file:///t/x.html";
    QTest::newRow("digit is no drive") << "file:///1:/x" << "file:///1:/x";
    QTest::newRow("too short") << "file:///C" << "file:///C";
    // The rewriting applies only where the address itself begins with the file scheme, so a query
    // that carries one is untouched.
    QTest::newRow("file address inside another")
        << "http://x.example/?u=file:///C:/a" << "http://x.example/?u=file:///C:/a";
    QTest::newRow("two slashes unchanged") << "file://C:/a" << "file://C:/a";
}

void TestAddresses::fileUrlToPath() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(FileUrlToPath(address), expected);
}

void TestAddresses::drawingLocks() {
    QWidget a, b;
    a.show();
    b.show();
    LockDrawing(&a);
    QVERIFY(!a.updatesEnabled());
    QCOMPARE(DrawingLockHolder(), &a);
    // There is a single holder: locking b first gives a its updates back, and one unlock is then
    // enough.
    LockDrawing(&b); // the lock moves
    QVERIFY(a.updatesEnabled());
    QVERIFY(!b.updatesEnabled());
    UnlockDrawing();
    QVERIFY(b.updatesEnabled());
    QCOMPARE(DrawingLockHolder(), nullptr);
    UnlockDrawing(); // nothing held: nothing happens

    // A window that had its drawing off already is left as it was.
    b.setUpdatesEnabled(false);
    // Locks the shown windows together. It has to remember that b was off beforehand, or releasing
    // would switch b on.
    LockScreen(true);
    QVERIFY(!a.updatesEnabled());
    LockScreen(false);
    QVERIFY(a.updatesEnabled());
    QVERIFY(!b.updatesEnabled());
    b.setUpdatesEnabled(true);

    // LockScreen(false) also releases a window's lock.
    LockDrawing(&a);
    // Unlocking the screen here without a matching LockScreen(true) must still free the single
    // window's lock.
    LockScreen(false);
    QVERIFY(a.updatesEnabled());
    // A locked window that goes away is simply forgotten.
    {
        QWidget c;
        c.show();
        LockDrawing(&c);
    }
    // The holder was destroyed while locked. This call must find nothing held and not reach for
    // the dead widget.
    UnlockDrawing();
}

QTEST_MAIN(TestAddresses)
#include "test_addresses.moc"
