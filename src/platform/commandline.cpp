/*
 * Compares only argv[1], by exact match, and returns the answer as text, leaving printing and
 * exiting to the caller.
 */
#include "platform/commandline.h"

namespace platform {

std::string_view ProgramVersion() { return KORRIX_VERSION; }

std::optional<std::string> InformationAnswer(int argc, const char* const* argv, std::string_view program,
                                             std::string_view usage) {
    // Building a string_view from a null pointer is undefined behaviour, so both tests must come
    // first.
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return std::string(usage);
    if (first == "--version") return std::string(program) + ' ' + std::string(ProgramVersion()) + '\n';
    return std::nullopt;
}

} // namespace platform
