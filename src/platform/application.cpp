#include "platform/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::atomic<long> g_dropped{0};
} // namespace

bool DebugOutput() {
    static const bool on = qgetenv("KORRIX_DEBUG") == "1";
    return on;
}

void DropError(const char* where, const std::exception* error) {
    ++g_dropped;
    if (DebugOutput())
        std::fprintf(stderr, "korrix: dropped error in %s: %s\n", where ? where : "?",
                     error ? error->what() : "(unknown error)");
}

KorrixApplication::KorrixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KorrixApplication::notify(QObject* receiver, QEvent* event) {
    // Errors escaping an event handler end that event and nothing else.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        DropError(receiver ? receiver->metaObject()->className() : "event", &e);
    } catch (...) {
        DropError(receiver ? receiver->metaObject()->className() : "event", nullptr);
    }
    return false;
}

long KorrixApplication::DroppedErrors() { return g_dropped; }

void InstallSpanishTranslations(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the standard dialogs and buttons, qtwebengine the page context menu.
    // (qt_es would only add catalogs of modules the programs do not use.)
    for (const char* catalog : {"qtbase_es", "qtwebengine_es"}) {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(catalog), dir)) {
            app.installTranslator(t);
        } else {
            delete t;
            if (DebugOutput())
                std::fprintf(stderr, "korrix: Qt catalog %s not found in %s\n", catalog, qPrintable(dir));
        }
    }
}

} // namespace platform
