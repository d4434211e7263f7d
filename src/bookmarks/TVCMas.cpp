/*
 * Lays out a fixed-size window that asks for a new folder's name and closes with OK once the name
 * has passed two checks, first against the names already listed, then against the store's naming
 * rule.
 */
#include "bookmarks/TVCMas.h"

#include "bookmarks/store/BookmarkFolders.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace bookmarks {

TVCMas::TVCMas(QWidget* owner) : TNameDialog(owner) {
    setObjectName(QStringLiteral("VCMas"));
    setWindowTitle(QStringLiteral("Agregar carpeta"));
    setFixedSize(274, 91);
    QLabel* title = MakeLabel(QStringLiteral("Nombre de la nueva carpeta"));
    title->setAlignment(Qt::AlignHCenter);
    title->setGeometry(0, 8, 274, 16);
    MakeLabel(QStringLiteral("Nombre:"))->setGeometry(12, 34, 48, 16);
    Nomcarpeta->setGeometry(62, 31, 200, 21);
    Bok->setText(QStringLiteral("Agregar"));
    Bok->setGeometry(52, 60, 90, 24);
    SpeedButton1->setGeometry(148, 60, 90, 24);
}

void TVCMas::showEvent(QShowEvent* event) {
    // The constructor runs once but the same dialog can be shown again, so a text left from an
    // earlier showing is dropped here.
    Nomcarpeta->clear();
    Nomcarpeta->setFocus();
    TNameDialog::showEvent(event);
}

void TVCMas::BokClick() {
    const QString name = Nomcarpeta->text();
    if (IsExisting(name)) {
        Tell(QStringLiteral("Ya existe una carpeta con el mismo nombre."));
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
