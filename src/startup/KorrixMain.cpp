#include "startup/KorrixMain.h"

#include "bookmarks/TBook.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "bookmarks/TVSMS.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "platform/application.h"
#include "platform/commandline.h"
#include "platform/debug.h"
#include "platform/environment.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/product.h"
#include "platform/singleinstance.h"
#include "platform/termination.h"
#include "platform/text.h"
#include "platform/WebEngineCatalog.h"
#include "platform/WebEngineRendering.h"
#include "settings/Installation.h"
#include "settings/UserInstallation.h"
#include "startup/ShellRegistration.h"
#include "startup/TMainBookHost.h"
#include "startup/TVSplash.h"
#include "settings/Prefs.h"
#include "settings/ProgramSettings.h"
#include "skin/SkinBudget.h"
#include "updates/TDownload.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

// The skin every installation ships.
constexpr char kShippedSkin[] = "belvane";

} // namespace

void TKorrixStartup::FallBackToShippedSkin(const QString& prefs, const settings::Installation& install) {
    const std::string named = settings::ProgramSettings(prefs).Skin().value_or(std::string(settings::kRegError));
    const QString path = install.SkinsDir + '/' + platform::FromAnsi(named) + QStringLiteral(".dbr");
    try {
        if (named == kShippedSkin || skin::SkinApplicable(path)) return;
        // The skin Prefs.ini names cannot be worn whole (it is missing, a picture does not
        // decode, or its pictures would not fit in memory): the start wears the shipped
        // one; Prefs.ini keeps the choice.
        VPrincipal->ApplySkin(platform::JoinPath(install.SkinsDir, QString::fromLatin1(kShippedSkin) + ".dbr"));
    } catch (const std::exception& e) {
        // A shipped skin that cannot be applied leaves the window as the refusal left it.
        platform::DropError("TKorrixStartup::FallBackToShippedSkin", &e);
    }
}

TKorrixStartup::TKorrixStartup(QStringList arguments, BrowserFactory factory, platform::ShellSeam* shell,
                               QString programDir)
    : arguments_(std::move(arguments)), factory_(std::move(factory)), shell_(shell ? *shell : platform::Shell()),
      programDir_(programDir.isEmpty() ? platform::ProgramDir() : std::move(programDir)) {}

TKorrixStartup::~TKorrixStartup() {
    // A running update check reaches the bookmarks window: it ends before the windows go.
    if (VPrincipal) VPrincipal->StopBookmarkUpdate();
    delete Splash.data();
    if (host_) {
        host_->SetWindows(nullptr, nullptr);
        host_->SetSession(nullptr);
    }
    if (VPrincipal) VPrincipal->SetBookSession(nullptr);
    delete VSMS;
    VSMS = nullptr;
    // The dialogs belong to the bookmarks window.
    VCMod = nullptr;
    VCModLink = nullptr;
    delete Book;
    Book = nullptr;
    VPrincipal.reset();
}

bool TKorrixStartup::Run() {
    QCoreApplication::processEvents();
    Splash = new TVSplash(programDir_);
    Splash->show();
    Splash->repaint();
    platform::DebugStep("splash shown");
    // The program's title; the windows keep their own captions.
    platform::SetApplicationTitle(QString::fromLatin1(platform::kProductName));

    // Prefs.ini beside the program, or the user's own beside a shared installation.
    const QString prefs = settings::PrefsOfProgram(programDir_);
    const auto folder = settings::ProgramSettings(prefs).Path();
    const std::string path = folder ? platform::ToAnsi(*folder) : std::string(settings::kRegError);
    if (const auto refusal = StartupRefusal(path, platform::CurrentDisplay())) {
        delete Splash.data();
        QCoreApplication::processEvents();
        if (platform::DebugOutput())
            std::fprintf(stderr, "korrix: %s\n", refusal->toUtf8().constData());
        platform::ShowMessage(nullptr, QString::fromLatin1(platform::kProductName), *refusal);
        return false;
    }

    if (platform::CurrentDisplay().platformFamily != platform::kPlatformFamilyNT) {
        try {
            CheckDefaultBrowser(prefs, shell_, programDir_, Splash);
        } catch (const std::exception& e) {
            // A registry that cannot be written costs the question, not the browser.
            platform::DropError("CheckDefaultBrowser", &e);
        }
    }

    platform::DebugStep("checks done");
    // The installation of this run, read once and handed to the windows that use it.
    const settings::Installation install = settings::Installation::Load(prefs);
    // What a download or an import killed midway left goes before anything lists those folders.
    SweepDownloadLeftovers(install.DownDir);
    bookmarks::SweepImportLeftovers(install.BookmarksDir);
    host_ = std::make_unique<TMainBookHost>();
    TDesktopHooks desktop;
    desktop.RegisterPackageFileTypes = [&shell = shell_, dir = programDir_] { RegisterPackageFileTypes(shell, dir); };
    desktop.RewritePackageInstallCommand = [&shell = shell_, dir = programDir_] { RewritePackageInstallCommand(shell, dir); };
    desktop.BeforeRefusal = [this] {
        delete Splash.data();
        QCoreApplication::processEvents();
    };
    if (KeepSession) desktop.SessionFile = SessionFilePath(install.InstallPath);
    VPrincipal = std::make_unique<TVPrincipal>(arguments_, install, std::move(desktop), factory_);
    host_->SetWindow(VPrincipal.get());
    platform::DebugStep("main window made");
    if (VPrincipal->CreationRefused()) return false;
    FallBackToShippedSkin(prefs, install);
    // A tool window of the main window: the window manager keeps it above its owner.
    // One session for every view of the bookmarks.
    Session = std::make_unique<bookmarks::TBookSession>(install.BookmarksDir, install.PrefsPath);
    host_->SetSession(Session.get());
    VSMS = new bookmarks::TVSMS(Session.get(), host_.get(), VPrincipal.get());
    QCoreApplication::processEvents();
    platform::DebugStep("quick lists made");
    Book = new bookmarks::TBook(Session.get(), host_.get(), VPrincipal->SkinResources());
    // The skin decoded ahead for the start has served every window made with it; the
    // pictures no control holds (the splash's) go with it.
    VPrincipal->SkinResources()->SetDecodedAhead(nullptr);
    platform::DebugStep("bookmarks window made");
    // Every later skin reaches the bookmarks window's pictures at its step.
    QObject::connect(VPrincipal.get(), &TVPrincipal::SkinPicturesChanged, Book, &bookmarks::TBook::ApplySkinPictures);
    QCoreApplication::processEvents();
    VCMod = Book->VCMod();
    VCModLink = Book->VCModLink();
    host_->SetWindows(Book, VSMS);
    VPrincipal->SetHost(host_.get());
    // After the bookmarks window has made its first folder the session's current one.
    VPrincipal->SetBookSession(Session.get());

    Splash->deleteLater();
    QCoreApplication::processEvents();
    Splash = nullptr;
    platform::DebugStep("splash released");
    return true;
}

