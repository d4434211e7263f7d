#include "bookmarks/TVCModLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace bookmarks {

TVCModLink::TVCModLink(QWidget* owner) : TNameDialog(owner) {
    setObjectName(QStringLiteral("VCModLink"));
    setWindowTitle(QStringLiteral("Modificar descripción"));
    setFixedSize(321, 117);
    MakeLabel(QStringLiteral("Descripción anterior"))->setGeometry(8, 4, 305, 16);
    Antnom = MakeOldField();
    Antnom->setGeometry(8, 20, 305, 21);
    MakeLabel(QStringLiteral("Nueva descripción"))->setGeometry(8, 44, 305, 16);
    Nomcarpeta->setGeometry(8, 60, 305, 21);
    Bok->setText(QStringLiteral("Modificar"));
    Bok->setGeometry(66, 88, 90, 24);
    SpeedButton1->setGeometry(164, 88, 90, 24);
}

void TVCModLink::Prepare(const QString& old) {
    Antnom->setText(old);
    Nomcarpeta->setText(old);
    Nomcarpeta->selectAll();
    Nomcarpeta->setFocus();
}

void TVCModLink::BokClick() {
    const QString text = Nomcarpeta->text();
    if (SameNameAZ(text, Antnom->text())) {
        Tell(QStringLiteral("Inserte otra descripción"));
        return;
    }
    if (IsExisting(text)) {
        Tell(QStringLiteral("Ya existe un bookmark con esta descripción."));
        Nomcarpeta->clear();
        return;
    }
    accept();
}

} // namespace bookmarks
