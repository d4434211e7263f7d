#include "browser/TUrlCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

TUrlCombo::TUrlCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list is the typed-address history, which the window keeps itself.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit Change(this); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { emit Change(this); });
}

void TUrlCombo::SetItemsKeepingText(const QStringList& items) {
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setEditText(text);
}

QStringList TUrlCombo::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << itemText(i);
    return out;
}

void TUrlCombo::showPopup() {
    emit DropDown(this);
    QComboBox::showPopup();
}

bool TUrlCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        char16_t key = 0;
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            key = 13;
        else if (!ke->text().isEmpty())
            key = ke->text().at(0).unicode();
        if (key != 0) {
            emit KeyPress(this, key);
            if (key == 0) return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
