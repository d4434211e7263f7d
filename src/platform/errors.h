#pragma once
// The error family root of every seam and component: what() carries the design's
// English message. Handlers that drop errors do so through DropError (application.h).
#include <stdexcept>
#include <string>

namespace platform {

class KorrixError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings-file write the file system refused (read-only file, missing folder ...).
class IniError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

// A registry operation that could not be done (a value of the wrong type, a store that
// cannot be written, a key or value name the store cannot hold).
class RegistryError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

// A file that could not be opened, created, read or written in full.
class FileError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

// The system's text for an errno value (strerror's, safe from any thread), in the
// encoding of the user's locale. The one place an errno becomes words.
std::string ErrnoText(int error);

} // namespace platform
