// The programs korrix starts: its end told once on the caller's thread (ok only for a clean
// exit with status 0), a name that is no full path of a program never run, an argument
// handed over as it is, and nothing told once the caller is gone.
#include "TempDir.h"
#include "platform/programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// Runs the event loop until done holds an answer (or 20 s pass, which fails the test).
std::optional<bool> Outcome(const QString& program, const QStringList& arguments, QObject* context) {
    std::optional<bool> outcome;
    int calls = 0;
    platform::RunProgram(program, arguments, context, [&](bool ok) {
        EXPECT_EQ(QThread::currentThread(), context->thread());
        outcome = ok;
        ++calls;
    });
    const QDeadlineTimer deadline(20000);
    while (!outcome && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Once only, even after the process is reaped.
    QCoreApplication::processEvents();
    EXPECT_LE(calls, 1);
    return outcome;
}

} // namespace

TEST(Programs, TheEndIsToldAsTheProgramEnded) {
    int argc = 1;
    char name[] = "unit_platform";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TempDir dir;
    WriteFile(dir.file("escribe"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$2\"\n");
    QFile::setPermissions(dir.file("escribe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFile(dir.file("sin-permiso"), "#!/bin/sh\nexit 0\n");
    QObject context;
    const struct {
        const char* what;
        QString program;
        QStringList arguments;
        bool ok;
    } cases[] = {
        {"status 0", "/bin/true", {}, true},
        {"status 1", "/bin/false", {}, false},
        {"killed", "/bin/sh", {"-c", "kill -9 $$"}, false},
        {"a name looked up in PATH", "true", {}, false},
        {"no such program", dir.file("no-existe"), {}, false},
        {"not executable", dir.file("sin-permiso"), {}, false},
        {"arguments as given", dir.file("escribe"), {"a b; $HOME \"c\"", dir.file("salida")}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.program, c.arguments, &context), std::optional<bool>(c.ok)) << c.what;
    EXPECT_EQ(ReadFile(dir.file("salida")), QByteArray("a b; $HOME \"c\""));

    // The caller gone before the program ended: nothing is told. The second program ends
    // only once the first has written its mark, so the first has ended by then.
    bool told = false;
    auto* gone = new QObject;
    platform::RunProgram("/bin/sh", {"-c", "touch \"$0\"", dir.file("marca")}, gone, [&](bool) { told = true; });
    delete gone;
    const QString waitForMark = "i=0; while [ ! -e \"$0\" ] && [ $i -lt 2000 ]; do i=$((i+1)); sleep 0.01; done; "
                                "[ -e \"$0\" ]";
    EXPECT_EQ(Outcome("/bin/sh", {"-c", waitForMark, dir.file("marca")}, &context), std::optional<bool>(true));
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}
