#pragma once
// The browser's program entry: everything from the start of the process until the
// message loop ends.
#include "browser/TVPrincipal.h"
#include "startup/StartupChecks.h"
#include "platform/display.h"
#include "platform/shell.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string_view>

class TVSplash;
class TMainBookHost;
namespace bookmarks {
class TBook;
class TBookSession;
class TVSMS;
class TVCMod;
class TVCModLink;
} // namespace bookmarks

// One start of the browser after the application object exists: splash, checks,
// default-browser question, the windows in their order, splash released.
class TKorrixStartup {
public:
    // arguments as BrowserArguments gives them; factory makes the browser controls; the
    // desktop is reached through shell (not owned, outlives the start and its windows;
    // nullptr: the desktop's own, platform::Shell()); programDir is the program's folder
    // (empty: platform::ProgramDir()), where Prefs.ini, the splash and tessaro are found.
    explicit TKorrixStartup(QStringList arguments, BrowserFactory factory = {}, platform::ShellSeam* shell = nullptr,
                            QString programDir = {});
    // Destroys the windows of the run.
    ~TKorrixStartup();

    // Runs the start. False after a refusal (its box answered, no window left) or when
    // the main window refused to be set up; true when the message loop may run.
    bool Run();

    std::unique_ptr<TVPrincipal> VPrincipal;
    QPointer<TVSplash> Splash;
    // The bookmarks of the run, shared by every view of them (the bookmarks window, the
    // quick lists); made by Run before them, kept until after they are gone.
    std::unique_ptr<bookmarks::TBookSession> Session;
    // The single windows of the run besides the main window: made by Run after it and kept
    // until the start is destroyed; nullptr before (the dialogs are the bookmarks window's).
    bookmarks::TBook* Book = nullptr;
    bookmarks::TVSMS* VSMS = nullptr;
    bookmarks::TVCMod* VCMod = nullptr;
    bookmarks::TVCModLink* VCModLink = nullptr;
    // True: the main window keeps the run's tabs in the installation's session file and may
    // offer the last session's (the program's own start); false for starts that must leave
    // no session behind. Set before Run.
    bool KeepSession = false;

private:
    // After the main window's creation: when the skin Prefs.ini names cannot be worn
    // whole (skin::SkinApplicable: missing, a picture that does not decode, over budget),
    // applies the shipped skin instead.
    void FallBackToShippedSkin(const QString& prefs, const settings::Installation& install);

    QStringList arguments_;
    BrowserFactory factory_;
    platform::ShellSeam& shell_;
    QString programDir_;
    std::unique_ptr<TMainBookHost> host_;
};

// What a start hands to the program already running on its installation for argument (the
// first tab's argument): the address of an Internet shortcut ("" when it cannot be read), the
// absolute path of a file that exists, else argument itself ("" for none: a blank tab).
QString HandOverMessage(const QString& argument);

// Runs korrix with the program's arguments and returns its exit code.
int RunKorrix(int argc, char** argv);
