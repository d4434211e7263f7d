#pragma once
// The guarded block of every window's handlers and commands: the one place besides the
// application's notify() where an error is dropped.
#include "platform/debug.h"

#include <exception>

namespace platform {

// Runs body; an error escaping it ends it and is dropped (DropError: nothing for users,
// stderr with KORRIX_DEBUG=1), so a failing handler leaves whatever it had already changed
// and shows nothing.
template <class Body>
void Guarded(const char* where, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        DropError(where, &e);
    } catch (...) {
        DropError(where, nullptr);
    }
}

} // namespace platform
