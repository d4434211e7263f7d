#include "platform/programs.h"

#include <QFileInfo>
#include <QProcess>
#include <memory>

namespace platform {

void RunProgram(const QString& program, const QStringList& arguments, QObject* context, ProgramDone done) {
    auto once = std::make_shared<ProgramDone>(std::move(done));
    auto tell = [once](bool ok) {
        if (!*once) return;
        const ProgramDone call = std::move(*once);
        *once = nullptr;
        call(ok);
    };
    // A relative name would be found through PATH or the current folder: not our program.
    if (!QFileInfo(program).isAbsolute() || !QFileInfo(program).isExecutable()) {
        QMetaObject::invokeMethod(context, [tell] { tell(false); }, Qt::QueuedConnection);
        return;
    }
    // Not a child of context: closing a window must not kill an installation midway.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, context, [process, tell](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        tell(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        tell(false);
    });
    // With its context gone the process is still reaped once it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
}

} // namespace platform
