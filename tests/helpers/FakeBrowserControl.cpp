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

platform::BrowserControl* FakeBrowserControl::FireNewWindow2() {
    platform::BrowserControl* target = nullptr;
    emit NewWindow2(this, &target);
    return target;
}

void FakeBrowserControl::FireLoad(const QString& address, const QString& title) {
    FireBeforeNavigate2(address);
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

} // namespace testing_helpers

namespace testing_helpers {

bool FakeBrowserControl::RestoreHistory(const QByteArray& bytes) {
    calls << "RestoreHistory " + QString::fromLatin1(bytes);
    if (bytes.isEmpty() || bytes.startsWith("bad")) return false;
    history = bytes;
    return true;
}

} // namespace testing_helpers
