#pragma once
// A desktop-shell double: records every call in order and touches nothing; what the
// desktop is asked is answered from fields. Installs itself on construction and restores
// the desktop's shell after.
#include "platform/shell.h"

#include <QString>
#include <QStringList>

namespace testing_helpers {

class ShellRecorder : public platform::ShellSeam {
public:
    ShellRecorder() { platform::SetShellForTests(this); }
    ~ShellRecorder() override { platform::SetShellForTests(nullptr); }
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    bool OpenAddress(const QString& address) override {
        calls << "open " + address;
        return openResult;
    }
    void RegisterPackageTypes(const QString& installer) override { calls << "types " + installer; }
    void UpdateInstaller(const QString& installer) override { calls << "installer " + installer; }
    void MakeDefaultBrowser(const QString& program) override { calls << "browser " + program; }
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
};

} // namespace testing_helpers
