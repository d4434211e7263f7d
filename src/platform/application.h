#pragma once
// The application object of both programs and the program-wide error policy: an error
// that escapes an event handler is dropped here, silently for users; with KORRIX_DEBUG=1
// it is printed to stderr.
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

// The one way a guarded block drops an error: nothing for users, stderr with KORRIX_DEBUG=1.
void DropError(const char* where, const std::exception* error);

// True when KORRIX_DEBUG=1 is set.
bool DebugOutput();

// Loads Qt's Spanish catalogs (qtbase, qtwebengine ...) so standard dialogs speak Spanish.
void InstallSpanishTranslations(QCoreApplication& app);

} // namespace platform
