#pragma once
// A private installation for one main-window test: Prefs.ini naming a temporary folder
// with skins/, bookmarks/ and ayuda/, the registry and the engine settings in that
// folder, recorded message boxes, and fake browser controls for every tab.
#include "FakeBrowserControl.h"
#include "TempRegistry.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"
#include "browser/TVPrincipal.h"
#include "platform/BrowserControl.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QPointer>
#include <memory>

namespace testing_helpers {

class BrowserTestEnv {
public:
    // extraPrefs: further lines of the [Korrix] section (CRLF-terminated).
    explicit BrowserTestEnv(const QByteArray& extraPrefs = {}) {
        QDir(dir.path()).mkpath("skins");
        QDir(dir.path()).mkpath("bookmarks");
        QDir(dir.path()).mkpath("ayuda");
        WriteFile(PrefsPath(), "[Korrix]\r\nPath=" + dir.path().toUtf8() + "\r\nSkin=belvane\r\n" + extraPrefs);
        testing_helpers::UseRegistryFile(dir.file("registry.reg"));
        platform::BrowserSettings::SetFileForTests(dir.file("motor.ini"));
    }
    ~BrowserTestEnv() {
        window.reset();
        testing_helpers::UseRegistryFile({});
        platform::BrowserSettings::SetFileForTests({});
        platform::SetDisplayForTests(std::nullopt);
    }

    QString PrefsPath() const { return dir.file("Prefs.ini"); }

    // Creates the window with these arguments after the program name.
    TVPrincipal& Open(const QStringList& args = {}) {
        window = std::make_unique<TVPrincipal>(QStringList{"korrix"} + args, settings::Installation::Load(PrefsPath()),
                                               TDesktopHooks{}, [this](QWidget* parent) {
                                                   auto* fake = new FakeBrowserControl(parent);
                                                   fakes << fake;
                                                   return fake;
                                               });
        return *window;
    }

    // The fake control of tab i.
    FakeBrowserControl* Tab(int i) const {
        return window->Tab(i) ? qobject_cast<FakeBrowserControl*>(window->Tab(i)->Browser()) : nullptr;
    }
    FakeBrowserControl* Current() const {
        return qobject_cast<FakeBrowserControl*>(window->CurrentBrowser());
    }

    TempDir dir;
    MessageBoxRecorder boxes;
    QList<QPointer<FakeBrowserControl>> fakes;
    std::unique_ptr<TVPrincipal> window;
};

} // namespace testing_helpers
