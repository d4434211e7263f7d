#pragma once
// The application object of both programs: an error that escapes an event handler is
// dropped here (DropError: silently for users; with KORRIX_DEBUG=1 on stderr), and the
// places of its windows are kept true to the screen (TWindowPlaceKeeper).
#include "platform/debug.h"

#include <QApplication>
#include <exception>

namespace platform {

class KorrixApplication : public QApplication {
    Q_OBJECT
public:
    KorrixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How many errors have been dropped so far (by notify() and by DropError).
    static long DroppedErrors();
};

// The program's title ("Belvane Club" for korrix): the agent text of the update check's
// requests. It is kept on the application object, set once by the program's start before
// any worker thread reads it; without one set, the application's display name. Unlike the
// display name, the window system never adds it to window captions.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Loads Qt's Spanish catalogs (qtbase, qtwebengine ...) so standard dialogs speak Spanish.
void InstallSpanishTranslations(QCoreApplication& app);

} // namespace platform
