/*
 * Stands in for a browser control by logging requests in calls and raising events on demand. State
 * fields change alongside the events, so a handler that queries the control from inside an event
 * gets an answer matching that moment.
 */
#include "FakeBrowserControl.h"

namespace testing_helpers {

FakeBrowserControl::FakeBrowserControl(QWidget* parent) : platform::BrowserControl(parent) {}

void FakeBrowserControl::Navigate(const QString& address) {
    calls << "Navigate " + address;
    navigated << address;
}

void FakeBrowserControl::SetTextSize(int size) {
    calls << QString("SetTextSize %1").arg(size);
    textSize = size;
}

QImage FakeBrowserControl::Capture() {
    calls << "Capture";
    return capture;
}

// The handler fills target through the pointer while the signal is being emitted, so this needs a
// direct connection.
platform::BrowserControl* FakeBrowserControl::FireNewWindow2() {
    platform::BrowserControl* target = nullptr;
    emit NewWindow2(this, &target);
    return target;
}

void FakeBrowserControl::FireLoad(const QString& address, const QString& title) {
    FireBeforeNavigate2(address);
    // Set after BeforeNavigate2, whose handlers still see the previous location.
    busy = true;
    location = address;
    FireDownloadBegin();
    FireProgressChange(50, 100);
    FireTitleChange(title);
    busy = false;
    hasDocument = true;
    FireNavigateComplete2(address);
    FireDownloadComplete();
    FireDocumentComplete();
}

void FakeBrowserControl::AskFormEdited(std::function<void(bool)> answer) {
    calls << "AskFormEdited";
    if (holdFormAnswers)
        formAnswers << std::move(answer);
    else
        answer(formEdited);
}

bool FakeBrowserControl::Discard() {
    // A refused discard leaves no entry in calls.
    if (isVisible() || discarded) return false;
    calls << "Discard";
    discarded = true;
    emit DiscardedChange(this, true);
    return true;
}

void FakeBrowserControl::showEvent(QShowEvent* event) {
    platform::BrowserControl::showEvent(event);
    if (!discarded) return;
    calls << "Revive";
    discarded = false;
    emit DiscardedChange(this, false);
}

} // namespace testing_helpers

namespace testing_helpers {

bool FakeBrowserControl::RestoreHistory(const QByteArray& bytes) {
    calls << "RestoreHistory " + QString::fromLatin1(bytes);
    // A refusal is still logged, but history keeps its old bytes. Empty input is refused too.
    if (bytes.isEmpty() || bytes.startsWith("bad")) return false;
    history = bytes;
    return true;
}

} // namespace testing_helpers
