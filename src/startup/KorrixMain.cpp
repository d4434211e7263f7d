#include "startup/KorrixMain.h"

#include "browser/TVPrincipal.h"
#include "platform/application.h"

#include <QCoreApplication>
#include <unistd.h>

int RunKorrix(int argc, char** argv) {
    // The engine's sandbox refuses to run as root; it has to be off before the engine starts.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine shares its OpenGL contexts with the widgets; this must precede the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::KorrixApplication app(argc, argv);
    platform::InstallSpanishTranslations(app);

    TVPrincipal window(QCoreApplication::arguments());
    if (window.CreationRefused()) return 1;
    return app.exec();
}
