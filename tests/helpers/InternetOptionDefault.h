#pragma once
// Sets a process-wide default option of the libcurl seam (a time-out, in milliseconds) for
// one test and puts the old value back after it, so a test hands in limits small enough
// to reach at once.
#include "platform/internet.h"

#include <cstdint>

namespace testing_helpers {

class InternetOptionDefault {
public:
    InternetOptionDefault(uint32_t option, uint32_t value) : option_(option) {
        platform::LibcurlInternet().QueryOption(0, option_, old_);
        platform::LibcurlInternet().SetOption(0, option_, value);
    }
    ~InternetOptionDefault() { platform::LibcurlInternet().SetOption(0, option_, old_); }
    InternetOptionDefault(const InternetOptionDefault&) = delete;
    InternetOptionDefault& operator=(const InternetOptionDefault&) = delete;

private:
    uint32_t option_;
    uint32_t old_ = 0;
};

} // namespace testing_helpers
