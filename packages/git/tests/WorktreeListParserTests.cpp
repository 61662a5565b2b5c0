/*
 * Checks WorktreeListParser::parse against NUL-separated text in the form of Git's porcelain
 * worktree list, where an empty field ends a record. One table holds the inputs and expected
 * entries, and a single loop compares them.
 */
#include "korvane/git/WorktreeListParser.hpp"

#include <gtest/gtest.h>

namespace korvane::git {
namespace {

using namespace std::string_literals;
using records::FileURL;

WorktreeListEntry entry(const std::string& path, const std::string& branch, bool main)
{
    return {FileURL::directory(path), branch, main};
}

TEST(WorktreeListParserTest, ReadsEachRecordsPathBranchAndWhetherItComesFirst)
{
    // The output is a std::string because the input holds NUL bytes that a C string would end at.
    struct Case {
        const char* name;
        std::string output;
        std::vector<WorktreeListEntry> expected;
    };
    // The s suffix keeps the bytes after the first NUL. Being main depends on position among all
    // records, even unlisted ones: /b.git is bare and left out, yet /w1 after it is not main. A
    // branch loses only its refs/heads/ prefix, so refs/heads/feature/x gives feature/x, while
    // refs/remotes/origin/x gives HEAD.
    const std::vector<Case> cases{
        {"main and detached linked",
         "worktree /r\0HEAD 1111\0branch refs/heads/main\0\0worktree /w\0HEAD 2222\0detached\0\0"s,
         {entry("/r", "main", true), entry("/w", "HEAD", false)}},
        {"bare with two linked",
         "worktree /b.git\0bare\0\0worktree /w1\0HEAD 1\0branch refs/heads/x\0\0worktree /w2\0HEAD 2\0branch refs/heads/y\0\0"s,
         {entry("/w1", "x", false), entry("/w2", "y", false)}},
        {"only NUL separates", "worktree /a b\nc\0HEAD 1\0branch refs/heads/main\0\0"s, {entry("/a b\nc", "main", true)}},
        {"nested branch name", "worktree /r\0branch refs/heads/feature/x\0\0"s, {entry("/r", "feature/x", true)}},
        {"branch outside refs/heads", "worktree /r\0branch refs/remotes/origin/x\0\0"s, {entry("/r", "HEAD", true)}},
        {"locked and prunable still listed",
         "worktree /r\0branch refs/heads/main\0\0worktree /w\0HEAD 1\0detached\0locked on a stick\0prunable gitdir file points to non-existent location\0\0"s,
         {entry("/r", "main", true), entry("/w", "HEAD", false)}},
        {"no final empty field", "worktree /r\0branch refs/heads/main"s, {entry("/r", "main", true)}},
        {"runs of NUL", "\0\0\0worktree /r\0\0\0\0worktree /w\0\0\0"s, {entry("/r", "HEAD", true), entry("/w", "HEAD", false)}},
        {"record without a path still counts", "HEAD 1\0\0worktree /w\0branch refs/heads/a\0\0"s, {entry("/w", "a", false)}},
        {"empty", "", {}},
    };
    // EXPECT_EQ lets later cases run after a mismatch, and the name tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(WorktreeListParser::parse(c.output), c.expected) << c.name;
}

} // namespace
} // namespace korvane::git