namespace {

constexpr char kUsage[] =
    "Uso: korrix [--] [DIRECCIÓN | ARCHIVO]\n"
    "Abre el navegador; la primera carpeta muestra la DIRECCIÓN, el ARCHIVO local o el\n"
    "acceso directo de Internet (.url) indicado, o la página de inicio sin argumento.\n"
    "Lo que sigue a \"--\" es siempre una dirección.\n"
    "\n"
    "  -h, --help     muestra esta ayuda y termina\n"
    "      --version  muestra la versión y termina\n";

} // namespace

QString HandOverMessage(const QString& argument) {
    if (argument.isEmpty()) return {};
    if (IsInternetShortcut(argument)) {
        try {
            return ReadInternetShortcut(argument);
        } catch (const std::exception& e) {
            // A shortcut that cannot be read still brings the running window a new tab.
            platform::DropError("HandOverMessage", &e);
            return {};
        }
    }
    // A file named relative to this start's folder is found from the running one's too.
    const QFileInfo file(argument);
    if (file.exists()) return file.absoluteFilePath();
    return argument;
}

int RunKorrix(int argc, char** argv) {
    // Answered before anything needs a display: a terminal without one gets its answer.
    if (const auto answer = platform::InformationAnswer(argc, argv, "korrix", kUsage)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    platform::QuietLibraryMessages();
    platform::DebugStep("main");
    // The engine's sandbox refuses to run as root; it has to be off before the engine starts.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Where OpenGL can only be drawn in software the engine is told so and OpenGL is never
    // loaded; otherwise Qt WebEngine shares its OpenGL contexts with the widgets. Both
    // must precede the application object.
    platform::TStartEnvironment environment;
    const std::optional<platform::EngineRendering> rendering = platform::PrepareEngineRenderingBeforeApplication(environment);
    platform::PrepareEngineMemory(environment);
    if (rendering != platform::EngineRendering::Software) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The arguments come from the desktop and are untrusted: Qt and the engine read
    // options (-platform, --renderer-cmd-prefix ...) from the command line, so they see
    // only the program's name, and the address goes to the main window alone.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = argc > 0 ? 1 : 0;
    platform::KorrixApplication app(qtArgc, argv);
    environment.Restore("QT_XCB_GL_INTEGRATION");
    platform::InstallSpanishTranslations(app);
    platform::InstallEngineCatalog(app);
    // Before the first page: the engine draws in software where OpenGL itself does.
    if (!rendering) platform::PrepareEngineRenderingAfterApplication(environment);

    platform::DebugStep("application made");
    const QStringList browserArguments = BrowserArguments(arguments);
    // One program per installation: a start on an installation that already runs hands it
    // what it was asked to open and ends.
    std::unique_ptr<platform::SingleInstance> instance;
    if (const auto folder = settings::ProgramSettings(settings::PrefsOfProgram(platform::ProgramDir())).Path()) {
        instance = std::make_unique<platform::SingleInstance>(*folder);
        const QByteArray message = HandOverMessage(browserArguments.value(1)).toUtf8();
        if (instance->Claim(message) == platform::SingleInstance::Role::HandedOver) {
            platform::DebugStep("handed over to the running program");
            return 0;
        }
    }
    TKorrixStartup start(browserArguments);
    start.KeepSession = true;
    const bool started = start.Run();
    if (started && instance)
        instance->SetReceiver([window = QPointer<TVPrincipal>(start.VPrincipal.get())](const QByteArray& message) {
            if (window) window->OpenHandedAddress(QString::fromUtf8(message));
        });
    // Ended by the desktop (a logout, kill): the tabs are kept as at a normal end, so the
    // next start does not take it for a crash.
    std::unique_ptr<platform::TerminationWatch> termination;
    if (started)
        termination = std::make_unique<platform::TerminationWatch>([window = QPointer<TVPrincipal>(start.VPrincipal.get())] {
            if (window) window->SaveSession(true);
        });
    // The engine has read its flags with the first tab: programs started from now on get
    // the environment korrix was given.
    environment.RestoreAll();
    if (!started) return start.VPrincipal ? 1 : 0;
    return app.exec();
}
