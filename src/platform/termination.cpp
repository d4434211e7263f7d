#include "platform/termination.h"

#include "platform/debug.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the signal handler to the watch: written by the handler, read on the
// watch's thread. A signal handler reaches nothing but these.
int g_pipe[2] = {-1, -1};
struct sigaction g_former[3];

void OnSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    // The loop may be busy: the system ends the process if it does not come round in time.
    ::alarm(kTerminationGraceSeconds);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationWatch::TerminationWatch(std::function<void()> step, QObject* parent) : QObject(parent), step_(std::move(step)) {
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::Handle);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_former[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (g_former[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationWatch::~TerminationWatch() {
    if (!notifier_) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_former[i], nullptr);
}

void TerminationWatch::Handle() {
    unsigned char byte = 0;
    if (::read(g_pipe[0], &byte, 1) != 1) return;
    try {
        if (step_) step_();
    } catch (const std::exception& e) {
        DropError("TerminationWatch", &e);
    }
    // Ended by the signal it was sent, as without the watch.
    const int signal = byte;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace platform
