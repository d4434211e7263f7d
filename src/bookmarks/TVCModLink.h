#pragma once
// TVCModLink: the dialog "Modificar descripción" for a bookmark's new description. The
// owner puts the old description in with Prepare. Its two fields take at most 250 bytes
// as the description is stored (StoredText.h): 250 Windows-1252 characters, fewer when
// they include characters stored as references.
#include "bookmarks/TNameDialog.h"

namespace bookmarks {

class TVCModLink : public TNameDialog {
    Q_OBJECT
public:
    explicit TVCModLink(QWidget* owner);

    QLineEdit* Antnom = nullptr;

    // Shows old in Antnom and in Nomcarpeta, the latter all selected.
    void Prepare(const QString& old);

    // Both checks compare the descriptions as they would be stored, A-Z folded. The old
    // description again: "Inserte otra descripción", the text stays. A line of the bookmark
    // list: "Ya existe un bookmark con esta descripción." and the field is emptied.
    void BokClick() override;
};

} // namespace bookmarks
