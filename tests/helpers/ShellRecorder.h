#pragma once
// A desktop-shell double: records every call in order and touches nothing; what the
// desktop is asked is answered from fields. Handed to what reaches the desktop (the start,
// the shell registration) in place of platform::Shell(). Calls may come from several threads (the main window
// registers the package types on a worker): they are recorded one at a time.
#include "platform/shell.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>

namespace testing_helpers {

class ShellRecorder : public platform::ShellSeam {
public:
    ShellRecorder() = default;
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    bool OpenAddress(const QString& address) override {
        Record("open " + address);
        return openResult;
    }
    void RegisterPackageTypes(const QString& installer) override {
        Record("types " + installer);
        QMutexLocker lock(&mutex_);
        typesThread = QThread::currentThread();
    }
    void UpdateInstaller(const QString& installer) override { Record("installer " + installer); }
    void MakeDefaultBrowser(const QString& program) override { Record("browser " + program); }
    QString DefaultWebBrowser() override {
        ++defaultBrowserAsked;
        return defaultBrowser;
    }

    // "open <address>", "types <installer>", "installer <installer>", "browser <program>".
    QStringList calls;
    bool openResult = true;
    // What the desktop names as its default web browser ("": it cannot tell), and how
    // often it was asked.
    QString defaultBrowser;
    int defaultBrowserAsked = 0;
    // The thread the last RegisterPackageTypes came on.
    QThread* typesThread = nullptr;

private:
    void Record(const QString& call) {
        QMutexLocker lock(&mutex_);
        calls << call;
    }
    QMutex mutex_;
};

} // namespace testing_helpers
