#include "platform/debug.h"

#include <QByteArray>
#include <atomic>
#include <cstdio>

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

} // namespace platform
