// Input: one byte choosing the section, one choosing the key, then the file's bytes.
// Reads the value and the whole section (which must agree key by key), writes one, and
// checks that the written value reads back and that writing it again changes nothing: on
// the bytes as Windows-1252, and in the file's own encoding with a value of each kind
// (ASCII, Windows-1252, beyond it); and that several changes in one update read back as
// the last change of each key made.
#include "platform/ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const sections[] = {"Korrix", "KORRIX", " korrix ", "Otra", "\xC1rbol"};
    static const char* const keys[] = {"Path", "path", "url1", "Bookmark Updates", " Skin ", "\xE9l"};
    if (size < 2) return 0;
    const char* section = sections[data[0] % 5];
    const char* key = keys[data[1] % 6];
    const std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);

    (void)platform::IniReadBytes(content, section, key);
    // The section read in one pass gives each key what the reader gives it.
    const auto lines = platform::IniSectionBytes(content, section);
    for (size_t i = 0; i < lines.size() && i < 64; ++i) {
        if (lines[i].key.empty()) continue;
        size_t first = 0;
        while (platform::IniFoldedName(lines[first].key) != platform::IniFoldedName(lines[i].key)) ++first;
        if (platform::IniReadBytes(content, section, lines[i].key) != lines[first].value) std::abort();
    }
    const std::string once = platform::IniWriteBytes(content, section, key, "x1");
    if (platform::IniReadBytes(once, section, key) != std::optional<std::string>("x1")) std::abort();
    if (platform::IniWriteBytes(once, section, key, "x1") != once) std::abort();

    (void)platform::IniReadContent(content, section, key);
    for (const QString& value : {QStringLiteral("x1"), QString::fromUtf8("a\xC3\xB1"), QString::fromUtf8("\xC5\x81")}) {
        const std::string written = platform::IniWriteContent(content, section, key, value);
        if (platform::IniReadContent(written, section, key) != std::optional<QString>(value)) std::abort();
        if (platform::IniWriteContent(written, section, key, value) != written) std::abort();
    }

    const std::string updated =
        platform::IniUpdateContent(content, section, {{"url1", "a"}, {key, "b\xF1"}, {"url2", std::nullopt}, {"url3", "c"}});
    if (platform::IniReadContent(updated, section, key) != std::optional<QString>(QString::fromUtf8("b\xC3\xB1")))
        std::abort();
    if (platform::IniReadContent(updated, section, "url3") != std::optional<QString>(QStringLiteral("c"))) std::abort();
    return 0;
}
