#pragma once
// A private registry file for one test: while the object lives, DefaultRegistryFile() (and
// so every registry helper) uses a file in a fresh temporary folder.
#include "platform/registry.h"

#include <QByteArray>

#include <QTemporaryDir>
#include <stdexcept>

namespace testing_helpers {

// Points the registry helpers of this process at file, as a user's KORRIX_REGISTRY does;
// an empty file unsets it (the user's own file again).
inline void UseRegistryFile(const QString& file) {
    if (file.isEmpty()) qunsetenv("KORRIX_REGISTRY");
    else qputenv("KORRIX_REGISTRY", file.toLocal8Bit());
}

class TempRegistry {
public:
    TempRegistry() {
        if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
        UseRegistryFile(file());
    }
    ~TempRegistry() { UseRegistryFile(QString()); }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    // The registry file (it does not exist until something is written).
    QString file() const { return dir_.filePath("registry.reg"); }
    QString folder() const { return dir_.path(); }
    platform::Registry registry() const { return platform::Registry(file()); }

private:
    QTemporaryDir dir_;
};

} // namespace testing_helpers
