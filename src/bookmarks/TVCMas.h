#pragma once
// TVCMas: the dialog "Agregar carpeta" that asks for a new folder's name. It opens with
// an empty name and closes with OK only for a name that no line of the folder list has
// (A-Z folded) and that can name a folder's files.
#include "bookmarks/TNameDialog.h"

namespace bookmarks {

class TVCMas : public TNameDialog {
    Q_OBJECT
public:
    explicit TVCMas(QWidget* owner);

    // A name of the folder list: "Ya existe una carpeta con el mismo nombre." and the
    // field is emptied. A name the store refuses: kBadFolderNameMessage, the text stays.
    void BokClick() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace bookmarks
