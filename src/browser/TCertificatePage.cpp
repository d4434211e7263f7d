/*
 * Builds a warning panel once, in the constructor, and refills it through ShowFor for each refused
 * certificate. ShowFor sets the texts and keeps the continue button disabled until a timer ends; a
 * click on it is only passed on as ContinueRequested, so the loading itself is left to the
 * listener.
 */
#include "browser/TCertificatePage.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The host and the reason come from the address and the engine: characters, not markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TCertificatePage::TCertificatePage(QWidget* parent) : QFrame(parent) {
    setObjectName("PaginaCertificado");
    // Without this a child widget does not fill itself with its Window colour, and what lies
    // behind would show through.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xfb, 0xf3, 0xf1));
    p.setColor(QPalette::WindowText, QColor(0x30, 0x20, 0x20));
    setPalette(p);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(60, 60, 60, 60);
    column->setSpacing(16);
    heading_ = PlainLabel(this, "LCertificadoTitulo");
    heading_->setText(QStringLiteral("La conexión con este sitio no es segura"));
    QFont big = heading_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    heading_->setFont(big);
    text_ = PlainLabel(this, "LCertificadoTexto");
    reason_ = PlainLabel(this, "LCertificadoMotivo");
    continue_ = new QPushButton(QStringLiteral("Continuar de todos modos"), this);
    continue_->setObjectName("BContinuar");
    // Never the target of a key the person meant for something else: it takes no focus by
    // itself and is no default button.
    continue_->setAutoDefault(false);
    // Tab does not reach the button; only a click gives it focus.
    continue_->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(heading_);
    column->addWidget(text_);
    column->addWidget(reason_);
    column->addWidget(continue_, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(continue_, &QPushButton::clicked, this, &TCertificatePage::ContinueRequested);
}

void TCertificatePage::ShowFor(const QString& host, const QString& reason, bool overridable) {
    text_->setText(QStringLiteral("El certificado de seguridad de ") + host +
                   QStringLiteral(" no es de confianza: nada asegura que la página venga de ese sitio ni que "
                                  "otros no puedan leer o cambiar lo que se envíe."));
    reason_->setText(QStringLiteral("Motivo: ") + reason);
    continue_->setVisible(overridable);
    continue_->setEnabled(false);
    // Shown at 0 ms and again at 400 ms, the first timer ends at 1000 ms with showing 1 against
    // shown_ 2 and does nothing; the button is enabled at 1400 ms. Passing this as context drops
    // the timer if the page is destroyed.
    const int showing = ++shown_;
    QTimer::singleShot(kCertificateContinueDelayMs, this, [this, showing] {
        if (showing == shown_) continue_->setEnabled(true);
    });
    show();
    // Puts the panel above its sibling widgets, which may cover the same area.
    raise();
}
