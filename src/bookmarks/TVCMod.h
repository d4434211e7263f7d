#pragma once
// TVCMod: the dialog "Modificar nombre de carpeta" for renaming or copying a folder.
// The owner puts the old name in with Prepare; the box `chkCopiar` ("Copiar la carpeta")
// keeps its state between showings and turns Bok into "Copiar" while ticked.
#include "bookmarks/TNameDialog.h"

class QCheckBox;

namespace bookmarks {

class TVCMod : public TNameDialog {
    Q_OBJECT
public:
    explicit TVCMod(QWidget* owner);

    QLineEdit* Antnom = nullptr;
    QCheckBox* chkCopiar = nullptr;

    // Shows old in Antnom and in Nomcarpeta, the latter all selected.
    void Prepare(const QString& old);

    // The old name again (A-Z folded): "Inserte otro nombre para la carpeta", the text
    // stays. A name of the folder list: "Ya hay una carpeta con el mismo nombre", the
    // field is emptied. A name the store refuses: kBadFolderNameMessage, the text stays.
    void BokClick() override;

    // Bok reads "Copiar" while chkCopiar is ticked, "Modificar" otherwise.
    void chkCopiarClick();
};

} // namespace bookmarks
