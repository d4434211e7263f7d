// The three name dialogs on their own: the confirming button's state, Enter and Escape,
// the duplicate and same-as-before checks with their messages, refused folder names, and
// the copy switch.
#include "BookTestSupport.h"
#include "MessageBoxRecorder.h"
#include "bookmarks/TVCMas.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "bookmarks/store/StoredText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace bookmarks;
using testing_helpers::MessageBoxRecorder;

namespace {

// Selects which of the three dialogs a row builds. It is also a column type in the data tables, so
// one test body can serve all three.
enum class Kind { Mas, Mod, ModLink };

// Returns the dialog already shown and filled, held through the base type that the shared checks
// use. The old text matters only for Mod and ModLink; for Mas it is ignored, which is why those
// rows pass an empty string or a dummy.
std::unique_ptr<TNameDialog> Make(Kind kind, const QStringList& existing, const QString& old) {
    std::unique_ptr<TNameDialog> d;
    switch (kind) {
    case Kind::Mas: d = std::make_unique<TVCMas>(nullptr); break;
    case Kind::Mod: d = std::make_unique<TVCMod>(nullptr); break;
    case Kind::ModLink: d = std::make_unique<TVCModLink>(nullptr); break;
    }
    // The lambda holds its own copy of the list, so the dialog can ask for the names long after
    // the caller's argument is gone.
    d->ExistingNames = [existing] { return existing; };
    d->show();
    // Prepare comes after show(), the same order copySwitchKeepsItsState uses when it reopens a
    // dialog. The casts are valid because the switch above built exactly the type that kind names.
    if (kind == Kind::Mod) static_cast<TVCMod*>(d.get())->Prepare(old);
    if (kind == Kind::ModLink) static_cast<TVCModLink*>(d.get())->Prepare(old);
    return d;
}

} // namespace

