/*
 * Checks the steps that turn scan records into what the user sees. Project and repository records
 * go into WorkspaceSnapshot::make, which yields rows, groups and totals; WorktreeListPresentation
 * then filters, sorts and sections those rows. AgentWorktrees finds the folders of coding agents
 * and supplies the labels for detached checkouts that the snapshot's rows carry. The remaining
 * tests cover the wording of scan progress and the decoding of a cached scan read back from the
 * database.
 */
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/ScanCacheCodec.hpp"
#include "Presentation/ScanStatus.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreeListPresentation.hpp"
#include "Support/FakeScanWork.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using records::ProjectState;
using Phase = scanner::ScanProgress::Phase;
using testing::project;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;

// For tests that need just a path to compare with; the test that looks for existing folders uses a
// temporary home instead.
const FileURL home = FileURL::directory("/home/me");

// Builds a repository with one worktree for each path, in the given order. The first path also
// becomes the repository's own folder, or "/r" when there is none.
records::RepositoryRecord repository(const std::string& id, const std::string& name, std::vector<std::string> worktrees)
{
    records::RepositoryRecord record{id, name, FileURL::directory(worktrees.empty() ? "/r" : worktrees[0]), {}};
    for (const auto& path : worktrees) {
        records::WorktreeRecord worktree;
        worktree.id = "w" + path;
        worktree.path = FileURL::directory(path);
        worktree.branchName = "main";
        record.worktrees.push_back(worktree);
    }
    return record;
}

