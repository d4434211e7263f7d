#include "platform/debug.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace platform {
namespace {
// Counts only; nothing reads it to decide what the programs do.
std::atomic<long> g_dropped{0};
} // namespace

bool DebugOutput() {
    static const bool on = qgetenv("KORRIX_DEBUG") == "1";
    return on;
}

void DropError(const char* where, const std::exception* error) {
    ++g_dropped;
    if (DebugOutput())
        std::fprintf(stderr, "korrix: dropped error in %s: %s\n", where ? where : "?",
                     error ? error->what() : "(unknown error)");
}

long DroppedErrors() { return g_dropped; }

namespace {
// The process's start in milliseconds since boot, from field 22 of /proc/self/stat.
double ProcessStartMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name before this may itself hold spaces or ')', so fields are counted from the
    // last ')': close + 2 is field 3, and 19 more spaces lead to field 22.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    size_t pos = close + 2;
    for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
    if (pos == std::string::npos) return 0;
    return std::stod(text.substr(pos, text.find(' ', pos) - pos)) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}
} // namespace

void DebugStep(const char* step) {
    if (!DebugOutput()) return;
    static const double start = ProcessStartMs();
    timespec now{};
    // The process's start is counted from boot with suspended time included, so the clock it is
    // subtracted from must do the same.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - start;
    std::fprintf(stderr, "korrix: %6.0f ms %s\n", ms, step);
}

namespace {
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Critical and fatal messages are the program's own trouble: they print as Qt's.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}
} // namespace

void QuietLibraryMessages() {
    if (!DebugOutput()) qInstallMessageHandler(QuietHandler);
}

} // namespace platform
