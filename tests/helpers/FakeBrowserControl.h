#pragma once
// A browser-control double: records every call it receives and raises any event a test
// asks for, in any order. Busy and LocationURL are plain fields the test sets (Fire
// helpers keep them in step the way a real control would only where they say so).
#include "platform/BrowserControl.h"

#include <QRegularExpression>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

namespace testing_helpers {

class FakeBrowserControl : public platform::BrowserControl {
    Q_OBJECT
public:
    explicit FakeBrowserControl(QWidget* parent = nullptr);

    // Every call in order, as "Navigate <address>", "GoBack", "GoForward", "GoHome",
    // "Refresh", "Stop", "Print", "SaveAs", "Find", "SetTextSize <n>", "Capture",
    // "ClearCache", "ClearCookies", "ClearHistory", "RefreshUserAgent",
    // "AnswerPermission <origin> <what as a number> <1|0>", "ForgetPermission <origin> <what>",
    // "ContinueDespiteCertificate", "AskFormEdited", "Discard", "Revive".
    QStringList calls;
    // The addresses Navigate received, in order.
    QStringList navigated;

    bool busy = false;
    QString location;
    bool hasDocument = false;
    bool secure = false;
    bool postAnswer = false;
    int textSize = platform::kTextSizeNormal;
    QImage capture;
    // What SaveHistory gives; RestoreHistory stores what it takes here and records
    // "RestoreHistory <bytes>". Bytes starting "bad" are refused (as damaged ones are).
    QByteArray history;

    void Navigate(const QString& address) override;
    void GoBack() override { calls << "GoBack"; }
    void GoForward() override { calls << "GoForward"; }
    void GoHome() override { calls << "GoHome"; }
    void Refresh() override { calls << "Refresh"; }
    void Stop() override { calls << "Stop"; }
    bool Busy() const override { return busy; }
    QString LocationURL() const override { return location; }
    bool HasDocument() const override { return hasDocument; }
    bool Secure() const override { return secure; }
    bool PostAnswer() const override { return postAnswer; }
    void PrintWithDialog() override { calls << "Print"; }
    void SaveAsWithDialog() override { calls << "SaveAs"; }
    int TextSize() const override { return textSize; }
    void SetTextSize(int size) override;
    void ShowFindDialog() override { calls << "Find"; }
    QImage Capture() override;
    QByteArray SaveHistory() const override { return history; }
    bool RestoreHistory(const QByteArray& bytes) override;
    void ClearCache() override { calls << "ClearCache"; }
    void ClearCookies() override { calls << "ClearCookies"; }
    void ClearHistory() override { calls << "ClearHistory"; }
    void RefreshUserAgent() override { calls << "RefreshUserAgent"; }
    void AnswerPermission(const QString& origin, platform::PagePermission what, bool allowed) override {
        calls << QString("AnswerPermission %1 %2 %3").arg(origin).arg(int(what)).arg(allowed ? 1 : 0);
    }
    void ForgetPermission(const QString& origin, platform::PagePermission what) override {
        calls << QString("ForgetPermission %1 %2").arg(origin).arg(int(what));
    }
    void ContinueDespiteCertificate() override { calls << "ContinueDespiteCertificate"; }
    // The calls whose text starts with prefix, in order.
    QStringList CallsStarting(const QString& prefix) const { return calls.filter(QRegularExpression("^" + QRegularExpression::escape(prefix))); }

    // Raise one event (the sender is this control).
    void FireBeforeNavigate2(const QString& address) { emit BeforeNavigate2(this, address); }
    void FireNavigateComplete2(const QString& address) { emit NavigateComplete2(this, address); }
    void FireDocumentComplete() { emit DocumentComplete(this); }
    void FireDownloadBegin() { emit DownloadBegin(this); }
    void FireDownloadComplete() { emit DownloadComplete(this); }
    void FireProgressChange(int progress, int progressMax) { emit ProgressChange(this, progress, progressMax); }
    void FireStatusTextChange(const QString& text) { emit StatusTextChange(this, text); }
    void FireTitleChange(const QString& text) { emit TitleChange(this, text); }
    void FireCommandStateChange(int command, bool enable) { emit CommandStateChange(this, command, enable); }
    // Returns the control the handler handed back (nullptr: the window was refused).
    platform::BrowserControl* FireNewWindow2();
    void FireCloseRequest() { emit CloseRequest(this); }
    void FirePageProcessGone() { emit PageProcessGone(this); }
    void FirePopupBlocked(const QString& address) { emit PopupBlocked(this, address); }
    void FirePermissionRequested(const QString& origin, platform::PagePermission what) {
        emit PermissionRequested(this, origin, what);
    }
    void FireCertificateRefused(const QString& address, const QString& reason, bool overridable) {
        emit CertificateRefused(this, address, reason, overridable);
    }

    // Resting out of sight: what the control answers the discarder, and its state. A
    // discard is refused while shown or already discarded, is recorded as "Discard", and
    // the control comes back ("Revive", as the real one reloads) when shown again. With
    // holdFormAnswers the form question waits in formAnswers until a test answers it.
    bool playingSound = false;
    bool downloading = false;
    bool formEdited = false;
    bool holdFormAnswers = false;
    QList<std::function<void(bool)>> formAnswers;
    bool discarded = false;
    bool PlayingSound() const override { return playingSound; }
    bool Downloading() const override { return downloading; }
    void AskFormEdited(std::function<void(bool)> answer) override;
    bool Discard() override;
    bool Discarded() const override { return discarded; }

    // A whole successful load of address the way the real control reports it: busy while
    // loading, location set at the start.
    void FireLoad(const QString& address, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace testing_helpers
