/*
 * Asks for a bookmark's new description, measuring lengths and comparing texts in their stored
 * form. Prepare cuts the old description to the limit and fills both fields, a validator on each
 * holds later edits to the same limit, and BokClick compares the result with the old field and
 * then with the listed descriptions.
 */
#include "bookmarks/TVCModLink.h"

#include "bookmarks/store/StoredText.h"
#include "platform/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QValidator>

namespace bookmarks {
namespace {

// Refuses an edit that would take the text beyond kNameFieldMax bytes as stored, as a
// field's length limit refuses a key beyond its characters.
class StoredLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // A text of exactly 250 stored bytes passes; one of 251 is Invalid, and the line edit then
        // undoes the edit.
        return StoredSize(input) <= size_t(kNameFieldMax) ? Acceptable : Invalid;
    }
};

} // namespace

TVCModLink::TVCModLink(QWidget* owner) : TNameDialog(owner) {
    setObjectName(QStringLiteral("VCModLink"));
    setWindowTitle(QStringLiteral("Modificar descripción"));
    setFixedSize(321, 117);
    MakeLabel(QStringLiteral("Descripción anterior"))->setGeometry(8, 4, 305, 16);
    Antnom = MakeOldField();
    Antnom->setGeometry(8, 20, 305, 21);
    MakeLabel(QStringLiteral("Nueva descripción"))->setGeometry(8, 44, 305, 16);
    Nomcarpeta->setGeometry(8, 60, 305, 21);
    Antnom->setValidator(new StoredLengthValidator(Antnom));
    Nomcarpeta->setValidator(new StoredLengthValidator(Nomcarpeta));
    Bok->setText(QStringLiteral("Modificar"));
    Bok->setGeometry(66, 88, 90, 24);
    SpeedButton1->setGeometry(164, 88, 90, 24);
}

void TVCModLink::Prepare(const QString& old) {
    // Both fields get the same cut text, so an unchanged description is recognised in BokClick
    // even when old was too long.
    const QString fitting = FitStored(old, size_t(kNameFieldMax));
    Antnom->setText(fitting);
    Nomcarpeta->setText(fitting);
    Nomcarpeta->selectAll();
    Nomcarpeta->setFocus();
}

void TVCModLink::BokClick() {
    const std::string stored = StoredField(Nomcarpeta->text());
    if (platform::SameTextAZ(stored, StoredField(Antnom->text()))) {
        Tell(QStringLiteral("Inserte otra descripción"));
        return;
    }
    // IsExisting would compare the texts as typed; converting each line first also catches texts
    // that differ on screen but are stored alike.
    bool existing = false;
    if (ExistingNames) {
        for (const QString& line : ExistingNames()) existing = existing || platform::SameTextAZ(stored, StoredField(line));
    }
    if (existing) {
        Tell(QStringLiteral("Ya existe un bookmark con esta descripción."));
        Nomcarpeta->clear();
        return;
    }
    accept();
}

} // namespace bookmarks
