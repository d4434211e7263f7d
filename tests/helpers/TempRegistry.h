#pragma once
// A private registry file for one test: while the object lives, DefaultRegistryFile() (and
// so every registry helper) uses a file in a fresh temporary folder.
#include "platform/registry.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace testing_helpers {

class TempRegistry {
public:
    TempRegistry() {
        if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
        platform::SetRegistryFileForTests(file());
    }
    ~TempRegistry() { platform::SetRegistryFileForTests(QString()); }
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
