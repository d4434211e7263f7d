/*
 * Builds the widgets the name dialogs have in common and routes their input. A click on Bok and
 * Enter in Nomcarpeta both lead to the derived dialog's BokClick, while SpeedButton1 and Escape
 * both lead to reject(). Bok's enabled state is derived from the text alone, through UpdateBok. No
 * widget is given a position here, and Bok gets an icon but no text.
 */
#include "bookmarks/TNameDialog.h"

#include "bookmarks/BookPictures.h"
#include "platform/product.h"
#include "platform/messagebox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace bookmarks {

const char* const kBadFolderNameMessage =
    "Ese nombre no puede usarse para una carpeta.\n"
    "No puede ser \".\" ni \"..\", ni contener \"/\", \"\\\" o caracteres de control, "
    "ni empezar por una letra de unidad como \"C:\", ni ser tan largo.";

namespace {

// Adding 32 turns 'A' (65) into 'a' (97); a letter such as "Ñ" comes back unchanged.
QChar FoldAZ(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

} // namespace

// The length test comes first so that b[i] stays in range. "Cine" equals "CINE", but "Año" differs
// from "AÑO".
bool SameNameAZ(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
    }
    return true;
}

TNameDialog::TNameDialog(QWidget* owner) : QDialog(owner) {
    setModal(true);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    Nomcarpeta = new QLineEdit(this);
    Nomcarpeta->setObjectName(QStringLiteral("Nomcarpeta"));
    Nomcarpeta->setMaxLength(kNameFieldMax);
    Nomcarpeta->installEventFilter(this);

    Bok = new QToolButton(this);
    Bok->setObjectName(QStringLiteral("Bok"));
    Bok->setAutoRaise(true);
    Bok->setCursor(Qt::PointingHandCursor);
    Bok->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Bok->setIcon(LampGlyph(QColor(0, 192, 0)));

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setIcon(LampGlyph(QColor(224, 0, 0)));
    SpeedButton1->setText(QStringLiteral("Cerrar"));

    // The design re-evaluated Bok whenever the application went idle; every change of
    // the text passes through textChanged, which gives the same state without polling.
    connect(Nomcarpeta, &QLineEdit::textChanged, this, [this] { UpdateBok(); });
    // BokClick is pure virtual, so it is reached only from a click, once the derived dialog has
    // been constructed.
    connect(Bok, &QToolButton::clicked, this, [this] { BokClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
    // The field starts empty without emitting textChanged, so the first state is set by hand.
    UpdateBok();
}

QLineEdit* TNameDialog::MakeOldField() {
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Antnom"));
    e->setMaxLength(kNameFieldMax);
    e->setReadOnly(true);
    e->setEnabled(false);
    return e;
}

QLabel* TNameDialog::MakeLabel(const QString& text) { return new QLabel(text, this); }

void TNameDialog::UpdateBok() { Bok->setEnabled(!Nomcarpeta->text().isEmpty()); }

bool TNameDialog::IsExisting(const QString& text) const {
    // Calling an empty std::function would throw.
    if (!ExistingNames) return false;
    const QStringList names = ExistingNames();
    for (const QString& n : names) {
        if (SameNameAZ(n, text)) return true;
    }
    return false;
}

void TNameDialog::Tell(const QString& text) {
    platform::ShowMessage(this, QString::fromLatin1(platform::kProductName), text);
}

bool TNameDialog::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps a shortcut from taking
    // the key, which then arrives as KeyPress; acting only on that one runs the command once.
    if (watched == Nomcarpeta && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
            event->accept();
            if (event->type() == QEvent::ShortcutOverride) return true;
            if (k == Qt::Key_Escape) {
                reject();
            } else {
                UpdateBok();
                if (Bok->isEnabled()) BokClick();
            }
            // Consumed here, the key doesn't travel on to QDialog, which has its own handling of
            // Enter and Escape.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNameDialog::showEvent(QShowEvent* event) {
    UpdateBok();
    QDialog::showEvent(event);
}

} // namespace bookmarks
