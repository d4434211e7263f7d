#pragma once
// One program per installation: the first korrix started on an installation holds its
// place (a lock file and a local socket beside it, named from the installation folder's
// digest); a later one hands what it was asked to open to the first over the socket and
// ends. Only a process of the same user is heard (the socket is the user's alone, and the
// peer's user is checked on every connection); a message is bounded (kInstanceMessageMax)
// and so is every wait. Built on QLocalServer / QLocalSocket and flock(2) (FileLock).
//
// A message on the socket: its length (u32, little-endian) then that many bytes; the
// receiver answers one byte, 'K', once it has taken the message.
#include "platform/filelock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

// The longest message one start hands to another.
inline constexpr int kInstanceMessageMax = 16 * 1024;
// How long a later start waits for the first to take its message (the first may still be
// starting), and how long the first waits for a connection's whole message.
inline constexpr int kInstanceWaitMs = 5000;

// The installation folder's name for the places above: the first 16 hexadecimal digits of
// the SHA-256 of its absolute, cleaned path (symbolic links resolved where it exists), so
// two spellings of one folder give one name.
QString InstallationDigest(const QString& installPath);

// The socket's path for installPath: "korrix-<digest>" in $XDG_RUNTIME_DIR when that is a
// folder, else ".korrix-<digest>" in the installation folder, else in the system's temporary
// folder when the installation's path is too long for a socket. The lock file is this path
// followed by ".lock".
QString InstanceSocketPath(const QString& installPath);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This process holds the installation's place and listens for later starts.
        First,
        // The running program took the message: this process should end.
        HandedOver,
        // Neither: the place could not be taken nor the running program reached within
        // kInstanceWaitMs. The process runs on its own, hearing no later start.
        Alone,
    };

    // For the installation at installPath (socketPath: InstanceSocketPath's, unless a test
    // gives its own). Takes nothing until Claim.
    explicit SingleInstance(const QString& installPath, QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the installation's place, or hands message (at most kInstanceMessageMax bytes;
    // a longer one is cut) to the program that holds it. Blocks at most about kInstanceWaitMs.
    Role Claim(const QByteArray& message);

    // Where the messages of later starts go, on this thread, in their order of arrival;
    // those that came before a receiver was set are handed to it now.
    void SetReceiver(std::function<void(const QByteArray&)> receiver);

    const QString& SocketPath() const { return socketPath_; }

private:
    void Accept();
    void Deliver(const QByteArray& message);

    QString socketPath_;
    std::unique_ptr<FileLock> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QByteArray&)> receiver_;
    QList<QByteArray> waiting_;
};

} // namespace platform
