#include "browser/TPageQuestions.h"

#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/product.h"

#include <QTimer>

TPageQuestions::TPageQuestions(QWidget* boxParent, QObject* parent) : QObject(parent), boxParent_(boxParent) {}

void TPageQuestions::Ask(platform::BrowserControl* control, const QString& origin, platform::PagePermission what) {
    if (!control) return;
    // A question already waiting or being asked answers this one too, when its turn comes.
    if (!asking_) {
        if (const std::optional<bool> known = answers_.Answer(origin, what)) {
            control->AnswerPermission(origin, what, *known);
            return;
        }
    }
    waiting_.append({control, origin, what});
    if (asking_) return;
    asking_ = true;
    // The engine raised the request from inside its own work: the box, which runs its own
    // loop of events, waits until that work is done.
    QTimer::singleShot(0, this, &TPageQuestions::AskWaiting);
}

void TPageQuestions::AskWaiting() {
    while (!waiting_.isEmpty()) {
        const Request r = waiting_.takeFirst();
        if (!r.control) continue;
        // An error with one request is dropped with it; the others still get their answers.
        platform::Guarded("TPageQuestions::AskWaiting", [&] {
            std::optional<bool> answer = answers_.Answer(r.origin, r.what);
            if (!answer) {
                const platform::MbAnswer a =
                    platform::ShowMessage(boxParent_, QString::fromLatin1(platform::kProductName),
                                          PermissionQuestion(r.origin, r.what), platform::MbButtons::AllowBlock,
                                          platform::MbIcon::Question);
                answer = a == platform::MbAnswer::Yes;
                answers_.Remember(r.origin, r.what, *answer);
            }
            // The tab may have closed while the box was open.
            if (r.control) r.control->AnswerPermission(r.origin, r.what, *answer);
        });
    }
    asking_ = false;
}

void TPageQuestions::Withdraw(const platform::BrowserControl* control) {
    waiting_.removeIf([control](const Request& r) { return !r.control || r.control == control; });
}

void TPageQuestions::Forget(const QList<QPointer<platform::BrowserControl>>& controls) {
    platform::BrowserControl* any = nullptr;
    for (const auto& c : controls)
        if (c) {
            any = c;
            break;
        }
    if (any)
        for (const auto& [origin, what] : answers_.Remembered()) any->ForgetPermission(origin, what);
    answers_.Clear();
}
