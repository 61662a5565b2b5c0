/*
 * Lets GoogleTest print Git discovery results as readable text and gathers the fixture helpers
 * under one namespace. GoogleTest finds a PrintTo overload through the namespace of its argument's
 * type, so the overloads are split between korvane::records and korvane::git. Printing a whole
 * result walks down from repositories to their worktrees, then to the failures, all on one stream.
 */
#pragma once

#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/ProcessLauncher.hpp"

#include "korvane/testing/FixtureGit.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvane::git::gittest {

namespace fs = std::filesystem;

using korvane::testing::FixtureGit;
using korvane::testing::IsolatedHome;
using korvane::testing::readFile;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using korvane::testing::writeScript;

} // namespace korvane::git::gittest

#include "korvane/git/GitRepositoryDiscoverer.hpp"

#include <ostream>

// Readable failure messages for the records the tests compare.
namespace korvane::records {

inline void PrintTo(const FileURL& url, std::ostream* out) { *out << '"' << url.path() << '"'; }

// Prints the state kind as its enum number, followed by the reason; " main" appears only for the
// main worktree.
inline void PrintTo(const WorktreeRecord& w, std::ostream* out)
{
    *out << "{" << w.id << " \"" << w.path.path() << "\" " << w.branchName << (w.isMainWorktree ? " main" : "")
         << " state " << static_cast<int>(w.gitState.kind()) << " " << w.gitState.reason() << "}";
}

inline void PrintTo(const RepositoryRecord& r, std::ostream* out)
{
    *out << "\n  repository " << r.id << " " << r.repositoryName << " \"" << r.root.path() << "\"";
    // Worktrees keep their stored order, so a mismatch that is only in ordering shows up in the
    // output.
    for (const auto& w : r.worktrees) {
        *out << "\n    ";
        PrintTo(w, out);
    }
}

} // namespace korvane::records

namespace korvane::git {

inline void PrintTo(const GitDiscoveryFailure& f, std::ostream* out)
{
    *out << "\n  failure \"" << f.path.path() << "\" " << static_cast<int>(f.kind) << " " << f.message;
}

// Each repository and failure starts its own line; a result with neither prints nothing.
inline void PrintTo(const GitDiscoveryResult& result, std::ostream* out)
{
    for (const auto& r : result.repositories) records::PrintTo(r, out);
    for (const auto& f : result.failures) PrintTo(f, out);
}

} // namespace korvane::git