// Needed for Kind to be a test column and to be read back with QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class NameDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Values in a row must follow the order of the addColumn calls, because QtTest matches them by
    // position and type.
    void captionsSizesAndLabels_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("bok");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("TVCMas") << Kind::Mas << "Agregar carpeta" << QSize(274, 91) << "Agregar"
                                << QStringList{"Nombre de la nueva carpeta", "Nombre:"};
        QTest::newRow("TVCMod") << Kind::Mod << "Modificar nombre de carpeta" << QSize(238, 142) << "Modificar"
                                << QStringList{"Nombre anterior de la carpeta", "Nuevo nombre de carpeta"};
        QTest::newRow("TVCModLink") << Kind::ModLink << "Modificar descripción" << QSize(321, 117) << "Modificar"
                                    << QStringList{"Descripción anterior", "Nueva descripción"};
    }
    void captionsSizesAndLabels() {
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QString, bok);
        QFETCH(QStringList, labels);
        auto d = Make(kind, {}, "x");
        QCOMPARE(d->windowTitle(), caption);
        QCOMPARE(d->size(), size);
        QCOMPARE(d->Bok->text(), bok);
        QCOMPARE(d->SpeedButton1->text(), QString("Cerrar"));
        // This limit counts characters and is the same in all three dialogs. The description
        // dialog also limits the stored bytes, which descriptionFieldsCountStoredBytes covers.
        QCOMPARE(d->Nomcarpeta->maxLength(), 250);
        QStringList shown;
        // findChildren returns the labels in child order, so the expected lists fix their order as
        // well as their wording.
        for (QLabel* l : d->findChildren<QLabel*>()) shown << l->text();
        QCOMPARE(shown, labels);
        // The lookup goes by object name and gives null where there is no such field. The two
        // branches together prove that the old-name field exists in Mod and ModLink and is absent
        // from Mas.
        if (auto* antnom = d->findChild<QLineEdit*>("Antnom")) {
            QVERIFY(kind != Kind::Mas);
            QVERIFY(!antnom->isEnabled());
            QVERIFY(antnom->isReadOnly());
            QCOMPARE(antnom->text(), QString("x"));
            // The new-name field starts with the old text fully selected, so the first key typed
            // replaces it.
            QCOMPARE(d->Nomcarpeta->selectedText(), QString("x"));
        } else {
            QCOMPARE(kind, Kind::Mas);
        }
    }

    void bokFollowsTheText() {
        auto d = Make(Kind::Mas, {}, "");
        QVERIFY(d->Nomcarpeta->text().isEmpty());
        QVERIFY(!d->Bok->isEnabled());
        QTest::keyClicks(d->Nomcarpeta, "a");
        QVERIFY(d->Bok->isEnabled());
        // One character typed and removed takes the button from disabled to enabled and back,
        // which shows that it follows every edit and not just the first.
        QTest::keyClick(d->Nomcarpeta, Qt::Key_Backspace);
        QVERIFY(!d->Bok->isEnabled());
        // Enter with the field empty does nothing.
        MessageBoxRecorder boxes;
        QTest::keyClick(d->Nomcarpeta, Qt::Key_Return);
        QVERIFY(d->isVisible());
        QVERIFY(boxes.boxes.empty());
        // Shown again, it opens empty whatever was typed before.
        QTest::keyClicks(d->Nomcarpeta, "Viajes");
        d->hide();
        d->show();
        QVERIFY(d->Nomcarpeta->text().isEmpty());
        QVERIFY(!d->Bok->isEnabled());
    }

    void confirming_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // "" = closes with OK
        QTest::addColumn<QString>("left");    // the field's text after a refusal
        QTest::newRow("new name") << Kind::Mas << "" << "Recetas" << "" << "";
        // "SMS" is refused because "sms" is in the list: plain letters match whatever their case.
        // The refusal also empties the field.
        QTest::newRow("other capitals") << Kind::Mas << "" << "SMS"
                                        << "Ya existe una carpeta con el mismo nombre." << "";
        QTest::newRow("exact duplicate") << Kind::Mas << "" << "Viajes"
                                         << "Ya existe una carpeta con el mismo nombre." << "";
        // Accepted although "Año" exists, because only unaccented letters are matched across case
        // and Ñ differs from ñ.
        QTest::newRow("accented letter's case differs") << Kind::Mas << "" << "AÑO" << "" << "";
        // Spaces count as text: the name is accepted and stays in the field untrimmed.
        QTest::newRow("spaces only") << Kind::Mas << "" << "   " << "" << "";
        QTest::newRow("separator") << Kind::Mas << "" << "a/b" << QString::fromUtf8(kBadFolderNameMessage) << "a/b";
        QTest::newRow("backslash") << Kind::Mas << "" << "a\\b" << QString::fromUtf8(kBadFolderNameMessage)
                                   << "a\\b";
        QTest::newRow("dot dot") << Kind::Mas << "" << ".." << QString::fromUtf8(kBadFolderNameMessage) << "..";
        QTest::newRow("drive letter") << Kind::Mas << "" << "C:x" << QString::fromUtf8(kBadFolderNameMessage)
                                      << "C:x";
        // "Viajes" is also in the existing list, so this message shows that the comparison with
        // the old name comes before the duplicate check. Unlike a duplicate, it leaves the typed
        // text in place.
        QTest::newRow("rename unchanged") << Kind::Mod << "Viajes" << "Viajes"
                                          << "Inserte otro nombre para la carpeta" << "Viajes";
        QTest::newRow("rename other capitals") << Kind::Mod << "Viajes" << "VIAJES"
                                               << "Inserte otro nombre para la carpeta" << "VIAJES";
        QTest::newRow("rename onto another") << Kind::Mod << "Viajes" << "Sms"
                                             << "Ya hay una carpeta con el mismo nombre" << "";
        QTest::newRow("rename bad name") << Kind::Mod << "Viajes" << "x/.."
                                         << QString::fromUtf8(kBadFolderNameMessage) << "x/..";
        QTest::newRow("rename") << Kind::Mod << "Viajes" << "Vacaciones" << "" << "";
        QTest::newRow("description unchanged") << Kind::ModLink << "Diario" << "DIARIO"
                                               << "Inserte otra descripción" << "DIARIO";
        QTest::newRow("description of another line") << Kind::ModLink << "Diario" << "año"
                                                      << "Ya existe un bookmark con esta descripción." << "";
        // The folder name rules do not apply to descriptions, so a slash passes.
        QTest::newRow("description with a slash") << Kind::ModLink << "Diario" << "a/b" << "" << "";
        // Descriptions are compared as they would be stored.
        QTest::newRow("description typed as another line is stored")
            << Kind::ModLink << "Diario" << "&#937;MEGA" << "Ya existe un bookmark con esta descripción." << "";
        QTest::newRow("old description typed as it is stored")
            << Kind::ModLink << QString::fromUtf8("Ψυχή") << "&#936;&#965;&#967;&#942;"
            << "Inserte otra descripción" << "&#936;&#965;&#967;&#942;";
        // ω is stored as "&#969;" and Ω as "&#937;". The numbers differ, so ignoring letter case
        // cannot make the two match.
        QTest::newRow("Greek small letter is another description")
            << Kind::ModLink << "Diario" << QString::fromUtf8("ωmega") << "" << "";
    }
    void confirming() {
        QFETCH(Kind, kind);
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, left);
        const QStringList existing = kind == Kind::ModLink ? QStringList{"Diario", "Año", QString::fromUtf8("Ωmega")}
                                                           : QStringList{"Viajes", "sms", "Año"};
        auto d = Make(kind, existing, old);
        // Must be alive before Return is pressed, so that the refusal's message box is recorded.
        MessageBoxRecorder boxes;
        d->Nomcarpeta->setText(typed);
        QTest::keyClick(d->Nomcarpeta, Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(boxes.boxes.empty());
            QVERIFY(!d->isVisible());
            QCOMPARE(d->result(), int(QDialog::Accepted));
            // Accepting only hides the dialog. The object lives on in d, so the text can still be
            // read, and it must be exactly what was typed.
            QCOMPARE(d->Nomcarpeta->text(), typed);
        } else {
            // Checked before boxes[0] is read; a failed QCOMPARE leaves the function, so an empty
            // list is never indexed.
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QCOMPARE(boxes.boxes[0].text, message);
            QCOMPARE(boxes.boxes[0].caption, QString("Belvane Club"));
            QCOMPARE(boxes.boxes[0].buttons, platform::MbButtons::Ok);
            QVERIFY(d->isVisible());
            QCOMPARE(d->Nomcarpeta->text(), left);
        }
    }

    void descriptionFieldsCountStoredBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Windows-1252: 250 characters") << QString(300, 'x') << QString(250, 'x');
        // Six bytes each as stored: 41 fit 250 bytes.
        QTest::newRow("Greek: 41 characters") << QString(300, QChar(0x3A9)) << QString(41, QChar(0x3A9));
        // An emoji takes nine bytes, whole or not at all.
        QTest::newRow("an emoji that fits") << QString(241, 'x') + QString::fromUtf8("😀")
                                            << QString(241, 'x') + QString::fromUtf8("😀");
        // 242 bytes plus nine make 251, one too many. The emoji is dropped whole, with no half of
        // its surrogate pair left behind.
        QTest::newRow("an emoji that does not fit") << QString(242, 'x') + QString::fromUtf8("😀") << QString(242, 'x');
    }
    void descriptionFieldsCountStoredBytes() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        auto d = Make(Kind::ModLink, {}, text);
        auto* link = static_cast<TVCModLink*>(d.get());
        // Prepare is given the overlong text, and both the old and the new field must cut it at
        // the same point.
        QCOMPARE(link->Antnom->text(), kept);
        QCOMPARE(d->Nomcarpeta->text(), kept);
        // A key beyond the limit adds nothing.
        const auto typeOmega = [&] {
            // keyClicks sends characters as Latin-1 codes, which cannot express Ω, so the key
            // event carries the text itself.
            QTest::sendKeyEvent(QTest::Click, d->Nomcarpeta, Qt::Key_unknown, QString::fromUtf8("Ω"), Qt::NoModifier);
        };
        // Drops the selection Prepare made; otherwise Ω would replace the whole text instead of
        // being added to it.
        d->Nomcarpeta->end(false);
        typeOmega();
        const QString more = kept + QString::fromUtf8("Ω");
        // Ω needs six bytes. After 41 of them (246 bytes) another would make 252 and is refused,
        // but after 242 x's it makes 248 and goes in, so the row whose emoji was dropped still
        // accepts this key.
        QCOMPARE(d->Nomcarpeta->text(), StoredSize(more) <= 250 ? more : kept);
        // Clearing the field frees the whole allowance again, so both an escaped and a plain
        // character can be typed.
        d->Nomcarpeta->clear();
        typeOmega();
        QTest::keyClicks(d->Nomcarpeta, "x");
        QCOMPARE(d->Nomcarpeta->text(), QString::fromUtf8("Ωx"));
    }

    void escapeAndCerrarCancel_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("useButton");
        for (Kind k : {Kind::Mas, Kind::Mod, Kind::ModLink}) {
            const char* n = k == Kind::Mas ? "TVCMas" : k == Kind::Mod ? "TVCMod" : "TVCModLink";
            // The pointer from qPrintable lasts only to the end of the statement, which is enough
            // because newRow copies the row name.
            QTest::newRow(qPrintable(QString(n) + " Escape")) << k << false;
            QTest::newRow(qPrintable(QString(n) + " Cerrar")) << k << true;
        }
    }
    void escapeAndCerrarCancel() {
        QFETCH(Kind, kind);
        QFETCH(bool, useButton);
        auto d = Make(kind, {}, "old");
        // Gives the dialog text it could accept, so the test shows that cancelling wins even with
        // a valid entry waiting.
        d->Nomcarpeta->setText("something new");
        if (useButton) {
            d->SpeedButton1->click();
        } else {
            QTest::keyClick(d->Nomcarpeta, Qt::Key_Escape);
        }
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    // One dialog object is shown twice because the switch's state lives in it. The button reads
    // Modificar, then Copiar after the click, still Copiar after hiding, showing and a new
    // Prepare, and Modificar after the second click.
    void copySwitchKeepsItsState() {
        TVCMod d(nullptr);
        d.show();
        d.Prepare("Viajes");
        QCOMPARE(d.Bok->text(), QString("Modificar"));
        d.chkCopiar->click();
        QCOMPARE(d.Bok->text(), QString("Copiar"));
        d.hide();
        d.show();
        d.Prepare("Otra");
        QVERIFY(d.chkCopiar->isChecked());
        QCOMPARE(d.Bok->text(), QString("Copiar"));
        d.chkCopiar->click();
        QCOMPARE(d.Bok->text(), QString("Modificar"));
    }
};

// Supplies a main() with a QApplication, which the widgets need before any can be created.
QTEST_MAIN(NameDialogsTest)
#include "test_name_dialogs.moc"