// Keeps the row order, so comparing the result checks the order as well as the selection.
std::vector<std::string> rowIDs(const std::vector<WorktreeRow>& rows)
{
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

// Agent worktree folders

TEST(AgentWorktrees, FindsTheFoldersThatExistInTableOrder)
{
    TemporaryFolder folder;
    // Unset so that the user's configuration is looked up in .config under the temporary home and
    // not in the configuration of the machine running the test.
    ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    const auto homeURL = FileURL::directory(folder.path().string());
    EXPECT_TRUE(AgentWorktrees::existing(homeURL, true).empty());
    fs::create_directories(folder.path() / ".cursor/worktrees");
    korvane::testing::writeFile(folder.path() / "conductor/workspaces", "a file does not count");
    EXPECT_EQ(AgentWorktrees::existing(homeURL, true),
              (std::vector<FileURL>{FileURL::directory((folder.path() / ".cursor/worktrees").string())}));

    fs::create_directories(folder.path() / "Documents/Codex");
    fs::create_directories(folder.path() / ".codex/worktrees");
    // Passing false leaves out the folder under Documents, so .codex and .cursor remain; passing
    // true gives all three.
    EXPECT_EQ(AgentWorktrees::existing(homeURL, false).size(), 2u);
    auto all = AgentWorktrees::existing(homeURL, true);
    ASSERT_EQ(all.size(), 3u);
    // .codex was created last but comes first, so the order does not depend on creation.
    EXPECT_EQ(all.front().path(), (folder.path() / ".codex/worktrees").string());
    EXPECT_EQ(all.back().path(), (folder.path() / "Documents/Codex").string());

    // The documents folder is wherever xdg-user-dirs puts it.
    korvane::testing::writeFile(folder.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    fs::create_directories(folder.path() / "Papers/Codex");
    all = AgentWorktrees::existing(homeURL, true);
    // The same call gave Documents/Codex a moment ago, so the setting is read again each time, and
    // $HOME in it stands for the home passed in.
    EXPECT_EQ(all.back().path(), (folder.path() / "Papers/Codex").string());
    EXPECT_EQ(AgentWorktrees::agent(FileURL::directory((folder.path() / "Papers/Codex/t1").string()), homeURL)->name,
              "Codex tasks");
}

TEST(AgentWorktrees, AgentsNamesAndBranchLabels)
{
    ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    const auto codex = AgentWorktrees::known()[0];
    // The agent's folder matches itself and anything below it, at any depth.
    EXPECT_EQ(AgentWorktrees::agent(FileURL::directory("/home/me/.codex/worktrees"), home), codex);
    EXPECT_EQ(AgentWorktrees::agent(FileURL::directory("/home/me/.codex/worktrees/a/b/c"), home), codex);
    // The match must end at a path separator: worktrees-old starts with the same text but is
    // another folder.
    EXPECT_FALSE(AgentWorktrees::agent(FileURL::directory("/home/me/.codex/worktrees-old"), home));
    EXPECT_TRUE(AgentWorktrees::needsDocumentsAccess(AgentWorktrees::known().back()));
    EXPECT_FALSE(AgentWorktrees::needsDocumentsAccess(codex));

    // The agent's own folder shows the agent's name; a folder below it, or one outside any agent
    // folder, shows its last path component.
    EXPECT_EQ(AgentWorktrees::displayName(FileURL::directory("/home/me/.codex/worktrees/"), home), "Codex");
    EXPECT_EQ(AgentWorktrees::displayName(FileURL::directory("/home/me/.codex/worktrees/abc123"), home), "abc123");
    EXPECT_EQ(AgentWorktrees::displayName(FileURL::directory("/srv/code"), home), "code");

    // Only a branch named exactly "HEAD" is relabelled, so "main" and "head" pass through. Inside
    // an agent folder the label takes the component directly below it: a1b2/web gives "a1b2", not
    // "web". For the agent folder itself, the folder's own name is used.
    struct Case {
        std::string branch, path, label;
    } cases[] = {
        {"main", "/home/me/.codex/worktrees/a1b2/web", "main"},
        {"HEAD", "/home/me/src/web", "Detached HEAD"},
        {"HEAD", "/home/me/.codex/worktrees/a1b2/web", "Codex · a1b2"},
        {"HEAD", "/home/me/.cursor/worktrees", "Cursor · worktrees"},
        {"head", "/home/me/.codex/worktrees/a1b2", "head"},
    };
    for (const auto& c : cases) {
        auto p = project("p", c.path);
        p.branchName = c.branch;
        EXPECT_EQ(AgentWorktrees::branchLabel(p, home), c.label) << c.path;
    }
}

// Workspace snapshot

TEST(WorkspaceSnapshot, GroupsRowsByRepositoryThenLocalProjects)
{
    // The last two numbers are the reclaimable bytes and the total bytes, in that order.
    auto a = project("a", "/w/web", ProjectState::dormant, 10, 100);
    auto b = project("b", "/w/web-feature", ProjectState::active, 5, 50);
    auto c = project("c", "/w/api", ProjectState::dormant, 0, 20);
    auto d = project("d", "/w/notes", ProjectState::recent, 7, 7);
    auto dup = project("a", "/w/elsewhere", ProjectState::active, 999, 999); // same id: the first wins
    // The first two paths match a and b once the trailing slash and the ".." are resolved;
    // /w/missing has no project and adds no row.
    auto web = repository("r-web", "web", {"/w/web/", "/w/x/../web-feature", "/w/missing"});
    auto api = repository("r-api", "api", {"/w/api", "/w/web"}); // /w/web already belongs to web
    // Its path matches no project, so it gets no group.
    auto empty = repository("r-empty", "empty", {"/w/nothing"});

    auto snapshot = WorkspaceSnapshot::make({a, b, c, d, dup}, {web, api, empty}, {}, {}, home);
    EXPECT_EQ(rowIDs(snapshot.rows), (std::vector<std::string>{"a", "b", "c", "d"}));
    ASSERT_EQ(snapshot.groups.size(), 3u);
    // The sizes are sums over the group's rows: 100 + 50 = 150 in total, 10 + 5 = 15 reclaimable.
    EXPECT_EQ(snapshot.groups[0], (RepositoryGroup{"r-web", "web", false, {"a", "b"}, 150, 15}));
    EXPECT_EQ(snapshot.groups[1], (RepositoryGroup{"r-api", "api", false, {"c"}, 20, 0}));
    // No repository lists /w/notes, so d falls into the local group, which comes after the
    // repositories.
    EXPECT_EQ(snapshot.groups[2], (RepositoryGroup{"korvane.local-projects", "Local projects", true, {"d"}, 7, 7}));
    EXPECT_EQ(snapshot.rows[3].groupID, "korvane.local-projects");
    EXPECT_EQ(snapshot.projectsByID.at("a").path, a.path);

    const auto& totals = snapshot.totals;
    // 100 + 50 + 20 + 7 = 177, and for the reclaimable bytes 10 + 5 + 0 + 7 = 22. The 999 of the
    // duplicate is in neither sum.
    EXPECT_EQ(totals.totalBytes, 177u);
    EXPECT_EQ(totals.reclaimableBytes, 22u);
    EXPECT_EQ(totals.projectCount, 4);
    EXPECT_EQ(totals.repositoryCount, 3); // the repository without rows counts too
    EXPECT_EQ(totals.stateCounts, (std::map<ProjectState, std::int64_t>{
                                      {ProjectState::active, 1}, {ProjectState::recent, 1}, {ProjectState::dormant, 2}}));
    EXPECT_EQ(totals.reclaimableByState.at(ProjectState::dormant), 10u);
    EXPECT_EQ(totals.dormantReclaimableCount, 1); // the dormant project with nothing to reclaim is not counted
    EXPECT_EQ(totals.dormantReclaimableBytes, 10u);
    // Ordered by reclaimable bytes, 10, 7, 5; c has none and is left out.
    EXPECT_EQ(rowIDs(snapshot.largestReclaimable), (std::vector<std::string>{"a", "d", "b"}));

    auto none = WorkspaceSnapshot::make({a, d}, {}, {}, {}, home);
    ASSERT_EQ(none.groups.size(), 1u);
    EXPECT_TRUE(none.groups[0].isLocal);
    // The local group is not a repository and does not count as one.
    EXPECT_EQ(none.totals.repositoryCount, 0);
}

// Search ignores case beyond ASCII: accented capitals, the German sharp s, Greek.
TEST(WorktreeListPresentation, SearchFoldsCaseBeyondASCII)
{
    auto ecole = project("e", "/home/me/src/école");
    ecole.repositoryName = "école";
    auto strasse = project("s", "/home/me/src/web");
    strasse.repositoryName = "Straße";
    auto greek = project("g", "/home/me/src/api");
    greek.branchName = "ΣΟΦΙΑ";
    const auto snapshot = WorkspaceSnapshot::make({ecole, strasse, greek}, {}, {}, {}, home);
    using F = WorktreeFilter;
    // Runs the text through the real list, with no sorting or grouping, and returns the ids of the
    // rows that match.
    const auto found = [&](const std::string& text) {
        std::vector<std::string> ids;
        for (const auto& section : WorktreeListPresentation::sections(snapshot, {text, F::all}, {}, WorktreeGrouping::none))
            for (const auto& row : section.rows) ids.push_back(row.id);
        return ids;
    };
    EXPECT_EQ(found("ÉCOLE"), std::vector<std::string>{"e"});
    EXPECT_EQ(found("École"), std::vector<std::string>{"e"});
    // The sharp s folds to "ss", so a match can have another length than the text typed. This
    // project's path does not contain the word, so the repository name is what matches.
    EXPECT_EQ(found("STRASSE"), std::vector<std::string>{"s"});
    EXPECT_EQ(found("straße"), std::vector<std::string>{"s"});
    EXPECT_EQ(found("σοφια"), std::vector<std::string>{"g"});
}

TEST(WorkspaceSnapshot, RowFieldsBadgesAndSearchKey)
{
    auto p = project("p", "/Users/me/src/web", ProjectState::protected_);
    p.repositoryName = "Web";
    p.branchName = "feature/Login";
    p.isGitWorktree = true;
    p.gitState = records::GitWorkingState::dirty();
    p.packageManager = records::PackageManager::pnpm;
    auto q = project("q", "/home/me/.codex/worktrees/t9/app");
    q.branchName = "HEAD";
    auto inUse = safety::ProjectUsage::inUse({{12, "vite", "/Users/me/src/web"}});
    // Usage is looked up by project id.
    auto snapshot = WorkspaceSnapshot::make({p, q}, {}, {{"p", inUse}, {"q", safety::ProjectUsage::unknown("?")}}, {}, home);

    const auto& row = snapshot.rows[0];
    // Repository name, branch and path in lower case, one to a line; the line breaks stop a search
    // word from matching across the end of one field and the start of the next.
    EXPECT_EQ(row.searchKey, "web\nfeature/login\n/users/me/src/web");
    EXPECT_EQ(row.stateRank, 4);
    ASSERT_TRUE(row.wakeCommand);
    // The flags keep the lockfile as it is and keep package scripts and the pnpmfile from running
    // during the install.
    EXPECT_EQ(*row.wakeCommand, "pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile");
    // The Git badge comes before the usage badge; being protected or a worktree adds none.
    ASSERT_EQ(row.badges().size(), 2u);
    EXPECT_EQ(row.badges()[0].title, "Uncommitted changes");
    EXPECT_EQ(row.badges()[1], (SafetyBadge{"In use", KVColor::warning, "bolt.horizontal.circle",
                                            ProcessUsageDisplay::summary(std::vector<safety::ProcessUsage>{
                                                {12, "vite", "/Users/me/src/web"}})}));

    const auto& agent = snapshot.rows[1];
    EXPECT_EQ(agent.branchName, "Codex · t9");
    // The key holds the label the row shows, not the raw "HEAD", so a search finds what the user
    // reads.
    EXPECT_EQ(agent.searchKey, "repo\ncodex · t9\n/home/me/.codex/worktrees/t9/app");
    EXPECT_FALSE(agent.usageBadge); // unknown usage shows no badge
    EXPECT_TRUE(agent.badges().empty());
    EXPECT_FALSE(agent.wakeCommand); // unknown package manager

    // Sorting by state relies on these ranks: ascending order starts with dormant and ends with
    // hibernated.
    std::vector<int> ranks;
    for (auto state : {ProjectState::dormant, ProjectState::recent, ProjectState::active, ProjectState::locked,
                       ProjectState::protected_, ProjectState::hibernated})
        ranks.push_back(static_cast<int>(WorktreeRow::rank(state)));
    EXPECT_EQ(ranks, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(WorkspaceSnapshot, EqualityIgnoresWhatNoRowShowsAndLargestKeepsTwenty)
{
    auto p = project("p", "/w/p", ProjectState::dormant, 3);
    auto changed = p;
    // The generated items, and the version set below, differ between the two snapshots, yet they
    // compare equal.
    changed.generatedItems = {records::GeneratedItem{}};
    auto first = WorkspaceSnapshot::make({p}, {}, {}, {}, home);
    auto second = WorkspaceSnapshot::make({changed}, {}, {}, {}, home);
    second.version = 9;
    EXPECT_EQ(first, second);
    // Usage does take part: a project known to be free differs from one without any usage entry.
    EXPECT_NE(first, WorkspaceSnapshot::make({p}, {}, {{"p", safety::ProjectUsage::free()}}, {}, home));
    EXPECT_EQ(WorkspaceSnapshot::empty().rows.size(), 0u);
    EXPECT_EQ(WorkspaceSnapshot::empty().totals, WorkspaceTotals{});

    // Tried at the limit and above it, each time with one extra project that has nothing to
    // reclaim.
    for (std::size_t count : {20u, 25u}) {
        std::vector<records::ProjectRecord> projects{project("zero", "/w/zero", ProjectState::dormant, 0)};
        // Sizes rise from 1 to count, so the input is in the opposite order to the expected
        // result.
        for (std::size_t i = 0; i < count; ++i)
            projects.push_back(project("p" + std::to_string(i), "/w/p" + std::to_string(i), ProjectState::active, i + 1));
        auto snapshot = WorkspaceSnapshot::make(projects, {}, {}, {}, home);
        ASSERT_EQ(snapshot.largestReclaimable.size(), 20u);
        EXPECT_EQ(snapshot.largestReclaimable.front().reclaimableBytes, count);
        // The last of twenty is count - 19: 1 for twenty projects and 6 for twenty-five, where the
        // five smallest fall off.
        EXPECT_EQ(snapshot.largestReclaimable.back().reclaimableBytes, count - 19);
    }
}

// Scan status wording

TEST(ScanStatus, ShortLabelsAndStatusLines)
{
    using P = LiveScanStatus::Phase;
    // One repository takes the singular, and a total of 0 drops the numbers, so "Measuring 3 of 0"
    // does not appear.
    struct Label {
        P phase;
        std::string text;
    } labels[] = {
        {P::discovering(0), "Finding repositories"}, {P::discovering(1), "Found 1 repository"}, {P::discovering(2), "Found 2 repositories"},
        {P::measuring(3, 0), "Measuring"},           {P::measuring(3, 8), "Measuring 3 of 8"},
        {P::finishing(), "Finishing up"},
    };
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    for (const auto& l : labels) EXPECT_EQ((LiveScanStatus{l.phase, "", 0}.shortLabel()), l.text);

    // Builds a progress report from just the numbers the texts depend on; repositories fills both
    // the discovered and the total count.
    auto at = [](Phase phase, std::int64_t repositories, std::int64_t done, std::int64_t total, std::int64_t issues) {
        scanner::ScanProgress p;
        p.phase = phase;
        p.discoveredRepositories = repositories;
        p.totalRepositories = repositories;
        p.measuredProjects = done;
        p.totalProjects = total;
        p.issueCount = issues;
        return p;
    };
    // The two repositories found so far are not mentioned while the search still runs.
    EXPECT_EQ(ScanStatusText::message(at(Phase::discovering, 2, 0, 0, 0), "src", false), "Looking for Git repositories in src…");
    // With the last argument true, the advice about broad folders replaces the usual line, and the
    // folder's name is not shown.
    EXPECT_EQ(ScanStatusText::message(at(Phase::discovering, 2, 0, 0, 0), "me", true),
              "Scanning a very broad folder can take a long time — choose your projects folder for faster, focused results.");
    // With no repository the text speaks of project folders, even though three projects wait to be
    // measured.
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 0, 0, 3, 0), "src", false), "Checking for project folders…");
    // Until the first project is measured the line has no counter; from then on it reads "5 of 9",
    // with the skipped part added when there are issues.
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 12, 0, 9, 0), "src", false), "Found 12 repositories. Measuring storage…");
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 12, 5, 9, 2), "src", false),
              "Found 12 repositories · Measuring 5 of 9 · 2 skipped…");
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 12, 5, 9, 0), "src", false),
              "Found 12 repositories · Measuring 5 of 9…");
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 1, 0, 1, 0), "src", false), "Found 1 repository. Measuring storage…");
    EXPECT_EQ(ScanStatusText::message(at(Phase::measuring, 1, 1, 2, 1), "src", false), "Found 1 repository · Measuring 1 of 2 · 1 skipped…");
    // A completed scan has no progress line, so the result is empty and callers must handle that.
    EXPECT_FALSE(ScanStatusText::message(at(Phase::completed, 12, 9, 9, 0), "src", false));

    // Nine of nine measured already shows as finishing, although the reported phase is still
    // measuring.
    EXPECT_EQ(LiveScanStatus::from(at(Phase::measuring, 1, 9, 9, 1), "d"), (LiveScanStatus{P::finishing(), "d", 1}));
    // Zero of zero does not count as done: it stays in measuring, since the total may not be known
    // yet.
    EXPECT_EQ(LiveScanStatus::from(at(Phase::measuring, 1, 0, 0, 0), "d").phase, P::measuring(0, 0));
    EXPECT_EQ(LiveScanStatus::from(at(Phase::discovering, 4, 0, 0, 0), "d").phase, P::discovering(4));
    // A completed report shows as finishing whatever its counts say, here one of two.
    EXPECT_EQ(LiveScanStatus::from(at(Phase::completed, 4, 1, 2, 0), "d").phase, P::finishing());
}

// Worktree list

class WorktreeListTest : public ::testing::Test {
protected:
    // Five projects, each with a different reclaimable size, so sorting by size has one right
    // answer. p1 and p3 share a state for the tie cases, p5 belongs to no repository, and Delta
    // and Epsilon have no worktrees.
    WorktreeListTest()
    {
        auto p1 = project("p1", "/w/alpha/one", ProjectState::dormant, 30);
        p1.repositoryName = "Alpha";
        p1.branchName = "Feature/Login";
        auto p2 = project("p2", "/w/alpha/two", ProjectState::active, 10);
        p2.repositoryName = "Alpha";
        auto p3 = project("p3", "/w/beta/three", ProjectState::dormant, 50);
        p3.repositoryName = "Beta";
        auto p4 = project("p4", "/w/gamma", ProjectState::protected_, 5);
        p4.repositoryName = "Gamma";
        auto p5 = project("p5", "/w/loose/proj", ProjectState::recent, 20);
        snapshot = WorkspaceSnapshot::make({p1, p2, p3, p4, p5},
                                           {repository("ra", "Alpha", {"/w/alpha/one", "/w/alpha/two"}),
                                            repository("rb", "Beta", {"/w/beta/three"}), repository("rg", "Gamma", {"/w/gamma"}),
                                            repository("rd", "Delta", {}), repository("re", "Epsilon", {})},
                                           {}, {}, home);
    }
    WorkspaceSnapshot snapshot;
};

TEST_F(WorktreeListTest, FiltersAndSearches)
{
    using F = WorktreeFilter;
    // The text is trimmed, and blank text matches everything. Text and filter must both match:
    // "beta" finds p3, but p3 is dormant, so the active filter leaves nothing.
    struct Case {
        std::string text;
        F filter;
        std::vector<std::string> ids;
    } cases[] = {
        {"", F::all, {"p1", "p2", "p3", "p4", "p5"}},
        {"   ", F::all, {"p1", "p2", "p3", "p4", "p5"}},
        {"  FEATURE/login \n", F::all, {"p1"}},
        {"loose", F::all, {"p5"}}, // only in the path
        {"", F::dormant, {"p1", "p3"}},
        {"", F::active, {"p2"}},
        {"", F::recent, {"p5"}},
        {"beta", F::active, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowIDs(WorktreeListPresentation::rows(snapshot, {c.text, c.filter}, {})), c.ids) << c.text;
    // No match gives no sections at all, in either grouping, rather than one section without rows.
    EXPECT_TRUE(WorktreeListPresentation::sections(snapshot, {"nothing-matches", F::all}, {}, WorktreeGrouping::none).empty());
    EXPECT_TRUE(WorktreeListPresentation::sections(snapshot, {"nothing-matches", F::all}, {}, WorktreeGrouping::repository).empty());

    // Names are matched exactly, including case; an unknown or empty name gives no value and not a
    // default.
    EXPECT_EQ(worktreeFilter("dormant"), F::dormant);
    EXPECT_FALSE(worktreeFilter("Dormant"));
    EXPECT_EQ(worktreeGrouping("repository"), WorktreeGrouping::repository);
    EXPECT_FALSE(worktreeGrouping(""));
    EXPECT_EQ(rawValue(WorktreeGrouping::none), "none");
}

TEST_F(WorktreeListTest, SortsInsideSectionsButKeepsGroupOrder)
{
    using K = WorktreeSortComparator::Key;
    // The flag is true for ascending, so false puts the largest first: 50, 30, 20, 10, 5.
    const WorktreeSortOrder byReclaimableDescending{{K::reclaimableBytes, false}};
    EXPECT_EQ(rowIDs(WorktreeListPresentation::rows(snapshot, {}, byReclaimableDescending)),
              (std::vector<std::string>{"p3", "p1", "p5", "p2", "p4"}));
    // Ties keep snapshot order; a second comparator breaks them.
    EXPECT_EQ(rowIDs(WorktreeListPresentation::rows(snapshot, {}, {{K::stateRank, true}})),
              (std::vector<std::string>{"p1", "p3", "p5", "p2", "p4"}));
    // p1 and p3 tie on rank 0, and 50 bytes against 30 then puts p3 first. The other ranks differ,
    // so their sizes do not matter.
    EXPECT_EQ(rowIDs(WorktreeListPresentation::rows(snapshot, {}, {{K::stateRank, true}, {K::reclaimableBytes, false}})),
              (std::vector<std::string>{"p3", "p1", "p5", "p2", "p4"}));

    auto flat = WorktreeListPresentation::sections(snapshot, {}, byReclaimableDescending, WorktreeGrouping::none);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].id, "all");
    EXPECT_EQ(flat[0].title, "All worktrees");
    EXPECT_EQ(rowIDs(flat[0].rows), (std::vector<std::string>{"p3", "p1", "p5", "p2", "p4"}));

    // Dormant rows lie in two of five repositories; the sort puts Beta's row first, the sections stay in group order.
    auto grouped = WorktreeListPresentation::sections(snapshot, {"", WorktreeFilter::dormant}, byReclaimableDescending,
                                                      WorktreeGrouping::repository);
    // Gamma and the local projects have no dormant row, so they get no section.
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].title, "Alpha");
    EXPECT_EQ(grouped[1].title, "Beta");
    auto all = WorktreeListPresentation::sections(snapshot, {}, {}, WorktreeGrouping::repository);
    // Alpha, Beta, Gamma and the local projects; Delta and Epsilon have no rows and are left out.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all.back().isLocal);
    EXPECT_EQ(all.back().title, "Local projects");
    EXPECT_EQ(rowIDs(all[0].rows), (std::vector<std::string>{"p1", "p2"}));
}

// Scan cache

TEST(ScanCacheCodec, ReadsVersionOneFromTheHistoryDatabaseAndIgnoresTheRest)
{
    TemporaryFolder folder;
    persistence::SQLiteStore store(FileURL::path((folder.path() / "history.sqlite").string()));
    // Each part gets an entry, so the comparison at the end also notices a project, repository or
    // issue lost on the way through JSON.
    scanner::ScanResult result;
    result.root = FileURL::directory("/w/root");
    // Differs from the 6000 the record is saved with, so mixing up the two dates would fail the
    // comparison.
    result.scannedAt = records::Date{5000};
    result.projects = {project("a", "/w/root/a", ProjectState::dormant, 12)};
    result.repositories = {repository("r", "root", {"/w/root/a"})};
    result.issues = {records::ScanIssue(FileURL::directory("/w/root/x"), records::ScanIssue::Kind::permissionDenied, "no")};
    const auto payload = result.toJSON().dump();

    // The version 2 case carries the same valid payload as the first, so the version alone makes
    // it fail. The others have the right version and fail on their content: broken JSON, a wrong
    // type, and nothing at all.
    struct Case {
        std::string root;
        std::int64_t version;
        std::string payload;
        bool decodes;
    } cases[] = {
        {"/w/root", 1, payload, true},
        {"/w/v2", 2, payload, false},
        {"/w/notjson", 1, "{not json", false},
        {"/w/wrongshape", 1, "{\"root\": 3}", false},
        {"/w/empty", 1, "", false},
    };
    for (const auto& c : cases) {
        // Each case has its own root, so no record replaces another.
        store.saveScanCache(FileURL::directory(c.root), c.version, records::Date{6000}, c.payload);
        auto record = store.scanCache(FileURL::directory(c.root));
        // The store returns a record even for content that cannot be decoded; judging it is left
        // to the codec.
        ASSERT_TRUE(record) << c.root;
        auto cached = ScanCacheCodec::decode(*record);
        // Unusable content gives an empty result and not an exception, which would end the test
        // here.
        EXPECT_EQ(cached.has_value(), c.decodes) << c.root;
        if (cached) {
            EXPECT_EQ(*cached, (CachedScan{result, records::Date{6000}}));
        }
    }
}

} // namespace
} // namespace korvane::desktop
