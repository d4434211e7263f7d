#include "startup/TPregunta.h"

#include <QCheckBox>
#include <QGuiApplication>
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
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("No"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(265, 82, 74, 25);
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
