// The second process of the termination tests: watches the end signals, then waits for
// one. Usage: termination_child FILE loop|busy
//   loop  the event loop runs; the watch's step writes "ended" to FILE
//   busy  the main thread never comes back to its loop (the step never runs)
// It writes "ready" to FILE + ".ready" once the watch is in place.
#include "platform/termination.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QCoreApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    platform::TerminationWatch watch([file] {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write("ended");
    });
    QFile ready(file + ".ready");
    if (!ready.open(QIODevice::WriteOnly)) return 3;
    ready.write("ready");
    ready.close();
    if (std::strcmp(argv[2], "busy") == 0)
        for (;;) QThread::msleep(100);
    return app.exec();
}
