/*
 * Checks how projects turn into cleanup suggestions. Agent markers found in a project's folder and
 * branches reported as merged each yield a set of project ids. The engine combines those sets with
 * the locked ids and each project's own state, and gives a project one suggestion or none. Only
 * the detector tests touch the disk, inside temporary folders; the others use made-up paths and a
 * fixed current time.
 */
#include "korvane/advisor/AgentDetector.hpp"
#include "korvane/advisor/RecommendationEngine.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

using namespace korvane::advisor;
using namespace korvane::records;
using json::DecodingError;
using json::Json;

namespace {

namespace fs = std::filesystem;

// Owns a new, empty directory for as long as the object lives, so each test starts without markers
// left by another.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "korvane-advisor-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer. It returns a
        // pointer into that buffer, which the assignment copies before the string goes away.
        path_ = ::mkdtemp(pattern.data());
    }
    // Symbolic links inside are removed as links; what they point to is not followed.
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    FileURL url() const { return FileURL::directory(path_.string()); }

private:
    fs::path path_;
};

constexpr double day = 86'400;
// A fixed time keeps the day counts in the expected texts the same on every run.
const Date now{800'000'000};

// State and age are set independently, so a dormant project may have changed 0 days ago. The
// engine is thus tested on the state it is given, not on one worked out from the date.
ProjectRecord project(std::string id, ProjectState state, double daysAgo, std::uint64_t reclaimable, bool worktree = true,
                      std::string branch = "feature/login")
{
    ProjectRecord p;
    p.id = std::move(id);
    p.repositoryName = "app";
    p.branchName = std::move(branch);
    // Uses p.id because the parameter has already been moved from.
    p.path = FileURL::directory("/work/" + p.id);
    p.state = state;
    p.lastSourceActivity = now.addingTimeInterval(-daysAgo * day);
    p.reclaimableBytes = reclaimable;
    p.isGitWorktree = worktree;
    return p;
}

} // namespace

// A directory, a plain file and a link to an existing directory all count as markers.
TEST(AgentDetector, MarkersInProviderOrder)
{
    TemporaryFolder folder;
    fs::create_directory(folder.path() / ".claude");
    korvane::testing::writeFile(folder.path() / ".cursor", "a plain file counts");
    fs::create_directory(folder.path() / "elsewhere");
    fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / ".windsurf");
    // A link whose target does not exist is not a marker, which is why three detections are
    // expected from four entries.
    fs::create_symlink(folder.path() / "missing", folder.path() / ".aider");

    auto detections = AgentDetector().detect(folder.url());
    ASSERT_EQ(detections.size(), 3u);
    // Cursor comes first although its marker was created second: the order is that of the
    // providers, not of creation or of the directory listing.
    EXPECT_EQ(detections[0], (AgentDetection{AgentProvider::cursor, folder.url().appending(".cursor"), DetectionConfidence::high}));
    EXPECT_EQ(detections[1].provider, AgentProvider::claude);
    EXPECT_EQ(detections[2].provider, AgentProvider::windsurf);

    TemporaryFolder empty;
    EXPECT_TRUE(AgentDetector().detect(empty.url()).empty());

    ProjectRecord agent = project("a", ProjectState::active, 0, 0);
    agent.path = folder.url();
    ProjectRecord plain = project("b", ProjectState::active, 0, 0);
    plain.path = empty.url();
    // Each project's own path is searched, and only the ids of those with a marker come back.
    EXPECT_EQ(AgentDetector().workspaceProjectIDs({agent, plain}), (std::unordered_set<std::string>{"a"}));
}

