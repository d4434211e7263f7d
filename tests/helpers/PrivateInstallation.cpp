/*
 * Copies the demo installation and points this process's registry and engine settings at files in
 * the copy.
 */
#include "PrivateInstallation.h"
#include "TempRegistry.h"

#include "platform/BrowserControl.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace testing_helpers {

PrivateInstallation::PrivateInstallation(const QByteArray& prefsLines) {
    CopyTree(DemoDir(), path());
    WriteFile(file("Prefs.ini"), "[Korrix]\r\nPath=" + path().toUtf8() + "\r\n" + prefsLines);
    testing_helpers::UseRegistryFile(file("registry.reg"));
    platform::BrowserSettings::SetFileForTests(file("motor.ini"));
}

PrivateInstallation::~PrivateInstallation() {
    // dir_ is removed after this body, so both settings stop naming its files before they vanish.
    testing_helpers::UseRegistryFile({});
    platform::BrowserSettings::SetFileForTests({});
}

} // namespace testing_helpers
