#include "platform/application.h"

#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace platform {
KorrixApplication::KorrixApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Every window's place as Qt knows it stays the one it has on the screen.
    new TWindowPlaceKeeper(this);
}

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

long KorrixApplication::DroppedErrors() { return platform::DroppedErrors(); }

namespace {
// The application object's property that holds the title.
constexpr char kTitleProperty[] = "korrixApplicationTitle";
} // namespace

void SetApplicationTitle(const QString& title) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(kTitleProperty, title);
}

QString ApplicationTitle() {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant title = app->property(kTitleProperty);
        if (title.isValid()) return title.toString();
    }
    return QGuiApplication::applicationDisplayName();
}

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
