#pragma once
// A private copy of the demo installation for tests that run the real start or window.
#include "TempDir.h"

#include <QByteArray>
#include <QString>

namespace testing_helpers {

// While it lives, the program folder, the registry file and the engine's settings file of
// this process are those of a fresh copy of the demo installation (the demo itself is
// never touched); its Prefs.ini holds Path (the copy) followed by prefsLines.
class PrivateInstallation {
public:
    static constexpr const char* kDefaultPrefs = "Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n";

    explicit PrivateInstallation(const QByteArray& prefsLines = kDefaultPrefs);
    // Points the program folder, registry and engine settings back at the real ones.
    ~PrivateInstallation();
    PrivateInstallation(const PrivateInstallation&) = delete;
    PrivateInstallation& operator=(const PrivateInstallation&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

} // namespace testing_helpers
