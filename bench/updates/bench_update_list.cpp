// Reading an update list: ListedPackages (one pass over the section, one table) beside
// the reading it replaced (a scan of the whole list for every key, as one settings
// look-up per key makes), on the same lists of growing size. One run of each, side by
// side; the old reading is left out above a size where it would take minutes.
//   bench_update_list
#include "platform/ini.h"
#include "updates/TDownload.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

namespace {

// The earlier reading: the section's keys, then a settings look-up per key and per number.
std::vector<std::string> ListedByLookUps(std::string_view bytes) {
    std::set<std::string> distinct;
    for (const platform::IniKeyLine& line : platform::IniSectionBytes(bytes, "bookmarks")) {
        if (line.key.empty()) continue;
        const std::string folded = platform::IniFoldedName(line.key);
        if (distinct.count(folded)) continue;
        auto value = platform::IniReadBytes(bytes, "bookmarks", line.key);
        if (value && !value->empty()) distinct.insert(folded);
    }
    std::vector<std::string> names;
    for (size_t i = 1; i <= distinct.size() && i <= kListedPackagesMax; ++i)
        names.push_back(platform::IniReadBytes(bytes, "bookmarks", std::to_string(i)).value_or(""));
    return names;
}

template <class F>
double Milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    std::printf("%10s %12s %16s %16s\n", "keys", "bytes", "ListedPackages", "look-up per key");
    for (size_t keys : {1000u, 5000u, 20000u, 430000u}) {
        std::string list = "[bookmarks]\r\n";
        for (size_t i = 1; i <= keys; ++i) list += std::to_string(i) + "=p.twb\r\n";
        size_t got = 0;
        const double linear = Milliseconds([&] { got = ListedPackages(list).size(); });
        std::printf("%10zu %12zu %13.1f ms", keys, list.size(), linear);
        if (keys <= 20000) {
            const double quadratic = Milliseconds([&] { got += ListedByLookUps(list).size(); });
            std::printf(" %13.1f ms\n", quadratic);
        } else {
            std::printf(" %16s\n", "(hours)");
        }
        if (got == size_t(-1)) std::puts("");  // keeps the results alive
    }
    return 0;
}
