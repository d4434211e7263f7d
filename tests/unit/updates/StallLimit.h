#pragma once
// Sets the process-wide stall limit (receive time-out) of the libcurl seam for one test and
// restores the old one after it.
#include "platform/internet.h"

#include <cstdint>

class StallLimit {
public:
    explicit StallLimit(uint32_t ms) {
        platform::LibcurlInternet().QueryOption(0, platform::inet::INTERNET_OPTION_RECEIVE_TIMEOUT, old_);
        platform::LibcurlInternet().SetOption(0, platform::inet::INTERNET_OPTION_RECEIVE_TIMEOUT, ms);
    }
    ~StallLimit() { platform::LibcurlInternet().SetOption(0, platform::inet::INTERNET_OPTION_RECEIVE_TIMEOUT, old_); }
    StallLimit(const StallLimit&) = delete;
    StallLimit& operator=(const StallLimit&) = delete;

private:
    uint32_t old_ = 30000;
};
