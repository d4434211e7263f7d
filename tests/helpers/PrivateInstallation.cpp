#include "PrivateInstallation.h"

#include "platform/BrowserControl.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace testing_helpers {

PrivateInstallation::PrivateInstallation(const QByteArray& prefsLines) {
    CopyTree(DemoDir(), path());
    WriteFile(file("Prefs.ini"), "[Korrix]\r\nPath=" + path().toUtf8() + "\r\n" + prefsLines);
    platform::SetRegistryFileForTests(file("registry.reg"));
    platform::BrowserSettings::SetFileForTests(file("motor.ini"));
}

PrivateInstallation::~PrivateInstallation() {
    platform::SetRegistryFileForTests({});
    platform::BrowserSettings::SetFileForTests({});
}

} // namespace testing_helpers
