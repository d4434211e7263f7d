// Input: the bytes of a registry file. Whatever parses must serialize to text that parses
// again to the same text.
#include "platform/registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto tree = platform::RegistryTree::Parse(bytes);
    if (!tree) return 0;
    const std::string text = tree->Serialize();
    std::string error;
    auto again = platform::RegistryTree::Parse(text, &error);
    if (!again) std::abort();
    if (again->Serialize() != text) std::abort();
    // Every sub-key listed can be found again by its name, unless the name has characters
    // Windows-1252 cannot hold (they come back as '?').
    for (const std::string& k : tree->SubKeys(platform::RegRoot::CurrentUser, ""))
        if (k.find('?') == std::string::npos && !tree->SerializeKey(platform::RegRoot::CurrentUser, k)) std::abort();
    return 0;
}
