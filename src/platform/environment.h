#pragma once
// Environment values a process sets for its own start (what Qt and the web engine read
// while they start up) and puts back once read, so that the programs it starts later (a
// mail client, another browser opened for an address) do not inherit them.
#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TStartEnvironment {
public:
    TStartEnvironment() = default;
    TStartEnvironment(const TStartEnvironment&) = delete;
    TStartEnvironment& operator=(const TStartEnvironment&) = delete;

    // Sets name to value, remembering the value it held before the first Set of it.
    void Set(const char* name, const QByteArray& value);
    // Puts name back as it was before Set (unset when it was); nothing when this did not set it.
    void Restore(const char* name);
    // Restores every value this set.
    void RestoreAll();

private:
    std::vector<std::pair<std::string, std::optional<QByteArray>>> old_;
};

} // namespace platform
