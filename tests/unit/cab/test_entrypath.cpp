// How cabinet entry names become paths below the target folder, and which never do.
#include "cab/TCABFile.h"

#include <gtest/gtest.h>

namespace {

// Runs raw entry names through cab::EntryPath, which returns the path parts below the target
// folder, or no value for an entry to skip. Both slashes separate parts, empty and "." parts
// inside a name drop out, and ".." removes the part before it: a\..\b.txt gives b.txt, while
// a\..\..\evil.txt climbs out and is refused. Attribute bit 0x80 marks the name as UTF-8;
// otherwise its bytes are read as Windows-1252.
TEST(EntryPath, NamesAndTheirPaths) {
    struct Case {
        std::string name;
        uint16_t attributes;
        QStringList expected; // empty: the entry is skipped
    };
    // The last row is 200 bytes as stored but 400 once converted, so length has to be judged after
    // decoding.
    const std::vector<Case> cases = {
        {"file.txt", 0x20, {"file.txt"}},
        {"sub\\file.txt", 0x20, {"sub", "file.txt"}},
        {"a\\b\\c.txt", 0x20, {"a", "b", "c.txt"}},
        {"sub/file.txt", 0x20, {"sub", "file.txt"}},
        {"a\\\\b.txt", 0x20, {"a", "b.txt"}},
        {".\\a.txt", 0x20, {"a.txt"}},
        {"a\\..\\b.txt", 0x20, {"b.txt"}},
        {"..foo", 0x20, {"..foo"}},
        {"foo..\\bar", 0x20, {"foo..", "bar"}},
        {"sub\\...", 0x20, {"sub", "..."}},
        {"C\xe9sar.txt", 0x20, {QString::fromUtf8("César.txt")}},  // Windows-1252
        {"\x80.txt", 0x20, {QString::fromUtf8("€.txt")}},
        {"C\xc3\xa9sar.txt", 0xA0, {QString::fromUtf8("César.txt")}}, // UTF-8 flagged
        {"dir:name", 0x20, {"dir:name"}},
        // leaving the folder
        {"..\\evil.txt", 0x20, {}},
        {"a\\..\\..\\evil.txt", 0x20, {}},
        {"../evil.txt", 0x20, {}},
        {"\\evil.txt", 0x20, {}},
        {"/etc/evil", 0x20, {}},
        {"\\\\server\\share\\evil", 0x20, {}},
        {"C:\\evil.txt", 0x20, {}},
        {"c:evil.txt", 0x20, {}},
        {"sub\\C:\\evil.txt", 0x20, {}},
        // no usable name
        {"", 0x20, {}},
        {".", 0x20, {}},
        {"..", 0x20, {}},
        {"sub\\", 0x20, {}},
        {"sub\\.", 0x20, {}},
        {"sub\\..", 0x20, {}},
        {"bell\x07.txt", 0x20, {}},
        {"new\nline", 0x20, {}},
        {"del\x7f", 0x20, {}},
        {"tab\\\x1f", 0x20, {}},
        {std::string(200, '\xe9'), 0x20, {}}, // 400 bytes in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QStringList> parts = cab::EntryPath(c.name, c.attributes);
        // A skipped entry must give no value at all; an empty list would fail. The message is
        // built only on failure, when parts does hold a value.
        if (c.expected.isEmpty())
            EXPECT_FALSE(parts.has_value()) << parts->join('|').toStdString();
        else
            EXPECT_EQ(parts.value_or(QStringList{"<skipped>"}), c.expected);
    }
}

} // namespace
