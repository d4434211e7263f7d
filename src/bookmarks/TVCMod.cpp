/*
 * Asks for another name for an existing folder. The owner calls Prepare first, which puts the old
 * name in both fields; BokClick later compares the new text with Antnom, so that field has to keep
 * the old name. Ticking the box changes the confirming button's caption but none of the checks.
 */
#include "bookmarks/TVCMod.h"

#include "bookmarks/store/BookmarkFolders.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace bookmarks {

TVCMod::TVCMod(QWidget* owner) : TNameDialog(owner) {
    setObjectName(QStringLiteral("VCMod"));
    setWindowTitle(QStringLiteral("Modificar nombre de carpeta"));
    setFixedSize(238, 142);
    MakeLabel(QStringLiteral("Nombre anterior de la carpeta"))->setGeometry(8, 4, 222, 16);
    Antnom = MakeOldField();
    Antnom->setGeometry(8, 20, 222, 21);
    MakeLabel(QStringLiteral("Nuevo nombre de carpeta"))->setGeometry(8, 44, 222, 16);
    Nomcarpeta->setGeometry(8, 60, 222, 21);
    chkCopiar = new QCheckBox(QStringLiteral("Copiar la carpeta"), this);
    chkCopiar->setObjectName(QStringLiteral("chkCopiar"));
    chkCopiar->setGeometry(8, 86, 222, 18);
    Bok->setText(QStringLiteral("Modificar"));
    Bok->setGeometry(26, 112, 90, 24);
    SpeedButton1->setGeometry(122, 112, 90, 24);
    // Nomcarpeta comes after Antnom in the tab order although it was created first.
    setTabOrder(Nomcarpeta, chkCopiar);
    connect(chkCopiar, &QCheckBox::toggled, this, [this] { chkCopiarClick(); });
}

void TVCMod::Prepare(const QString& old) {
    Antnom->setText(old);
    Nomcarpeta->setText(old);
    Nomcarpeta->selectAll();
    Nomcarpeta->setFocus();
}

void TVCMod::chkCopiarClick() {
    Bok->setText(chkCopiar->isChecked() ? QStringLiteral("Copiar") : QStringLiteral("Modificar"));
}

void TVCMod::BokClick() {
    const QString name = Nomcarpeta->text();
    // This test comes before IsExisting because the old name is normally in the folder list
    // itself. With "Juegos" as the old name, typing "juegos" stops here and keeps the text, where
    // the list check would empty the field. A change of letter case alone is therefore refused.
    if (SameNameAZ(name, Antnom->text())) {
        Tell(QStringLiteral("Inserte otro nombre para la carpeta"));
        return;
    }
    if (IsExisting(name)) {
        Tell(QStringLiteral("Ya hay una carpeta con el mismo nombre"));
        Nomcarpeta->clear();
        return;
    }
    if (!IsValidFolderName(name)) {
        Tell(QString::fromUtf8(kBadFolderNameMessage));
        return;
    }
    accept();
}

} // namespace bookmarks