TEST(AgentDetector, ProvidersAndJson)
{
    std::vector<std::string> markers;
    for (auto provider : allCases<AgentProvider>()) markers.push_back(markerName(provider));
    // Pins both the marker names and the provider order that the detections follow.
    EXPECT_EQ(markers, (std::vector<std::string>{".codex", ".cursor", ".claude", ".aider", ".windsurf", ".continue"}));

    AgentDetection detection{AgentProvider::continue_, FileURL::path("/work/my app/.continue"), DetectionConfidence::high};
    Json stored = detection.toJSON();
    // The marker is stored as a file URL, so the space in the path becomes %20. The trailing
    // underscore of continue_, there because continue is a C++ keyword, does not reach the JSON.
    EXPECT_EQ(stored, Json::parse(R"({"provider":"continue","marker":"file:///work/my%20app/.continue","confidence":"high"})"));
    EXPECT_EQ(AgentDetection::fromJSON(stored), detection);
    // An unknown provider makes decoding fail instead of falling back to some default.
    stored["provider"] = "copilot";
    EXPECT_THROW(AgentDetection::fromJSON(stored), DecodingError);
}

TEST(RecommendationEngine, KindsAndTexts)
{
    RecommendationContext context;
    context.lockedProjectIDs = {"locked"};
    // The overlaps are deliberate: "locked" is also an agent workspace and "both" also has a
    // merged branch, so the cases show which reason wins.
    context.agentWorkspaceProjectIDs = {"locked", "agent", "both", "agent-today"};
    RepositoryRecord repository;
    // The worktree paths come from the same helper as the projects, so ids and paths agree when
    // merged branches are looked up.
    for (const char* id : {"both", "merged", "merged-today"})
        repository.worktrees.push_back(WorktreeRecord{id, project(id, ProjectState::active, 0, 0).path, "feature/login"});
    context.mergedBranchProjectIDs = MergedBranchProjects::find(
        {repository}, {project("both", ProjectState::dormant, 0, 0), project("merged", ProjectState::dormant, 0, 0),
                       project("merged-today", ProjectState::active, 0, 0)},
        [](const RepositoryRecord&) { return std::vector<std::string>{"feature/login"}; });

    // An empty kind means no suggestion. Locked projects get none; otherwise an agent marker beats
    // a merged branch, which beats plain dormancy. Days are rounded down but never below one:
    // 30.99 reads 30 and 0.2 reads "1 day". The size unit is chosen before rounding, so 999'950
    // bytes reads "1000.0 KB" and not "1.0 MB".
    struct Case {
        ProjectRecord project;
        std::optional<RecommendationKind> kind;
        std::string explanation;
    } cases[] = {
        {project("locked", ProjectState::dormant, 90, 5'000), std::nullopt, ""},
        {project("agent", ProjectState::dormant, 45, 2'400'000'000), RecommendationKind::agentWorkspace,
         "A known coding-agent workspace marker is present in feature/login, which has had no source changes for 45 days "
         "and contains 2.4 GB of rebuildable data."},
        {project("both", ProjectState::dormant, 31, 1'500), RecommendationKind::agentWorkspace,
         "A known coding-agent workspace marker is present in feature/login, which has had no source changes for 31 days "
         "and contains 1.5 KB of rebuildable data."},
        {project("merged", ProjectState::dormant, 30.99, 999'950), RecommendationKind::mergedBranch,
         "The feature/login branch is merged and has had no source changes for 30 days; 1000.0 KB of rebuildable data can "
         "be reviewed."},
        {project("worktree", ProjectState::dormant, 60, 0), RecommendationKind::dormantWorktree,
         "Your feature/login worktree has had no source changes for 60 days and contains 0 bytes of rebuildable "
         "dependencies."},
        {project("local", ProjectState::dormant, 40, 1'000'000, false, "Local project"), RecommendationKind::unusedEnvironment,
         "This project has had no source changes for 40 days and contains 1.0 MB of rebuildable data."},
        {project("recent-empty", ProjectState::recent, 10, 0), std::nullopt, ""},
        // Projects changed recently are suggested only for a reason of their own, and a single day reads "1 day".
        {project("active", ProjectState::active, 0.2, 2'400'000'000), std::nullopt, ""},
        {project("recent-local", ProjectState::recent, 12, 999, false, "Local project"), std::nullopt, ""},
        {project("merged-today", ProjectState::active, 0.2, 2'400'000'000), RecommendationKind::mergedBranch,
         "The feature/login branch is merged and has had no source changes for 1 day; 2.4 GB of rebuildable data can be "
         "reviewed."},
        {project("agent-today", ProjectState::active, 1.9, 1), RecommendationKind::agentWorkspace,
         "A known coding-agent workspace marker is present in feature/login, which has had no source changes for 1 day and "
         "contains 1 bytes of rebuildable data."},
    };
    for (const auto& c : cases) {
        // Projects go in one at a time, so a result can only belong to the case being checked.
        auto found = RecommendationEngine().recommend({c.project}, context, now);
        if (!c.kind) {
            EXPECT_TRUE(found.empty()) << c.project.id;
            continue;
        }
        // Stops the test here if the count is wrong, because the next line reads the first
        // element.
        ASSERT_EQ(found.size(), 1u) << c.project.id;
        const auto& r = found[0];
        EXPECT_EQ(r.kind(), *c.kind) << c.project.id;
        EXPECT_EQ(r.explanation(), c.explanation) << c.project.id;
        EXPECT_EQ(r.projectID(), c.project.id);
        EXPECT_EQ(r.id(), c.project.id + ":" + std::string(rawValue(*c.kind)));
        EXPECT_EQ(r.estimatedBytes(), c.project.reclaimableBytes);
        EXPECT_EQ(r.confidence(), DetectionConfidence::high);
    }
}

TEST(RecommendationEngine, OrderDistantPastAndEmptyContext)
{
    auto never = project("never", ProjectState::dormant, 0, 3'000'000'000);
    // Replaces the age set by the helper with the earliest date, which must still give a plain day
    // count.
    never.lastSourceActivity = Date::distantPast();
    std::vector<ProjectRecord> projects{project("z", ProjectState::dormant, 100, 1), project("skip", ProjectState::active, 0, 0),
                                        never, project("a", ProjectState::dormant, 35, 2)};
    // Called without a context, so no project is locked, an agent workspace or merged.
    auto found = RecommendationEngine().recommend(projects, now);
    ASSERT_EQ(found.size(), 3u);
    // Results keep the input order: "z" with 1 byte stays ahead of "never" with 3 GB, and "skip"
    // just drops out.
    EXPECT_EQ(found[0].id(), "z:dormantWorktree");
    EXPECT_EQ(found[1].projectID(), "never");
    // The cast cuts off the part day, matching how the engine rounds down.
    auto days = static_cast<long long>((now.secondsSinceReferenceDate - Date::distantPast().secondsSinceReferenceDate) / day);
    EXPECT_EQ(found[1].explanation(), "Your feature/login worktree has had no source changes for " + std::to_string(days) +
                                          " days and contains 3.0 GB of rebuildable dependencies.");
    EXPECT_EQ(found[2].id(), "a:dormantWorktree");
}

TEST(Recommendation, JsonKeepsTheStoredId)
{
    Recommendation r("p1", RecommendationKind::mergedBranch, 42, "Merged.");
    Json stored = r.toJSON();
    EXPECT_EQ(stored, Json::parse(R"({"id":"p1:mergedBranch","projectID":"p1","kind":"mergedBranch","estimatedBytes":42,
        "explanation":"Merged.","confidence":"high"})"));
    // Goes through text, not just the Json value, so that writing and parsing are covered as well.
    EXPECT_EQ(Recommendation::fromJSON(Json::parse(stored.dump())), r);

    // The id is read as stored, not rebuilt from project and kind, so an id in another form
    // survives loading.
    stored["id"] = "older-form";
    EXPECT_EQ(Recommendation::fromJSON(stored).id(), "older-form");
    for (const char* key : {"id", "projectID", "kind", "estimatedBytes", "explanation", "confidence"}) {
        // Starts from a full copy each time, so exactly one key is missing and none can have a
        // silent default.
        Json missing = r.toJSON();
        missing.erase(key);
        EXPECT_THROW(Recommendation::fromJSON(missing), DecodingError) << key;
    }
}

// A project counts as merged only if its own repository reports the branch, even when another
// repository has the same name and the same branch.
TEST(MergedBranches, KeyedByRepositoryNotName)
{
    auto repository = [](std::string root, std::vector<std::pair<std::string, std::string>> worktrees) {
        RepositoryRecord r;
        r.root = FileURL::directory(root);
        // The id comes from the full root path, since both "app" folders share their last
        // component.
        r.id = stableIdentifier(r.root.path());
        r.repositoryName = r.root.lastPathComponent();
        for (auto& [path, branch] : worktrees)
            r.worktrees.push_back(WorktreeRecord{stableIdentifier(path), FileURL::directory(path), branch, path == root,
                                                 GitWorkingState::clean()});
        return r;
    };
    auto worktreeProject = [](std::string path, std::string branch, bool isWorktree = true) {
        ProjectRecord p;
        // Made the same way as the worktree ids above, which lets projects and worktrees be
        // matched.
        p.id = stableIdentifier(path);
        p.repositoryName = "app";
        p.branchName = std::move(branch);
        p.path = FileURL::directory(path);
        p.isGitWorktree = isWorktree;
        return p;
    };
    // Two repositories named "app": only the first has merged "feature".
    std::vector<RepositoryRecord> repositories{
        repository("/work/one/app", {{"/work/one/app", "main"}, {"/work/one/app-feature", "feature"}}),
        repository("/work/two/app", {{"/work/two/app", "main"}, {"/work/two/app-feature", "feature"}}),
        repository("/work/broken/app", {{"/work/broken/app", "feature"}}),
        repository("/work/unscanned", {{"/work/unscanned", "feature"}}),
    };
    std::vector<ProjectRecord> projects{
        worktreeProject("/work/one/app", "main"), worktreeProject("/work/one/app-feature", "feature"),
        worktreeProject("/work/two/app", "main"), worktreeProject("/work/two/app-feature", "feature"),
        worktreeProject("/work/broken/app", "feature"),
        // A local project at a worktree's place is not a worktree of that repository.
        worktreeProject("/work/unscanned", "feature", false),
    };
    // Counts the reads per root, to show which repositories are asked for their branches and how
    // often.
    std::map<std::string, int> reads;
    auto reader = [&](const RepositoryRecord& r) -> std::vector<std::string> {
        ++reads[r.root.path()];
        if (r.root.path() == "/work/one/app") return {"feature", "old"};
        // A repository that cannot be read must not end the search: its projects are left out and
        // the others are still resolved.
        if (r.root.path() == "/work/broken/app") throw std::runtime_error("no branch named main");
        return {"old"};
    };
    auto merged = MergedBranchProjects::find(repositories, projects, reader);
    // The worktree on "main" is left out because the reader does not list that branch as merged.
    EXPECT_EQ(merged.projectIDs(), (std::unordered_set<std::string>{stableIdentifier("/work/one/app-feature")}));
    EXPECT_FALSE(merged.contains(stableIdentifier("/work/two/app-feature")));
    // One read per repository, even with two projects in it. The unscanned one is never read,
    // because its only project is not a worktree.
    EXPECT_EQ(reads, (std::map<std::string, int>{{"/work/broken/app", 1}, {"/work/one/app", 1}, {"/work/two/app", 1}}));
}
