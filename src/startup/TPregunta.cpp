#include "startup/TPregunta.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TPregunta::TPregunta(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("Pregunta");
    setWindowTitle(QStringLiteral("Confirmación"));
    setFixedSize(354, 110);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(11, 17, 325, 35);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(8, 62, 342, 17);
    Button1 = new QPushButton(QStringLiteral("Si"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(183, 82, 74, 25);
    Button2 = new QPushButton(QStringLiteral("No"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(265, 82, 74, 25);
    // "Si" changes the desktop's default browser: no key may answer it unless the person
    // chose the button. An auto-default button would become the dialog's default on show.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TPregunta::Ask() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
    return exec() == QDialog::Accepted;
}

void TPregunta::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The button the person moved the focus to answers; elsewhere Enter does nothing.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused == Button1 || focused == Button2) focused->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
