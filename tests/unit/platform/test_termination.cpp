// The end the desktop asks for: the watch's step runs, and the process still ends by the
// signal it was sent; a main thread that never comes back to its loop is ended all the same.
#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;

namespace {

// Starts the child in mode, sends it signal once its watch is in place, and returns how it
// ended (the wait status).
int EndChild(const QString& file, const char* mode, int signal) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray path = QFile::encodeName(file);
        ::execl(TERMINATION_CHILD, TERMINATION_CHILD, path.constData(), mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits for its word that the watch is there (bounded: a minute).
    for (int i = 0; i < 6000 && !QFile::exists(file + ".ready"); ++i) ::usleep(10000);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(TerminationWatch, TheStepRunsAndTheSignalStillEndsTheProcess) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        const int status = EndChild(dir.file("out"), "loop", signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal << " status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(ReadFile(dir.file("out")), "ended") << signal;
    }
}

TEST(TerminationWatch, ABusyProgramIsEndedAllTheSame) {
    TempDir dir;
    const int status = EndChild(dir.file("out"), "busy", SIGTERM);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGALRM);
    EXPECT_FALSE(QFile::exists(dir.file("out")));
}

} // namespace
