#include "platform/errors.h"

#include <cstring>

namespace platform {

std::string ErrnoText(int error) {
    char buffer[256];
    // The GNU strerror_r: it returns the text, which may or may not be in buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : "Unknown error " + std::to_string(error);
}

} // namespace platform
