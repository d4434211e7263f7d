#pragma once
// The questions a program answers from its command line alone, before it needs a window
// system: "--help" (or "-h") and "--version" as the first argument. Any other first
// argument, and anything after "--", is the program's own (an address, a package).
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The version of the programs, as the build states it ("0.1").
std::string_view ProgramVersion();

// The text a program prints on stdout for its command line, when the command line only
// asks about the program: usage for "--help" / "-h", "<program> <version>" for "--version"
// (program: the name it is known by); nullopt when the first argument is anything else
// or absent.
std::optional<std::string> InformationAnswer(int argc, const char* const* argv, std::string_view program,
                                             std::string_view usage);

} // namespace platform
