#pragma once
// The end the desktop asks for: SIGTERM (a logout, `kill`), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal closed). While a TerminationWatch lives, such a signal runs its
// step on the thread that made it (through the event loop: the signal handler itself only
// writes one byte to a pipe), and then the process ends by that same signal, as it would
// have without the watch. A main thread that does not come back to its event loop within
// kTerminationGraceSeconds is ended by the system all the same (SIGALRM), never left running.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

inline constexpr int kTerminationGraceSeconds = 3;

class TerminationWatch : public QObject {
    Q_OBJECT
public:
    // step must not throw (what it throws is dropped). One watch per process; a second one
    // takes over the signals.
    explicit TerminationWatch(std::function<void()> step, QObject* parent = nullptr);
    // Puts the signals' former dispositions back.
    ~TerminationWatch() override;

private:
    void Handle();

    std::function<void()> step_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
