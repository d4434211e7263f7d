#include "updates/UpdateList.h"

#include "platform/ini.h"

#include <optional>
#include <unordered_map>

namespace {

constexpr char kListSection[] = "bookmarks";

} // namespace

std::vector<std::string> ListedPackages(std::string_view listBytes) {
    // One pass over the section, then one look-up per number: the work grows with the
    // list, not with its square. Keys are told apart as the settings reader matches them,
    // and the first line of a key is the one that reader gives.
    std::unordered_map<std::string, const std::optional<std::string>*> first;
    const std::vector<platform::IniKeyLine> lines = platform::IniSectionBytes(listBytes, kListSection);
    size_t count = 0;
    for (const platform::IniKeyLine& line : lines) {
        if (line.key.empty() || !first.emplace(platform::IniFoldedName(line.key), &line.value).second) continue;
        if (line.value && !line.value->empty()) ++count;
    }
    // A list naming more is refused whole rather than read in part.
    if (count > kListedPackagesMax) return {};
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 1; i <= count; ++i) {
        const auto it = first.find(std::to_string(i));
        names.push_back(it != first.end() && *it->second ? **it->second : std::string());
    }
    return names;
}
