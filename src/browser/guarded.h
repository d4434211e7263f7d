#pragma once
// The guarded block of the window's handlers and commands.
#include "platform/application.h"

#include <exception>

// Runs body; an error escaping it ends it and is dropped (platform::DropError), so a
// failing handler leaves whatever it had already changed and shows nothing.
template <class Body>
void Guarded(const char* where, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        platform::DropError(where, &e);
    } catch (...) {
        platform::DropError(where, nullptr);
    }
}
