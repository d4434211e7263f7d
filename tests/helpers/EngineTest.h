#pragma once
// How the end-to-end tests with the real engine run their Qt Test object.
#include "platform/WebEngineCatalog.h"
#include "platform/application.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

namespace testing_helpers {

struct EngineTestOptions {
    bool privateHome = false; // HOME too, for tests that look at the folders dialogs propose
    bool spanish = false;     // Qt's and the engine's Spanish catalogs, for tests that read their texts
};

// Runs Test with the engine's profile and caches in a private folder (never the user's),
// OpenGL contexts shared as the engine needs, and the program's application object.
template <class Test>
int RunEngineTest(int argc, char** argv, EngineTestOptions options = {}) {
    QTemporaryDir home;
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    if (options.privateHome) qputenv("HOME", home.path().toUtf8());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::KorrixApplication app(argc, argv);
    if (options.spanish) {
        platform::InstallSpanishTranslations(app);
        platform::InstallEngineCatalog(app);
    }
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testing_helpers
