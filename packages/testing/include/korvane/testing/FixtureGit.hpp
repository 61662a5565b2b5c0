/*
 * Runs git commands for test fixtures through ProcessLauncher. Each call passes through attempt(),
 * which sets the options, environment and deadline and hands back the raw result. The call
 * operator adds the check that turns an unsuccessful run into an exception, and makeRepository()
 * chains such calls, so it stops at the first step that fails.
 */
#pragma once

#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::testing {

// Builds fixtures with the real git, isolated from the machine's configuration.
class FixtureGit {
public:
    // Reads the member, since the parameter has already been moved from.
    explicit FixtureGit(fs::path home) : home_(std::move(home)) { makeFolders(home_); }

    // Ends the test when git does not succeed, with what git said; answers its standard output.
    std::string operator()(const fs::path& directory, std::vector<std::string> arguments) const
    {
        // Built before `arguments` is moved away below; {"init", "-q"} reads "git init -q" in the
        // error, without the -c options attempt() adds.
        std::string command = "git";
        for (const auto& argument : arguments) command += " " + argument;
        auto result = attempt(directory, std::move(arguments));
        if (result.outcome != platform::ProcessOutcome::exited || result.status != 0)
            throw std::runtime_error(command + " failed in " + directory.string() + ": " + result.standardError);
        return result.standardOutput;
    }

    platform::ProcessResult attempt(const fs::path& directory, std::vector<std::string> arguments) const
    {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/git";
        // These must precede the caller's arguments, as git takes -c only ahead of the subcommand.
        // The second gives makeRepository() its `main` whatever git's own default is.
        request.arguments = {"-c", "protocol.file.allow=always", "-c", "init.defaultBranch=main"};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = {{"HOME", home_.string()},
                               {"PATH", "/usr/bin:/bin"},
                               {"GIT_CONFIG_NOSYSTEM", "1"},
                               {"GIT_AUTHOR_NAME", "Fixture"},
                               {"GIT_AUTHOR_EMAIL", "fixture@example.com"},
                               {"GIT_COMMITTER_NAME", "Fixture"},
                               {"GIT_COMMITTER_EMAIL", "fixture@example.com"}};
        request.workingDirectory = directory.string();
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(60));
        return platform::ProcessLauncher::run(request);
    }

    // A repository with one commit on `main`.
    void makeRepository(const fs::path& folder) const
    {
        // Repeating this on an unchanged repository throws, because git commit exits non-zero with
        // nothing to commit.
        makeFolders(folder);
        (*this)(folder, {"init", "-q"});
        writeFile(folder / "README.md", "hello\n");
        (*this)(folder, {"add", "README.md"});
        (*this)(folder, {"commit", "-q", "-m", "first"});
    }

private:
    fs::path home_;
};

} // namespace korvane::testing
