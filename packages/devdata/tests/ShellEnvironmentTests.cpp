/*
 * Checks how the tools' search path is made: the text between two markers is cut out of a login
 * shell's output, its entries are filtered, and the usual tool folders are added. Most cases are
 * plain strings with "/h" as the home folder, while one runs a planted tool to show that a
 * relative entry finds nothing. The last test covers how a finished command's status, output and
 * time-out become one reason for the user.
 */
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane::devdata;

TEST(ShellEnvironment, ParseTakesTheTextBetweenTheFirstTwoMarkers)
{
    struct Case {
        std::string output;
        std::optional<std::string> path;
    } cases[] = {
        {"__KV_PATH__/usr/bin:/bin__KV_PATH__", "/usr/bin:/bin"},
        {"Welcome back!\nmotd line\n__KV_PATH__/a:/b__KV_PATH__trailing\n", "/a:/b"},
        {"__KV_PATH__/a__KV_PATH__/b__KV_PATH__", "/a"},
        {"__KV_PATH____KV_PATH__", std::nullopt},
        {"__KV_PATH__/a", std::nullopt},
        {"", std::nullopt},
        {"/usr/bin", std::nullopt},
    };
    // With three markers the second one ends the text, so "/a" comes back and "/b" is lost. An
    // empty text or a missing second marker gives no path at all.
    for (const auto& c : cases) EXPECT_EQ(ShellEnvironment::parse(c.output), c.path) << c.output;
    EXPECT_EQ(ShellEnvironment::probeCommand.size(), 41u);
}

TEST(ShellEnvironment, ExtrasGoAtTheEndOnce)
{
    const std::string extras = "/h/.local/bin:/h/.cargo/bin:/h/go/bin:/h/.bun/bin:/h/.volta/bin:/h/.local/share/pnpm:"
                               "/home/linuxbrew/.linuxbrew/bin";
    EXPECT_EQ(ShellEnvironment::withExtras("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "/h"),
              "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:" + extras);
    // /h/.cargo/bin is there already, so it keeps its first place and isn't added again. The empty
    // entries left by "::" and the last ":" go, since in a PATH they mean the working folder.
    EXPECT_EQ(ShellEnvironment::withExtras("/h/.cargo/bin::/usr/bin:/bin::/usr/local/bin:/usr/sbin:/sbin:", "/h"),
              "/h/.cargo/bin:/usr/bin:/bin:/usr/local/bin:/usr/sbin:/sbin:/h/.local/bin:/h/go/bin:/h/.bun/bin:"
              "/h/.volta/bin:/h/.local/share/pnpm:/home/linuxbrew/.linuxbrew/bin");
    // The fallback path already starts with the linuxbrew folder, so the extras end at pnpm here.
    EXPECT_EQ(ShellEnvironment::withExtras(ShellEnvironment::fallbackPath, "/h"),
              "/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/h/.local/bin:/h/.cargo/bin:"
              "/h/go/bin:/h/.bun/bin:/h/.volta/bin:/h/.local/share/pnpm");
}

// A relative entry would name the tool's working folder, where a program may have been left.
TEST(ShellEnvironment, RelativeEntriesOfTheShellsPathAreDropped)
{
    // Only /usr/bin survives of the four entries. The system folders the shell didn't name follow
    // the extras, and /usr/bin isn't repeated among them.
    EXPECT_EQ(ShellEnvironment::withExtras(".:bin:/usr/bin:./x", "/h"),
              "/usr/bin:/h/.local/bin:/h/.cargo/bin:/h/go/bin:/h/.bun/bin:/h/.volta/bin:/h/.local/share/pnpm:"
              "/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/bin:/usr/sbin:/sbin");

    korvane::testing::TemporaryFolder temp;
    korvane::testing::ToolRuntimeFolder runtime;
    auto planted = temp.writeFile("korvane-planted-tool", "#!/bin/sh\necho ran-from-temporary-folder\n");
    std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
    korvane::testing::ScopedEnvironment tmpdir("TMPDIR", temp.path());
    auto result = ToolCommandRunner::runBlocking(ToolCommand{"korvane-planted-tool", {}},
                                                 ShellEnvironment::withExtras(".", "/h"), 30, 1 << 16);
    // 127 is the shell convention for a command that wasn't found.
    EXPECT_EQ(result.exitStatus, 127);
    EXPECT_EQ(result.output.find("ran-from-temporary-folder"), std::string::npos) << result.output;
}

TEST(ShellEnvironment, LoginShellChoice)
{
    EXPECT_EQ(ShellEnvironment::loginShell({{"SHELL", "/usr/bin/fish"}}), "/usr/bin/fish");
    // An empty SHELL counts as none. Which shell is then chosen isn't fixed here, only that it is
    // an absolute path.
    auto fallback = ShellEnvironment::loginShell({{"SHELL", ""}});
    EXPECT_EQ(fallback, ShellEnvironment::loginShell({}));
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.front(), '/');
}

TEST(ToolCommandResult, FailureReasons)
{
    struct Case {
        ToolCommandResult result;
        std::optional<std::string> reason;
    } cases[] = {
        {{0, "done\n", false}, std::nullopt},
        {{0, "", true}, "It took too long and was stopped."},
        {{1, "", true}, "It took too long and was stopped."},
        {{127, "env: 'uvx': No such file or directory\n", false},
         "The tool isn't installed, or isn't on your shell's PATH."},
        {{1, "working\n\terror: cache is locked  \n\n", false}, "error: cache is locked"},
        {{2, "first\nlast", false}, "last"},
        {{3, "", false}, "It stopped with exit code 3."},
        {{4, "output\n \t \n", false}, "It stopped with exit code 4."},
        {{-9, "", false}, "It stopped with exit code -9."},
    };
    // A time-out fails the run even with exit code 0, and 127 has a text of its own whatever was
    // printed. Otherwise the last line that isn't empty is trimmed and shown. If it held only
    // blanks, as in "output\n \t \n", the exit code is told and not the line before it.
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.failureReason(), c.reason) << c.result.output;
        EXPECT_EQ(c.result.succeeded(), !c.reason.has_value()) << c.result.output;
    }
}
