/*
 * Puts one replaceable object behind message boxes: MessageBoxes() hands out the installed
 * replacement or else a shared default, which builds a modal QMessageBox for each call and maps
 * its result back to MbAnswer.
 */
#include "platform/messagebox.h"

#include <QMessageBox>

namespace platform {
namespace {

class RealMessageBoxes : public MessageBoxSeam {
public:
    MbAnswer Show(QWidget* parent, const QString& caption, const QString& text, MbButtons buttons,
                  MbIcon icon) override {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (icon) {
        case MbIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MbIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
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
        // Any other result, such as a box closed without a choice, counts as No for YesNo, since
        // that set has no Cancel to report; the remaining sets answer Cancel.
        default: return buttons == MbButtons::YesNo ? MbAnswer::No : MbAnswer::Cancel;
        }
    }
};

// Borrowed, not owned: whoever installs a replacement keeps it alive until another one or nullptr
// is set.
MessageBoxSeam* g_override = nullptr;

} // namespace

MessageBoxSeam& MessageBoxes() {
    static RealMessageBoxes real;
    // Looked up on every call, so a new replacement takes effect with the next box.
    return g_override ? *g_override : real;
}

void SetMessageBoxes(MessageBoxSeam* seam) { g_override = seam; }

} // namespace platform
