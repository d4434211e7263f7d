#pragma once
// TUrlCombo: the address box, an editable combo box whose list is the typed-address
// history. It reports its drop-down and its closing, the user's edits and picks, and key
// presses the way the main window's handlers expect them; programmatic text changes report
// nothing. Only typing and a pick from the list change the text: the mouse wheel and the
// paging and arrow keys never step through the history behind the user's back.
#include <QComboBox>

class TUrlCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TUrlCombo(QWidget* parent = nullptr);

    // Replaces the list by items; the edit text stays as it was.
    void SetItemsKeepingText(const QStringList& items);
    // The list's entries in order.
    QStringList Items() const;

    void showPopup() override;

signals:
    // The list is about to drop down.
    void DropDown(QObject* sender);
    // The list has closed, with or without a pick; a pick's Change comes before this.
    void CloseUp(QObject* sender);
    // The user changed the text: typing, or picking an entry from the list.
    void Change(QObject* sender);
    // A key typed into the box: key 13 for Enter, else the key's first character. A
    // handler that sets key to 0 consumes the key.
    void KeyPress(QObject* sender, char16_t& key);

protected:
    // Keys reach the box itself (it keeps the focus and feeds its line edit directly) or,
    // when sent to it, the line edit: both go through HandleKey once.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Emits KeyPress for event; true when a handler consumed the key.
    bool HandleKey(QKeyEvent* event);
    QWidget* popup_ = nullptr;
    // A button release or Enter in the open list: the next "activated" is the user's pick.
    bool picking_ = false;
};
