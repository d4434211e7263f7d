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

} // namespace platform
