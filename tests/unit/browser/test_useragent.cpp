// The user agent's post-platform tokens: read from the registry, put into the agent's
// platform part.
#include "TempDir.h"
#include "TempRegistry.h"
#include "platform/useragent.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace {

// This agent has two parenthesised parts, so the rows that use it also show that tokens go into
// the first one and leave "(KHTML, like Gecko)" alone.
const QString kChrome =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0 Safari/537.36";

struct Case {
    const char* name;
    QString base;
    QStringList tokens;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UserAgentTokens : public testing::TestWithParam<Case> {};

TEST_P(UserAgentTokens, InsertedIntoThePlatformPart) {
    EXPECT_EQ(platform::UserAgentWithTokens(GetParam().base, GetParam().tokens), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserAgentTokens,
    testing::Values(
        Case{"none", kChrome, {}, kChrome},
        Case{"skin token", kChrome, {"BelvaneClub; belvane"},
             "Mozilla/5.0 (X11; Linux x86_64; BelvaneClub; belvane) AppleWebKit/537.36 (KHTML, like Gecko) "
             "QtWebEngine/6.4.2 Chrome/102.0 Safari/537.36"},
        Case{"two in order", "A/1 (P) B", {"x", "y"}, "A/1 (P; x; y) B"},
        Case{"header breakers removed", "A/1 (P) B", {"x\r\nCookie: y"}, "A/1 (P; xCookie: y) B"},
        Case{"parentheses removed", "A/1 (P) B", {"a(b)c"}, "A/1 (P; abc) B"},
        Case{"blank tokens skipped", "A/1 (P) B", {"  ", "", "z "}, "A/1 (P; z) B"},
        Case{"no parenthesis", "A/1 B", {"t"}, "A/1 (t) B"},
        Case{"one word", "A/1", {"t", "u"}, "A/1 (t; u)"}),
    [](const testing::TestParamInfo<Case>& info) {
        // Parameterised test names may hold only letters, digits and underscores, so "two in
        // order" becomes "two_in_order". Names in the table must still differ after this change.
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(PostPlatformTokens, ValueNamesOfTheKeyInStoredOrder) {
    testing_helpers::TempDir dir;
    // Nothing has been written at this path yet, so the first check covers a registry without a
    // file.
    testing_helpers::UseRegistryFile(dir.file("registry.reg"));
    EXPECT_TRUE(platform::PostPlatformTokens().isEmpty());
    platform::Registry reg;
    // The token is the name of the value; its data, "IEAK", does not show up in the result.
    reg.SetString(platform::RegRoot::LocalMachine, platform::kPostPlatformKey, "BelvaneClub; azul", "IEAK");
    reg.SetString(platform::RegRoot::LocalMachine, platform::kPostPlatformKey, "Otro", "IEAK");
    // A value under another key, which must not turn up among the tokens.
    reg.SetString(platform::RegRoot::LocalMachine, "SOFTWARE\\Otra", "Nada", "x");
    EXPECT_EQ(platform::PostPlatformTokens(), (QStringList{"BelvaneClub; azul", "Otro"}));
    // A registry file that cannot be parsed is set aside: no tokens, no error.
    testing_helpers::WriteFile(dir.file("registry.reg"), "basura sin cabecera\n[HKEY_X\n");
    // Tokens were read from this same path just before, so an empty list also shows that none are
    // kept from the earlier read.
    EXPECT_TRUE(platform::PostPlatformTokens().isEmpty());
    // The registry file is set for the whole process, so the setting is cleared before the test's
    // folder goes out of scope.
    testing_helpers::UseRegistryFile({});
}

} // namespace
