#include "browser/TUrlCombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TUrlCombo::TUrlCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list is the typed-address history, which the window keeps itself.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    // The list's window is made with the view; every way it closes (a pick, Escape, a
    // click elsewhere) hides it.
    popup_ = view()->parentWidget();
    if (popup_) popup_->installEventFilter(this);
    // A pick is a release of the button over the list or Enter in it; these filters run
    // before the list's own, which then reports the pick as activated.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit Change(this); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        // The combo also reports "activated" by itself when its line edit loses the focus
        // with a text that names another entry (as it does when the list opens after Back):
        // that is no pick, and must neither load nor use up the drop-down.
        if (!picking_) return;
        picking_ = false;
        emit Change(this);
    });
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
    // The list opens on the entry that matches the text, or on none: an entry left current
    // by an earlier pick must not stand highlighted as if chosen again.
    const int match = findText(currentText(), Qt::MatchFixedString);
    view()->setCurrentIndex(match >= 0 ? model()->index(match, modelColumn(), rootModelIndex()) : QModelIndex());
}

bool TUrlCombo::HandleKey(QKeyEvent* event) {
    char16_t key = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = 13;
    else if (!event->text().isEmpty())
        key = event->text().at(0).unicode();
    if (key == 0) return false;
    emit KeyPress(this, key);
    return key == 0;
}

void TUrlCombo::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
        // The combo would step the text through the history without loading anything.
        event->accept();
        return;
    case Qt::Key_Down:
        // As in a browser's address bar: the arrow opens the list, where a pick loads.
        if (!(event->modifiers() & Qt::ControlModifier)) {
            showPopup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void TUrlCombo::wheelEvent(QWheelEvent* event) {
    // The wheel over the closed box would replace the address with history entries.
    event->ignore();
}

bool TUrlCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event))) return true;
    }
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) picking_ = true;
    // The list takes Enter as its shortcut, before the key press itself.
    if (watched == view() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) picking_ = true;
    }
    if (watched == popup_ && event->type() == QEvent::Hide) {
        // A pick reports its Change right after the list hides: CloseUp comes after it.
        QMetaObject::invokeMethod(this, [this] {
            picking_ = false;
            emit CloseUp(this);
        }, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, event);
}
