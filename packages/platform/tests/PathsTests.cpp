/*
 * Checks how the home and XDG folder functions turn environment variables into paths. The tests
 * set a variable through a scoped guard, call the function and compare the text, so a value
 * remembered from an earlier call would fail them. A relative value is passed over, and a trailing
 * slash is dropped.
 */
#include "korvane/platform/Paths.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using ScopedEnv = korvane::testing::ScopedEnvironment;

TEST(Paths, HomeComesFromTheEnvironmentOrThePasswordDatabase)
{
    {
        ScopedEnv home("HOME", "/tmp/someone/");
        EXPECT_EQ(korvane::platform::homeDirectory(), "/tmp/someone");
    }
    {
        // No exact path can be expected here, since the answer depends on the account that runs
        // the test.
        ScopedEnv home("HOME", "relative/path");
        auto answer = korvane::platform::homeDirectory();
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer.front(), '/');
        EXPECT_NE(answer, "relative/path");
    }
}

TEST(Paths, XdgFoldersHonourAbsoluteOverridesOnly)
{
    ScopedEnv home("HOME", "/home/u");
    struct Case {
        const char* variable;
        std::string (*read)();
        const char* fallback;
    } cases[] = {
        {"XDG_DATA_HOME", korvane::platform::dataHome, "/home/u/.local/share"},
        {"XDG_CACHE_HOME", korvane::platform::cacheHome, "/home/u/.cache"},
        {"XDG_CONFIG_HOME", korvane::platform::configHome, "/home/u/.config"},
    };
    for (const auto& c : cases) {
        {
            // nullopt unsets the variable, so a value from the caller's own session cannot decide
            // the result.
            ScopedEnv unset(c.variable, std::nullopt);
            EXPECT_EQ(c.read(), c.fallback) << c.variable;
        }
        {
            ScopedEnv relative(c.variable, "not/absolute");
            EXPECT_EQ(c.read(), c.fallback) << c.variable;
        }
        {
            ScopedEnv absolute(c.variable, "/srv/x/");
            EXPECT_EQ(c.read(), "/srv/x") << c.variable;
        }
    }
}
