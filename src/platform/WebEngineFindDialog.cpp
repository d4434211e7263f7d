/*
 * Drives the page's text search from a small modeless window and shows the count the engine
 * reports back. Typing, the case box, the buttons and Enter lead to Search; emptying the text, a
 * page load and hiding lead to Clear. Both raise request_, and an answer is shown only while its
 * number is still the current one, so a late answer cannot overwrite a newer state. The page is
 * held through a QPointer, so it may go away before the dialog does.
 */
#include "platform/WebEngineFindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <algorithm>

namespace platform {

QString FindResultText(int activeMatch, int matches) {
    if (matches <= 0) return QStringLiteral("Sin coincidencias");
    return QStringLiteral("%1 de %2").arg(activeMatch).arg(matches);
}

WebEngineFindDialog::WebEngineFindDialog(QWebEnginePage* page, QWidget* parent) : QDialog(parent), page_(page) {
    setObjectName(QStringLiteral("TBuscar"));
    setWindowTitle(QStringLiteral("Buscar"));
    setModal(false);

    ETexto = new QLineEdit(this);
    ETexto->setObjectName(QStringLiteral("ETexto"));
    ETexto->setClearButtonEnabled(true);
    auto* label = new QLabel(QStringLiteral("&Buscar:"), this);
    label->setBuddy(ETexto);
    CMayusculas = new QCheckBox(QStringLiteral("Coincidir &mayúsculas y minúsculas"), this);
    CMayusculas->setObjectName(QStringLiteral("CMayusculas"));
    LResultado = new QLabel(this);
    LResultado->setObjectName(QStringLiteral("LResultado"));
    // Room for "Sin coincidencias" from the start, so the dialog does not grow while typing.
    LResultado->setMinimumWidth(LResultado->fontMetrics().horizontalAdvance(FindResultText(0, 0)) + 8);

    BSiguiente = new QPushButton(QStringLiteral("&Siguiente"), this);
    BSiguiente->setObjectName(QStringLiteral("BSiguiente"));
    BAnterior = new QPushButton(QStringLiteral("&Anterior"), this);
    BAnterior->setObjectName(QStringLiteral("BAnterior"));
    BCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BCerrar->setObjectName(QStringLiteral("BCerrar"));
    // Enter anywhere in the dialog means "next", whichever button has the focus.
    BSiguiente->setDefault(true);
    // Push buttons in a dialog are auto-default: with the focus, one would take Enter over from
    // the default button.
    BAnterior->setAutoDefault(false);
    BCerrar->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(ETexto, 0, 1);
    grid->addWidget(LResultado, 0, 2);
    grid->addWidget(CMayusculas, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BAnterior);
    buttons->addWidget(BSiguiente);
    buttons->addWidget(BCerrar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ETexto, &QLineEdit::textChanged, this, [this](const QString& text) {
        UpdateButtons();
        if (text.isEmpty())
            Clear();
        else
            Search(false);
    });
    connect(CMayusculas, &QCheckBox::toggled, this, [this] {
        // The engine keeps the options of a search it continues: the changed case rule
        // needs a new one.
        Clear();
        if (!ETexto->text().isEmpty()) Search(false);
    });
    connect(BSiguiente, &QPushButton::clicked, this, &WebEngineFindDialog::FindNext);
    connect(BAnterior, &QPushButton::clicked, this, &WebEngineFindDialog::FindPrevious);
    connect(BCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Without a page the dialog still works as a window, but Search returns at once and the result
    // line stays empty.
    if (page_) {
        // The count shown belongs to the old document, and the engine would carry on from
        // the old search's place: the next search on the new one starts afresh.
        connect(page_, &QWebEnginePage::loadStarted, this, &WebEngineFindDialog::Clear);
    }
    UpdateButtons();
}

void WebEngineFindDialog::Open() {
    if (!placed_ && parentWidget()) {
        // The first opening needs the laid-out size, which a window never shown does not have yet.
        // With a host 1000 wide and a dialog 360 wide, x is 1000 - 360 - 24 = 616; a host too
        // narrow gives 0. Later openings keep the place the user left it in.
        adjustSize();
        const QWidget* host = parentWidget();
        move(host->mapToGlobal(QPoint(std::max(0, host->width() - width() - 24), 24)));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    ETexto->setFocus(Qt::OtherFocusReason);
    ETexto->selectAll();
    if (!ETexto->text().isEmpty()) {
        // Open may be called while the dialog is already showing this text; without the Clear, the
        // same text would count as a continued search and jump to the next match.
        Clear();
        Search(false);
    }
}

void WebEngineFindDialog::FindNext() {
    if (!ETexto->text().isEmpty()) Search(false);
}

// Shift+Enter gets here even while the buttons are disabled, so the empty text has to be refused
// here too.
void WebEngineFindDialog::FindPrevious() {
    if (!ETexto->text().isEmpty()) Search(true);
}

QString WebEngineFindDialog::ResultText() const { return LResultado->text(); }

// Close button, Escape and window close all come through reject() to this one place, so the
// highlight cannot outlive the visible dialog.
void WebEngineFindDialog::done(int result) {
    Clear();
    QDialog::done(result);
}

void WebEngineFindDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        FindPrevious();
        return;
    }
    // Plain Enter is left to QDialog, which clicks the default button, and Escape to its reject().
    QDialog::keyPressEvent(event);
}

void WebEngineFindDialog::Search(bool backward) {
    if (!page_) return;
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (CMayusculas->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    const quint64 request = ++request_;
    // The engine answers a request it dropped for a newer one with "no matches": only the
    // newest request's answer is the page's.
    QPointer<WebEngineFindDialog> self(this);
    // The answer comes later, when the dialog may be gone, hence the guarded pointer. If request 5
    // is answered after request 6 was sent, 5 no longer equals request_ and is dropped.
    page_->findText(ETexto->text(), flags, [self, request](const QWebEngineFindTextResult& found) {
        if (!self || request != self->request_) return;
        self->LResultado->setText(FindResultText(found.activeMatch(), found.numberOfMatches()));
    });
}

void WebEngineFindDialog::Clear() {
    // Raising the number without sending a numbered request makes any answer still on its way
    // stale, so it cannot fill the label just emptied.
    ++request_;
    LResultado->clear();
    if (page_) page_->findText(QString());
}

void WebEngineFindDialog::UpdateButtons() {
    const bool any = !ETexto->text().isEmpty();
    BSiguiente->setEnabled(any);
    BAnterior->setEnabled(any);
}

} // namespace platform
