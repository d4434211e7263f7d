#pragma once
// A shared library loaded when a seam first needs it (dlopen) instead of at the program's
// start: libcurl and libmspack, which only the update check, the downloads and the
// cabinets use, and which would otherwise load with every start, their own dependencies
// with them. Symbols are resolved at once and kept out of the global namespace
// (RTLD_NOW | RTLD_LOCAL). A loaded library is never unloaded: libraries of this kind leave
// exit handlers and threads behind that must find their code in place until the process
// ends. Not thread-safe by itself: the seams load theirs once (std::call_once or a
// function-local static) and only read it afterwards.
#include <string>

namespace platform {

class SharedLibrary {
public:
    // Loads file: a bare name ("libcurl.so.4") is looked up as the dynamic loader looks up
    // a program's libraries, a name with a '/' is taken as a path. Never throws: a library
    // that cannot be loaded leaves Loaded() false and the loader's message in Error().
    explicit SharedLibrary(const std::string& file);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // True when the library was loaded and every function asked for so far was found.
    bool Loaded() const { return handle_ != nullptr && error_.empty(); }

    // Why the library, or the first function that was missing from it, could not be had
    // ("libcurl.so.4: cannot open shared object file: ..."); empty while all went well.
    const std::string& Error() const { return error_; }

    // Points fn at the function name of the library, typed as the caller declares it (the
    // type of the library's own declaration, so every call through it is checked). On
    // failure fn is null, Error() tells why and the result is false.
    template <typename Function>
    bool Resolve(const char* name, Function*& fn) {
        fn = reinterpret_cast<Function*>(Symbol(name));
        return fn != nullptr;
    }

private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

} // namespace platform
