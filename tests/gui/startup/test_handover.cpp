// What a start hands to the program already running on its installation.
#include "TempDir.h"
#include "startup/KorrixMain.h"

#include <QDir>
#include <QTest>

using testing_helpers::TempDir;
using testing_helpers::WriteFile;

class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void whatIsHandedOver();
};

void TestHandOver::whatIsHandedOver() {
    TempDir dir;
    WriteFile(dir.file("pagina.html"), "<p>hola</p>");
    WriteFile(dir.file("Enlace.URL"), "[InternetShortcut]\r\nURL=http://enlace.test/\r\n");
    WriteFile(dir.file("roto.url"), "una linea");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Row {
        QString argument, handed;
    } rows[] = {
        {"", ""},
        {"http://ejemplo.test/a b", "http://ejemplo.test/a b"},
        {"hola mundo", "hola mundo"},
        // A file named from this start's folder is found from the running one's.
        {"pagina.html", dir.file("pagina.html")},
        // A shortcut gives its address; one that cannot be read, a blank tab.
        {"Enlace.URL", "http://enlace.test/"},
        {"roto.url", ""},
        {"falta.url", ""},
    };
    for (const Row& r : rows) QCOMPARE(HandOverMessage(r.argument), r.handed);
    QDir::setCurrent(before);
}

QTEST_MAIN(TestHandOver)
#include "test_handover.moc"
