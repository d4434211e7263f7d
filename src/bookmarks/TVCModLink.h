#pragma once
// TVCModLink: the dialog "Modificar descripción" for a bookmark's new description. The
// owner puts the old description in with Prepare.
#include "bookmarks/TNameDialog.h"

namespace bookmarks {

class TVCModLink : public TNameDialog {
    Q_OBJECT
public:
    explicit TVCModLink(QWidget* owner);

    QLineEdit* Antnom = nullptr;

    // Shows old in Antnom and in Nomcarpeta, the latter all selected.
    void Prepare(const QString& old);

    // The old description again (A-Z folded): "Inserte otra descripción", the text stays.
    // A line of the bookmark list: "Ya existe un bookmark con esta descripción." and the
    // field is emptied.
    void BokClick() override;
};

} // namespace bookmarks
