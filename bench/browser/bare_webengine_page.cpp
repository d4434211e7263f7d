// The peer of korrix's start-up benchmark: the least a Qt WebEngine program does to show
// a local page — one view covering the screen, its caption following the page title.
#include "platform/debug.h"

#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <unistd.h>

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::DebugStep("main");
    QApplication app(argc, argv);
    platform::DebugStep("application made");
    if (argc < 2) return 2;
    QWebEngineView view;
    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setGeometry(QGuiApplication::primaryScreen()->geometry());
    platform::DebugStep("web view made");
    QObject::connect(&view, &QWebEngineView::titleChanged, &view, [&view](const QString& title) {
        platform::DebugStep("page title");
        view.setWindowTitle(title);
    });
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    view.show();
    platform::DebugStep("shown");
    return app.exec();
}
