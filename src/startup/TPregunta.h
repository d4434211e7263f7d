#pragma once
// TPregunta: the yes/no question of the default-browser check ("Confirmación"): a fixed
// 354 x 110 dialog kept on top and centred, with the question in Label1, the check box
// CheckBox1 and the buttons "Si" (yes) and "No". Neither button is the default: Enter
// answers only on the button that has the focus, as Space does; Escape answers "No".
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TPregunta : public QDialog {
    Q_OBJECT
public:
    // Creates the dialog (hidden), without an owner unless parent is given.
    explicit TPregunta(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr; // "Si": closes with QDialog::Accepted
    QPushButton* Button2 = nullptr; // "No": closes with QDialog::Rejected

    // Centres the dialog on the primary screen and runs it modally; true for "Si".
    bool Ask();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
