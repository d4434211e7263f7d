// What the programs answer from the command line alone.
#include "platform/commandline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Checks which command lines InformationAnswer answers by itself and which it hands back as
// nullopt for the program to act on. Each row pairs an argument list with the exact text expected,
// so a new option is covered by adding a row. The version row takes its number from
// ProgramVersion, and a second test checks that number's form.
struct Case {
    std::vector<const char*> argv;
    std::optional<std::string> answer;
};

TEST(InformationAnswer, AsksOnlyWithTheFirstArgument) {
    const std::string version = "korrix " + std::string(platform::ProgramVersion()) + "\n";
    const std::vector<Case> cases = {
        {{"korrix"}, std::nullopt},
        {{"korrix", "--help"}, "USAGE"},
        {{"korrix", "-h"}, "USAGE"},
        {{"korrix", "--version"}, version},
        {{"korrix", "--help", "http://a.example/"}, "USAGE"},
        // An address, a file, or anything after "--" is the program's own.
        {{"korrix", "http://a.example/--help"}, std::nullopt},
        {{"korrix", "--", "--help"}, std::nullopt},
        {{"korrix", "pagina.html", "--version"}, std::nullopt},
        {{"korrix", "--helpme"}, std::nullopt},
        {{"korrix", "-H"}, std::nullopt},
        {{"korrix", "--VERSION"}, std::nullopt},
        {{"korrix", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.argv;
        // The list ends in a null pointer as main's argv does, while the count passed comes from
        // c.argv and so leaves it out.
        argv.push_back(nullptr);
        const auto answer = platform::InformationAnswer(int(c.argv.size()), argv.data(), "korrix", "USAGE");
        // The row with the program name alone has no argv[1] to print.
        EXPECT_EQ(answer, c.answer) << (c.argv.size() > 1 ? c.argv[1] : "(none)");
    }
}

TEST(InformationAnswer, TheVersionIsTheBuildsOwn) {
    const std::string version(platform::ProgramVersion());
    ASSERT_FALSE(version.empty());
    EXPECT_NE(version.find('.'), std::string::npos) << version;
}

} // namespace
