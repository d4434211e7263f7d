#pragma once
// TUrlCombo: the address box, an editable combo box whose list is the typed-address
// history. It reports its drop-down, the user's edits and picks, and key presses the way
// the main window's handlers expect them; programmatic text changes report nothing.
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
    // The user changed the text: typing, or picking an entry from the list.
    void Change(QObject* sender);
    // A key typed into the box: key 13 for Enter, else the key's first character. A
    // handler that sets key to 0 consumes the key.
    void KeyPress(QObject* sender, char16_t& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
