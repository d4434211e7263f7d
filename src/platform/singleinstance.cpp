#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kAck = 'K';
// The most messages kept while no receiver is set: later ones are dropped.
constexpr int kWaitingMax = 32;

// True when the process at the other end of socket runs as this process's user.
bool SameUser(const QLocalSocket& socket) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == ::geteuid();
}

QByteArray Frame(const QByteArray& message) {
    const QByteArray body = message.left(kInstanceMessageMax);
    char length[4];
    qToLittleEndian(quint32(body.size()), length);
    return QByteArray(length, 4) + body;
}

// Writes message to the program listening at path and waits for its answer until deadline.
bool HandTo(const QString& path, const QByteArray& message, const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) return false;
    socket.write(Frame(message));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAck;
}

} // namespace

QString InstallationDigest(const QString& installPath) {
    const QFileInfo info(installPath);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString InstanceSocketPath(const QString& installPath) {
    const QString digest = InstallationDigest(installPath);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(QStringLiteral("korrix-") + digest);
    const QString beside = QDir(installPath).filePath(QStringLiteral(".korrix-") + digest);
    // A socket's path must fit sockaddr_un (and ".lock" after it need not).
    if (QFile::encodeName(beside).size() < qsizetype(sizeof(sockaddr_un::sun_path))) return beside;
    return QDir(QDir::tempPath()).filePath(QStringLiteral("korrix-%1-").arg(::geteuid()) + digest);
}

SingleInstance::SingleInstance(const QString& installPath, QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? InstanceSocketPath(installPath) : std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
        // The socket file goes with its listener; the lock file stays (it is never removed).
        QLocalServer::removeServer(socketPath_);
    }
}

SingleInstance::Role SingleInstance::Claim(const QByteArray& message) {
    const QString lockPath = socketPath_ + QStringLiteral(".lock");
    const QDeadlineTimer deadline(kInstanceWaitMs);
    for (;;) {
        try {
            lock_ = std::make_unique<FileLock>(lockPath, FileLock::Access::Write, 0);
        } catch (const FileLockError& e) {
            if (e.Error() != EWOULDBLOCK) return Role::Alone;
        }
        if (lock_) break;
        // Another holds the place; it may not listen yet while it starts.
        if (HandTo(socketPath_, message, deadline)) return Role::HandedOver;
        if (deadline.hasExpired()) return Role::Alone;
        // A holder that ended meanwhile left the place free: try to take it again. Between
        // two tries the holder gets a moment to start listening.
        QDeadlineTimer pause(50);
        while (!pause.hasExpired()) QThread::msleep(10);
    }
    // The place is ours: a socket file left by a holder that was killed goes.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        delete server_;
        server_ = nullptr;
        return Role::Alone;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return Role::First;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A connection that does not finish its message in time is dropped.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(kInstanceWaitMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 4 || socket->property("korrixDone").toBool()) return;
            char length[4];
            socket->peek(length, 4);
            const quint32 n = qFromLittleEndian<quint32>(length);
            if (n > quint32(kInstanceMessageMax)) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + n)) return;
            socket->skip(4);
            const QByteArray message = socket->read(n);
            socket->setProperty("korrixDone", true);
            socket->write(&kAck, 1);
            socket->flush();
            socket->disconnectFromServer();
            Deliver(message);
        });
    }
}

void SingleInstance::Deliver(const QByteArray& message) {
    if (receiver_) {
        receiver_(message);
        return;
    }
    if (waiting_.size() < kWaitingMax) waiting_ << message;
}

void SingleInstance::SetReceiver(std::function<void(const QByteArray&)> receiver) {
    receiver_ = std::move(receiver);
    if (!receiver_) return;
    const QList<QByteArray> waiting = std::exchange(waiting_, {});
    for (const QByteArray& m : waiting) receiver_(m);
}

} // namespace platform
