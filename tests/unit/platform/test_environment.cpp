// Environment values set for a start and put back afterwards.
#include "platform/environment.h"

#include <gtest/gtest.h>

namespace {

constexpr char kUnset[] = "KORRIX_TEST_ENV_UNSET";
constexpr char kSet[] = "KORRIX_TEST_ENV_SET";

TEST(StartEnvironment, PutsBackWhatWasThereOrNothing) {
    qunsetenv(kUnset);
    qputenv(kSet, "antes");
    {
        platform::TStartEnvironment environment;
        environment.Set(kUnset, "none");
        environment.Set(kSet, "uno");
        environment.Set(kSet, "dos");  // the value before the first Set is what comes back
        EXPECT_EQ(qgetenv(kUnset), "none");
        EXPECT_EQ(qgetenv(kSet), "dos");
        environment.Restore(kUnset);
        EXPECT_FALSE(qEnvironmentVariableIsSet(kUnset));
        EXPECT_EQ(qgetenv(kSet), "dos");
        environment.Restore(kUnset);  // a second restore changes nothing
        environment.RestoreAll();
        EXPECT_EQ(qgetenv(kSet), "antes");
        EXPECT_FALSE(qEnvironmentVariableIsSet(kUnset));
    }
    // A value set by someone else is not this one's to restore.
    qputenv(kUnset, "ajeno");
    platform::TStartEnvironment other;
    other.Restore(kUnset);
    other.RestoreAll();
    EXPECT_EQ(qgetenv(kUnset), "ajeno");
    qunsetenv(kUnset);
    qunsetenv(kSet);
}

} // namespace
