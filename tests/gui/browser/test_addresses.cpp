// The file-address rewriting of the bookmarks window. (The typed-address history is
// tested in tests/unit/settings, the drawing lock in tests/gui/platform.)
#include "browser/addresses.h"

#include <QTest>

// Feeds each table row to FileUrlToPath and compares the whole result, so a row with two equal
// columns stands for an address that must come back untouched.
class TestAddresses : public QObject {
    Q_OBJECT
private slots:
    void fileUrlToPath_data();
    void fileUrlToPath();
};

void TestAddresses::fileUrlToPath_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("web address") << "http://www.ejemplo.example/a" << "http://www.ejemplo.example/a";
    QTest::newRow("empty") << "" << "";
    // A letter followed by a colon or a bar counts as a drive: one slash goes and a bar becomes a
    // colon.
    QTest::newRow("drive and colon") << "file:///C:/docs/page.htm" << "file://C:/docs/page.htm";
    QTest::newRow("drive and bar") << "file:///C|/docs/page.htm" << "file://C:/docs/page.htm";
    QTest::newRow("drive alone") << "file:///C:" << "file://C:";
    QTest::newRow("lower-case drive kept") << "file:///d|/x.html" << "file://d:/x.html";
    // What lies between the colon and the next slash is lost, here "docs", so the result goes on
    // at "/x.htm".
    QTest::newRow("text before the first slash dropped") << "file:///C:docs/x.htm" << "file://C:/x.htm";
    QTest::newRow("unix path unchanged") << "file:///home/ana/pagina.html" << "file:///home/ana/pagina.html";
    QTest::newRow("one-letter unix folder unchanged") << "file:///t/x.html" << "file:///t/x.html";
    QTest::newRow("digit is no drive") << "file:///1:/x" << "file:///1:/x";
    QTest::newRow("too short") << "file:///C" << "file:///C";
    // The file prefix counts at the very start of the text, not inside a query.
    QTest::newRow("file address inside another")
        << "http://x.example/?u=file:///C:/a" << "http://x.example/?u=file:///C:/a";
    QTest::newRow("two slashes unchanged") << "file://C:/a" << "file://C:/a";
}

void TestAddresses::fileUrlToPath() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(FileUrlToPath(address), expected);
}

QTEST_MAIN(TestAddresses)
#include "test_addresses.moc"
