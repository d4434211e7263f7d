#pragma once
// Compresses bytes as a server's gzip content coding would, with the system's gzip.
#include <QByteArray>
#include <QProcess>
#include <stdexcept>

namespace testing_helpers {

inline QByteArray Gzip(const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    if (!p.waitForStarted(10000)) throw std::runtime_error("gzip did not start");
    p.write(bytes);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("gzip failed");
    return p.readAllStandardOutput();
}

} // namespace testing_helpers
