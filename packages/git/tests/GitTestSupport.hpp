#pragma once

#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/ProcessLauncher.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvane::git::gittest {

namespace fs = std::filesystem;

using korvane::testing::readFile;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using korvane::testing::writeScript;

// Builds fixtures with the real git, isolated from the machine's configuration.
class FixtureGit {
public:
    explicit FixtureGit(fs::path home) : home_(std::move(home)) { fs::create_directories(home_); }

    // Fails the test when git does not succeed; answers its standard output.
    std::string operator()(const fs::path& directory, std::vector<std::string> arguments) const
    {
        auto result = attempt(directory, std::move(arguments));
        bool succeeded = result.outcome == platform::ProcessOutcome::exited && result.status == 0;
        EXPECT_TRUE(succeeded) << "git failed in " << directory << ": " << result.standardError;
        return result.standardOutput;
    }

    platform::ProcessResult attempt(const fs::path& directory, std::vector<std::string> arguments) const
    {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/git";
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
        fs::create_directories(folder);
        (*this)(folder, {"init", "-q"});
        writeFile(folder / "README.md", "hello\n");
        (*this)(folder, {"add", "README.md"});
        (*this)(folder, {"commit", "-q", "-m", "first"});
    }

private:
    fs::path home_;
};

// Points this process's HOME and XDG_CONFIG_HOME, which Git children inherit, at a temporary
// folder so no test reads the machine's own Git configuration.
class IsolatedHome {
public:
    explicit IsolatedHome(const fs::path& home)
        : home_("HOME", home.string()), config_("XDG_CONFIG_HOME", (home / ".config").string())
    {
        fs::create_directories(home);
    }

private:
    ScopedEnvironment home_;
    ScopedEnvironment config_;
};

} // namespace korvane::git::gittest

#include "korvane/git/GitRepositoryDiscoverer.hpp"

#include <ostream>

// Readable failure messages for the records the tests compare.
namespace korvane::models {

inline void PrintTo(const FileURL& url, std::ostream* out) { *out << '"' << url.path() << '"'; }

inline void PrintTo(const WorktreeRecord& w, std::ostream* out)
{
    *out << "{" << w.id << " \"" << w.path.path() << "\" " << w.branchName << (w.isMainWorktree ? " main" : "")
         << " state " << static_cast<int>(w.gitState.kind()) << " " << w.gitState.reason() << "}";
}

inline void PrintTo(const RepositoryRecord& r, std::ostream* out)
{
    *out << "\n  repository " << r.id << " " << r.repositoryName << " \"" << r.root.path() << "\"";
    for (const auto& w : r.worktrees) {
        *out << "\n    ";
        PrintTo(w, out);
    }
}

} // namespace korvane::models

namespace korvane::git {

inline void PrintTo(const GitDiscoveryFailure& f, std::ostream* out)
{
    *out << "\n  failure \"" << f.path.path() << "\" " << static_cast<int>(f.kind) << " " << f.message;
}

inline void PrintTo(const GitDiscoveryResult& result, std::ostream* out)
{
    for (const auto& r : result.repositories) models::PrintTo(r, out);
    for (const auto& f : result.failures) PrintTo(f, out);
}

} // namespace korvane::git
