// One program per installation: the first start holds the place, a later one hands over its
// message and is told to end; bounded messages; a place left by a killed holder is taken.
#include "TempDir.h"
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using platform::SingleInstance;
using testing_helpers::TempDir;

namespace {

// An application object for the test's event loop.
struct App {
    int argc = 1;
    char name[16] = "unit_platform";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// Runs the event loop until done is ready or a minute has passed.
template <class T>
T Await(std::future<T>& done) {
    QElapsedTimer clock;
    clock.start();
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done.get();
}

// A later start on another thread (it blocks while the first, on this thread, answers).
std::future<SingleInstance::Role> LaterStart(const QString& install, const QString& socket, const QByteArray& message) {
    return std::async(std::launch::async, [=] { return SingleInstance(install, socket).Claim(message); });
}

TEST(SingleInstance, ALaterStartHandsItsMessageToTheFirst) {
    App app;
    TempDir dir;
    const QString socket = dir.file("s");
    SingleInstance first(dir.path(), socket);
    ASSERT_EQ(first.Claim("ignored"), SingleInstance::Role::First);
    QList<QByteArray> got;
    first.SetReceiver([&](const QByteArray& m) { got << m; });

    const QByteArray messages[] = {"http://ejemplo.es/", "", QByteArray("/home/ñu/a b.html"), QByteArray(platform::kInstanceMessageMax, 'x')};
    for (const QByteArray& m : messages) {
        auto later = LaterStart(dir.path(), socket, m);
        EXPECT_EQ(Await(later), SingleInstance::Role::HandedOver);
    }
    // A message longer than the bound is cut to it.
    auto longer = LaterStart(dir.path(), socket, QByteArray(platform::kInstanceMessageMax + 10, 'y'));
    EXPECT_EQ(Await(longer), SingleInstance::Role::HandedOver);
    ASSERT_EQ(got.size(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], messages[i]) << i;
    EXPECT_EQ(got[4], QByteArray(platform::kInstanceMessageMax, 'y'));
}

TEST(SingleInstance, MessagesBeforeTheReceiverWaitForIt) {
    App app;
    TempDir dir;
    SingleInstance first(dir.path(), dir.file("s"));
    ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);
    for (const char* m : {"uno", "dos"}) {
        auto later = LaterStart(dir.path(), dir.file("s"), m);
        ASSERT_EQ(Await(later), SingleInstance::Role::HandedOver);
    }
    QList<QByteArray> got;
    first.SetReceiver([&](const QByteArray& m) { got << m; });
    EXPECT_EQ(got, (QList<QByteArray>{"uno", "dos"}));
}

TEST(SingleInstance, AnOversizedMessageIsRefusedUnread) {
    App app;
    TempDir dir;
    SingleInstance first(dir.path(), dir.file("s"));
    ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);
    QList<QByteArray> got;
    first.SetReceiver([&](const QByteArray& m) { got << m; });
    // A client that announces more than the bound is cut off without an answer.
    auto raw = std::async(std::launch::async, [path = dir.file("s")] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(5000)) return QByteArray("no connection");
        char length[4];
        qToLittleEndian(quint32(platform::kInstanceMessageMax + 1), length);
        s.write(length, 4);
        s.write(QByteArray(100, 'z'));
        s.waitForBytesWritten(5000);
        s.waitForDisconnected(5000);
        return s.readAll();
    });
    EXPECT_EQ(Await(raw), QByteArray());
    EXPECT_TRUE(got.isEmpty());
    // The first still hears the next start.
    auto later = LaterStart(dir.path(), dir.file("s"), "bien");
    EXPECT_EQ(Await(later), SingleInstance::Role::HandedOver);
    EXPECT_EQ(got, QList<QByteArray>{"bien"});
}

TEST(SingleInstance, APlaceLeftByAKilledHolderIsTaken) {
    App app;
    TempDir dir;
    // What a killed first start leaves: the socket file and the lock file, nobody holding it.
    testing_helpers::WriteFile(dir.file("s"), "");
    testing_helpers::WriteFile(dir.file("s.lock"), "");
    {
        SingleInstance first(dir.path(), dir.file("s"));
        EXPECT_EQ(first.Claim({}), SingleInstance::Role::First);
    }
    // A holder that ended normally leaves the place free too.
    SingleInstance again(dir.path(), dir.file("s"));
    EXPECT_EQ(again.Claim({}), SingleInstance::Role::First);
}

TEST(SingleInstance, ThePlaceIsNamedFromTheInstallation) {
    TempDir dir;
    QDir().mkpath(dir.file("inst"));
    ASSERT_TRUE(QFile::link(dir.file("inst"), dir.file("enlace")));
    const QString digest = platform::InstallationDigest(dir.file("inst"));
    EXPECT_EQ(digest.size(), 16);
    EXPECT_EQ(digest, platform::InstallationDigest(dir.file("inst/")));
    EXPECT_EQ(digest, platform::InstallationDigest(dir.file("enlace")));
    EXPECT_NE(digest, platform::InstallationDigest(dir.file("otra")));

    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(dir.file("run"));
    qputenv("XDG_RUNTIME_DIR", dir.file("run").toUtf8());
    EXPECT_EQ(platform::InstanceSocketPath(dir.file("inst")), dir.file("run/korrix-") + digest);
    // Without a runtime folder: beside the installation, or in the temporary folder when the
    // installation's path is too long for a socket.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::InstanceSocketPath(dir.file("inst")), dir.file("inst/.korrix-") + digest);
    const QString deep = dir.file(QString(120, 'd'));
    EXPECT_TRUE(platform::InstanceSocketPath(deep).startsWith(QDir::tempPath() + "/korrix-"));
    if (!runtime.isNull()) qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace
