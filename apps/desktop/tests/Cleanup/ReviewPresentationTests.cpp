/*
 * What a user reads before a cleanup starts is checked here: the identity and order of a review,
 * the sentence for a project in use, and the summary of changes, evidence, protected folders and
 * ways back. Fixtures make the project records and plans, which are put into a CleanupReview.
 * CleanupTrustSummary then takes that review, a map of process usage keyed by project id, and the
 * home folder. Usage is handed in as ready-made values, so the expected process names and pids are
 * fixed by the tests.
 */
#include "Cleanup/CleanupFixtures.hpp"

#include "Presentation/CleanupReview.hpp"
#include "Presentation/CleanupTrustSummary.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using namespace testing;
using safety::ProcessUsage;
using safety::ProjectUsage;
using Kind = SafetyEvidence::Kind;

// Titles for detached worktrees depend on where a path lies below this folder, so the paths in the
// tests start with the same text.
const std::string home = "/home/me";

TEST(CleanupReview, IdentityAndCandidateCount)
{
    const auto a = project("a", "web", "main", "/w/web");
    const auto b = project("b", "api", "dev", "/w/api");
    // The second plan has no candidates. It adds nothing to the count but still takes part in the
    // review's id.
    CleanupReview review{{{a, plan(a, {"/w/web/dist", "/w/web/node_modules", "/w/web/.next"})}, {b, plan(b, {})}}};
    // Each item adds its project id, a colon and 64 characters, joined by commas in item order.
    // The 64 letters are the same for both projects because both plans come from the same fixture.
    EXPECT_EQ(review.id(), "a:" + std::string(64, 'a') + ",b:" + std::string(64, 'a'));
    EXPECT_EQ(review.candidateCount(), 3u);
    EXPECT_EQ(CleanupReview{}.id(), "");
}

TEST(CleanupReview, BlockedProjectMessages)
{
    const auto shop = project("s", "shop", "main", "/w/shop");
    // Turns pairs of pid and name into a usage value, with each process placed in the project's
    // folder.
    auto users = [](std::initializer_list<std::pair<int, const char*>> list) {
        std::vector<ProcessUsage> all;
        for (auto [pid, name] : list) all.push_back({pid, name, "/w/shop"});
        return ProjectUsage::inUse(all);
    };
    struct Case {
        ProjectUsage usage;
        std::string message;
    };
    // Processes are named in order of pid, whatever order they arrive in: 9 and 3 come out as 3
    // and 9. At most three are named, so of five the pids 40 and 50 become "2 more". One process
    // gives "that process", several give "those processes".
    const Case cases[]{
        {ProjectUsage::free(), "shop / main is idle."},
        {ProjectUsage::unknown("Korvane couldn't check this project for running processes."),
         "shop / main: Korvane couldn't check this project for running processes."},
        {users({{42, "node"}}), "shop / main is in use by node (pid 42). Stop that process and try again."},
        {users({{9, "vite"}, {3, "node"}}),
         "shop / main is in use by node (pid 3) and vite (pid 9). Stop those processes and try again."},
        {users({{50, "e"}, {10, "a"}, {40, "d"}, {20, "b"}, {30, "c"}}),
         "shop / main is in use by a (pid 10), b (pid 20), c (pid 30) and 2 more. Stop those processes and try again."},
    };
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces as
    // a separator between macro arguments.
    for (const auto& c : cases) EXPECT_EQ((BlockedProject{shop, c.usage}.message()), c.message);
}

TEST(CleanupReview, OrderKeepsTheLaterDuplicateAndSortsNamesStably)
{
    auto first = project("x", "beta", "main", "/w/beta");
    // Same id as the record above but another branch. Four records go in and three come out, and
    // the later "feature" one is the one that stays.
    auto replaced = project("x", "beta", "feature", "/w/beta-feature");
    const std::vector<records::ProjectRecord> input{first, project("1", "Alpha", "m", "/w/A"),
                                                   project("2", "alpha-2", "m", "/w/a2"), replaced};
    const auto ordered = reviewOrder(input);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].repositoryName, "Alpha");
    EXPECT_EQ(ordered[1].repositoryName, "alpha-2");
    EXPECT_EQ(ordered[2].branchName, "feature");

    // Worktrees of one repository come out in the same order whatever order they went in.
    const auto w1 = project("w1", "shop", "a", "/w/shop-a");
    // The capital letter matters: a plain byte comparison would put "Shop" before "shop" and bring
    // w2 to the front. Here the names count as equal, so something else in the record must break
    // the tie. Id, branch and path all rise from w1 to w3, so the expected order suits each of
    // them.
    const auto w2 = project("w2", "Shop", "b", "/w/shop-b");
    const auto w3 = project("w3", "shop", "c", "/w/shop-c");
    const auto forward = reviewOrder({w1, w2, w3});
    // The same records reversed. A sort that merely kept the input order for equal names would
    // return these backwards.
    const auto backward = reviewOrder({w3, w2, w1});
    ASSERT_EQ(forward.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(forward[i].id, backward[i].id);
    EXPECT_EQ(forward[0].id, "w1");
    EXPECT_EQ(forward[2].id, "w3");
}

TEST(CleanupTrustSummary, AnswersTheFourQuestions)
{
    auto web = project("web", "shop", "main", "/w/shop", records::PackageManager::npm);
    web.isGitWorktree = true;
    web.gitState = records::GitWorkingState::clean();
    // A detached checkout below the Codex worktree folder. It has no candidates but one protected
    // path, so it appears in one part of the summary and not in another.
    auto api = project("api", "shop", "HEAD", "/home/me/.codex/worktrees/a1b2/api", records::PackageManager::npm);
    auto docs = project("docs", "docs", "main", "/w/docs", records::PackageManager::pnpm);
    // With an unknown package manager there is no install command to offer, so this project adds
    // no wake entry to the ways back.
    auto odd = project("odd", "odd", "main", "/w/odd", records::PackageManager::unknown);
    // The four plans carry different dates, and the earliest isn't repeated, so the expiry below
    // shows which plan decides it.
    const CleanupReview review{{
        {web, plan(web, {"/w/shop/node_modules", "/w/elsewhere/cache"}, records::Date{1000})},
        {api, plan(api, {}, records::Date{1030}, 1000,
                   {safety::ProtectedPathReason(records::FileURL::directory("/home/me/.codex/worktrees/a1b2/api/build"),
                                                "Tracked by Git")})},
        {docs, plan(docs, {"/w/docs/node_modules"}, records::Date{1010})},
        {odd, plan(odd, {}, records::Date{1020})},
    }};
    const CleanupTrustSummary summary(review, {{"web", ProjectUsage::inUse({{7, "node", "/w/shop"}})}}, home);

    // Three candidates give 3,000 bytes. The projects with empty plans still count towards the
    // four projects.
    EXPECT_EQ(summary.bytes, 3000u);
    EXPECT_EQ(summary.candidateCount, 3u);
    EXPECT_EQ(summary.projectCount, 4u);
    // Two of the four plans are empty, and those projects get no group here.
    ASSERT_EQ(summary.whatChanges.size(), 2u);
    EXPECT_EQ(summary.whatChanges[0].title, "shop \u00b7 main");
    ASSERT_EQ(summary.whatChanges[0].items.size(), 2u);
    EXPECT_EQ(summary.whatChanges[0].items[0].name, "node_modules");
    // The item id joins the plan's id and the full path, so folders that share the name
    // "node_modules" remain distinct.
    EXPECT_EQ(summary.whatChanges[0].items[0].id, review.items[0].plan.id + ":/w/shop/node_modules");
    EXPECT_EQ(summary.whatChanges[0].items[1].name, "cache");

    // The order of the lines is part of the expectation: rebuildable data, Git state, processes,
    // then changed folders. Of the four projects, web alone is marked as a worktree, so its clean
    // state decides the Git line.
    EXPECT_EQ(summary.whySafe, (std::vector<SafetyEvidence>{
                                   {Kind::good, "Every folder is generated data your package manager can rebuild"},
                                   {Kind::good, "No uncommitted changes"},
                                   {Kind::warning, "In use by node (pid 7) \u2014 checked again before anything moves"},
                                   {Kind::neutral, "Folders that changed since this review are skipped, never moved"},
                               }));
    EXPECT_EQ(summary.untouched.size(), 4u);
    EXPECT_EQ(summary.untouched[2], "Lockfiles and environment files (.env*)");

    ASSERT_EQ(summary.protectedPaths.size(), 1u);
    // On a detached HEAD the branch says nothing useful, so the title takes the tool and the
    // worktree folder's name instead.
    EXPECT_EQ(summary.protectedPaths[0].projectTitle, "shop \u00b7 Codex \u00b7 a1b2");
    EXPECT_EQ(summary.protectedPaths[0].name, "build");

    // Two general ways back come first, then one install command for each known package manager.
    // web and api both use npm, which is listed once.
    ASSERT_EQ(summary.restore.size(), 4u);
    EXPECT_EQ(summary.restore[0].id, "put-back");
    EXPECT_EQ(summary.restore[1].title, "File Manager");
    EXPECT_EQ(summary.restore[1].detail, "Everything goes to the Trash, not deleted: your file manager's Restore works "
                                         "too. Disk space returns when the Trash is emptied.");
    EXPECT_EQ(summary.restore[2].id, "wake-npm");
    EXPECT_EQ(summary.restore[2].command, "npm ci --ignore-scripts");
    EXPECT_EQ(summary.restore[3].id, "wake-pnpm");
    EXPECT_EQ(summary.restore[3].command, "pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile");

    // The earliest plan decides: the dates are 1000, 1010, 1020 and 1030, and 600 after the first
    // is 1600.
    EXPECT_EQ(summary.expiresAt, records::Date{1600});
    // Building the summary twice from equal input gives equal values, so nothing in it may vary
    // from one build to the next.
    EXPECT_EQ(summary, CleanupTrustSummary(review, {{"web", ProjectUsage::inUse({{7, "node", "/w/shop"}})}}, home));
    // With no plan there is no date to count from, so the expiry is empty rather than zero.
    EXPECT_FALSE(CleanupTrustSummary(CleanupReview{}, {}, home).expiresAt);
}

TEST(CleanupTrustSummary, GitAndProcessLines)
{
    auto worktree = [](const std::string& id, records::GitWorkingState state) {
        auto record = project(id, "repo", id, "/w/" + id);
        record.isGitWorktree = true;
        record.gitState = std::move(state);
        return record;
    };
    auto reviewOf = [](std::vector<records::ProjectRecord> records) {
        CleanupReview review;
        for (auto& record : records) review.items.push_back({record, plan(record, {"/w/" + record.id + "/dist"})});
        return review;
    };
    const auto dirty1 = worktree("d1", records::GitWorkingState::dirty());
    const auto dirty2 = worktree("d2", records::GitWorkingState::dirty());
    const auto unknown = worktree("u", records::GitWorkingState::unknown("no git"));
    const auto unknown2 = worktree("u2", records::GitWorkingState::unknown("no git"));

    // The tests index into these lines: [1] is the Git line and [2] the process line, as long as
    // the review holds a worktree.
    auto lines = [&](const CleanupReview& review, const std::map<std::string, ProjectUsage>& usage = {}) {
        return CleanupTrustSummary(review, usage, home).whySafe;
    };
    // Uncommitted changes outrank an unreadable status. Of three worktrees two are dirty, so the
    // line says 2 and leaves the unknown one out.
    EXPECT_EQ(lines(reviewOf({dirty1, dirty2, unknown}))[1],
              (SafetyEvidence{Kind::warning, "Uncommitted changes in 2 worktrees stay untouched"}));
    // A single dirty worktree is named by its title instead of being counted.
    EXPECT_EQ(lines(reviewOf({dirty1, unknown}))[1],
              (SafetyEvidence{Kind::warning, "Uncommitted changes in repo \u00b7 d1 stay untouched"}));
    EXPECT_EQ(lines(reviewOf({unknown}))[1], (SafetyEvidence{Kind::unknown, "Couldn't read Git status for repo \u00b7 u"}));
    EXPECT_EQ(lines(reviewOf({unknown, unknown2}))[1],
              (SafetyEvidence{Kind::unknown, "Couldn't read Git status for 2 worktrees"}));
    // A project that isn't a worktree has no Git line, which leaves three lines instead of four.
    EXPECT_EQ(lines(reviewOf({project("plain", "p", "main", "/w/plain")})).size(), 3u);

    const auto two = reviewOf({dirty1, dirty2});
    // With two projects in use the line gives their number and drops the process names and pids.
    EXPECT_EQ(lines(two, {{"d1", ProjectUsage::inUse({{1, "a", "/w/d1"}})}, {"d2", ProjectUsage::inUse({{2, "b", "/w/d2"}})}})[2],
              (SafetyEvidence{Kind::warning, "2 worktrees are in use \u2014 checked again before anything moves"}));
    // An unknown usage isn't reported as in use here. The general line stands, and the "?" doesn't
    // appear in it.
    EXPECT_EQ(lines(two, {{"d1", ProjectUsage::unknown("?")}})[2],
              (SafetyEvidence{Kind::good, "Running processes are checked again right before anything moves"}));
}

TEST(CleanupTrustSummary, DetachedHeadLabels)
{
    struct Case {
        std::string branch;
        std::string path;
        std::string title;
    };
    // A branch other than exactly "HEAD" is shown as it is, so lowercase "head" counts as a name.
    // For "HEAD" the path has to match whole folder names: "worktrees-old" begins with "worktrees"
    // but isn't that folder, and the title stays "Detached HEAD".
    const Case cases[]{
        {"main", "/home/me/.codex/worktrees/a1b2/web", "r \u00b7 main"},
        {"HEAD", "/w/elsewhere", "r \u00b7 Detached HEAD"},
        {"HEAD", "/home/me/.codex/worktrees/a1b2/web", "r \u00b7 Codex \u00b7 a1b2"},
        {"HEAD", "/home/me/.codex/worktrees-old/a1b2", "r \u00b7 Detached HEAD"},
        {"HEAD", "/home/me/conductor/workspaces/task", "r \u00b7 Conductor \u00b7 task"},
        {"head", "/home/me/.codex/worktrees/a1b2", "r \u00b7 head"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupTrustSummary::projectTitle(project("p", "r", c.branch, c.path), home), c.title) << c.path;
}

} // namespace
} // namespace korvane::desktop
