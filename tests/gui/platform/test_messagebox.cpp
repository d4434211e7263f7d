// The real boxes behind the message-box seam: texts shown as written (never markup), and the
// question box whose Permitir answers only on purpose.
#include "platform/messagebox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Shows a real box and runs answer on it from the box's own event loop; the box is closed
// after a while should answer leave it open, so the test always ends.
platform::MbAnswer ShowAndAnswer(const QString& text, platform::MbButtons buttons,
                                 const std::function<void(QMessageBox*)>& answer) {
    QTimer::singleShot(0, [answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) answer(box);
    });
    QTimer::singleShot(10000, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    return platform::ShowMessage(nullptr, "Belvane Club", text, buttons, platform::MbIcon::Question);
}

QPushButton* Button(QMessageBox* box, const char* name) { return box->findChild<QPushButton*>(name); }

} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void textIsShownAsWritten();
    void allowTakesAClickOnlyAfterAMoment();
    void blockIsTheDefaultAndClosingIsARefusal_data();
    void blockIsTheDefaultAndClosingIsARefusal();
};

void TestMessageBox::textIsShownAsWritten() {
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    ShowAndAnswer("<b>negrita</b> & <img src=x>", platform::MbButtons::Ok, [&](QMessageBox* box) {
        shown = box->text();
        format = box->textFormat();
        box->accept();
    });
    QCOMPARE(shown, QString("<b>negrita</b> & <img src=x>"));
    QCOMPARE(format, Qt::PlainText);
}

// Permitir is disabled as the box shows (a click meant for the page does nothing), enabled a
// moment later, and then answers Yes.
void TestMessageBox::allowTakesAClickOnlyAfterAMoment() {
    bool disabledFirst = false;
    const platform::MbAnswer a = ShowAndAnswer("¿Permitir?", platform::MbButtons::AllowBlock, [&](QMessageBox* box) {
        QPushButton* allow = Button(box, "BPermitir");
        QVERIFY(allow);
        QCOMPARE(allow->text(), QString("Permitir"));
        disabledFirst = !allow->isEnabled();
        QTest::mouseClick(allow, Qt::LeftButton);
        QVERIFY(box->isVisible());
        QTRY_VERIFY(allow->isEnabled());
        QTest::mouseClick(allow, Qt::LeftButton);
    });
    QVERIFY(disabledFirst);
    QCOMPARE(a, platform::MbAnswer::Yes);
}

void TestMessageBox::blockIsTheDefaultAndClosingIsARefusal_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Bloquear clicked") << "click";
    QTest::newRow("Enter, on the default") << "enter";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed") << "close";
}

void TestMessageBox::blockIsTheDefaultAndClosingIsARefusal() {
    QFETCH(QString, how);
    const platform::MbAnswer a = ShowAndAnswer("¿Permitir?", platform::MbButtons::AllowBlock, [&](QMessageBox* box) {
        QPushButton* block = Button(box, "BBloquear");
        QVERIFY(block);
        QCOMPARE(block->text(), QString("Bloquear"));
        QCOMPARE(box->defaultButton(), block);
        // Answered once Permitir could be pressed too: the answer is the one given.
        QTRY_VERIFY(Button(box, "BPermitir")->isEnabled());
        if (how == "click") QTest::mouseClick(block, Qt::LeftButton);
        if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
        if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
        if (how == "close") box->close();
    });
    QCOMPARE(a, platform::MbAnswer::No);
}

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
