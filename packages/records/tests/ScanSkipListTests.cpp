/*
 * Checks which folders a scan leaves out for a given root, and how issue ids are formed and
 * restored from JSON. The paths are compared as text, so none of them has to exist on the machine
 * that runs the tests.
 */
#include "korvane/records/ScanIssue.hpp"
#include "korvane/records/ScanSkipList.hpp"

#include <gtest/gtest.h>

using namespace korvane::records;

namespace {

// The two-argument constructor derives the data home from this folder, which is why the rows below
// expect /home/me/.local/share/Trash.
const FileURL home = FileURL::directory("/home/me");

} // namespace

TEST(ScanSkipList, CandidatesContainingTheRootStayWalkable)
{
    // A candidate that equals or contains the root moves to the walked column. For
    // /home/me/Library/Caches that frees /home/me/Library but not /Library. The root / lies inside
    // no candidate, so the full list stays skipped, and /library does not free /Library because
    // case counts.
    struct Case {
        const char* root;
        std::vector<const char*> skipped;
        std::vector<const char*> walked;
    } cases[] = {
        {"/home/me", {"/home/me/Library", "/home/me/.Trash", "/home/me/.local/share/Trash", "/usr", "/proc"}, {"/home/me"}},
        {"/home/me/Library/Caches", {"/home/me/.Trash", "/Library"}, {"/home/me/Library"}},
        {"/", {"/System", "/Library", "/private", "/usr", "/bin", "/sbin", "/Volumes", "/proc", "/sys", "/dev", "/run", "/boot",
               "/home/me/Library", "/home/me/.Trash", "/home/me/.local/share/Trash"}, {}},
        {"/Volumes/External/code", {"/System"}, {"/Volumes"}},
        {"/library", {"/Library"}, {}},
        {"/home/me/.local/share/Trash/files", {"/home/me/.Trash"}, {"/home/me/.local/share/Trash"}},
    };
    for (const auto& c : cases) {
        ScanSkipList list(FileURL::directory(c.root), home);
        for (auto path : c.skipped) EXPECT_TRUE(list.shouldSkip(FileURL::directory(path))) << c.root << " skips " << path;
        for (auto path : c.walked) EXPECT_FALSE(list.shouldSkip(FileURL::directory(path))) << c.root << " walks " << path;
    }
}

TEST(ScanSkipList, TestsStandardizedComponentsExactly)
{
    ScanSkipList list(FileURL::directory("/home/me/code"), home);
    EXPECT_TRUE(list.shouldSkip(FileURL::path("/System/")));
    EXPECT_TRUE(list.shouldSkip(FileURL::path("/System")));
    EXPECT_TRUE(list.shouldSkip(FileURL::path("/usr/../System")));
    // Matching is exact and does not extend to children; a walk that stops at /System never gets
    // this far.
    EXPECT_FALSE(list.shouldSkip(FileURL::path("/System/Library")));
    // Only the name is compared, so what a link might point to plays no part.
    EXPECT_FALSE(list.shouldSkip(FileURL::path("/home/me/code/link-to-usr")));

    // An explicit data home replaces the default one, so the Trash under .local/share is no longer
    // listed.
    ScanSkipList custom(FileURL::directory("/data"), home, FileURL::directory("/data/xdg"));
    EXPECT_TRUE(custom.shouldSkip(FileURL::path("/data/xdg/Trash")));
    EXPECT_FALSE(custom.shouldSkip(FileURL::path("/home/me/.local/share/Trash")));
}

TEST(ScanIssue, IdComesFromKindAndStandardizedPath)
{
    ScanIssue issue(FileURL::path("/work/app/../lib"), ScanIssue::Kind::staleWorktree, "gone");
    EXPECT_EQ(issue.id(), "staleWorktree:/work/lib");
    EXPECT_EQ(issue.path(), FileURL::path("/work/lib"));

    auto stored = issue.toJSON();
    EXPECT_EQ(stored["kind"], "staleWorktree");
    EXPECT_EQ(ScanIssue::fromJSON(stored), issue);

    // The stored id disagrees with the rest on purpose: the result must be built from the default
    // kind and the standardized path.
    auto withoutKind = json::Json::parse(R"({"id":"gitFailed:/x","path":"file:///work/a/./b","message":"m"})");
    auto read = ScanIssue::fromJSON(withoutKind);
    EXPECT_EQ(read.kind(), ScanIssue::Kind::unreadable);
    EXPECT_EQ(read.id(), "unreadable:/work/a/b");

    // Unlike a missing kind, an unknown kind or a missing message has no default and must throw.
    EXPECT_THROW(ScanIssue::fromJSON(json::Json::parse(R"({"path":"file:///a","kind":"lost","message":"m"})")), json::DecodingError);
    EXPECT_THROW(ScanIssue::fromJSON(json::Json::parse(R"({"path":"file:///a","kind":"unreadable"})")), json::DecodingError);
}
