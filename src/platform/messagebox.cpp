/*
 * Builds each message box on the stack, runs it modally and turns the button that ended it into an
 * MbAnswer. Callers get the implementation through MessageBoxes(), which prefers a replacement set
 * by SetMessageBoxes and otherwise hands out one shared real instance. The question with the
 * delayed button takes its own path, since its buttons are custom ones.
 */
#include "platform/messagebox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace platform {
namespace {

class RealMessageBoxes : public MessageBoxSeam {
public:
    MbAnswer Show(QWidget* parent, const QString& caption, const QString& text, MbButtons buttons,
                  MbIcon icon) override {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        // Texts come from pages (a script's alert) and from files (names, addresses): shown as
        // the characters they are, never as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (icon) {
        case MbIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MbIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        if (buttons == MbButtons::AllowBlock) {
            QPushButton* allow = box.addButton(QStringLiteral("Permitir"), QMessageBox::YesRole);
            allow->setObjectName(QStringLiteral("BPermitir"));
            QPushButton* block = box.addButton(QStringLiteral("Bloquear"), QMessageBox::NoRole);
            block->setObjectName(QStringLiteral("BBloquear"));
            box.setDefaultButton(block);
            box.setEscapeButton(block);
            // Disabled before exec(), so early input cannot press it; Enter and Escape go to the
            // other button meanwhile.
            allow->setEnabled(false);
            // With allow as the timer's context, a box closed before the 600 ms are up destroys
            // the button and the lambda never runs on it.
            QTimer::singleShot(kAllowButtonDelayMs, allow, [allow] { allow->setEnabled(true); });
            box.exec();
            // For custom buttons exec() returns no StandardButton value, so the clicked button
            // itself is compared; anything but allow counts as No.
            return box.clickedButton() == allow ? MbAnswer::Yes : MbAnswer::No;
        }
        switch (buttons) {
        // AllowBlock has already returned above; the label only completes the switch.
        case MbButtons::AllowBlock:
        case MbButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MbButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MbButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MbButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok: return MbAnswer::Ok;
        case QMessageBox::Yes: return MbAnswer::Yes;
        case QMessageBox::No: return MbAnswer::No;
        // A YesNo caller never gets Cancel, an answer it did not offer.
        default: return buttons == MbButtons::YesNo ? MbAnswer::No : MbAnswer::Cancel;
        }
    }
};

// Not owned: whoever sets it must keep it alive until it is replaced or reset to nullptr.
MessageBoxSeam* g_override = nullptr;

} // namespace

MessageBoxSeam& MessageBoxes() {
    static RealMessageBoxes real;
    return g_override ? *g_override : real;
}

void SetMessageBoxes(MessageBoxSeam* seam) { g_override = seam; }

} // namespace platform
