#include "platform/sharedlibrary.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& file) {
    dlerror();  // a stale message from an earlier call must not pass for this one's
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return;
    const char* why = dlerror();
    error_ = why ? why : file + ": cannot be loaded";
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (address) return address;
    // A function of the library is never at address 0: a null symbol is a missing one.
    const char* why = dlerror();
    if (error_.empty()) error_ = why ? why : std::string(name) + ": not found";
    return nullptr;
}

} // namespace platform
