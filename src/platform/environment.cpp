/*
 * Overrides environment variables and later puts the earlier values back, from a list with one
 * entry per changed name.
 */
#include "platform/environment.h"

#include <QtGlobal>
#include <algorithm>

namespace platform {

void TStartEnvironment::Set(const char* name, const QByteArray& value) {
    // With A=0 at first, Set to 1 and then 2 saves only the 0.
    const bool known = std::any_of(old_.begin(), old_.end(), [&](const auto& e) { return e.first == name; });
    if (!known) {
        std::optional<QByteArray> before;
        if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
        old_.emplace_back(name, std::move(before));
    }
    qputenv(name, value);
}

void TStartEnvironment::Restore(const char* name) {
    const auto it = std::find_if(old_.begin(), old_.end(), [&](const auto& e) { return e.first == name; });
    if (it == old_.end()) return;
    if (it->second)
        qputenv(name, *it->second);
    else
        qunsetenv(name);
    // Erased last, because RestoreAll passes a name that points into this entry.
    old_.erase(it);
}

void TStartEnvironment::RestoreAll() {
    while (!old_.empty()) Restore(old_.back().first.c_str());
}

} // namespace platform
