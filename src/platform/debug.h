#pragma once
// The program-wide error policy below the user interface: an error a guarded block or an
// event handler drops is counted, and printed to stderr only with KORRIX_DEBUG=1.
#include <exception>

namespace platform {

// The one way an error is dropped: nothing for users, stderr with KORRIX_DEBUG=1.
void DropError(const char* where, const std::exception* error);

// How many errors have been dropped so far in this process.
long DroppedErrors();

// True when KORRIX_DEBUG=1 is set.
bool DebugOutput();

// With KORRIX_DEBUG=1, prints the milliseconds since the process started and step to
// stderr ("korrix: 412 ms skin applied"): where the start-up's time goes.
void DebugStep(const char* step);

} // namespace platform

namespace platform {

// Without KORRIX_DEBUG=1, keeps the libraries' chatter (Qt's and the web engine's
// warnings, debug and info messages: the engine's context dump, "No suitable graphics
// backend found") off stderr; critical and fatal messages still print. With it, every
// message prints as Qt would. Call once, first thing in main().
void QuietLibraryMessages();

} // namespace platform
