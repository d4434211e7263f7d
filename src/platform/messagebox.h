#pragma once
// The message-box seam: every box the program shows goes through ShowMessage, so tests
// can record the boxes and answer them (tests/helpers/MessageBoxRecorder.h).
#include <QString>

class QWidget;

namespace platform {

// AllowBlock: "Permitir" (answered Yes) and "Bloquear" (No, also when the box is closed),
// Bloquear the default; Permitir takes a click or a key only kAllowButtonDelayMs after the
// box shows, so a click or a key meant for a page does not answer the question.
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, AllowBlock };
inline constexpr int kAllowButtonDelayMs = 600;
enum class MbIcon { None, Information, Warning, Error, Question };
enum class MbAnswer { Ok, Cancel, Yes, No };

class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    // Shows a modal box with text as plain characters (never markup) and returns the button
    // the user chose (Cancel/No when closed).
    virtual MbAnswer Show(QWidget* parent, const QString& caption, const QString& text,
                          MbButtons buttons, MbIcon icon) = 0;
};

// The box implementation in use; by default real QMessageBoxes.
MessageBoxSeam& MessageBoxes();
// Puts another implementation in place (nullptr restores the real boxes). Not owned.
void SetMessageBoxes(MessageBoxSeam* seam);

inline MbAnswer ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                            MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None) {
    return MessageBoxes().Show(parent, caption, text, buttons, icon);
}

} // namespace platform
